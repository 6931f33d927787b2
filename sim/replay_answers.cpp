/*
 * Holds a running plug-in to a recording and answers it with what the records say.
 * RecordingAnswers cuts the stream into frames at the waits: nextFrame reads ahead until the
 * frame's clocks can be worked out, keeping those records in a store, and nextStep then serves
 * them before it reads more from the file. In ReplayAnswers each answer passes through expect, a
 * comparison with the asked call, and matched, which takes the record and notes it for reports. A
 * mismatch leaves the record untaken and puts both calls in words in failure_. The frame clocks
 * build on each other through last_, so frames must be begun in order.
 */
#include "sim/replay_answers.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "emulator/stand_in.h"

namespace sim {

namespace {

using recording::ArgKind;
using recording::Argument;
using recording::Place;
using recording::PointerPlace;

// How far above the answering frame a buffer of the script's stack may lie: the recorder's
// reach, with room for the host's frames between the plug-in and this one.
constexpr uintptr_t kStackReach = 64 * 1024;
// Calls of the plug-in are told apart by row, records by hash, hence one row here and three hashes
// below.
constexpr size_t kSpeechRow = rowNamed("PLAY_PED_AMBIENT_SPEECH_NATIVE");
constexpr uint64_t kGameTimerHash = hashOf("GET_GAME_TIMER");
constexpr uint64_t kPlayerPedHash = hashOf("PLAYER_PED_ID");
constexpr uint64_t kEntityModelHash = hashOf("GET_ENTITY_MODEL");

// The plug-in's cells a pointer may lead to, by the names its loader gives them.
struct CellPlace {
    const char* name;
    Place place;
};
// A buffer the loader names that is not listed here is not kept by pluginLoaded, so a pointer into
// it is placed as stack or elsewhere.
constexpr CellPlace kCellPlaces[] = {{"weaponSlots", Place::weaponSlot},
                                     {"aimTarget", Place::aimTarget},
                                     {"speechRequest", Place::speechRequest},
                                     {"secondRequest", Place::secondRequest}};

// Whether the game writes a parameter's cells as the 64-bit cells of a Vector3, by row and
// parameter; through any other pointer it writes 32-bit cells.
constexpr auto kWritesVector = [] {
    // Starts all false, so the columns past a function's own parameters read as 32-bit.
    std::array<std::array<bool, recording::kMostParameters>, kGameFunctionCount> vector{};
    for (size_t row = 0; row < kGameFunctionCount; ++row) {
        for (size_t i = 0; i < static_cast<size_t>(kGameFunctions[row].paramCount); ++i) {
            vector[row][i] = parameterType(kGameFunctions[row], i) == "Vector3*";
        }
    }
    return vector;
}();

std::string hex(uint64_t value) {
    // The longest text is "0x", 16 digits and the ending null, 19 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

std::string quoted(std::string_view text) { return std::string("\"").append(text).append("\""); }

// A C text of the plug-in's, at most as long as a recording keeps one, viewed in place.
std::string_view textAt(uint64_t address) {
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    // A null pointer reads as an empty text. strnlen looks at no byte past the limit, so a longer
    // text is compared by its first kLongestText bytes alone.
    return text ? std::string_view(text, strnlen(text, recording::kLongestText)) : std::string_view();
}

// Words for a report only; asksAsRecorded compares the whole 64-bit value. Here the low 32 bits
// count: 0x3F800000 as a float gives "1", and 0xFFFFFFFF as a plain number gives "-1".
std::string valueText(std::string_view type, uint64_t value) {
    if (type == "float") {
        char text[32];
        std::snprintf(text, sizeof text, "%g", std::bit_cast<float>(static_cast<uint32_t>(value)));
        return text;
    }
    if (type == "Hash") return hex(value);
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// The shape's kind says which field of the argument carries meaning. A value whose function is
// unknown has no parameter type to go by and is written in hex.
std::string argumentText(const recording::FunctionShape& shape, const GameFunction* function, size_t index,
                         const Argument& argument) {
    switch (shape.kinds[index]) {
    case ArgKind::text: return quoted(argument.text);
    case ArgKind::place: return std::string("&").append(recording::placeName(argument.to));
    case ArgKind::value: break;
    }
    return function ? valueText(parameterType(*function, index), argument.value) : hex(argument.value);
}

// The speaker as the plug-in hands it over: a 32-bit handle.
int32_t speakerOf(const recording::SpeechRecord& speech) {
    return static_cast<int32_t>(static_cast<uint32_t>(speech.speaker));
}

// Puts what the request leads to in the place of its pointer, so that a report shows a difference
// in either text or in a constant.
std::string speechText(const recording::SpeechRecord& speech) {
    std::string text = std::string(kGameFunctions[kSpeechRow].name) + "(" + std::to_string(speakerOf(speech)) + ", &";
    text += recording::placeName(speech.record) + ": " + quoted(speech.line) + " in " + quoted(speech.voice) + ", constants";
    for (const uint64_t constant : speech.constants) text.append(" ").append(hex(constant));
    return text + ")";
}

std::string pedsText(int32_t capacity) { return "worldGetAllPeds(capacity " + std::to_string(capacity) + ")"; }
std::string globalText(int32_t index) { return "getGlobalPtr(" + std::to_string(index) + ")"; }
std::string waitText(uint32_t milliseconds) { return "scriptWait(" + std::to_string(milliseconds) + ")"; }
std::string tickCountText() { return "GetTickCount()"; }
std::string randText() { return "rand()"; }

bool sameSpeech(const recording::SpeechRecord& recorded, const recording::SpeechRecord& asked) {
    // Speakers are compared by their low 32 bits, so 0x100000005 and 5 are the same one. The texts
    // are compared by content, the request pointers by the place they lead to.
    return speakerOf(recorded) == speakerOf(asked) && recorded.record == asked.record && recorded.line == asked.line &&
           recorded.voice == asked.voice && recorded.constants == asked.constants;
}

// True even when the game gave no answer; hold and clockOf, which need the reading itself, also
// test resultMissing.
bool isGameTimer(const recording::Record& record) {
    const auto* call = std::get_if<recording::HostCall>(&record);
    return call && call->hash == kGameTimerHash;
}

// The cells the game wrote through a pointer: a Vector3's 64-bit cells, or 32-bit ones.
void writeCells(uint64_t address, bool vector, const uint64_t* cells, size_t count) {
    // A plug-in may pass null for an output it does not want; hand still steps past the cells
    // recorded for it.
    if (address == 0) return;
    if (vector) {
        // memcpy asks nothing of the buffer's type or alignment, here and below.
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), cells, count * sizeof(uint64_t));
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        // Only the low half of each recorded cell is written, packed 4 bytes apart: the third cell
        // goes to address + 8.
        const auto cell = static_cast<uint32_t>(cells[i]);
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address) + i * sizeof cell), &cell, sizeof cell);
    }
}

}  // namespace

