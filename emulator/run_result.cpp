// A run's result sent from the child process that ran it to the parent.
#include <charconv>
#include <stdexcept>
#include <string_view>

#include "emulator/run_loop.h"

namespace sim {

namespace {

// The result as the child hands it to the parent: records of a kind letter and fields, each
// number as its digits and a space, each text as its length, a colon and its bytes, so no
// byte of a text (a ped id, a line, a message) is ever read as anything but itself.
class ResultWriter {
public:
    // No separator follows the letter, because the reader takes exactly one character for it.
    ResultWriter& kind(char letter) {
        text_ += letter;
        return *this;
    }
    template <typename Number>
    ResultWriter& number(Number value) {
        // The shortest digits that read back as the same value, for floating point too.
        char digits[64];
        // to_chars ignores the locale and needs no terminator, and 64 bytes are ample for a 64-bit
        // integer or the shortest form of a double. The space added afterwards is needed: without
        // it 12 followed by 3 would read back as 123.
        const auto written = std::to_chars(digits, digits + sizeof digits, value);
        text_ += std::string_view(digits, static_cast<size_t>(written.ptr - digits));
        text_ += ' ';
        return *this;
    }
    ResultWriter& flag(bool value) { return number(value ? 1 : 0); }
    // The length counts bytes and comes first, so the text needs no escaping: "a b" is written as
    // "3:a b", and the reader skips over its space without looking at it.
    ResultWriter& text(const std::string& value) {
        text_ += std::to_string(value.size());
        text_ += ':';
        text_ += value;
        return *this;
    }
    // Moves the text out, so this has to be the last call on a writer.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// Reads what ResultWriter wrote; throws std::runtime_error where the text is cut short or
// is not what it wrote.
class ResultReader {
public:
    // Keeps only a reference, so the text must outlive the reader.
    explicit ResultReader(const std::string& text) : text_(text) {}

