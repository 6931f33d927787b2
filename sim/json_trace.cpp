/*
 * Turns the game calls, script waits and speech of a run into JSON records, one object per line. A
 * JsonTrace takes the plug-in's named cells when the run starts, then appends each record whose
 * time lies in its window to one buffer, which goes to the file at the end of a frame or earlier
 * when it grows large. The append functions choose the form of a value from its type name in the
 * function table. The run's start and end records bypass the buffer and go straight to the file,
 * so the buffer has to be flushed before the end record is written, which runEnded does.
 */
#include "sim/json_trace.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "core/trigger_registry.h"
#include "scenario/printable.h"
#include "sim/runner.h"
#include "emulator/stand_in.h"

namespace sim {

namespace {

// The script's stack is 1 MiB on both platforms; a buffer of one of the plug-in's frames
// lies above the stand-in's own frame on it.
constexpr uintptr_t kScriptStackBytes = 1 << 20;
// The size at which the buffer is written out in the middle of a frame. It is tested only after a
// call record, so waits and speech never trigger a flush themselves.
constexpr size_t kBufferedBytes = 1 << 16;
// The terminator must be found among this many bytes, so the longest text shown has 255
// characters.
constexpr size_t kLongestText = 256;

// Valid JSON for any text: controls and the marks that reorder or break a line as \u
// escapes, and a byte that is not UTF-8 as the text \xFF, since JSON holds no raw bytes.
void appendText(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8At(text, i);
        char escaped[12];
        if (!c.wellFormed) {
            std::snprintf(escaped, sizeof escaped, "\\\\x%02X", static_cast<unsigned char>(text[i]));
            out += escaped;
        } else if (isHiddenControl(c.code)) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c.code));
            out += escaped;
        } else {
            if (c.code == '"' || c.code == '\\') out += '\\';
            out.append(text, i, c.size);
        }
        i += c.size;
    }
    out += '"';
}

void appendHex32(std::string& out, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08X\"", value);
    out += text;
}

// A quoted string, not a number: JSON readers that keep numbers as doubles lose digits above 2^53.
// Leading zeros are kept, so each value has 16 digits.
void appendHex64(std::string& out, uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "\"0x%016llX\"", static_cast<unsigned long long>(value));
    out += text;
}

void appendNumber(std::string& out, int64_t value) { out += std::to_string(value); }