std::string stepText(const recording::Record& step) {
    if (const auto* call = std::get_if<recording::HostCall>(&step)) return callText(call->hash, *call->shape, call->arguments);
    if (const auto* peds = std::get_if<recording::PedList>(&step)) return pedsText(peds->capacity);
    if (const auto* global = std::get_if<recording::GlobalRead>(&step)) return globalText(global->index);
    if (std::holds_alternative<recording::TickCount>(step)) return tickCountText();
    if (std::holds_alternative<recording::RandValue>(step)) return randText();
    if (const auto* wait = std::get_if<recording::ScriptWait>(&step)) return waitText(wait->milliseconds);
    // The kinds left over never come here: readStep drops tick ends, keyframes and the recording's
    // end. For one of those std::get would throw.
    return speechText(std::get<recording::SpeechRecord>(step));
}

std::string callText(uint64_t hash, const recording::FunctionShape& shape, std::span<const Argument> arguments) {
    // A null function means the hash is not in the table; the hash then stands for the name.
    const GameFunction* function = gameFunctionOf(hash);
    std::string text = function ? function->name : hex(hash);
    text += "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) text += ", ";
        text += argumentText(shape, function, i, arguments[i]);
    }
    return text + ")";
}

void HeldStep::hold(const recording::Record& step) {
    // This copies views, not what they show, so the branches below drop them or lead them to
    // strings of this object. A HostCall has no branch and must come through holdCall, or its
    // arguments would outlive their memory.
    step_ = step;
    if (auto* peds = std::get_if<recording::PedList>(&step_)) {
        peds->handles = {};
    } else if (auto* speech = std::get_if<recording::SpeechRecord>(&step_)) {
        speech->line = line_.assign(speech->line);
        speech->voice = voice_.assign(speech->voice);
    }
}

