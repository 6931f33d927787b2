#include "sim/why_report.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/trigger_registry.h"
#include "scenario/printable.h"

namespace sim {

namespace {

// The lines each (tick, block) asked for, in request order.
using Requests = std::map<std::pair<uint64_t, int32_t>, std::vector<const SpeechEvent*>>;

Requests requestsOf(const RunResult& result) {
    Requests requests;
    for (const SpeechEvent& e : result.speech) requests[{e.tick, e.block}].push_back(&e);
    return requests;
}

bool pathLeadsTo(const std::string& path, std::string_view line) {
    if (!path.empty() && path.back() == '*') return line.starts_with(std::string_view(path).substr(0, path.size() - 1));
    return path == line;
}

// The subject is the scenario's own ids, printed escaped like every text of a file.
std::string stopText(const BlockVerdict& v) { return v.subject.empty() ? v.stop : printable(v.subject) + ": " + v.stop; }

// The ways of the block that decides `value` in the tick whose result `reader` read: this
// tick's where the decider runs before the reader, the tick before's otherwise.
std::string decidersAccount(const BlockVerdict& reader, const RunResult& result) {
    const int32_t decider = registry::deciderOf(reader.follows);
    if (decider == 0 || (decider >= reader.block && reader.tick == 0)) return {};
    const uint64_t tick = decider < reader.block ? reader.tick : reader.tick - 1;
    std::string account;
    for (const BlockVerdict& v : result.verdicts) {
        if (v.block != decider || v.tick != tick || v.stop.empty()) continue;
        if (!v.path.starts_with(reader.follows)) continue;
        const std::string_view rest = std::string_view(v.path).substr(reader.follows.size());
        if (!rest.empty() && !rest.starts_with(":")) continue;
        account += account.empty() ? "" : "; ";
        account += (rest.empty() ? "" : std::string(rest.substr(2)) + ": ") + stopText(v);
    }
    if (account.empty()) return {};
    const std::string when = tick == reader.tick ? " in this tick: " : " in the tick before: ";
    return " <- " + std::string(registry::kTick[decider - 1].name) + when + account;
}

std::string stopAndWhy(const BlockVerdict& v, const RunResult& result) {
    return stopText(v) + (v.follows.empty() ? "" : decidersAccount(v, result));
}

struct Answer {
    std::string text;
    uint32_t atMs;  // the line's own time where one was asked for, else the block's
};

// One block's verdicts of one tick: the common one first, then those of its lines' own ways.
Answer answer(const std::vector<const BlockVerdict*>& verdicts, std::string_view line, const Requests& requests,
              const RunResult& result) {
    const BlockVerdict& common = *verdicts.front();
    const auto asked = requests.find({common.tick, common.block});
    if (asked != requests.end()) {
        for (const SpeechEvent* said : asked->second) {
            if (said->line == line) return {"asked for", said->offsetMs};
        }
    }
    for (const BlockVerdict* v : verdicts) {
        if (!v->path.empty() && pathLeadsTo(v->path, line) && !v->stop.empty()) {
            return {stopAndWhy(*v, result), v->offsetMs};
        }
    }
    if (asked != requests.end()) {
        const SpeechEvent& other = *asked->second.front();
        return {"asked for " + other.line + " instead", other.offsetMs};
    }
    if (!common.stop.empty()) return {stopAndWhy(common, result), common.offsetMs};
    return {"ran through without a line", common.offsetMs};
}

bool inWindow(uint32_t offsetMs, const WhyWindow& window) {
    return offsetMs >= window.fromMs && (!window.toMs || offsetMs <= *window.toMs);
}

// The time and tick of an answer, with the tick's start beside the time when a wait inside
// the tick put the answer later.
std::string answerHead(const Answer& answer, const BlockVerdict& common) {
    char head[96];
    if (answer.atMs == common.tickStartMs) {
        std::snprintf(head, sizeof head, "   +%8u ms  tick %6" PRIu64 "  ", answer.atMs, common.tick);
    } else {
        std::snprintf(head, sizeof head, "   +%8u ms  tick %6" PRIu64 " (begun +%u ms)  ", answer.atMs, common.tick,
                      common.tickStartMs);
    }
    return head;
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
            Answer now = answer(verdicts, line.name, requests, result);
            if (!previous.empty() && now.text == previous) continue;
            out << answerHead(now, *verdicts.front()) << now.text << "\n";
            previous = std::move(now.text);
        }
        if (ticks.empty()) out << "   (the block did not run in the window)\n";
    }
}

}  // namespace sim