// The shortest text that reads back as the same float; JSON has no NaN or infinity.
void appendFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// A float argument sits in the low 32 bits of its 64-bit cell, and the upper half is ignored: a
// cell of 0x3F800000 gives 1.0. The bits are copied with memcpy because a cast would change the
// value and a pointer cast would break the aliasing rules.
float lowFloat(uint64_t cell) {
    const uint32_t bits = static_cast<uint32_t>(cell);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Keeps the sign of a 32-bit value whatever the upper half holds: a low half of 0xFFFFFFFF gives
// -1.
int32_t lowInt(uint64_t cell) { return static_cast<int32_t>(static_cast<uint32_t>(cell)); }

// Each component has a 64-bit cell of its own, so x, y and z lie 8 bytes apart, not packed as
// three floats.
void appendVector(std::string& out, const uint64_t* cells) {
    out += '[';
    for (int i = 0; i < 3; ++i) {
        if (i) out += ',';
        appendFloat(out, lowFloat(cells[i]));
    }
    out += ']';
}

// A C text as the stand-in reads one: short and printable, else null.
void appendCText(std::string& out, const char* text) {
    // A null pointer never enters the loop and ends as null. Reading stops at the first byte
    // outside 0x20 to 0x7E, so a pointer to other data is not read further than needed.
    for (size_t i = 0; text && i < kLongestText; ++i) {
        if (text[i] == '\0') return appendText(out, std::string_view(text, i));
        if (text[i] < 0x20 || text[i] > 0x7E) break;
    }
    out += "null";
}

// Each row's parameter types, read once.
const std::vector<std::string>& typesOf(const GameFunction& function) {
    // Keyed by the row's address, so a GameFunction must stay where it is for as long as the
    // process uses this cache. The returned reference stays valid when rows are added, since a
    // std::map does not move its elements.
    static std::map<const GameFunction*, std::vector<std::string>> known;
    auto it = known.find(&function);
    if (it != known.end()) return it->second;
    std::vector<std::string> types;
    for (size_t i = 0; i < static_cast<size_t>(function.paramCount); ++i) {
        types.emplace_back(parameterType(function, i));
    }
    return known.emplace(&function, std::move(types)).first->second;
}

// A hash, with its name beside it where one is known.
void appendHash(std::string& out, uint32_t hash, const ValueNames& names) {
    // Without a name the result is a plain hex string, with one an object, so a reader of the
    // trace must accept both forms.
    if (!names.hashes || !names.hashes->count(hash)) return appendHex32(out, hash);
    out += "{\"hash\":";
    appendHex32(out, hash);
    out += ",\"name\":";
    appendText(out, names.hashes->at(hash));
    out += '}';
}

bool isEntity(const std::string& type) { return type == "Ped" || type == "Entity" || type == "Vehicle"; }

// The scenario's id of a ped (the player's is "player") or vehicle, empty for any other handle.
std::string idOf(int32_t handle, const World& world) {
    if (const SimPed* ped = world.pedByHandle(handle)) return ped->id;
    const SimVehicle* vehicle = world.vehicleByHandle(handle);
    return vehicle ? vehicle->id : std::string();
}

// A handle, with the scenario's id beside it where one is known.
void appendEntity(std::string& out, int32_t handle, const ValueNames& names) {
    // Handle 0 is never looked up and is written as the bare number 0.
    const std::string id = names.world && handle ? idOf(handle, *names.world) : std::string();
    if (id.empty()) return appendNumber(out, handle);
    out += "{\"handle\":" + std::to_string(handle) + ",\"id\":";
    appendText(out, id);
    out += '}';
}

// Null results are tested first, because the branches below read results[0], and a Vector3 reads
// three cells. A type not named here is written as a signed 32-bit number.
void appendResult(std::string& out, const std::string& type, const uint64_t* results, const ValueNames& names) {
    if (!results) out += "null";
    else if (type == "Hash") appendHash(out, static_cast<uint32_t>(results[0]), names);
    else if (isEntity(type)) appendEntity(out, lowInt(results[0]), names);
    else if (type == "float") appendFloat(out, lowFloat(results[0]));
    else if (type == "Vector3") appendVector(out, results);
    else appendNumber(out, lowInt(results[0]));
}

// Starts with a comma, so the record must already hold a field.
void appendTimes(std::string& out, uint64_t frame, uint64_t tick, uint64_t atMs, uint32_t gameTimer, uint32_t tickCount) {
    out += ",\"frame\":" + std::to_string(frame) + ",\"tick\":" + std::to_string(tick) + ",\"at_ms\":" +
           std::to_string(atMs) + ",\"game_timer\":" + std::to_string(gameTimer) + ",\"tick_count\":" +
           std::to_string(tickCount);
}

void writeRecord(std::FILE* out, const std::string& record) {
    std::fwrite(record.data(), 1, record.size(), out);
    std::fflush(out);
}

// Names the place an address points to without reading it. The first range of named cells that
// holds it wins. For a range of 4 cells of 8 bytes, an address 20 bytes in has index 20 / 8 = 2
// and remainder 4, which gives the name followed by "[2]+4"; a single cell gets no index.
std::string placeOf(const void* address, const PointerContext& context) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (const NamedCells& cells : context.cells) {
        const auto first = reinterpret_cast<uintptr_t>(cells.address);
        if (at < first || at >= first + cells.count * cells.bytes) continue;
        const size_t index = (at - first) / cells.bytes;
        const std::string name = cells.count == 1 ? cells.name : cells.name + "[" + std::to_string(index) + "]";
        const size_t into = (at - first) % cells.bytes;
        return into ? name + "+" + std::to_string(into) : name;
    }
    const auto mark = reinterpret_cast<uintptr_t>(context.stackMark);
    // The stack grows downwards, so the frames of the callers lie above the mark. An address below
    // the mark, or 1 MiB or more above it, is not taken for the stack.
    if (at > mark && at - mark < kScriptStackBytes) return "stack";
    return "elsewhere";
}

