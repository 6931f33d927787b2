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
using recording::Place;
using recording::PointerPlace;

// How far above the answering frame a buffer of the script's stack may lie: the recorder's
// reach, with room for the host's frames between the plug-in and this one.
constexpr uintptr_t kStackReach = 64 * 1024;
constexpr size_t kCallsShownBefore = 5;
constexpr size_t kSpeechRow = rowNamed("PLAY_PED_AMBIENT_SPEECH_NATIVE");
constexpr uint64_t kGameTimerHash = hashOf("GET_GAME_TIMER");
constexpr uint64_t kPlayerPedHash = hashOf("PLAYER_PED_ID");
constexpr uint64_t kEntityModelHash = hashOf("GET_ENTITY_MODEL");

// The plug-in's cells a pointer may lead to, by the names its loader gives them.
struct CellPlace {
    const char* name;
    Place place;
};
constexpr CellPlace kCellPlaces[] = {{"weaponSlots", Place::weaponSlot},
                                     {"aimTarget", Place::aimTarget},
                                     {"speechRequest", Place::speechRequest},
                                     {"secondRequest", Place::secondRequest}};

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A C text of the plug-in's, at most as long as a recording keeps one.
std::string textAt(uint64_t address) {
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    return text ? std::string(text, strnlen(text, recording::kLongestText)) : std::string();
}

std::string valueText(std::string_view type, uint64_t value) {
    if (type == "float") {
        char text[32];
        std::snprintf(text, sizeof text, "%g", std::bit_cast<float>(static_cast<uint32_t>(value)));
        return text;
    }
    if (type == "Hash") return hex(value);
    return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

std::string argumentText(const recording::FunctionShape& shape, const GameFunction* function, size_t index,
                         const RecordedArgument& argument) {
    switch (shape.kinds[index]) {
    case ArgKind::text: return quoted(argument.text);
    case ArgKind::place: return std::string("&").append(recording::placeName(argument.to));
    case ArgKind::value: break;
    }
    return function ? valueText(parameterType(*function, index), argument.value) : hex(argument.value);
}

std::string speechText(const RecordedSpeech& speech) {
    std::string text = std::string(kGameFunctions[kSpeechRow].name) + "(" + std::to_string(speech.speaker) + ", &";
    text += recording::placeName(speech.record) + ": " + quoted(speech.line) + " in " + quoted(speech.voice) + ", constants";
    for (const uint64_t constant : speech.constants) text.append(" ").append(hex(constant));
    return text + ")";
}

std::string stepText(const RecordedStep& step) {
    if (const auto* call = std::get_if<RecordedCall>(&step)) return callText(call->hash, call->shape, call->arguments);
    if (const auto* peds = std::get_if<RecordedPeds>(&step)) return "worldGetAllPeds(capacity " + std::to_string(peds->capacity) + ")";
    if (const auto* global = std::get_if<recording::GlobalRead>(&step)) return "getGlobalPtr(" + std::to_string(global->index) + ")";
    if (std::holds_alternative<recording::TickCount>(step)) return "GetTickCount()";
    if (std::holds_alternative<recording::RandValue>(step)) return "rand()";
    if (const auto* wait = std::get_if<recording::ScriptWait>(&step)) return "scriptWait(" + std::to_string(wait->milliseconds) + ")";
    return speechText(std::get<RecordedSpeech>(step));
}

RecordedCall heldCall(const recording::HostCall& call) {
    RecordedCall held{call.hash, *call.shape, {}, call.answer};
    for (const recording::Argument& argument : call.arguments) {
        held.arguments.push_back({argument.value, std::string(argument.text), argument.to});
    }
    return held;
}

RecordedSpeech heldSpeech(const recording::SpeechRecord& speech) {
    return {static_cast<int32_t>(static_cast<uint32_t>(speech.speaker)), speech.record, std::string(speech.line),
            std::string(speech.voice), speech.constants};
}

// The step a record holds; false for those the plug-in never asks for (a tick's end, a
// keyframe inside the recording).
bool stepOf(const recording::Record& record, RecordedStep& step) {
    if (const auto* call = std::get_if<recording::HostCall>(&record)) step = heldCall(*call);
    else if (const auto* peds = std::get_if<recording::PedList>(&record)) {
        step = RecordedPeds{peds->capacity, peds->count, {peds->handles.begin(), peds->handles.end()}};
    } else if (const auto* global = std::get_if<recording::GlobalRead>(&record)) step = *global;
    else if (const auto* tick = std::get_if<recording::TickCount>(&record)) step = *tick;
    else if (const auto* value = std::get_if<recording::RandValue>(&record)) step = *value;
    else if (const auto* wait = std::get_if<recording::ScriptWait>(&record)) step = *wait;
    else if (const auto* speech = std::get_if<recording::SpeechRecord>(&record)) step = heldSpeech(*speech);
    else return false;
    return true;
}

// The cells the game wrote through a pointer: a triple's 64-bit cells, or one 32-bit cell.
void writeCells(uint64_t address, std::string_view type, const uint64_t* cells, size_t count) {
    if (address == 0) return;
    if (type == "Vector3*") {
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), cells, count * sizeof(uint64_t));
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const auto cell = static_cast<uint32_t>(cells[i]);
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address) + i * sizeof cell), &cell, sizeof cell);
    }
}

}  // namespace

