/*
 * Sorts one frame's records into queues by question, then serves the plug-in's questions from
 * those queues in whatever sequence it asks them. Moving to the next frame rebuilds the queues, so
 * answers left over from one frame never reach another. Misses and mismatched waits are tallied
 * across frames instead, and the closing notes report them. Calls, globals and ped lists are
 * queued as pointers into the held records, which must therefore stay in place until the next
 * indexing.
 */
#include "sim/question_answers.h"

#include <algorithm>
#include <variant>

#include "emulator/stand_in.h"

namespace sim {

namespace {

constexpr size_t kSpeechRow = rowNamed("PLAY_PED_AMBIENT_SPEECH_NATIVE");
constexpr size_t kRandomIntRow = rowNamed("GET_RANDOM_INT_IN_RANGE");

std::string frameText(const StandIn& host) {
    return "frame " + std::to_string(host.frame()) + " (tick " + std::to_string(host.tickIndex()) + ", +" +
           std::to_string(host.offsetMs()) + " ms)";
}

}  // namespace

void QuestionAnswers::indexFrame() {
    calls_.clear();
    globals_.clear();
    peds_.clear();
    randomInts_ = {};
    rands_ = {};
    tickCounts_ = {};
    waits_.clear();
    waitsAsked_ = 0;
    for (const recording::Record& step : held()) {
        if (const auto* call = std::get_if<recording::HostCall>(&step)) {
            // Random draws are recognised by the hash alone and queued as bare values, so they are
            // given out in order whatever range is asked. Other calls are keyed by their text,
            // arguments included, so the same function with other arguments is another question.
            if (call->hash == kGameFunctions[kRandomIntRow].hash) randomInts_.given.push_back(call->answer.cells[0]);
            else calls_[callText(call->hash, *call->shape, call->arguments)].given.push_back(call);
        } else if (const auto* global = std::get_if<recording::GlobalRead>(&step)) {
            globals_[global->index].given.push_back(global);
        } else if (const auto* list = std::get_if<recording::PedList>(&step)) {
            peds_[list->capacity].given.push_back(list);
        } else if (const auto* tick = std::get_if<recording::TickCount>(&step)) {
            tickCounts_.given.push_back(tick->value);
        } else if (const auto* drawn = std::get_if<recording::RandValue>(&step)) {
            rands_.given.push_back(drawn->value);
        } else if (const auto* wait = std::get_if<recording::ScriptWait>(&step)) {
            waits_.push_back(wait->milliseconds);
        }
    }
}

// A frame of the recording is its stretch up to one wait; the changed plug-in's frame is its
// own, and the two are taken in step.
bool QuestionAnswers::nextFrame(StandIn& host, FrameClock& clock) {
    // The order matters: the base class moves to the frame first, the rest of its records are then
    // held, and only then can they be indexed. When the base has no further frame, the old queues
    // stay untouched.
    if (!RecordingAnswers::nextFrame(host, clock)) return false;
    holdRestOfFrame();
    indexFrame();
    return true;
}

uint64_t* QuestionAnswers::answerCall(StandIn& host, const NativeDef& def, const NativeArgs& args, uint64_t* results) {
    // Speech requests bypass the recording: results go back as they came, and nothing is counted
    // as unanswered.
    if (def.row == kSpeechRow) return results;
    CallArguments room;
    const std::span<const recording::Argument> asked = askedArguments(def, args, room);
    const std::string question = callText(def.function().hash, recording::kShapes[def.row], asked);
    if (def.row == kRandomIntRow) {
        const uint64_t* draw = randomInts_.take();
        if (!draw) unanswered("GET_RANDOM_INT_IN_RANGE(...) beyond the frame's draws");
        results[0] = draw ? *draw : 0;
        return results;
    }
    const auto found = calls_.find(question);
    // With two recorded answers A and B, three asks get A, B and B again; only a question absent
    // from the frame yields null here.
    const recording::HostCall* call = found == calls_.end() ? nullptr : found->second.take();
    if (!call) {
        unanswered(question);
        // The empty answer goes through the same hand-over as a recorded one, so the plug-in gets
        // its result in the usual way.
        return hand(def, args, recording::Answer{false, 0, {}}, results);
    }
    learnFromAnswer(host, call->hash, call->arguments, call->answer);
    return hand(def, args, call->answer, results);
}

uint64_t* QuestionAnswers::answerGlobal(StandIn&, int32_t index) {
    const auto found = globals_.find(index);
    const recording::GlobalRead* global = found == globals_.end() ? nullptr : found->second.take();
    if (!global) unanswered("getGlobalPtr(" + std::to_string(index) + ")");
    globalCell_ = global ? global->value : 0;
    // Null is returned only where the recording itself marks the global as missing; an unanswered
    // index gets a pointer to a zero. One cell serves all indexes, so the next ask overwrites what
    // an earlier pointer shows.
    return global && global->missing ? nullptr : &globalCell_;
}

int32_t QuestionAnswers::answerPeds(StandIn& host, int32_t* peds, int32_t capacity) {
    // The capacity is the key, so a list recorded for another capacity does not answer this ask.
    const auto found = peds_.find(capacity);
    const recording::PedList* list = found == peds_.end() ? nullptr : found->second.take();
    if (!list) {
        unanswered("worldGetAllPeds(capacity " + std::to_string(capacity) + ")");
        return 0;
    }
    // Without a buffer the handles are not copied, but the ask still uses up an answer and returns
    // its count.
    if (peds) std::copy(list->handles.begin(), list->handles.end(), peds);
    namePeds(host, list->handles);
    return list->count;
}

uint32_t QuestionAnswers::answerTickCount(StandIn& host) {
    const uint32_t* tick = tickCounts_.take();
    if (!tick) unanswered("GetTickCount() beyond the frame's (answered by the frame's clock)");
    return tick ? *tick : host.tickCount();
}

int32_t QuestionAnswers::answerRand(StandIn&) {
    const int32_t* drawn = rands_.take();
    if (!drawn) unanswered("rand() beyond the frame's draws");
    return drawn ? *drawn : 0;
}

void QuestionAnswers::waitAsked(StandIn& host, uint32_t milliseconds) {
    const size_t at = waitsAsked_++;
    // Waits are matched by position within the frame, and the position advances on a mismatch too.
    // With 0 recorded, asking 0 and then 10 accepts the first and reports the second against "no
    // wait".
    if (at < waits_.size() && waits_[at] == milliseconds) return;
    ++waitsApart_;
    // Later mismatches are counted, but only the first is described, since that is where the two
    // runs part.
    if (!firstWaitApart_.empty()) return;
    firstWaitApart_ = "the plug-in's waits no longer line up with the recording's from " + frameText(host) + ": recorded " +
                      (at < waits_.size() ? "scriptWait(" + std::to_string(waits_[at]) + ")" : std::string("no wait")) +
                      ", asked scriptWait(" + std::to_string(milliseconds) + ")";
}

std::vector<std::string> QuestionAnswers::notes() const {
    std::vector<std::string> notes{"APPROXIMATE: each question answered from the recording's answers to it in its frame"};
    if (waitsApart_ == 0) notes.push_back("the plug-in's waits line up with the recording's throughout");
    else notes.push_back(firstWaitApart_ + " (" + std::to_string(waitsApart_) + " waits apart in all)");
    if (unanswered_.empty()) notes.push_back("every question was answered by the recording");
    else notes.push_back("questions the recording never answered in their frame, answered zero:");
    std::vector<std::pair<std::string, uint64_t>> asked(unanswered_.begin(), unanswered_.end());
    // Most asked first; the stable sort leaves equal counts in the map's alphabetical order, so
    // the notes come out the same on each run.
    std::stable_sort(asked.begin(), asked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [question, times] : asked) notes.push_back("  " + question + ": asked " + std::to_string(times) + " times");
    return notes;
}

}  // namespace sim
