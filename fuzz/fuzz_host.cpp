/*
 * Plays the game's part for one plug-in script and aborts at the first rule the script breaks. A
 * run attaches the plug-in, resumes its script on a fiber once per frame, and detaches it when the
 * frame limit, the ped-pair budget or the answer source ends the run. Native calls arrive as an
 * init, pushes and a call. Plain questions go to the answer source and are remembered, so a
 * question repeated within a frame gets the same answer. A wait of 0 ms closes a tick, and the
 * lines spoken in it are then judged against the catalogue.
 */
#include "fuzz/fuzz_host.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/trigger_registry.h"
#include "emulator/line_catalogue.h"

namespace fuzz {

namespace {

// Natives that need more than a remembered plain answer: a clock, an effect, a pointer to write
// through, a text to read, a fresh draw, or a note of who the player is.
constexpr uint64_t kGameTimer = hashOf("GET_GAME_TIMER");
constexpr uint64_t kPlayerPedId = hashOf("PLAYER_PED_ID");
constexpr uint64_t kSpeech = hashOf("PLAY_PED_AMBIENT_SPEECH_NATIVE");
constexpr uint64_t kClearDamageRecord = hashOf("CLEAR_PLAYER_HAS_DAMAGED_AT_LEAST_ONE_NON_ANIMAL_PED");
constexpr uint64_t kCurrentWeapon = hashOf("GET_CURRENT_PED_WEAPON");
constexpr uint64_t kFreeAimTarget = hashOf("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT");
constexpr uint64_t kLastImpact = hashOf("GET_PED_LAST_WEAPON_IMPACT_COORD");
constexpr uint64_t kScriptLoaded = hashOf("HAS_SCRIPT_LOADED");
constexpr uint64_t kHashKey = hashOf("GET_HASH_KEY");
constexpr uint64_t kGameRandom = hashOf("GET_RANDOM_INT_IN_RANGE");

// The most distinct addresses the weapon queries may write to in one run; the list of them is
// cleared by reset, not per tick.
constexpr size_t kWeaponCellCount = 11;
constexpr size_t kImpactCells = 3;
// Two text pointers and the six constants below, eight bytes each: 8 * 8 = 64.
constexpr size_t kSpeechRecordBytes = 64;
// Counts the terminator, so 127 characters pass and 128 do not.
constexpr size_t kLongestText = 128;
// What words 2 to 7 of a speech record must hold; entry i sits at byte 16 + 8 * i, so 0x67F3AB43
// belongs at offset 24.
constexpr uint64_t kSpeechConstants[6] = {0xFFFFFFFFull, 0x67F3AB43ull, 0xFFFFFFFFull,
                                          1ull,          0xFFFFFFFFull, 0xFFFFFFFFull};

char gModuleTag;  // stands for the DLL's module handle
// Set only while run() is under way, so one process can hold one run at a time.
FuzzHost* gHost = nullptr;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

// The stand-in's table, with the last lookup of each slot kept: every call looks one up.
const sim::NativeDef* nativeOf(uint64_t hash) {
    // A null def counts as a miss, so an empty slot does not pass for hash 0, and a hash the table
    // lacks is looked up again each time.
    struct Slot {
        uint64_t hash = 0;
        const sim::NativeDef* def = nullptr;
    };
    static Slot slots[1024];
    // The shift keeps the top ten bits of the product, 0..1023, and must change along with the
    // number of slots.
    Slot& slot = slots[(hash * 0x9E3779B97F4A7C15ull) >> 54];
    if (slot.hash != hash || !slot.def) slot = Slot{hash, sim::findNative(hash)};
    return slot.def;
}

// Works for hashes the table lacks too, as failure messages may name one before nativeCall has
// looked it up.
std::string nameOf(uint64_t hash) {
    const sim::NativeDef* def = nativeOf(hash);
    return def ? std::string(def->function().name) + " (" + hex(hash) + ")" : hex(hash);
}

// Handles travel in the low half of a 64-bit cell; the upper half is dropped, so 0x1FFFFFFFF reads
// as -1.
int32_t lowInt(uint64_t cell) { return static_cast<int32_t>(static_cast<uint32_t>(cell)); }

// Asks AddressSanitizer whether the region has a poisoned byte; null is refused first.
bool addressable(const void* address, size_t size) {
    return address && __asan_region_is_poisoned(const_cast<void*>(address), size) == nullptr;
}

}  // namespace

FuzzHost* currentHost() { return gHost; }

// Mixing argument by argument makes their order count. The text is hashed by content, so the same
// words at another address give the same hash.
size_t QuestionHash::operator()(const Question& q) const {
    uint64_t h = q.hash * 0x9E3779B97F4A7C15ull ^ q.argCount;
    for (uint32_t i = 0; i < q.argCount && i < Question::kMaxArgs; ++i) h = (h ^ q.args[i]) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ std::hash<std::string>{}(q.text));
}