std::string callText(uint64_t hash, const recording::FunctionShape& shape, const std::vector<RecordedArgument>& arguments) {
    const GameFunction* function = gameFunctionOf(hash);
    std::string text = function ? function->name : hex(hash);
    text += "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) text += ", ";
        text += argumentText(shape, function, i, arguments[i]);
    }
    return text + ")";
}

RecordingAnswers::RecordingAnswers(RecordingFiles& recording, uint32_t keyframeTickCount, uint64_t keyframeOffsetMs)
    : recording_(recording) {
    last_.tickCount = keyframeTickCount;
    last_.offsetMs = keyframeOffsetMs;
}

void RecordingAnswers::pluginLoaded(const PluginLoader& loader) { cells_ = loader.namedCells(); }

bool RecordingAnswers::playedByStandIn(const NativeDef& def) const { return def.row == kSpeechRow; }

void RecordingAnswers::readFrame() {
    recording::Record record;
    RecordedStep step;
    while (recording_.next(record)) {
        if (!stepOf(record, step)) continue;
        frame_.push_back(std::move(step));
        if (std::holds_alternative<recording::ScriptWait>(frame_.back())) return;
    }
}

// A frame runs at its first tick count; one that reads none (after a wait inside a tick) at
// its first game timer, and one that reads neither after the wait before it.
FrameClock RecordingAnswers::clockOf() const {
    const recording::TickCount* tick = nullptr;
    const recording::Answer* timer = nullptr;
    for (const RecordedStep& step : frame_) {
        if (!tick) tick = std::get_if<recording::TickCount>(&step);
        const auto* call = std::get_if<RecordedCall>(&step);
        if (!timer && call && call->hash == kGameTimerHash && !call->answer.resultMissing) timer = &call->answer;
    }
    FrameClock clock = last_;
    if (tick) clock.offsetMs += static_cast<uint32_t>(tick->value - last_.tickCount);
    else if (timer && timerKnown_) clock.offsetMs += static_cast<uint32_t>(static_cast<uint32_t>(timer->cells[0]) - last_.gameTimer);
    else clock.offsetMs += lastWaitMs_;
    const auto passed = static_cast<uint32_t>(clock.offsetMs - last_.offsetMs);
    clock.tickCount = tick ? tick->value : last_.tickCount + passed;
    clock.gameTimer = timer ? static_cast<uint32_t>(timer->cells[0]) : last_.gameTimer + passed;
    return clock;
}

bool RecordingAnswers::nextFrame(StandIn&, FrameClock& clock) {
    frame_.clear();
    readFrame();
    if (frame_.empty()) return false;
    clock = clockOf();
    timerKnown_ = timerKnown_ || std::any_of(frame_.begin(), frame_.end(), [](const RecordedStep& step) {
        const auto* call = std::get_if<RecordedCall>(&step);
        return call && call->hash == kGameTimerHash;
    });
    last_ = clock;
    return true;
}

bool ReplayAnswers::nextFrame(StandIn& host, FrameClock& clock) {
    callInFrame_ = 0;
    return RecordingAnswers::nextFrame(host, clock);
}

