/* Gathers the writable static state of every fuzzed copy of the plug-in into two blocks,
   its initialised data and its zero-filled data, each between two symbols, so the fuzz
   host can put them back to their first image before each input. */
SECTIONS
{
  .drawl_plugin_data :
  {
    drawl_plugin_data_begin = .;
    *libdrawl_plugin_fuzz*.a:*(.data .data.*)
    drawl_plugin_data_end = .;
  }
}
INSERT AFTER .data;

SECTIONS
{
  .drawl_plugin_bss (NOLOAD) :
  {
    drawl_plugin_bss_begin = .;
    *libdrawl_plugin_fuzz*.a:*(.bss .bss.* COMMON)
    drawl_plugin_bss_end = .;
  }
}
INSERT AFTER .bss;
