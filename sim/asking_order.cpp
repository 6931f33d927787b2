/*
 * Puts the calls a script makes of its host into words, frame by frame, and keeps them as a pin:
 * frames named by a digest, and scenarios as run-length lists of those digests. AskedCalls words
 * each call and hands it to asked(), where the recorder gathers frames and the checker moves a
 * cursor along the pinned ones. Pin text is read through PinReader, which rebuilds frames told as
 * changes, and written through FrameWriter and scenariosText; both directions share the key
 * strings below. A frame told as a change must come after its base in the text, so the order of
 * writing matters as much as the content.
 */
#include "sim/asking_order.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/trigger_registry.h"
#include "sim/json_trace.h"
#include "emulator/stand_in.h"

namespace sim {

namespace {

constexpr std::string_view kFrameKey = "frame ";
constexpr std::string_view kScenarioKey = "scenario ";
constexpr std::string_view kFromKey = " from ";
constexpr std::string_view kItemIndent = "  ";
constexpr std::string_view kChangeKey = "@ ";
constexpr std::string_view kAddedKey = "+ ";
// Hex digits kept of the hash's 16, so a digest holds its low 48 bits; addFrame catches two frames
// that come out the same.
constexpr size_t kDigestDigits = 12;
constexpr size_t kCallsShownBefore = 4;
// Bounds the work per new frame, since each base tried costs a full comparison by changesBetween.
constexpr size_t kBasesTried = 16;

// FNV-1a over the frame's calls: a name that stays the frame's own whatever else changes.
std::string digestOf(const std::vector<std::string>& calls) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::string& call : calls) {
        // The newline marks where a call ends, so "ab", "c" and "a", "bc" hash differently. The
        // cast keeps a byte above 0x7F from being sign-extended where char is signed, which would
        // give another digest on another platform.
        for (const char c : call + '\n') hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    }
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    // Zero padding makes the text 16 digits long whatever the hash, so skipping the first 4 leaves
    // the last 12.
    return std::string(text + 16 - kDigestDigits);
}

// Meeting a known frame again is the usual case and changes nothing. The same digest with other
// calls has to stop the work, because scenarios name their frames by digest alone.
void addFrame(AskingOrderPin& pin, const std::string& digest, const std::vector<std::string>& calls) {
    const auto [it, added] = pin.frames.emplace(digest, calls);
    if (!added && it->second != calls) throw std::runtime_error("two different frames share the digest " + digest);
}

// Merges neighbours only, which keeps the order: A, A, B, A becomes A 2, B 1, A 1.
void appendRun(std::vector<FrameRun>& runs, const std::string& digest) {
    if (!runs.empty() && runs.back().frame == digest) ++runs.back().count;
    else runs.push_back({digest, 1});
}

// A frame told as another one written before it, changed: from call `at` of that frame
// (counted from 0), `removed` calls go and `added` come in their place.
struct Change {
    size_t at = 0;
    size_t removed = 0;
    std::vector<std::string> added;
};