void HeldStep::holdCall(const recording::HostCall& call, const recording::FunctionShape& shape) {
    auto* held = std::get_if<recording::HostCall>(&step_);
    // A slot that already holds a call is used again; any other kind of record is replaced first.
    if (!held) held = &step_.emplace<recording::HostCall>();
    held->hash = call.hash;
    // The pointer is kept, so the shape must outlive this object; ReplayAnswers passes an entry of
    // kShapes.
    held->shape = &shape;
    std::copy(call.arguments.begin(), call.arguments.end(), arguments_.begin());
    for (size_t i = 0; i < call.arguments.size(); ++i) {
        // Moves each text's view from the reader's or store's memory to a string of this object.
        // An empty one needs no copy, since nothing is read through it.
        if (!arguments_[i].text.empty()) arguments_[i].text = texts_[i].assign(arguments_[i].text);
    }
    held->arguments = std::span<const Argument>(arguments_).first(call.arguments.size());
}

RecordingAnswers::RecordingAnswers(RecordingFiles& recording, uint32_t keyframeTickCount, uint64_t keyframeOffsetMs)
    : recording_(recording), startOffsetMs_(keyframeOffsetMs) {
    // The first frame is measured from the keyframe's tick count. No game timer is set with it,
    // and timerKnown_ stays false until a frame has asked for one.
    last_.tickCount = keyframeTickCount;
    last_.offsetMs = keyframeOffsetMs;
}

void RecordingAnswers::pluginLoaded(const PluginLoader& loader) {
    // A plug-in loaded again brings new addresses, so none of the former ones may stay.
    cells_.clear();
    for (const NamedCells& cells : loader.namedCells()) {
        for (const CellPlace& known : kCellPlaces) {
            if (cells.name != known.name) continue;
            cells_.push_back({reinterpret_cast<uintptr_t>(cells.address), cells.count, cells.bytes, known.place});
        }
    }
}

// Speech is told by its row, the same test that sends it to answerSpeech.
bool RecordingAnswers::playedByStandIn(const NativeDef& def) const { return def.row == kSpeechRow; }

SourceEnd RecordingAnswers::sourceEnd() { return readToTheEnd(recording_, startOffsetMs_); }

// The records the plug-in asks for: not a tick's end, nor a keyframe inside the recording.
bool RecordingAnswers::readStep(recording::Record& record) {
    while (recording_.next(record)) {
        if (std::holds_alternative<recording::TickEnd>(record) || std::holds_alternative<recording::Keyframe>(record) ||
            std::holds_alternative<recording::RecordingEnd>(record)) {
            continue;
        }
        // Whoever reads must stop once this is set: a further record would belong to the next
        // frame and clear it again.
        frameOver_ = std::holds_alternative<recording::ScriptWait>(record);
        timerAsked_ = timerAsked_ || isGameTimer(record);
        return true;
    }
    return false;
}

// Keeps a record read ahead, with what it leads to in the store.
void RecordingAnswers::hold(const recording::Record& record) {
    // The record's views last only until the reader's next call, so each is copied into the store
    // and led there. The argument array goes first, then the text of each argument in the new
    // array.
    recording::Record& held = held_.emplace_back(record);
    if (auto* call = std::get_if<recording::HostCall>(&held)) {
        const std::span<Argument> arguments = store_.copy(call->arguments);
        for (Argument& argument : arguments) argument.text = store_.copy(argument.text);
        call->arguments = arguments;
        call->shape = store_.copy(std::span(call->shape, 1)).data();
        timerHeld_ = timerHeld_ || (call->hash == kGameTimerHash && !call->answer.resultMissing);
    } else if (auto* peds = std::get_if<recording::PedList>(&held)) {
        peds->handles = store_.copy(peds->handles);
    } else if (auto* speech = std::get_if<recording::SpeechRecord>(&held)) {
        speech->line = store_.copy(speech->line);
        speech->voice = store_.copy(speech->voice);
    }
    tickHeld_ = tickHeld_ || std::holds_alternative<recording::TickCount>(held);
}