// Says which arguments are addresses. An argument not named here is taken as a plain value: it is
// checked for poison handles, becomes part of the question, and nothing is written through it.
PointerUse pointerUse(uint64_t hash, size_t argIndex) {
    switch (hash) {
        case kCurrentWeapon: return argIndex == 1 ? PointerUse::weaponCell : PointerUse::none;
        case kFreeAimTarget: return argIndex == 1 ? PointerUse::aimTarget : PointerUse::none;
        case kLastImpact: return argIndex == 1 ? PointerUse::impactPoint : PointerUse::none;
        case kSpeech: return argIndex == 1 ? PointerUse::speechRecord : PointerUse::none;
        case kScriptLoaded:
        case kHashKey: return argIndex == 0 ? PointerUse::text : PointerUse::none;
        default: return PointerUse::none;
    }
}

// These answers are not carried over into a later frame, even when the frame carries the others;
// within one frame they still repeat.
bool drawnAfresh(uint64_t hash) { return hash == kGameRandom; }

namespace {

std::string describeLine(const SpokenLine& spoken) {
    return spoken.line + " in the voice " + spoken.voice + (spoken.second ? " through the second record" : "") +
           " at tick " + std::to_string(spoken.tick) + ", frame " + std::to_string(spoken.frame);
}

}  // namespace

std::vector<std::string_view> linesNotHeard(const std::set<std::string>& heard) {
    std::vector<std::string_view> unheard;
    for (const sim::CatalogueLine& line : sim::catalogueLines()) {
        if (!heard.count(std::string(line.name))) unheard.push_back(line.name);
    }
    return unheard;
}

// Compares the lines first and the totals after; an empty string means the logs agree.
std::string firstDifference(const RunLog& a, const RunLog& b) {
    for (size_t i = 0; i < a.lines.size() || i < b.lines.size(); ++i) {
        if (i < a.lines.size() && i < b.lines.size() && a.lines[i] == b.lines[i]) continue;
        const std::string first = i < a.lines.size() ? describeLine(a.lines[i]) : "nothing";
        const std::string second = i < b.lines.size() ? describeLine(b.lines[i]) : "nothing";
        return "line " + std::to_string(i + 1) + ": " + first + ", against " + second;
    }
    if (a.ticks != b.ticks || a.frames != b.frames) {
        return std::to_string(a.ticks) + " ticks in " + std::to_string(a.frames) + " frames, against " +
               std::to_string(b.ticks) + " in " + std::to_string(b.frames);
    }
    return {};
}

// Three frames make 50 ms: offsets 0, 17, 34 step by 17, 17, 16 and land on 50. After a jump off
// that path, three steps of 17 shift the remainder by one, until it reaches 34 and the pattern
// settles again.
uint32_t standardFrameMs(uint32_t clockOffset) { return clockOffset % 50 == 34 ? 16 : 17; }

// --- A run