    // Running out of text here is an error and not a normal end, because a complete result stops
    // at its 'F' record. That is how a text cut exactly between two records is noticed.
    char kind() {
        if (at_ == text_.size()) throw std::runtime_error("cut short before its last record");
        return text_[at_++];
    }
    template <typename Number>
    ResultReader& number(Number& value) {
        value = digitsUpTo<Number>(' ');
        return *this;
    }
    ResultReader& flag(bool& value) {
        value = digitsUpTo<int>(' ') != 0;
        return *this;
    }
    ResultReader& text(std::string& value) {
        // The length is checked before use because assign would quietly take fewer bytes than
        // asked, and `at_` would then move past the end.
        const size_t size = atMost(digitsUpTo<size_t>(':'));
        value.assign(text_, at_, size);
        at_ += size;
        return *this;
    }
    // A count of what follows, which cannot be more than the bytes left.
    size_t atMost(size_t count) const {
        // Compares with the bytes left instead of adding to `at_`, so a huge count cannot overflow
        // its way past the test. With 10 bytes in all and `at_` at 7, a count of 4 is more than
        // the 3 left and throws.
        if (count > text_.size() - at_) throw std::runtime_error("cut short inside a record");
        return count;
    }
    void end() const {
        if (at_ != text_.size()) throw std::runtime_error("more after its last record");
    }

private:
    template <typename Number>
    Number digitsUpTo(char separator) {
        Number value{};
        const char* first = text_.data() + at_;
        const char* last = text_.data() + text_.size();
        const auto [stop, error] = std::from_chars(first, last, value);
        // Reaching the end without the separator means the number itself may have been cut, so it
        // is refused; that test also has to come before `*stop` is read. A value too large for its
        // type arrives as an error from from_chars.
        if (error != std::errc() || stop == last || *stop != separator) throw std::runtime_error("a field is not a number");
        // Steps over the separator too: reading "42 " moves on by 3.
        at_ += static_cast<size_t>(stop - first) + 1;
        return value;
    }

    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

// The records carry no field names, so the order of the calls is the format. deserializeResult
// must read the same fields in the same order and with matching types; a field added here has to
// be added there as well.
std::string serializeResult(const RunResult& r) {
    ResultWriter out;
    for (const SpeechEvent& e : r.speech) {
        out.kind('S').number(e.tick).number(e.frame).number(e.offsetMs).number(e.gameTimer).number(e.tickCount);
        out.text(e.line).text(e.voice).text(e.record).flag(e.alreadySpeaking).number(e.block);
    }
    for (const HostCall& c : r.hostCalls) out.kind('H').text(c.function).number(c.value).number(c.frame).number(c.repeats);
    for (const NativeCallRecord& t : r.trace) {
        // The number of arguments goes ahead of them, since nothing else tells the reader where
        // the list ends.
        out.kind('T').number(t.frame).number(t.tick).number(t.hash).number(t.args.size());
        for (uint64_t a : t.args) out.number(a);
    }
    for (const BlockVerdict& v : r.verdicts) {
        out.kind('W').number(v.tick).number(v.offsetMs).number(v.block).text(v.path).text(v.subject).text(v.stop);
        out.text(v.follows).number(v.tickStartMs);
    }
    for (const TestSeen& t : r.testsSeen) {
        out.kind('U').number(t.block).text(t.path).text(t.stop).number(t.values[0]).number(t.values[1]);
        out.flag(t.varied[0]).flag(t.varied[1]);
    }
    for (const std::string& note : r.notes) out.kind('N').text(note);
    const SourceEnd& end = r.sourceEnd;
    out.kind('E').flag(end.known).text(end.note).flag(end.damaged).number(end.reachedMs);
    // Has to stay last: the reader returns at this record and refuses anything after it.
    out.kind('F').number(r.frames).number(r.ticks).number(r.nativeCalls).text(r.error);
    return out.take();
}

// Does not throw for a damaged text: the runtime_error from the reader becomes the result's error.
// Records read up to then stay in the result, including the one that broke off with only some of
// its fields filled, so callers should look at `error` first.
RunResult deserializeResult(const std::string& text) {
    RunResult r;
    ResultReader in(text);
    try {
        for (;;) {
            const char kind = in.kind();
            if (kind == 'S') {
                SpeechEvent& e = r.speech.emplace_back();
                in.number(e.tick).number(e.frame).number(e.offsetMs).number(e.gameTimer).number(e.tickCount);
                in.text(e.line).text(e.voice).text(e.record).flag(e.alreadySpeaking).number(e.block);
            } else if (kind == 'H') {
                HostCall& c = r.hostCalls.emplace_back();
                in.text(c.function).number(c.value).number(c.frame).number(c.repeats);
            } else if (kind == 'T') {
                NativeCallRecord& t = r.trace.emplace_back();
                size_t count = 0;
                in.number(t.frame).number(t.tick).number(t.hash).number(count);
                // An argument takes at least two bytes, a digit and a space, so an honest count
                // always fits in what is left. Checking it before the resize keeps a damaged count
                // from asking for a huge amount of memory.
                t.args.resize(in.atMost(count));
                for (uint64_t& a : t.args) in.number(a);
            } else if (kind == 'W') {
                BlockVerdict& v = r.verdicts.emplace_back();
                in.number(v.tick).number(v.offsetMs).number(v.block).text(v.path).text(v.subject).text(v.stop);
                in.text(v.follows).number(v.tickStartMs);
            } else if (kind == 'U') {
                TestSeen& t = r.testsSeen.emplace_back();
                in.number(t.block).text(t.path).text(t.stop).number(t.values[0]).number(t.values[1]);
                in.flag(t.varied[0]).flag(t.varied[1]);
            } else if (kind == 'N') {
                in.text(r.notes.emplace_back());
            } else if (kind == 'E') {
                SourceEnd& end = r.sourceEnd;
                in.flag(end.known).text(end.note).flag(end.damaged).number(end.reachedMs);
            } else if (kind == 'F') {
                in.number(r.frames).number(r.ticks).number(r.nativeCalls).text(r.error);
                // If bytes follow, this throws, and the error just read from the record is
                // replaced by the one about an unreadable result.
                in.end();
                return r;
            } else {
                throw std::runtime_error(std::string("unknown record '") + kind + "'");
            }
        }
    } catch (const std::runtime_error& error) {
        r.error = std::string("the run's result came back unreadable: ") + error.what();
    }
    return r;
}

}  // namespace sim
