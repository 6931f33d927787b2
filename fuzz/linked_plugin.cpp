#include "fuzz/linked_plugin.h"

#include <cstdio>
#include <cstdlib>

#include "core/speech.h"
#include "fuzz/plugin_state.h"

extern "C" int32_t drawlEntry(ScriptModule module, uint32_t reason);

namespace fuzz {

const PluginUnderTest& linkedPlugin() {
    static const PluginUnderTest plugin{"drawl", drawlEntry, &speechRequest, &secondRequest};
    return plugin;
}

void prepareLinkedPlugin() {
    keepPluginStateImage();
    const PluginUnderTest& plugin = linkedPlugin();
    if (!inPluginState(plugin.mainRecord, sizeof(SpeechRequest)) || !inPluginState(plugin.secondRecord, sizeof(SpeechRequest))) {
        std::fprintf(stderr, "drawl-fuzz: the speech records lie outside the plug-in's state block\n");
        std::abort();
    }
}

}  // namespace fuzz