// Where a pointer leads; what an out-pointer holds once the game has answered, when answers
// are shown; the record a speech request hands over.
void appendPointer(std::string& out, const std::string& type, const void* address, const PointerContext& context) {
    // The address must not be null, which appendArgument checks beforehand. The out-pointers are
    // read only when answers are shown, since before the game has answered they hold nothing of
    // its result.
    out += "{\"to\":";
    appendText(out, placeOf(address, context));
    const bool answered = context.answers == Answers::shown;
    if (type == "Hash*" && answered) {
        out += ",\"after\":";
        appendHash(out, *static_cast<const uint32_t*>(address), context.names);
    } else if (type == "Entity*" && answered) {
        out += ",\"after\":";
        appendEntity(out, *static_cast<const int32_t*>(address), context.names);
    } else if (type == "Vector3*" && answered) {
        out += ",\"after\":";
        appendVector(out, static_cast<const uint64_t*>(address));
    } else if (type == "Any*") {
        // Read whether or not answers are shown, because the caller fills this record before the
        // call: its first two pointers are the line and the voice.
        const auto* record = static_cast<const char* const*>(address);
        out += ",\"line\":";
        appendCText(out, record[0]);
        out += ",\"voice\":";
        appendCText(out, record[1]);
    }
    out += '}';
}

void appendArgument(std::string& out, const std::string& type, uint64_t value, const PointerContext& context) {
    if (type == "Hash") return appendHash(out, static_cast<uint32_t>(value), context.names);
    if (isEntity(type)) return appendEntity(out, lowInt(value), context.names);
    if (type == "float") return appendFloat(out, lowFloat(value));
    // Types ending in a star are pointers and go on below; the rest are plain numbers. The type
    // must not be empty, as back() needs a character.
    if (type.back() != '*') return appendNumber(out, lowInt(value));
    const void* address = reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
    if (!address) {
        out += "null";
    } else if (type == "const char*") {
        out += "{\"text\":";
        appendCText(out, static_cast<const char*>(address));
        out += '}';
    } else {
        appendPointer(out, type, address, context);
    }
}

}  // namespace

void appendArguments(std::string& out, const GameFunction& function, const NativeArgs& args, const PointerContext& context) {
    out += '[';
    const std::vector<std::string>& types = typesOf(function);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        // Arguments beyond the parameters the table lists count as "Any", and so appear as signed
        // 32-bit numbers instead of being dropped.
        appendArgument(out, i < types.size() ? types[i] : std::string("Any"), args[i], context);
    }
    out += ']';
}

JsonTrace::JsonTrace(std::FILE* out, TraceWindow window, TraceNaming naming)
    : out_(out), window_(window), naming_(std::move(naming)) {}

// Writes what is left but does not close the file, which must therefore stay open until the trace
// is destroyed.
JsonTrace::~JsonTrace() { flush(); }

// Until this has run there are no named cells, and pointers can only be placed as "stack" or
// "elsewhere".
void JsonTrace::runStarted(const StandIn&, const PluginLoader& loader) { cells_ = loader.namedCells(); }

// Written at the end of every frame, so a crash of the plug-in loses at most the frame it
// happened in.
std::string JsonTrace::frameEnded(const StandIn&) {
    return flush() ? std::string() : "the trace could not be written: " + writeError_;
}

std::string JsonTrace::runEnded(const StandIn& host, RunResult&) { return frameEnded(host); }

bool JsonTrace::flush() {
    // fflush is part of the test because fwrite may only fill the C library's buffer, so a full
    // disk can show up first at the flush.
    const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size() && std::fflush(out_) == 0;
    // The first error is kept for good: a flush in mid-frame can fail unnoticed, and frameEnded
    // still reports it. The buffer is cleared even after a failure, so it does not grow for the
    // rest of the run.
    if (!written && writeError_.empty()) writeError_ = std::strerror(errno);
    buffer_.clear();
    return writeError_.empty();
}

