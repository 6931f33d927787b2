// Every line the plug-in can say, with the block of the tick that says it: a view of the
// plug-in's trigger registry for the runner's tools (the line list, coverage, checks of a
// scenario's expectations). The stand-in refuses any speech request whose line is not in it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

// One block of the tick that can speak, numbered by its place in the tick.
struct SpeakingBlock {
    int32_t number;
    std::string_view trigger;  // the trigger's file under lines/ or fight/
    std::string_view family;   // the group the runner draws and reports lines by
    int32_t maxLinesPerTick;   // 2 where the trigger can say a second line in the same tick
    bool secondLineOnSecondRecord = false;  // that second line goes through the second record
};

struct CatalogueLine {
    std::string_view name;
    const SpeakingBlock* blocks[2];  // the second is null unless two blocks say the line
    uint8_t records[2];              // the speech records each of those blocks may say it through
};

std::span<const SpeakingBlock> speakingBlocks();
std::span<const CatalogueLine> catalogueLines();
// Null when the plug-in cannot say `name` (the comparison is exact, case included).
const CatalogueLine* findCatalogueLine(std::string_view name);

// The voices a speech request may carry.
std::span<const std::string_view> catalogueVoices();

}  // namespace sim
