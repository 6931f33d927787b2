#include "sim/why_report.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "scenario/printable.h"

namespace sim {

namespace {

// The lines each (tick, block) asked for, in request order.
using Requests = std::map<std::pair<uint64_t, int32_t>, std::vector<std::string>>;

Requests requestsOf(const RunResult& result) {
    Requests requests;
    for (const SpeechEvent& e : result.speech) requests[{e.tick, e.block}].push_back(e.line);
    return requests;
}

bool pathLeadsTo(const std::string& path, std::string_view line) {
    if (!path.empty() && path.back() == '*') return line.starts_with(std::string_view(path).substr(0, path.size() - 1));
    return path == line;
}

// The subject is the scenario's own ids, printed escaped like every text of a file.
std::string stopText(const BlockVerdict& v) { return v.subject.empty() ? v.stop : printable(v.subject) + ": " + v.stop; }

// One block's verdicts of one tick: the common one first, then those of its lines' own ways.
std::string answer(const std::vector<const BlockVerdict*>& verdicts, std::string_view line, const Requests& requests) {
    const BlockVerdict& common = *verdicts.front();
    const auto asked = requests.find({common.tick, common.block});
    if (asked != requests.end()) {
        for (const std::string& said : asked->second) {
            if (said == line) return "asked for";
        }
    }
    for (const BlockVerdict* v : verdicts) {
        if (!v->path.empty() && pathLeadsTo(v->path, line) && !v->stop.empty()) return stopText(*v);
    }
    if (asked != requests.end()) return "asked for " + asked->second.front() + " instead";
    if (!common.stop.empty()) return stopText(common);
    return "ran through without a line";
}

bool inWindow(uint32_t offsetMs, const WhyWindow& window) {
    return offsetMs >= window.fromMs && (!window.toMs || offsetMs <= *window.toMs);
}

}  // namespace

bool checkWhyRequest(const WhyRequest& request, const Platform& platform, std::string& error) {
    if (request.windowGiven && !request.line) error = "--from and --to go with --why";
    else if (request.window.toMs && request.window.fromMs > *request.window.toMs) error = "--from lies after --to";
    else if (request.line && !platform.explains()) error = "--why needs the Linux build: the shipped plug-in carries no explanations";
    return error.empty();
}

std::set<int32_t> whyBlocksOf(const CatalogueLine& line) {
    std::set<int32_t> blocks;
    for (const SpeakingBlock* block : line.blocks) {
        if (block) blocks.insert(block->number);
    }
    return blocks;
}

void printWhy(std::ostream& out, const CatalogueLine& line, const RunResult& result, const WhyWindow& window) {
    const Requests requests = requestsOf(result);
    for (const SpeakingBlock* block : line.blocks) {
        if (!block) continue;
        out << "   why \"" << line.name << "\" from block " << block->number << " (" << block->trigger << "), +"
            << window.fromMs << " ms to ";
        if (window.toMs) out << "+" << *window.toMs << " ms:\n";
        else out << "the end:\n";
        std::vector<std::vector<const BlockVerdict*>> ticks;
        for (const BlockVerdict& v : result.verdicts) {
            if (v.block != block->number || !inWindow(v.offsetMs, window)) continue;
            if (ticks.empty() || ticks.back().front()->tick != v.tick || v.path.empty()) ticks.emplace_back();
            ticks.back().push_back(&v);
        }
        std::string previous;
        for (const std::vector<const BlockVerdict*>& verdicts : ticks) {
            std::string now = answer(verdicts, line.name, requests);
            if (!previous.empty() && now == previous) continue;
            char head[64];
            std::snprintf(head, sizeof head, "   +%8u ms  tick %6" PRIu64 "  ", verdicts.front()->offsetMs,
                          verdicts.front()->tick);
            out << head << now << "\n";
            previous = std::move(now);
        }
        if (ticks.empty()) out << "   (the block did not run in the window)\n";
    }
}

}  // namespace sim