// For the calls of `base` and `frame` between `head` and their last `tail`: the length of the
// longest run of calls both hold in order, from each pair of places on.
class CommonCalls {
public:
    // `head` plus `tail` must fit in both frames, or the sizes wrap below zero. The table has one
    // row and one column more than there are calls; they stay 0 and let the loop read i + 1 and j
    // + 1 at the edges. n_ and m_ must be declared before lengths_, which is sized from them.
    CommonCalls(const std::vector<std::string>& base, const std::vector<std::string>& frame, size_t head, size_t tail)
        : n_(base.size() - head - tail), m_(frame.size() - head - tail), lengths_((n_ + 1) * (m_ + 1), 0) {
        // Runs from the ends backwards, because a cell is worked out from its neighbours at i + 1
        // and j + 1.
        for (size_t i = n_; i-- > 0;) {
            for (size_t j = m_; j-- > 0;) {
                at(i, j) = base[head + i] == frame[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
            }
        }
    }
    size_t n() const { return n_; }
    size_t m() const { return m_; }
    uint32_t from(size_t i, size_t j) const { return lengths_[i * (m_ + 1) + j]; }

private:
    uint32_t& at(size_t i, size_t j) { return lengths_[i * (m_ + 1) + j]; }
    size_t n_;
    size_t m_;
    std::vector<uint32_t> lengths_;
};

// The fewest calls to remove and add to turn `base` into `frame`, as changes in order.
std::vector<Change> changesBetween(const std::vector<std::string>& base, const std::vector<std::string>& frame) {
    // Cutting off the shared start and end keeps the table small: two frames of 500 calls that
    // differ in one call in the middle need 2 by 2 cells instead of 501 by 501.
    size_t head = 0;
    while (head < base.size() && head < frame.size() && base[head] == frame[head]) ++head;
    size_t tail = 0;
    // The tail is counted in what the head left over, so no call belongs to both: for base A, A
    // and frame A the head is 1 and the tail stays 0.
    while (tail < base.size() - head && tail < frame.size() - head && base[base.size() - 1 - tail] == frame[frame.size() - 1 - tail]) {
        ++tail;
    }
    const CommonCalls common(base, frame, head, tail);
    std::vector<Change> changes;
    // Gives the change that ends exactly at call `i` of the base's middle part, or opens a new one
    // there. Added calls use up no call of the base, so they don't move that end, and a removal
    // next to an addition joins the same change.
    auto change = [&](size_t i) -> Change& {
        if (changes.empty() || changes.back().at + changes.back().removed != head + i) changes.push_back({head + i, 0, {}});
        return changes.back();
    };
    // Equal calls are kept; otherwise the step that leaves the longer common run is taken, adding
    // before removing on a tie. Base X, A and frame Y, A: the tail takes A, Y is added at 0, then
    // X is removed in the same change, which gives one change {0, 1, [Y]}.
    for (size_t i = 0, j = 0; i < common.n() || j < common.m();) {
        if (i < common.n() && j < common.m() && base[head + i] == frame[head + j]) {
            ++i, ++j;
        } else if (j < common.m() && (i == common.n() || common.from(i, j + 1) >= common.from(i + 1, j))) {
            change(i).added.push_back(frame[head + j++]);
        } else {
            ++change(i).removed;
            ++i;
        }
    }
    return changes;
}

// Positions count in `base`, not in the frame being built, so changes must come in order and may
// not overlap. Base A, B, C, D with {1, 2, [X]}: copies A, adds X, goes on from call 3 and ends as
// A, X, D.
std::vector<std::string> applied(const std::vector<std::string>& base, const std::vector<Change>& changes) {
    std::vector<std::string> calls;
    size_t next = 0;
    for (const Change& change : changes) {
        if (change.at < next || change.at + change.removed > base.size()) throw std::runtime_error("a change outside the frame it changes");
        calls.insert(calls.end(), base.begin() + static_cast<ptrdiff_t>(next), base.begin() + static_cast<ptrdiff_t>(change.at));
        calls.insert(calls.end(), change.added.begin(), change.added.end());
        next = change.at + change.removed;
    }
    calls.insert(calls.end(), base.begin() + static_cast<ptrdiff_t>(next), base.end());
    return calls;
}

// Takes digits and nothing else: an empty text, a sign, a space, trailing characters or a number
// beyond 64 bits throws.
uint64_t parseCount(std::string_view text) {
    uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size()) throw std::runtime_error("expected a count, got \"" + std::string(text) + "\"");
    return count;
}

FrameRun parseRun(std::string_view item) {
    const size_t space = item.find(' ');
    if (space == std::string_view::npos) throw std::runtime_error("expected a frame's digest and a count");
    FrameRun run{std::string(item.substr(0, space)), parseCount(item.substr(space + 1))};
    // A count of 0 is refused because the checker's cursor walks a run's frame at least once
    // before it looks at the count.
    if (run.count == 0) throw std::runtime_error("a frame asked 0 times");
    return run;
}

// "@ 57 -3": from call 57 of the frame changed (counted from 1), 3 calls go.
Change parseChangeStart(std::string_view item) {
    // In "@ 57 -3" the " -" stands at 4, so the call is read from between it and the key, and the
    // number of removed calls from after it.
    const size_t minus = item.find(" -");
    if (!item.starts_with(kChangeKey) || minus == std::string_view::npos) throw std::runtime_error("expected \"@ CALL -REMOVED\" or \"+ CALL\"");
    const uint64_t at = parseCount(item.substr(kChangeKey.size(), minus - kChangeKey.size()));
    if (at == 0) throw std::runtime_error("calls are counted from 1");
    // Kept counted from 0, so 57 becomes 56; appendChangedFrame adds the 1 back.
    return {static_cast<size_t>(at - 1), static_cast<size_t>(parseCount(item.substr(minus + 2))), {}};
}

// One frame's record as read: its calls, or the frame it changes and the changes.
struct FrameRecord {
    std::string digest;
    // Empty for a frame written whole; item() and resolved() choose by this which of the two lists
    // below they use.
    std::string base;
    std::vector<std::string> calls;
    std::vector<Change> changes;