const recording::Record* RecordingAnswers::nextStep() {
    // Records read ahead come first, being older than the live one.
    if (taken_ < held_.size()) return &held_[taken_];
    // Reads at most one record, and gives the same one on each call until takeStep. It is not
    // copied: the reader moves on only after it is taken. The wait itself is still given, as
    // frameOver_ is set while reading it; after it the frame yields null.
    if (!liveGiven_) liveGiven_ = !frameOver_ && readStep(live_);
    return liveGiven_ ? &live_ : nullptr;
}

void RecordingAnswers::takeStep() {
    // Only moves the mark and reads nothing, so the caller's pointer to the record still holds
    // right after, when the record is copied into a HeldStep.
    if (taken_ < held_.size()) ++taken_;
    else liveGiven_ = false;
}

void RecordingAnswers::holdRestOfFrame() {
    // Call this only while no live record is waiting: the records added would be served before it,
    // and reading them ends its views. Growing held_ can also move the records nextStep pointed
    // to.
    recording::Record record;
    while (!frameOver_ && readStep(record)) hold(record);
}

// A frame runs at its first tick count; one that reads none (after a wait inside a tick) at
// its first game timer, and one that reads neither after the wait before it.
FrameClock RecordingAnswers::clockOf() const {
    const recording::TickCount* tick = nullptr;
    const recording::Answer* timer = nullptr;
    for (const recording::Record& step : held_) {
        if (!tick) tick = std::get_if<recording::TickCount>(&step);
        const auto* call = std::get_if<recording::HostCall>(&step);
        if (!timer && call && call->hash == kGameTimerHash && !call->answer.resultMissing) timer = &call->answer;
    }
    FrameClock clock = last_;
    // The 32-bit subtraction carries over the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The timer's
    // step below is taken the same way.
    if (tick) clock.offsetMs += static_cast<uint32_t>(tick->value - last_.tickCount);
    else if (timer && timerKnown_) clock.offsetMs += static_cast<uint32_t>(static_cast<uint32_t>(timer->cells[0]) - last_.gameTimer);
    else clock.offsetMs += lastWaitMs_;
    // The time passed fills in for a clock without a reading. After a frame at tick 1000 and a
    // wait of 16, a frame that reads neither clock gets tick 1016, and its game timer also goes up
    // by 16.
    const auto passed = static_cast<uint32_t>(clock.offsetMs - last_.offsetMs);
    clock.tickCount = tick ? tick->value : last_.tickCount + passed;
    clock.gameTimer = timer ? static_cast<uint32_t>(timer->cells[0]) : last_.gameTimer + passed;
    return clock;
}

// Reads the frame ahead as far as its clocks: its first tick count and its first answered
// game timer, or all of it when it lacks either.
bool RecordingAnswers::nextFrame(StandIn&, FrameClock& clock) {
    // Must come before the flags are cleared below: a timer asked in an earlier frame is what lets
    // clockOf step from last_.gameTimer.
    timerKnown_ = timerKnown_ || timerAsked_;
    // The held records' views lead into the store, so both are emptied together. The reader should
    // stand just past the former frame's wait; anything unread before it would count as part of
    // this frame.
    held_.clear();
    store_.clear();
    taken_ = 0;
    liveGiven_ = frameOver_ = tickHeld_ = timerHeld_ = timerAsked_ = false;
    recording::Record record;
    while (!frameOver_ && !(tickHeld_ && timerHeld_) && readStep(record)) hold(record);
    // Not even a wait was left to read, so the stream is at its end and there is no frame to run.
    if (held_.empty()) return false;
    clock = clockOf();
    last_ = clock;
    return true;
}

