/*
 * Names the two linked copies by their prefixed symbols and, before any run, has the image of
 * their static state taken and checks that the speech records of both lie inside the blocks.
 */
#include "fuzz/linked_plugin.h"

#include <cstdio>
#include <cstdlib>

#include "core/speech.h"
#include "fuzz/plugin_state.h"

extern "C" int32_t shipped_drawlEntry(ScriptModule module, uint32_t reason);
extern SpeechRequest shipped_speechRequest, shipped_secondRequest;
extern "C" int32_t nocache_drawlEntry(ScriptModule module, uint32_t reason);
extern SpeechRequest nocache_speechRequest, nocache_secondRequest;

namespace fuzz {

std::span<const PluginUnderTest> linkedPlugins() {
    static const PluginUnderTest copies[] = {
        {"drawl", shipped_drawlEntry, &shipped_speechRequest, &shipped_secondRequest},
        {"drawl without the frame cache", nocache_drawlEntry, &nocache_speechRequest, &nocache_secondRequest},
    };
    return copies;
}

void prepareLinkedPlugins() {
    keepPluginStateImage();
    for (const PluginUnderTest& plugin : linkedPlugins()) {
        // restorePluginState puts back only what the blocks hold, so a record outside them would
        // carry one run's values into the next.
        if (!inPluginState(plugin.mainRecord, sizeof(SpeechRequest)) ||
            !inPluginState(plugin.secondRecord, sizeof(SpeechRequest))) {
            std::fprintf(stderr, "drawl-fuzz: the speech records of %s lie outside the state blocks\n", plugin.name);
            std::abort();
        }
    }
}

}  // namespace fuzz
