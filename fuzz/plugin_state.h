// The plug-in's writable static state (its .data and its .bss), gathered by
// fuzz/plugin_state.ld into two blocks between linker-defined symbols. Restoring their first
// image gives every static value of the plug-in the value a fresh load gives it, with no
// help from the plug-in.
#pragma once

#include <cstddef>

namespace fuzz {

// Takes the image once, before the plug-in has run.
void keepPluginStateImage();
// Puts every byte of the plug-in's static state back to the kept image.
void restorePluginState();

// Whether [address, address + size) lies inside the plug-in's static state.
bool inPluginState(const void* address, size_t size);
size_t pluginStateBytes();

}  // namespace fuzz
