/*
 * Builds one table from the registry's tick rows on first use and answers the block and line
 * queries from it. Rows with no lines are dropped, the others become speaking blocks, and each
 * line name then gets one entry that points at the blocks saying it. The spans and pointers handed
 * out refer to that table, which does not change once built.
 */
#include "emulator/line_catalogue.h"

#include <vector>

#include "core/trigger_registry.h"

namespace sim {

namespace {

bool saysOnSecondRecord(const registry::Block& row) {
    for (const registry::LineUse& line : row.lines) {
        // A bit test, so a line that may go through another record as well still counts.
        if (line.records & registry::onSecond) return true;
    }
    return false;
}

// The registry's speaking rows, and each line with the rows that say it, in tick order.
struct Table {
    std::vector<SpeakingBlock> blocks;
    std::vector<CatalogueLine> lines;

    Table() {
        for (int32_t i = 0; i < registry::kBlockCount; ++i) {
            const registry::Block& row = registry::kTick[i];
            if (row.lines.empty()) continue;
            blocks.push_back({i + 1, row.name, row.family, row.maxLinesPerTick, saysOnSecondRecord(row)});
        }
        // Runs only once blocks is full: the lines keep pointers into that vector, and a later
        // push_back could move its elements. Numbers count from 1, so block 5 reads kTick[4].
        for (const SpeakingBlock& block : blocks) {
            for (const registry::LineUse& use : registry::kTick[block.number - 1].lines) addLine(use, block);
        }
    }

    void addLine(const registry::LineUse& use, const SpeakingBlock& block) {
        for (CatalogueLine& line : lines) {
            if (line.name != use.name) continue;
            line.blocks[1] = &block;
            line.records[1] = use.records;
            return;
        }
        lines.push_back(CatalogueLine{use.name, {&block, nullptr}, {use.records, 0}});
    }
};

// Never destroyed: tools read the catalogue from exit handlers too.
const Table& table() {
    static const Table* const t = new Table;
    return *t;
}

constexpr std::string_view kVoices[] = {"arthur", "john_player", "0"};

}  // namespace

std::span<const SpeakingBlock> speakingBlocks() { return table().blocks; }

std::span<const CatalogueLine> catalogueLines() { return table().lines; }

const CatalogueLine* findCatalogueLine(std::string_view name) {
    for (const CatalogueLine& line : table().lines) {
        if (line.name == name) return &line;
    }
    return nullptr;
}

std::span<const std::string_view> catalogueVoices() { return kVoices; }

}  // namespace sim