void FuzzHost::broken(const std::string& rule) const {
    std::fprintf(stderr, "drawl-fuzz: %s: %s (frame %llu, tick %llu)\n", plugin_ ? plugin_->name : "plug-in",
                 rule.c_str(), static_cast<unsigned long long>(frame_), static_cast<unsigned long long>(log_.ticks));
    // Callers count on not getting control back: nativeCall, for one, uses its table entry right
    // after checking it for null.
    std::abort();
}

// The host must be current before the attach call and until after the detach call, as the entry
// registers and unregisters its script in them. Plug-in and source are kept by pointer and must
// outlive the run.
RunLog FuzzHost::run(const PluginUnderTest& plugin, AnswerSource& source) {
    reset(plugin, source);
    gHost = this;
    loadPlugin();
    runFrames();
    unloadPlugin();
    gHost = nullptr;
    return std::move(log_);
}

// Makes one host fit for many runs. State that outlasts a call has to be cleared here, or a
// replayed input could depend on the run before it.
void FuzzHost::reset(const PluginUnderTest& plugin, AnswerSource& source) {
    plugin_ = &plugin;
    source_ = &source;
    log_ = RunLog{};
    start_ = source.start();
    gameClock_ = start_.gameTimerStart;
    tickClock_ = start_.tickCountStart;
    frame_ = 0;
    carry_ = false;
    onScript_ = false;
    lastWaitMs_ = 0;
    registrations_ = unregistrations_ = 0;
    registeredModule_ = unregisteredModule_ = nullptr;
    script_ = nullptr;
    pedPairs_ = 0;
    callOpen_ = false;
    answers_.clear();
    pedListKnown_ = false;
    globalAnswers_.clear();
    globalCells_.clear();
    weaponCells_.clear();
    tickPlayerKnown_ = false;
    tickLines_.clear();
}

// The checks wait until the entry has returned, so that an entry that registers nothing is caught
// as well as one that registers twice.
void FuzzHost::loadPlugin() {
    plugin_->entry(&gModuleTag, 1);
    if (registrations_ != 1) broken("the entry registered " + std::to_string(registrations_) + " scripts on attach, not one");
    if (registeredModule_ != &gModuleTag) broken("the entry registered its script with another module's handle");
    if (!script_) broken("the entry registered a null script");
}

// The script is left suspended in its last wait and is not resumed for the detach.
void FuzzHost::unloadPlugin() {
    plugin_->entry(&gModuleTag, 0);
    if (unregistrations_ != 1) broken("the entry unregistered " + std::to_string(unregistrations_) + " times on detach, not once");
    if (unregisteredModule_ != &gModuleTag) broken("the entry unregistered another module's handle");
}

void FuzzHost::runFrames() {
    fiber_.start(script_);
    // beginFrame stands last so that the source is not asked for a frame that a limit has ruled
    // out. The pair budget is looked at between frames, so the last frame may overshoot it.
    for (uint64_t frame = 0; frame < kFuzzMaxFrames && pedPairs_ < kFuzzMaxPedPairs && beginFrame(frame); ++frame) {
        // Raised just around the resume, which lets the host tell the script's calls from those
        // made by the entry.
        onScript_ = true;
        fiber_.resume();
        onScript_ = false;
        if (fiber_.finished()) broken("scriptMain returned; its loop must never end");
        source_->endFrame();
        log_.frames = frame + 1;
    }
}