    // Without a base the line is a call as it stands, even if it begins like a change. With one, a
    // "+ " line belongs to the latest change; before the first change it goes to parseChangeStart,
    // which throws.
    void item(std::string_view text) {
        if (base.empty()) calls.emplace_back(text);
        else if (text.starts_with(kAddedKey) && !changes.empty()) changes.back().added.emplace_back(text.substr(kAddedKey.size()));
        else changes.push_back(parseChangeStart(text));
    }
    // Its calls, checked against its digest.
    std::vector<std::string> resolved(const AskingOrderPin& pin) const {
        std::vector<std::string> frame = calls;
        if (!base.empty()) {
            // Looks only among the frames already added, so a base further down the text is an
            // error and no frame can lead back to itself.
            const auto it = pin.frames.find(base);
            if (it == pin.frames.end()) throw std::runtime_error("frame " + digest + " changes frame " + base + ", not written before it");
            frame = applied(it->second, changes);
        }
        // The checker takes a pinned frame's first call without asking for its size, so a frame
        // without calls must not get into the pin.
        if (frame.empty()) throw std::runtime_error("frame " + digest + " holds no calls");
        // Hashes the rebuilt calls, so an edited call, a wrong change or a base that was altered
        // shows up here.
        if (digestOf(frame) != digest) throw std::runtime_error("the calls of frame " + digest + " do not give its digest");
        return frame;
    }
};

// Reads pin text line by line: records, each a key line and the indented lines of its items.
class PinReader {
public:
    explicit PinReader(AskingOrderPin& pin) : pin_(pin) {}

    // A record has no end mark: the next line that is neither indented, empty nor a "#" line ends
    // it. Indented lines are therefore handled before closeFrame(), and an open frame is added to
    // the pin before the next record starts, so that one may use it as its base.
    void line(std::string_view line) {
        if (line.empty() || line[0] == '#') return;
        if (line.starts_with(kItemIndent)) return item(line.substr(kItemIndent.size()));
        closeFrame();
        runs_ = nullptr;
        if (line.starts_with(kFrameKey)) return startFrame(line.substr(kFrameKey.size()));
        if (line.starts_with(kScenarioKey)) {
            // Makes the entry even if no items follow; a name that comes again goes on with its
            // earlier list. The pointer stays good while other scenarios are added, as std::map
            // does not move its elements.
            runs_ = &pin_.scenarios[std::string(line.substr(kScenarioKey.size()))];
            return;
        }
        throw std::runtime_error("expected \"frame DIGEST\", \"scenario FILE\" or an indented item");
    }
    // Does nothing when no frame is open. line() calls it at each key line, and readRecords once
    // more for the last frame, which has no key line after it.
    void closeFrame() {
        if (inFrame_) addFrame(pin_, frame_.digest, frame_.resolved(pin_));
        inFrame_ = false;
    }

private:
    // "DIGEST" or "DIGEST from BASE".
    void startFrame(std::string_view names) {
        const size_t from = names.find(kFromKey);
        // Without " from " the position is npos and substr takes the whole text as the digest.
        frame_ = FrameRecord{std::string(names.substr(0, from)), "", {}, {}};
        if (from != std::string_view::npos) frame_.base = names.substr(from + kFromKey.size());
        inFrame_ = true;
    }
    void item(std::string_view text) {
        if (inFrame_) frame_.item(text);
        else if (runs_) runs_->push_back(parseRun(text));
        else throw std::runtime_error("an item outside any frame or scenario");
    }

    AskingOrderPin& pin_;
    FrameRecord frame_;
    bool inFrame_ = false;
    // The list that items go to, inside the pin's own map. At most one of this and inFrame_ is
    // set; with neither, an item is an error.
    std::vector<FrameRun>* runs_ = nullptr;
};

void readRecords(const std::string& text, AskingOrderPin& pin) {
    PinReader reader(pin);
    size_t lineNumber = 0;
    for (size_t at = 0; at < text.size(); ++lineNumber) {
        // A last line without a newline runs to the end of the text; a text that does end in one
        // gives no extra empty line.
        const size_t end = std::min(text.find('\n', at), text.size());
        try {
            reader.line(std::string_view(text.data() + at, end - at));
        } catch (const std::runtime_error& error) {
            // What is wrong with a frame as a whole, such as its digest, is noticed at the key
            // line after it, so that is the line named here.
            throw std::runtime_error("line " + std::to_string(lineNumber + 1) + ": " + error.what());
        }
        at = end + 1;
    }
    try {
        reader.closeFrame();
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("at the end: " + std::string(error.what()));
    }
}