void JsonTrace::call(const StandIn& host, const GameFunction& function, const NativeArgs& args,
                     const uint64_t* results) {
    if (!window_.contains(host.offsetMs())) return;
    // Only the address of this local matters. It lies in a frame below those of the plug-in, so
    // placeOf can tell the plug-in's stack buffers by their being above it.
    const char stackMark = 0;
    buffer_ += "{\"kind\":\"call\"";
    appendTimes(buffer_, host.frame(), host.tickIndex(), host.offsetMs(), host.gameTimer(), host.tickCount());
    buffer_ += ",\"hash\":";
    appendHex64(buffer_, function.hash);
    buffer_ += ",\"native\":";
    appendText(buffer_, function.name);
    buffer_ += ",\"args\":";
    const ValueNames names{&host.world(), &naming_.hashes};
    appendArguments(buffer_, function, args, {cells_, &stackMark, Answers::shown, names});
    // A void function has no "result" key at all, while another function without an answer gets a
    // null result.
    if (std::strcmp(function.returns, "void") != 0) {
        buffer_ += ",\"result\":";
        appendResult(buffer_, function.returns, results, names);
    }
    appendBlock(host.currentBlock());
    buffer_ += "}\n";
    if (buffer_.size() >= kBufferedBytes) flush();
}

void JsonTrace::callAnswered(const StandIn& host, const NativeDef& def, const NativeArgs& args, const uint64_t* answer,
                             std::span<const SpeechEvent> saidByIt) {
    // The call is written first, so the speech it caused follows it in the trace. Each speech
    // event is then tested against the window by its own time.
    call(host, def.function(), args, answer);
    for (const SpeechEvent& event : saidByIt) speech(event);
}

void JsonTrace::hostFunctionCalled(const StandIn& host, const char* function, int64_t value) {
    // Of the host functions only scriptWait leaves a record, with its value as the milliseconds.
    if (std::strcmp(function, "scriptWait") != 0 || !window_.contains(host.offsetMs())) return;
    buffer_ += "{\"kind\":\"wait\"";
    appendTimes(buffer_, host.frame(), host.tickIndex(), host.offsetMs(), host.gameTimer(), host.tickCount());
    buffer_ += ",\"ms\":" + std::to_string(value);
    appendBlock(host.currentBlock());
    buffer_ += "}\n";
}

// The block of the tick by its number and its row's name; null before the tick's first.
void JsonTrace::appendBlock(int32_t number) {
    if (!naming_.blocks) return;
    buffer_ += ",\"block\":";
    // Blocks count from 1 and the table from 0, so block 1 is kTick[0]. The range check keeps the
    // index inside the table.
    if (number < 1 || number > registry::kBlockCount) {
        buffer_ += "null";
        return;
    }
    buffer_ += "{\"number\":" + std::to_string(number) + ",\"name\":";
    appendText(buffer_, registry::kTick[number - 1].name);
    buffer_ += '}';
}

// Times and block come from the event itself, not from the host, so the record shows the moment
// the event was made.
void JsonTrace::speech(const SpeechEvent& event) {
    if (!window_.contains(event.offsetMs)) return;
    buffer_ += "{\"kind\":\"speech\"";
    appendTimes(buffer_, event.frame, event.tick, event.offsetMs, event.gameTimer, event.tickCount);
    buffer_ += ",\"line\":";
    appendText(buffer_, event.line);
    buffer_ += ",\"voice\":";
    appendText(buffer_, event.voice);
    buffer_ += ",\"record\":";
    appendText(buffer_, event.record);
    buffer_ += std::string(",\"already_speaking\":") + (event.alreadySpeaking ? "true" : "false");
    appendBlock(event.block);
    buffer_ += "}\n";
}

// Has to be written before the run's first frame ends, or the records of that frame would precede
// it in the file.
void writeTraceRunStart(std::FILE* out, const Scenario& scenario) {
    std::string record = "{\"kind\":\"run\",\"file\":";
    appendText(record, scenario.file);
    record += ",\"name\":";
    appendText(record, scenario.name);
    record += ",\"duration_ms\":" + std::to_string(scenario.durationMs) + "}\n";
    writeRecord(out, record);
}

// The counts come from the run's result, not from what the trace wrote, so with a narrow window
// "lines" can be larger than the number of speech records above it.
void writeTraceRunEnd(std::FILE* out, const RunResult& result) {
    std::string record = "{\"kind\":\"end\",\"frames\":" + std::to_string(result.frames) +
                         ",\"ticks\":" + std::to_string(result.ticks) + ",\"calls\":" + std::to_string(result.nativeCalls) +
                         ",\"lines\":" + std::to_string(result.speech.size()) + ",\"error\":";
    if (result.error.empty()) record += "null";
    else appendText(record, result.error);
    record += "}\n";
    writeRecord(out, record);
}

}  // namespace sim