bool ReplayAnswers::nextFrame(StandIn& host, FrameClock& clock) {
    // Counts within the frame start over; calls_ runs on through the whole replay.
    callInFrame_ = 0;
    return RecordingAnswers::nextFrame(host, clock);
}

template <typename T, typename AskedText>
const T* ReplayAnswers::expect(StandIn& host, const AskedText& askedText) {
    // Counted before the comparison, so a report gives the number of the differing call itself,
    // starting at 1.
    ++calls_;
    ++callInFrame_;
    const recording::Record* next = nextStep();
    if (!next) {
        differs(host, "nothing more: the recording ends here", askedText());
        return nullptr;
    }
    // Null when the record is of another kind. The asked call is put in words only then, which
    // spares matching calls the cost of building text.
    const T* step = std::get_if<T>(next);
    if (!step) differs(host, stepText(*next), askedText());
    return step;
}

HeldStep& ReplayAnswers::matched(const StandIn& host) {
    // The oldest slot is used again: with five slots, the call matched as number 7, counting from
    // 0, goes to slot 2. The slot keeps its former record until the caller holds the new one in
    // it.
    Said& said = before_[matched_++ % kCallsShownBefore];
    said.frame = host.frame();
    said.callInFrame = callInFrame_;
    takeStep();
    return said.step;
}

void ReplayAnswers::differs(StandIn& host, const std::string& recorded, const std::string& asked) {
    std::string text = "the plug-in's call differs from the recording at frame " + std::to_string(host.frame()) +
                       " (tick " + std::to_string(host.tickIndex()) + ", +" + std::to_string(host.offsetMs()) +
                       " ms, game timer " + std::to_string(host.gameTimer()) + "), call " + std::to_string(callInFrame_) +
                       " of the frame and " + std::to_string(calls_) + " of the replay:\n";
    text += "    recorded: " + recorded + "\n    asked:    " + asked + "\n";
    if (matched_ > 0) text += "  the calls just before, as recorded:\n";
    // Runs from the oldest call kept to the newest: after 7 matches n goes from 2 to 6, after 3
    // from 0 to 2.
    for (uint64_t n = matched_ - std::min<uint64_t>(matched_, kCallsShownBefore); n < matched_; ++n) {
        const Said& said = before_[n % kCallsShownBefore];
        text += "    frame " + std::to_string(said.frame) + " call " + std::to_string(said.callInFrame) + ": " +
                stepText(said.step.step()) + "\n";
    }
    failure_ = text;
}

PointerPlace RecordingAnswers::placeOf(uint64_t address) const {
    if (address == 0) return {Place::none, 0};
    const auto at = static_cast<uintptr_t>(address);
    for (const KnownCells& cells : cells_) {
        // The first test keeps the subtraction from wrapping; the end of the buffer is outside it.
        if (at >= cells.first && at - cells.first < cells.count * cells.bytes) {
            // A pointer into the middle of a cell counts as that cell: 20 bytes into cells of 8
            // bytes gives index 2.
            return {cells.place, static_cast<uint32_t>((at - cells.first) / cells.bytes)};
        }
    }
    // The stack grows downward, so buffers of the callers lie above this frame. Known cells are
    // tried first, and the offset within the stack is left out, as it need not repeat from run to
    // run.
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (at > frame && at - frame < kStackReach) return {Place::stack, 0};
    return {Place::elsewhere, 0};
}

// Fills the one field its kind uses and leaves the others empty, so that asksAsRecorded can
// compare all three whatever the kind.
Argument RecordingAnswers::askedArgument(ArgKind kind, uint64_t pushed) const {
    if (kind == ArgKind::text) return {0, textAt(pushed), {}};
    if (kind == ArgKind::place) return {0, {}, placeOf(pushed)};
    return {pushed, {}, {}};
}

std::span<const Argument> RecordingAnswers::askedArguments(const NativeDef& def, const NativeArgs& args,
                                                           CallArguments& into) const {
    const recording::FunctionShape& shape = recording::kShapes[def.row];
    for (size_t i = 0; i < args.size(); ++i) into[i] = askedArgument(shape.kinds[i], args[i]);
    // The span views `into`, which must live as long as the span is used.
    return std::span<const Argument>(into).first(args.size());
}