bool FuzzHost::beginFrame(uint64_t frame) {
    // The offsets are those before this frame's step.
    const FrameContext context{frame, lastWaitMs_, gameClock_ - start_.gameTimerStart, tickClock_ - start_.tickCountStart};
    FrameSteps steps;
    // Leaving here keeps clocks and frame number as the last played frame had them.
    if (!source_->beginFrame(context, steps)) return false;
    auto move = [](ClockStep step, uint32_t jump, uint32_t offset) {
        switch (step) {
            case ClockStep::standard: return standardFrameMs(offset);
            case ClockStep::stall: return 0u;
            case ClockStep::jump: return jump;
        }
        return 0u;
    };
    // The two clocks step separately, so one may stall while the other jumps. Frame 0 steps too:
    // with a standard step the script first sees its start value plus 17.
    gameClock_ += move(steps.game, steps.gameJump, context.gameOffset);
    tickClock_ += move(steps.tick, steps.tickJump, context.tickOffset);
    frame_ = frame;
    carry_ = steps.carry;
    return true;
}

// --- Registration and waits

void FuzzHost::scriptRegister(ScriptModule module, ScriptFunction function) {
    // A second registration overwrites the first; the count is what gives it away.
    ++registrations_;
    registeredModule_ = module;
    script_ = function;
}

void FuzzHost::scriptUnregister(ScriptModule module) {
    ++unregistrations_;
    unregisteredModule_ = module;
}

void FuzzHost::scriptWait(uint32_t milliseconds) {
    if (!onScript_) broken("scriptWait called outside the script");
    if (callOpen_) broken("scriptWait in the middle of a call to " + nameOf(callHash_));
    // Only a zero wait ends the tick. A longer one lets a frame pass with the tick still open, so
    // a tick may span several frames.
    if (milliseconds == 0) endTick();
    lastWaitMs_ = milliseconds;
    // Comes back at the next resume, one frame later whatever the milliseconds asked for; the
    // source learns the length through lastWaitMs_.
    fiber_.yieldToHost();
}

// --- Native calls

void FuzzHost::nativeInit(uint64_t hash) {
    if (callOpen_) broken("nativeInit(" + nameOf(hash) + ") while the call to " + nameOf(callHash_) + " is open");
    callOpen_ = true;
    callHash_ = hash;
    args_.clear();
}

void FuzzHost::nativePush64(uint64_t value) {
    if (!callOpen_) broken("nativePush64 without nativeInit");
    // Checked before the push, since questionOf copies arguments by index into a question with
    // room for kMaxArgs.
    if (args_.size() == Question::kMaxArgs) broken(nameOf(callHash_) + " pushed more arguments than any native takes");
    args_.push_back(value);
}

uint64_t* FuzzHost::nativeCall() {
    if (!callOpen_) broken("nativeCall without nativeInit");
    if (!onScript_) broken("a native called outside the script");
    callOpen_ = false;
    const sim::NativeDef* def = nativeOf(callHash_);
    if (!def) broken("a native that is not in the table: " + hex(callHash_));
    checkArguments(*def);
    // One buffer serves all calls, so a returned pointer holds its answer only until the next
    // nativeCall.
    std::fill(std::begin(results_), std::end(results_), 0);
    // The timer comes from the host's own clock, so it stands still within a frame.
    if (callHash_ == kGameTimer) {
        results_[0] = gameClock_;
        return results_;
    }
    if (callHash_ == kSpeech) {
        // The request is judged before the source is told of its effect.
        hearSpeech();
        source_->effect(args_, callHash_);
        return results_;
    }
    if (callHash_ == kClearDamageRecord) {
        source_->effect(args_, callHash_);
        return results_;
    }
    // Texts are skipped because they are read, not written; they go on to the plain answer.
    for (size_t i = 0; i < args_.size(); ++i) {
        const PointerUse use = pointerUse(callHash_, i);
        if (use != PointerUse::none && use != PointerUse::text) return writeThrough(use, args_[i]);
    }
    return answerPlainly();
}