template <typename T>
const T* ReplayAnswers::expect(StandIn& host, const std::string& asked) {
    ++calls_;
    ++callInFrame_;
    if (frame_.empty()) {
        differs(host, "nothing more: the recording ends here", asked);
        return nullptr;
    }
    const T* step = std::get_if<T>(&frame_.front());
    if (!step) differs(host, stepText(frame_.front()), asked);
    return step;
}

void ReplayAnswers::matched(const StandIn& host, const std::string& call) {
    before_.push_back({host.frame(), callInFrame_, call});
    if (before_.size() > kCallsShownBefore) before_.pop_front();
    frame_.pop_front();
}

void ReplayAnswers::differs(StandIn& host, const std::string& recorded, const std::string& asked) {
    std::string text = "the plug-in's call differs from the recording at frame " + std::to_string(host.frame()) +
                       " (tick " + std::to_string(host.tickIndex()) + ", +" + std::to_string(host.offsetMs()) +
                       " ms, game timer " + std::to_string(host.gameTimer()) + "), call " + std::to_string(callInFrame_) +
                       " of the frame and " + std::to_string(calls_) + " of the replay:\n";
    text += "    recorded: " + recorded + "\n    asked:    " + asked + "\n";
    if (!before_.empty()) text += "  the calls just before, as recorded:\n";
    for (const Said& said : before_) {
        text += "    frame " + std::to_string(said.frame) + " call " + std::to_string(said.callInFrame) + ": " + said.call + "\n";
    }
    failure_ = text;
}

PointerPlace RecordingAnswers::placeOf(uint64_t address) const {
    if (address == 0) return {Place::none, 0};
    const auto at = static_cast<uintptr_t>(address);
    for (const NamedCells& cells : cells_) {
        const auto first = reinterpret_cast<uintptr_t>(cells.address);
        if (at < first || at - first >= cells.count * cells.bytes) continue;
        for (const CellPlace& known : kCellPlaces) {
            if (cells.name == known.name) return {known.place, static_cast<uint32_t>((at - first) / cells.bytes)};
        }
    }
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (at > frame && at - frame < kStackReach) return {Place::stack, 0};
    return {Place::elsewhere, 0};
}

std::vector<RecordedArgument> RecordingAnswers::askedArguments(const NativeDef& def, const NativeArgs& args) const {
    const recording::FunctionShape& shape = recording::kShapes[def.row];
    std::vector<RecordedArgument> asked;
    for (size_t i = 0; i < args.size(); ++i) {
        if (shape.kinds[i] == ArgKind::text) asked.push_back({0, textAt(args[i]), {}});
        else if (shape.kinds[i] == ArgKind::place) asked.push_back({0, {}, placeOf(args[i])});
        else asked.push_back({args[i], {}, {}});
    }
    return asked;
}

RecordedSpeech RecordingAnswers::askedSpeech(const NativeArgs& args) const {
    RecordedSpeech asked{static_cast<int32_t>(static_cast<uint32_t>(args[0])), placeOf(args[1]), {}, {}, {}};
    const auto* request = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(args[1]));
    if (!request) return asked;
    asked.line = textAt(request[0]);
    asked.voice = textAt(request[1]);
    std::copy_n(request + 2, asked.constants.size(), asked.constants.begin());
    return asked;
}

uint64_t* RecordingAnswers::hand(const NativeDef& def, const NativeArgs& args, const recording::Answer& answer,
                                 uint64_t* results) {
    const recording::FunctionShape& shape = recording::kShapes[def.row];
    std::copy_n(answer.cells.begin(), shape.resultCells, results);
    size_t cell = shape.resultCells;
    for (size_t i = 0; i < shape.parameterCount; ++i) {
        writeCells(args[i], parameterType(def.function(), i), answer.cells.data() + cell, shape.cellsWritten[i]);
        cell += shape.cellsWritten[i];
    }
    return answer.resultMissing ? nullptr : results;
}

uint64_t* ReplayAnswers::answerCall(StandIn& host, const NativeDef& def, const NativeArgs& args, uint64_t* results) {
    if (def.row == kSpeechRow) return answerSpeech(host, args, results);
    const recording::FunctionShape& shape = recording::kShapes[def.row];
    const std::vector<RecordedArgument> asked = askedArguments(def, args);
    const std::string askedText = callText(def.function().hash, shape, asked);
    const RecordedCall* call = expect<RecordedCall>(host, askedText);
    if (!call) return nullptr;
    if (call->hash != def.function().hash || call->arguments != asked) {
        differs(host, callText(call->hash, call->shape, call->arguments), askedText);
        return nullptr;
    }
    learnFromAnswer(host, call->hash, call->arguments, call->answer);
    uint64_t* handed = hand(def, args, call->answer, results);
    matched(host, askedText);
    return handed;
}

