// A run's result travels from the child process that ran it to the runner as text: every
// byte of every text, and every number at its extremes, must come back as it went.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "sim/runner.h"

namespace {

// Every byte value, from 0 to 255, starting at `first`.
std::string everyByte(int first) {
    // Different starts from 0 to 255 give different rotations of the same 256 bytes, so two text
    // fields exchanged on the way compare unequal. For example, everyByte(1) begins with byte 1
    // and ends with byte 0.
    std::string text;
    for (int i = 0; i < 256; ++i) text += static_cast<char>((first + i) % 256);
    return text;
}

// The tuple holds references into the record, so the record must outlive it. A field left out of
// the list is not compared, which means a field added to the record has to be added here too.
auto fieldsOf(const sim::SpeechEvent& e) {
    return std::tie(e.tick, e.frame, e.offsetMs, e.gameTimer, e.tickCount, e.line, e.voice, e.record, e.alreadySpeaking,
                    e.block);
}
auto fieldsOf(const sim::HostCall& c) { return std::tie(c.function, c.value, c.frame, c.repeats); }
auto fieldsOf(const sim::NativeCallRecord& t) { return std::tie(t.frame, t.tick, t.hash, t.args); }
auto fieldsOf(const sim::BlockVerdict& v) {
    return std::tie(v.tick, v.offsetMs, v.tickStartMs, v.block, v.path, v.subject, v.stop, v.follows);
}
// The values are compared with exact equality: 0.1 must come back as the same number, not merely a
// close one.
auto fieldsOf(const sim::TestSeen& t) {
    return std::tie(t.block, t.path, t.stop, t.values[0], t.values[1], t.varied[0], t.varied[1]);
}

template <typename Record>
void expectSameRecords(const std::vector<Record>& sent, const std::vector<Record>& received) {
    // A size mismatch leaves this helper before the loop can index past the shorter list. The
    // calling test still goes on to its other lists.
    ASSERT_EQ(sent.size(), received.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(fieldsOf(sent[i]) == fieldsOf(received[i])) << "record " << i;
}

sim::RunResult resultOfEveryByte() {
    constexpr uint64_t most = std::numeric_limits<uint64_t>::max();
    constexpr uint32_t most32 = std::numeric_limits<uint32_t>::max();
    sim::RunResult r;
    r.speech.push_back({most, most, most32, most32, most32, everyByte(0), everyByte(1), everyByte(2), true,
                        std::numeric_limits<int32_t>::min()});
    // These texts hold digits, spaces, a colon and a newline, which must be read back as content
    // and not as the end or the length of a field.
    r.speech.push_back({0, 1, 2, 3, 4, "", "S 1 2\n", "3:abc", false, std::numeric_limits<int32_t>::max()});
    r.hostCalls.push_back({everyByte(3), most, most, most});
    r.hostCalls.push_back({"", 0, 0, 1});
    r.trace.push_back({most, most, most, {0, most, 10}});
    r.trace.push_back({1, 2, 3, {}});
    // Neighbouring numbers differ on purpose (most32 beside most32 - 1), so two fields read in the
    // wrong order are noticed.
    r.verdicts.push_back({most, most32, most32 - 1, -7, everyByte(4), everyByte(5), everyByte(6), everyByte(8)});
    r.verdicts.push_back({0, 0, 0, 0, "", "", "", ""});
    r.testsSeen.push_back({-3, everyByte(9), everyByte(10), {0.1, -1e300}, {true, false}});
    r.testsSeen.push_back({1, "", "", {0, 66}, {false, true}});
    r.error = everyByte(7);
    r.notes = {everyByte(11), "", everyByte(12)};
    r.sourceEnd = {true, everyByte(13), true, most};
    // Three different values near the top of the range tell the counters apart if they are
    // swapped.
    r.frames = most;
    r.ticks = most - 1;
    r.nativeCalls = most - 2;
    return r;
}

TEST(ResultTransfer, EveryByteOfEveryTextAndEveryNumberComesBackAsItWent) {
    const sim::RunResult sent = resultOfEveryByte();
    const sim::RunResult received = sim::deserializeResult(sim::serializeResult(sent));
    expectSameRecords(sent.speech, received.speech);
    expectSameRecords(sent.hostCalls, received.hostCalls);
    expectSameRecords(sent.trace, received.trace);
    expectSameRecords(sent.verdicts, received.verdicts);
    expectSameRecords(sent.testsSeen, received.testsSeen);
    EXPECT_EQ(received.error, sent.error);
    EXPECT_EQ(received.notes, sent.notes);
    const sim::SourceEnd& end = received.sourceEnd;
    EXPECT_TRUE(std::tie(end.known, end.note, end.damaged, end.reachedMs) ==
                std::tie(sent.sourceEnd.known, sent.sourceEnd.note, sent.sourceEnd.damaged, sent.sourceEnd.reachedMs));
    EXPECT_EQ(received.frames, sent.frames);
    EXPECT_EQ(received.ticks, sent.ticks);
    EXPECT_EQ(received.nativeCalls, sent.nativeCalls);
}

TEST(ResultTransfer, AResultCutShortComesBackAsAnError) {
    sim::RunResult sent = resultOfEveryByte();
    // The sent error has to be empty for the last check, where the whole text must give back no
    // error.
    sent.error.clear();
    const std::string text = sim::serializeResult(sent);
    // Nothing, one byte, half, and all but the last byte: the last case shows that even the
    // smallest loss at the end is noticed.
    for (const size_t kept : {size_t{0}, size_t{1}, text.size() / 2, text.size() - 1}) {
        const sim::RunResult received = sim::deserializeResult(text.substr(0, kept));
        EXPECT_NE(received.error.find("the run's result came back unreadable"), std::string::npos) << kept << " bytes kept";
    }
    // The uncut text reads without an error, so the message above comes from the cut and not from
    // the contents.
    EXPECT_EQ(sim::deserializeResult(text).error, "");
}

}  // namespace