void FuzzHost::checkArguments(const sim::NativeDef& def) const {
    if (static_cast<int>(args_.size()) != def.function().paramCount) {
        broken(nameOf(callHash_) + " called with " + std::to_string(args_.size()) + " arguments; it takes " +
               std::to_string(def.function().paramCount));
    }
    for (size_t i = 0; i < args_.size(); ++i) {
        // The low half of an address could look like a poison handle by chance.
        if (pointerUse(callHash_, i) != PointerUse::none) continue;
        // The low 16 bits of a poison value are the array index: 0xDEAD0025 came from entry 37.
        if (isPoisonHandle(static_cast<uint32_t>(args_[i]))) {
            broken(nameOf(callHash_) + " asked about " + hex(args_[i] & 0xFFFFFFFF) + ", an entry of the ped array at index " +
                   std::to_string(args_[i] & 0xFFFF) + ", past the count the host reported");
        }
    }
}

// Addresses are left out and texts stand by content, so a question stays the same when the
// plug-in's memory lies elsewhere.
Question FuzzHost::questionOf() const {
    Question q;
    q.hash = callHash_;
    q.argCount = static_cast<uint32_t>(args_.size());
    for (size_t i = 0; i < args_.size(); ++i) {
        const PointerUse use = pointerUse(callHash_, i);
        if (use == PointerUse::none) q.args[i] = args_[i];
        if (use == PointerUse::text) q.text = readText(args_[i], "a text argument");
    }
    return q;
}

const Cells& FuzzHost::ask(const Question& question) {
    auto it = answers_.find(question);
    if (it == answers_.end()) {
        // A question not asked before goes to the source even in a carried frame, with no former
        // answer to offer.
        Remembered fresh{source_->answer(question, args_, nullptr), frame_};
        return answers_.emplace(question, fresh).first->second.cells;
    }
    Remembered& known = it->second;
    const bool carried = carry_ && !drawnAfresh(question.hash);
    // The former answer is handed over so that the source can build on it.
    if (known.frame != frame_ && !carried) known.cells = source_->answer(question, args_, &known.cells);
    // Stamped for carried answers too, which makes them this frame's answers from here on.
    known.frame = frame_;
    return known.cells;
}

uint64_t* FuzzHost::answerPlainly() {
    const Cells& answer = ask(questionOf());
    // The first answer in a tick settles whose speech is accepted until the tick ends; a null
    // answer counts as ped 0.
    if (callHash_ == kPlayerPedId && !tickPlayerKnown_) {
        tickPlayerKnown_ = true;
        tickPlayerPed_ = answer.null ? 0 : lowInt(answer.cell[0]);
    }
    if (answer.null) return nullptr;
    std::copy(std::begin(answer.cell), std::end(answer.cell), results_);
    return results_;
}

void FuzzHost::checkPointer(PointerUse use, uint64_t address) {
    const void* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
    switch (use) {
        case PointerUse::weaponCell:
            if (!addressable(at, sizeof(int32_t)) || address % alignof(int32_t) != 0) {
                broken("the weapon query was handed " + hex(address) + ", not a cell of the plug-in's own");
            }
            // Only new addresses are added, so reusing a cell costs nothing.
            if (std::find(weaponCells_.begin(), weaponCells_.end(), at) == weaponCells_.end()) weaponCells_.push_back(at);
            if (weaponCells_.size() > kWeaponCellCount) broken("the weapon queries wrote into a twelfth cell");
            break;
        case PointerUse::aimTarget:
            if (!addressable(at, sizeof(int32_t))) broken("the aim query was handed " + hex(address));
            break;
        case PointerUse::impactPoint:
            if (!addressable(at, kImpactCells * sizeof(uint64_t))) broken("the impact query was handed " + hex(address) + ", not three cells");
            break;
        default: break;
    }
}

uint64_t* FuzzHost::writeThrough(PointerUse use, uint64_t address) {
    checkPointer(use, address);
    // The pointer was checked first, so a bad one ends the run before an answer is drawn for it.
    const Cells written = ask(questionOf());
    if (written.null) return results_;  // the game writes nothing
    void* to = reinterpret_cast<void*>(static_cast<uintptr_t>(address));
    if (use == PointerUse::impactPoint) {
        std::memcpy(to, written.cell, kImpactCells * sizeof(uint64_t));
    } else {
        // Four bytes and no more, as checkPointer vouched for just one int32_t here. The impact
        // point takes three whole cells, 24 bytes.
        const uint32_t value = static_cast<uint32_t>(written.cell[0]);
        std::memcpy(to, &value, sizeof value);
    }
    return results_;
}