// Field by field, those an argument's kind leaves empty included, without putting either in words.
bool RecordingAnswers::asksAsRecorded(const NativeDef& def, const NativeArgs& args,
                                      std::span<const Argument> recorded) const {
    if (recorded.size() != args.size()) return false;
    const recording::FunctionShape& shape = recording::kShapes[def.row];
    for (size_t i = 0; i < args.size(); ++i) {
        // Read by the plug-in's own shape of the function, not by the recorded one.
        const Argument asked = askedArgument(shape.kinds[i], args[i]);
        const Argument& given = recorded[i];
        if (given.value != asked.value || given.text != asked.text || !(given.to == asked.to)) return false;
    }
    return true;
}

recording::SpeechRecord RecordingAnswers::askedSpeech(const NativeArgs& args) const {
    recording::SpeechRecord asked{args[0], placeOf(args[1]), {}, {}, {}};
    const auto* request = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(args[1]));
    // Without a request only the speaker and the place are known; the texts and constants stay
    // empty.
    if (!request) return asked;
    // The request is a run of 64-bit cells: the line's address, the voice's address, then the
    // constants from the third cell on.
    asked.line = textAt(request[0]);
    asked.voice = textAt(request[1]);
    std::copy_n(request + 2, asked.constants.size(), asked.constants.begin());
    return asked;
}

uint64_t* RecordingAnswers::hand(const NativeDef& def, const NativeArgs& args, const recording::Answer& answer,
                                 uint64_t* results) {
    const recording::FunctionShape& shape = recording::kShapes[def.row];
    std::copy_n(answer.cells.begin(), shape.resultCells, results);
    // The answer's cells lie in one row, the result first, then what each parameter was given, in
    // order. With one result cell and counts 0 and 3, cells 1 to 3 go to the second argument.
    size_t cell = shape.resultCells;
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        writeCells(args[i], kWritesVector[def.row][i], answer.cells.data() + cell, shape.cellsWritten[i]);
        cell += shape.cellsWritten[i];
    }
    // Cells written through pointers are handed over even when the result is missing.
    return answer.resultMissing ? nullptr : results;
}

uint64_t* ReplayAnswers::answerCall(StandIn& host, const NativeDef& def, const NativeArgs& args, uint64_t* results) {
    // Speech is recorded as a record of its own kind, so matching it as a HostCall would always
    // differ.
    if (def.row == kSpeechRow) return answerSpeech(host, args, results);
    const recording::FunctionShape& shape = recording::kShapes[def.row];
    const auto askedText = [&] {
        CallArguments room;
        return callText(def.function().hash, shape, askedArguments(def, args, room));
    };
    const recording::HostCall* call = expect<recording::HostCall>(host, askedText);
    if (!call) return nullptr;
    // The hash is tested first; the arguments are then read by the shape of a function known to be
    // the same.
    if (call->hash != def.function().hash || !asksAsRecorded(def, args, call->arguments)) {
        differs(host, callText(call->hash, *call->shape, call->arguments), askedText());
        return nullptr;
    }
    learnFromAnswer(host, call->hash, call->arguments, call->answer);
    uint64_t* handed = hand(def, args, call->answer, results);
    // Kept in the words of the asked call: the plug-in's own shape of the function.
    matched(host).holdCall(*call, shape);
    return handed;
}

void RecordingAnswers::learnFromAnswer(StandIn& host, uint64_t hash, std::span<const Argument> arguments,
                                       const recording::Answer& answer) {
    World& world = host.world();
    if (answer.resultMissing) return;
    const auto cell = static_cast<uint32_t>(answer.cells[0]);
    if (hash == kPlayerPedHash) world.player.handle = static_cast<int32_t>(cell);
    if (hash != kEntityModelHash) return;
    SimPed* ped = world.pedByHandle(static_cast<int32_t>(arguments[0].value));
    // A ped whose model is already known keeps its name, and the player is never renamed.
    if (!ped || ped->isPlayer || ped->model == cell) return;
    ped->model = cell;
    // Only the id gains the model; the family stays as namePeds set it.
    ped->id = "ped " + hex(static_cast<uint32_t>(ped->handle)) + " (model " + hex(cell) + ")";
}