void RecordingAnswers::learnFromAnswer(StandIn& host, uint64_t hash, const std::vector<RecordedArgument>& arguments,
                                       const recording::Answer& answer) {
    World& world = host.world();
    if (answer.resultMissing) return;
    const auto cell = static_cast<uint32_t>(answer.cells[0]);
    if (hash == kPlayerPedHash) world.player.handle = static_cast<int32_t>(cell);
    if (hash != kEntityModelHash) return;
    SimPed* ped = world.pedByHandle(static_cast<int32_t>(arguments[0].value));
    if (!ped || ped->isPlayer || ped->model == cell) return;
    ped->model = cell;
    ped->id = "ped " + hex(static_cast<uint32_t>(ped->handle)) + " (model " + hex(cell) + ")";
}

uint64_t* ReplayAnswers::answerSpeech(StandIn& host, const NativeArgs& args, uint64_t* results) {
    const RecordedSpeech asked = askedSpeech(args);
    const std::string askedText = speechText(asked);
    const RecordedSpeech* speech = expect<RecordedSpeech>(host, askedText);
    if (!speech) return nullptr;
    if (!(*speech == asked)) {
        differs(host, speechText(*speech), askedText);
        return nullptr;
    }
    matched(host, askedText);
    return results;
}

uint64_t* ReplayAnswers::answerGlobal(StandIn& host, int32_t index) {
    const std::string asked = "getGlobalPtr(" + std::to_string(index) + ")";
    const recording::GlobalRead* global = expect<recording::GlobalRead>(host, asked);
    if (!global) return nullptr;
    if (global->index != index) {
        differs(host, stepText(*global), asked);
        return nullptr;
    }
    globalCell_ = global->value;
    const bool missing = global->missing;
    matched(host, asked);
    return missing ? nullptr : &globalCell_;
}

// A ped is named by its handle, and by its model once the plug-in has asked it.
void RecordingAnswers::namePeds(StandIn& host, const std::vector<int32_t>& handles) {
    World& world = host.world();
    for (const int32_t handle : handles) {
        if (world.pedByHandle(handle)) continue;
        SimPed ped;
        ped.handle = handle;
        ped.id = ped.family = "ped " + hex(static_cast<uint32_t>(handle));
        world.addPed(std::move(ped));
    }
}

int32_t ReplayAnswers::answerPeds(StandIn& host, int32_t* peds, int32_t capacity) {
    const std::string asked = "worldGetAllPeds(capacity " + std::to_string(capacity) + ")";
    const RecordedPeds* list = expect<RecordedPeds>(host, asked);
    if (!list) return 0;
    if (list->capacity != capacity || (!peds && !list->handles.empty())) {
        differs(host, stepText(*list), asked);
        return 0;
    }
    std::copy(list->handles.begin(), list->handles.end(), peds);
    namePeds(host, list->handles);
    const int32_t count = list->count;
    matched(host, asked);
    return count;
}

uint32_t ReplayAnswers::answerTickCount(StandIn& host) {
    const recording::TickCount* tick = expect<recording::TickCount>(host, "GetTickCount()");
    if (!tick) return 0;
    const uint32_t value = tick->value;
    matched(host, "GetTickCount()");
    return value;
}

int32_t ReplayAnswers::answerRand(StandIn& host) {
    const recording::RandValue* drawn = expect<recording::RandValue>(host, "rand()");
    if (!drawn) return 0;
    const int32_t value = drawn->value;
    matched(host, "rand()");
    return value;
}

void ReplayAnswers::waitAsked(StandIn& host, uint32_t milliseconds) {
    const std::string asked = "scriptWait(" + std::to_string(milliseconds) + ")";
    const recording::ScriptWait* wait = expect<recording::ScriptWait>(host, asked);
    if (!wait) return;
    if (wait->milliseconds != milliseconds) return differs(host, stepText(*wait), asked);
    lastWaitMs_ = milliseconds;
    matched(host, asked);
}

}  // namespace sim