void appendFrame(std::string& text, const std::string& digest, const std::vector<std::string>& calls) {
    text += std::string(kFrameKey) + digest + '\n';
    for (const std::string& call : calls) text += std::string(kItemIndent) + call + '\n';
}

void appendChangedFrame(std::string& text, const std::string& digest, const std::string& base, const std::vector<Change>& changes) {
    text += std::string(kFrameKey) + digest + std::string(kFromKey) + base + '\n';
    for (const Change& change : changes) {
        text += std::string(kItemIndent) + std::string(kChangeKey) + std::to_string(change.at + 1) + " -" + std::to_string(change.removed) + '\n';
        for (const std::string& call : change.added) text += std::string(kItemIndent) + std::string(kAddedKey) + call + '\n';
    }
}

// Block numbers start at 1 and the table at 0; a number outside the table gets words instead of a
// lookup.
std::string blockName(int32_t number) {
    if (number < 1 || number > registry::kBlockCount) return "no block said";
    return "block " + std::to_string(number) + " " + std::string(registry::kTick[number - 1].name);
}

// Flushed at once, so the text leaves this process's buffer even if the process goes on or ends
// without closing `out`.
void writeText(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

// Writes each frame as the change of a frame written before it (the one before it in the
// scenario, or one of the last few written) or whole, whichever text is shortest.
class FrameWriter {
public:
    explicit FrameWriter(const AskingOrderPin& pin) : pin_(pin) {}
    bool written(const std::string& digest) const { return written_.count(digest) != 0; }
    // `before`: the digest of the frame before it in the scenario, null for the first.
    void write(const std::string& frame, const std::string* before) {
        // `frame` must be in the pin, as the lookup is not checked. The references are to the
        // map's own key and calls, so the pointer to `digest` put in recent_ outlives the
        // argument.
        const auto& [digest, calls] = *pin_.frames.find(frame);
        written_.insert(digest);
        std::string best;
        appendFrame(best, digest, calls);
        std::vector<const std::string*> bases(recent_.begin(), recent_.end());
        if (before) bases.push_back(before);
        for (const std::string* base : bases) {
            std::string changed;
            appendChangedFrame(changed, digest, *base, changesBetween(pin_.frames.at(*base), calls));
            // Starts from the whole text and gives it up only for a strictly shorter one. `before`
            // may be among the recent frames too; trying it twice changes nothing.
            if (changed.size() < best.size()) best = std::move(changed);
        }
        text_ += best;
        recent_.push_back(&digest);
        if (recent_.size() > kBasesTried) recent_.pop_front();
    }
    std::string take() { return std::move(text_); }

private:
    const AskingOrderPin& pin_;
    std::set<std::string> written_;
    std::deque<const std::string*> recent_;
    std::string text_;
};

}  // namespace

std::string pinnedFramesFile(const std::string& dir) { return dir + "/frames.txt"; }
std::string pinnedScenariosFile(const std::string& dir) { return dir + "/scenarios.txt"; }

// Errors come out as "WHERE: line N: ...". After a throw, `pin` still holds the records read
// before it.
void readPinText(const std::string& text, const std::string& where, AskingOrderPin& pin) {
    try {
        readRecords(text, pin);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(where + ": " + error.what());
    }
}

std::string framesText(const AskingOrderPin& pin) {
    FrameWriter writer(pin);
    for (const auto& [file, runs] : pin.scenarios) {
        const std::string* before = nullptr;
        for (const FrameRun& run : runs) {
            // Frames come in the order the scenarios first need them, once each, so a base is in
            // the text before the frame that changes it. A frame that no scenario names is left
            // out.
            if (!writer.written(run.frame)) writer.write(run.frame, before);
            before = &run.frame;
        }
    }
    return writer.take();
}

std::string scenariosText(const AskingOrderPin& pin) {
    std::string text;
    for (const auto& [file, runs] : pin.scenarios) {
        text += std::string(kScenarioKey) + file + '\n';
        for (const FrameRun& run : runs) text += std::string(kItemIndent) + run.frame + ' ' + std::to_string(run.count) + '\n';
    }
    return text;
}

// --- AskedCalls

void AskedCalls::runStarted(const StandIn&, const PluginLoader& loader) { cells_ = loader.namedCells(); }