std::string FuzzHost::readText(uint64_t address, const char* what) const {
    const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    if (!text) broken(std::string(what) + " of " + nameOf(callHash_) + " is a null pointer");
    std::string read;
    for (size_t i = 0; i < kLongestText; ++i) {
        if (text[i] == '\0') return read;
        // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
        // 0x7E.
        if (text[i] < 0x20 || text[i] > 0x7E) break;
        read.push_back(text[i]);
    }
    broken(std::string(what) + " of " + nameOf(callHash_) + " is not a short printable text");
}

// --- Speech

void FuzzHost::hearSpeech() {
    const int32_t speaker = lowInt(args_[0]);
    const uint64_t* record = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(args_[1]));
    // The script must have asked for the player's ped within this tick; an answer from the tick
    // before does not count.
    if (!tickPlayerKnown_ || speaker != tickPlayerPed_) {
        broken("a speech request for ped " + std::to_string(speaker) + ", not the player's ped of the tick");
    }
    if (!addressable(record, kSpeechRecordBytes)) broken("a speech request whose record is not 64 bytes of the plug-in's");
    const bool second = record == plugin_->secondRecord;
    if (record != plugin_->mainRecord && !second) broken("a speech request from neither of the plug-in's two records");
    SpokenLine spoken{log_.ticks, frame_, readText(record[0], "the line name"), readText(record[1], "the voice"), second};
    if (!sim::findCatalogueLine(spoken.line)) broken("a speech request for \"" + spoken.line + "\", a line the plug-in does not have");
    const auto& voices = sim::catalogueVoices();
    if (std::find(voices.begin(), voices.end(), spoken.voice) == voices.end()) {
        broken("\"" + spoken.line + "\" asked for in the voice \"" + spoken.voice + "\"");
    }
    // Comparing with the first line is enough, since each later one had to match it to get in.
    if (!tickLines_.empty() && tickLines_.front().voice != spoken.voice) broken("two voices in one tick");
    for (size_t i = 0; i < 6; ++i) {
        if (record[2 + i] != kSpeechConstants[i]) {
            broken("\"" + spoken.line + "\" asked for with " + hex(record[2 + i]) + " at offset " + std::to_string(16 + 8 * i));
        }
    }
    // The copy has to come before the move below.
    tickLines_.push_back(spoken);
    log_.lines.push_back(std::move(spoken));
}

// The tick's lines, in order, must come from blocks in the tick's order, none saying more
// than its trigger can in one tick, each through a record its row allows; the second line of
// a block whose lines may take the second record always does.
void FuzzHost::endTick() {
    std::string heard = "the tick said";
    for (const SpokenLine& spoken : tickLines_) heard += " " + spoken.line + (spoken.second ? " (second record)" : "");
    int32_t lastBlock = 0;
    // How many lines have been put down to each block so far in this tick.
    std::vector<std::pair<const sim::SpeakingBlock*, int32_t>> said;
    for (const SpokenLine& spoken : tickLines_) {
        const sim::CatalogueLine* line = sim::findCatalogueLine(spoken.line);
        const sim::SpeakingBlock* block = nullptr;
        int32_t* count = nullptr;
        for (const sim::SpeakingBlock* candidate : line->blocks) {
            // Block numbers may repeat or rise but not fall: after a line from block 5, a line
            // that only block 4 holds is refused.
            if (!candidate || candidate->number < lastBlock) continue;
            auto it = std::find_if(said.begin(), said.end(), [&](const auto& s) { return s.first == candidate; });
            if (it == said.end()) it = said.insert(said.end(), {candidate, 0});
            // A full block passes the line on to its next one. With a limit of one line, a line of
            // blocks 3 and 5 said twice counts once for each.
            if (it->second >= candidate->maxLinesPerTick) continue;
            block = candidate;
            count = &it->second;
            break;
        }
        if (!block) broken(heard + ": no block of the tick may say " + spoken.line + " after the lines before it");
        const uint8_t record = spoken.second ? registry::onSecond : registry::onMain;
        // A line has one set of allowed records per block, in the same order as its blocks.
        if (!(line->records[block == line->blocks[0] ? 0 : 1] & record)) {
            broken(heard + ": " + spoken.line + " went through a record its row in core/trigger_registry.h does not allow");
        }
        // The count is still the one before this line, so 1 means this is the block's second.
        if (*count == 1 && block->secondLineOnSecondRecord && !spoken.second) broken(heard + ": " + spoken.line + " followed a line of its own block through the main record");
        ++*count;
        lastBlock = block->number;
    }
    tickLines_.clear();
    tickPlayerKnown_ = false;
    ++log_.ticks;
}

