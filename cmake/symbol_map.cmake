# cmake -DLINK_MAP=drawl.link.map -DDLL=drawl.asi -DOUTPUT=drawl.asi.map -P symbol_map.cmake
# Writes the symbol map of a DLL from the linker's map of it (ld -Map): one "name rva" line
# for each global in its static storage (the .data and .bss sections), the RVA in hex, in
# the order of the image. The stand-in finds the cells a trace names through it, so the DLL
# itself needs no symbol table.
cmake_policy(SET CMP0007 NEW)
foreach(variable LINK_MAP DLL OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "symbol_map.cmake: -D${variable}=... is missing")
  endif()
endforeach()

# Only the lines read below: the memory map's heading, output sections (named at the start of
# a line) and the lines of one address and one symbol, or of an assignment.
set(heading "Linker script and memory map")
file(STRINGS ${LINK_MAP} lines REGEX "^(${heading}|\\.[^ ]+.*| +0x[0-9a-f]+ +[^ ]+( = .*)?)$")
# What comes before the memory map (archive members, discarded sections) names symbols that
# are not where they say, or not in the image at all.
list(FIND lines "${heading}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "symbol_map.cmake: ${LINK_MAP} is not a link map (no \"${heading}\")")
endif()
list(SUBLIST lines ${start} -1 lines)

set(image_base "")
set(section "")
set(map "# ${DLL}: name and RVA of every global in its static storage, from the link map; never shipped\n")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^ +0x([0-9a-f]+) +__image_base__ = ")
    set(image_base 0x${CMAKE_MATCH_1})
  elseif(line MATCHES "^(\\.[^ ]+)")
    # An output section begins: its name at the start of the line.
    set(section ${CMAKE_MATCH_1})
  elseif(section MATCHES "^\\.(data|bss)$" AND line MATCHES "^ +0x([0-9a-f]+) +([^ =]+)$")
    if(NOT image_base)
      message(FATAL_ERROR "symbol_map.cmake: ${LINK_MAP} gives no __image_base__ before its sections")
    endif()
    math(EXPR rva "0x${CMAKE_MATCH_1} - ${image_base}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND map "${CMAKE_MATCH_2} ${rva}\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "symbol_map.cmake: ${LINK_MAP} places no global in .data or .bss")
endif()
file(WRITE ${OUTPUT} "${map}")