void AskedCalls::callAnswered(const StandIn& host, const NativeDef& def, const NativeArgs& args, const uint64_t*,
                              std::span<const SpeechEvent>) {
    // Only its address counts: it lies in this call's stack frame and goes to appendArguments
    // along with the named cells.
    const char stackMark = 0;
    std::string call = def.function().name;
    call += ' ';
    appendArguments(call, def.function(), args, {cells_, &stackMark, Answers::hidden});
    asked(host, std::move(call), false);
}

// Gives texts such as "scriptWait [0]". The name scriptWait is the sole end of a frame, so both
// the recorder and the checker depend on it.
void AskedCalls::hostFunctionCalled(const StandIn& host, const char* function, int64_t value) {
    const std::string_view name(function);
    asked(host, std::string(name) + " [" + std::to_string(value) + "]", name == "scriptWait");
}

// --- AskingOrderRecorder

void AskingOrderRecorder::asked(const StandIn&, std::string call, bool endsFrame) {
    frame_.push_back(std::move(call));
    if (!endsFrame) return;
    const std::string digest = digestOf(frame_);
    // The frame goes in before the run that names it, so seen_ holds a frame for each digest in
    // its list, as FrameWriter needs.
    addFrame(seen_, digest, frame_);
    appendRun(seen_.scenarios[scenarioFile_], digest);
    frame_.clear();
}

std::string AskingOrderRecorder::runEnded(const StandIn&, RunResult&) {
    writeText(out_, framesText(seen_) + scenariosText(seen_));
    return {};
}

// --- AskingOrderChecker

const std::string* AskingOrderChecker::pinnedCall() const {
    // run_, repeat_ and call_ make up the cursor: which run, which of its repeats, which call of
    // the frame.
    if (run_ >= runs_.size()) return nullptr;
    return &pin_.frames.at(runs_[run_].frame)[call_];
}

// Carries over like an odometer, and needs a cursor that still stands on a call. For a frame of 3
// calls asked twice, the third call sets call_ to 0 and repeat_ to 1, the sixth sets both to 0 and
// moves run_ on.
void AskingOrderChecker::advance() {
    if (++call_ < pin_.frames.at(runs_[run_].frame).size()) return;
    call_ = 0;
    if (++repeat_ < runs_[run_].count) return;
    repeat_ = 0;
    ++run_;
}

void AskingOrderChecker::asked(const StandIn& host, std::string call, bool endsFrame) {
    // After one difference the cursor no longer lines up with the run, so whatever follows would
    // differ too and is ignored.
    if (differed_) return;
    // Counted before the comparison, so that the numbers in the report start at 1 and include the
    // call that differs.
    ++callsOfRun_;
    ++callInFrame_;
    const std::string* pinned = pinnedCall();
    if (!pinned || *pinned != call) {
        return differs(host, "in " + blockName(host.currentBlock()), call, pinned ? *pinned : "nothing more: the pin ends here");
    }
    advance();
    before_.push_back({host.frame(), callInFrame_, std::move(call)});
    if (before_.size() > kCallsShownBefore) before_.pop_front();
    if (endsFrame) callInFrame_ = 0;
}

void AskingOrderChecker::differs(const StandIn& host, const std::string& where, const std::string& asked,
                                 const std::string& pinned) {
    // Silences asked() and runEnded() from here on, which leaves a single report per run.
    differed_ = true;
    std::string text = "  first difference at frame " + std::to_string(host.frame()) + " (tick " +
                       std::to_string(host.tickIndex()) + ", +" + std::to_string(host.offsetMs()) + " ms, game timer " +
                       std::to_string(host.gameTimer()) + "), call " + std::to_string(callInFrame_) + " of the frame and " +
                       std::to_string(callsOfRun_) + " of the run, " + where + ":\n";
    text += "    pinned: " + pinned + "\n    asked:  " + asked + "\n";
    if (!before_.empty()) text += "  the calls just before, as pinned:\n";
    for (const Asked& call : before_) {
        text += "    frame " + std::to_string(call.frame) + " call " + std::to_string(call.callInFrame) + ": " + call.call + "\n";
    }
    writeText(out_, text);
}

// A run that stops before its pin does is a difference as well. The counters step on once more so
// that the report numbers the pinned call that did not come.
std::string AskingOrderChecker::runEnded(const StandIn& host, RunResult&) {
    if (differed_) return {};
    const std::string* pinned = pinnedCall();
    if (!pinned) return {};
    ++callsOfRun_;
    ++callInFrame_;
    differs(host, "after the run's last frame", "nothing more: the run ended here", *pinned);
    return {};
}

}  // namespace sim