// --- The ped list and the script global

int32_t FuzzHost::worldGetAllPeds(int32_t* peds, int32_t capacity) {
    if (!onScript_) broken("worldGetAllPeds called outside the script");
    if (capacity > 0 && !addressable(peds, static_cast<size_t>(capacity) * sizeof(int32_t))) {
        broken("worldGetAllPeds was handed room for " + std::to_string(capacity) + " handles that the plug-in does not own");
    }
    // The list is kept for the whole frame, and beyond it when the frame carries; a later call
    // with another capacity gets the same list, cut to its room.
    if (!pedListKnown_ || (pedListFrame_ != frame_ && !carry_)) {
        pedList_ = source_->pedList(capacity, pedListKnown_ ? &pedList_ : nullptr);
        pedListKnown_ = true;
    }
    pedListFrame_ = frame_;
    const int32_t room = std::max(capacity, 0);
    // The entries a careful reader may use: a negative count gives 0, one above the capacity gives
    // the capacity.
    const int32_t listed = std::clamp(pedList_.reported, 0, room);
    // Stands for the work of comparing each listed ped with each other one; 1000 peds add a
    // million to the budget runFrames watches.
    pedPairs_ += static_cast<uint64_t>(listed) * static_cast<uint64_t>(listed);
    const int32_t written = std::min(static_cast<int32_t>(pedList_.handles.size()), room);
    // With room for 5, handles 7 and 8 and a reported count of 4, the array becomes 7, 8, 7, 8,
    // 0xDEAD0004.
    for (int32_t i = 0; i < room; ++i) {
        if (i >= listed) peds[i] = static_cast<int32_t>(kPoisonHandleBase | static_cast<uint32_t>(i));
        else if (i < written) peds[i] = pedList_.handles[i];
        else peds[i] = written > 0 ? pedList_.handles[i % written] : 0;  // a count above what was written
    }
    // The raw count goes back, even if negative or above the capacity, so the plug-in has to bound
    // it itself.
    return pedList_.reported;
}

uint64_t* FuzzHost::getGlobalPtr(int32_t index) {
    if (!onScript_) broken("getGlobalPtr called outside the script");
    auto it = globalAnswers_.find(index);
    if (it == globalAnswers_.end()) {
        it = globalAnswers_.emplace(index, Remembered{source_->global(index, nullptr), frame_}).first;
    } else if (it->second.frame != frame_ && !carry_) {
        it->second.cells = source_->global(index, &it->second.cells);
    }
    it->second.frame = frame_;
    if (it->second.cells.null) return nullptr;
    uint64_t& cell = globalCells_[index];
    // Refilled on every call that has an answer, so a value the plug-in wrote into the cell lasts
    // only until it asks for this index again.
    cell = it->second.cells.cell[0];
    return &cell;
}

}  // namespace fuzz