uint64_t* ReplayAnswers::answerSpeech(StandIn& host, const NativeArgs& args, uint64_t* results) {
    const recording::SpeechRecord asked = askedSpeech(args);
    const auto askedText = [&] { return speechText(asked); };
    const recording::SpeechRecord* speech = expect<recording::SpeechRecord>(host, askedText);
    if (!speech) return nullptr;
    if (!sameSpeech(*speech, asked)) {
        differs(host, speechText(*speech), askedText());
        return nullptr;
    }
    matched(host).hold(*speech);
    // Nothing is written to the result cells here; the pointer goes back as it came.
    return results;
}

uint64_t* ReplayAnswers::answerGlobal(StandIn& host, int32_t index) {
    const auto askedText = [index] { return globalText(index); };
    const recording::GlobalRead* global = expect<recording::GlobalRead>(host, askedText);
    if (!global) return nullptr;
    if (global->index != index) {
        differs(host, stepText(*global), askedText());
        return nullptr;
    }
    // The plug-in gets a pointer to this one cell, so what it reads there lasts until the next
    // global is answered.
    globalCell_ = global->value;
    const bool missing = global->missing;
    matched(host).hold(*global);
    return missing ? nullptr : &globalCell_;
}

// A ped is named by its handle, and by its model once the plug-in has asked it.
void RecordingAnswers::namePeds(StandIn& host, std::span<const int32_t> handles) {
    World& world = host.world();
    for (const int32_t handle : handles) {
        // A ped already known is left alone, which keeps the model learned for its name.
        if (world.pedByHandle(handle)) continue;
        SimPed ped;
        ped.handle = handle;
        ped.id = ped.family = "ped " + hex(static_cast<uint32_t>(handle));
        world.addPed(std::move(ped));
    }
}

int32_t ReplayAnswers::answerPeds(StandIn& host, int32_t* peds, int32_t capacity) {
    const auto askedText = [capacity] { return pedsText(capacity); };
    const recording::PedList* list = expect<recording::PedList>(host, askedText);
    if (!list) return 0;
    // Recorded handles with no buffer to put them in count as a difference, which also keeps the
    // copy below from writing through null.
    if (list->capacity != capacity || (!peds && !list->handles.empty())) {
        differs(host, stepText(*list), askedText());
        return 0;
    }
    std::copy(list->handles.begin(), list->handles.end(), peds);
    namePeds(host, list->handles);
    // The game's own count is returned as recorded, not worked out from the handles.
    const int32_t count = list->count;
    matched(host).hold(*list);
    return count;
}

uint32_t ReplayAnswers::answerTickCount(StandIn& host) {
    const recording::TickCount* tick = expect<recording::TickCount>(host, tickCountText);
    // Zero is also a possible reading; what marks the difference is failure_, not the value
    // returned. The same goes for answerRand.
    if (!tick) return 0;
    const uint32_t value = tick->value;
    matched(host).hold(*tick);
    return value;
}

int32_t ReplayAnswers::answerRand(StandIn& host) {
    const recording::RandValue* drawn = expect<recording::RandValue>(host, randText);
    if (!drawn) return 0;
    const int32_t value = drawn->value;
    matched(host).hold(*drawn);
    return value;
}

void ReplayAnswers::waitAsked(StandIn& host, uint32_t milliseconds) {
    const auto askedText = [milliseconds] { return waitText(milliseconds); };
    const recording::ScriptWait* wait = expect<recording::ScriptWait>(host, askedText);
    if (!wait) return;
    if (wait->milliseconds != milliseconds) return differs(host, stepText(*wait), askedText());
    // Kept for clockOf, which moves the next frame on by it when that frame has no clock reading
    // to use.
    lastWaitMs_ = milliseconds;
    matched(host).hold(*wait);
}

}  // namespace sim
