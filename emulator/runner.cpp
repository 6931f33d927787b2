#include "emulator/runner.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "emulator/progress.h"
#include "emulator/why_recorder.h"

namespace sim {

namespace {

std::string moduleText(ScriptModule module) {
    std::ostringstream s;
    s << "0x" << std::hex << reinterpret_cast<uintptr_t>(module);
    return s.str();
}

// The entry must have handed over exactly one script, with the module's own handle.
std::string checkRegistration(const StandIn& host, ScriptModule module) {
    int registrations = 0;
    for (const HostCall& call : host.hostCalls()) {
        if (call.function != "scriptRegister") continue;
        ++registrations;
        // A foreign handle is reported as soon as it is met, so it takes precedence over a wrong
        // count.
        if (call.value != reinterpret_cast<uintptr_t>(module)) {
            return "the plug-in registered its script with module 0x" + [&] {
                std::ostringstream s;
                s << std::hex << call.value;
                return s.str();
            }() + ", not its own " + moduleText(module);
        }
    }
    if (registrations != 1) return "the plug-in registered " + std::to_string(registrations) + " scripts on load, not one";
    // A call with a null function is still recorded and counted, so it needs its own check before
    // runFrames starts that function.
    if (!host.registeredScript()) return "the plug-in registered a null script";
    return {};
}

// Looks only at calls from index callsBeforeUnload on: with 40 calls before the unload, the first
// one examined is calls[40]. An unregistration made during the run therefore does not count. An
// empty text means all went well.
std::string checkUnregistration(const StandIn& host, ScriptModule module, size_t callsBeforeUnload) {
    const auto& calls = host.hostCalls();
    int unregistrations = 0;
    for (size_t i = callsBeforeUnload; i < calls.size(); ++i) {
        if (calls[i].function != "scriptUnregister") continue;
        ++unregistrations;
        if (calls[i].value != reinterpret_cast<uintptr_t>(module)) return "the plug-in unregistered another module on unload";
    }
    if (unregistrations != 1) return "the plug-in unregistered " + std::to_string(unregistrations) + " times on unload, not once";
    return {};
}

// What watches the run from frame to frame; either may be absent.
struct FrameWatchers {
    JsonTrace* trace = nullptr;
    ProgressLine* progress = nullptr;
    // Runs after the script has yielded, with the on-script flag down, so a failed write is just
    // noted and the frame loop then stops on it.
    void frameDone(StandIn& host) const {
        if (trace && !trace->flush()) host.fail("the trace could not be written: " + trace->writeError());
        if (progress) progress->update(host.offsetMs());
    }
};

void runFrames(StandIn& host, const Scenario& scenario, ScriptContext& context, const FrameWatchers& watchers) {
    context.start(host.registeredScript());
    host.attachContext(&context);
    while (host.offsetMs() < scenario.durationMs && host.error().empty()) {
        // While this flag is up, scriptWait and fail hand control back to this loop by yielding.
        // It must be down while host code runs, because there is then no script to switch away
        // from.
        host.setOnScript(true);
        context.resume();
        host.setOnScript(false);
        watchers.frameDone(host);
        // Leaves before the world advances, so the frame count stays at the frame that failed.
        if (!host.error().empty()) break;
        if (context.finished()) return host.fail("scriptMain returned; its loop must never end");
        // The world goes on without the script until its wait is over (one frame for 0).
        const uint64_t waitEnd = host.offsetMs() + host.pendingWaitMs();
        do host.advanceFrame();
        while (host.offsetMs() < waitEnd);
    }
}

// The loaded plug-in's run, with the trace and the progress line when they are asked for.
void runWatched(StandIn& host, const Scenario& scenario, const PluginLoader& loader, ScriptContext& context,
                const RunOptions& options) {
    // Both watchers live here because the frame loop and the host hold plain pointers to them.
    std::optional<JsonTrace> trace;
    if (options.traceFile) trace.emplace(options.traceFile, options.traceWindow, loader.namedCells());
    std::optional<ProgressLine> progress;
    if (options.progress) progress.emplace(scenario.file, scenario.durationMs);
    if (trace) host.addObserver(&*trace);
    // The entry registers during the load, so its calls are already on record. A script that fails
    // this check is never started.
    const std::string registration = checkRegistration(host, loader.module());
    if (!registration.empty()) host.fail(registration);
    else runFrames(host, scenario, context, {trace ? &*trace : nullptr, progress ? &*progress : nullptr});
    // The host outlives the trace and goes on notifying its observers at the end of the run, so
    // the pointer has to go before this function returns.
    if (trace) host.removeObserver(&*trace);
    // Writes what was traced after the last frame's flush, also when no frame ran.
    if (trace && !trace->flush()) host.fail("the trace could not be written: " + trace->writeError());
}

// The result as the child hands it to the parent: records of a kind letter and fields, each
// number as its digits and a space, each text as its length, a colon and its bytes, so no
// byte of a text (a ped id, a line, a message) is ever read as anything but itself.
class ResultWriter {
public:
    ResultWriter& kind(char letter) {
        text_ += letter;
        return *this;
    }
    // The trailing space ends the number: 7 is written as "7 ".
    template <typename Number>
    ResultWriter& number(Number value) {
        text_ += std::to_string(value);
        text_ += ' ';
        return *this;
    }
    ResultWriter& flag(bool value) { return number(value ? 1 : 0); }
    // The length counts bytes, so "ab c" becomes "4:ab c" and an empty text "0:".
    ResultWriter& text(const std::string& value) {
        text_ += std::to_string(value.size());
        text_ += ':';
        text_ += value;
        return *this;
    }
    // Moves the text out, so it has to be the last call on the writer.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// Reads what ResultWriter wrote; throws std::runtime_error where the text is cut short or
// is not what it wrote.
class ResultReader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit ResultReader(const std::string& text) : text_(text) {}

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
        // The length is checked first because assign would quietly take fewer bytes if the text
        // ended early.
        const size_t size = atMost(digitsUpTo<size_t>(':'));
        value.assign(text_, at_, size);
        at_ += size;
        return *this;
    }
    // A count of what follows, which cannot be more than the bytes left.
    size_t atMost(size_t count) const {
        // Compares with the bytes left instead of adding to at_, since a huge count could make
        // that sum wrap round.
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
        // A number that runs to the very end has lost its separator, and that is tested before
        // stop is dereferenced. A value too large for its type fails here too. For "12 " stop is
        // two bytes on and at_ moves by three.
        if (error != std::errc() || stop == last || *stop != separator) throw std::runtime_error("a field is not a number");
        at_ += static_cast<size_t>(stop - first) + 1;
        return value;
    }

    const std::string& text_;
    size_t at_ = 0;
};

}  // namespace

RunResult runScenario(const Scenario& scenario, PluginLoader& loader, ScriptContext& context,
                      const RunOptions& options) {
    StandIn host(scenario);
    setCurrentStandIn(&host);
    host.setTracing(options.keepCalls);
    WhyRecorder why(host.world());
    why.watch(options.whyBlocks);
    if (!options.whyBlocks.empty()) host.addObserver(&why);
    if (options.observer) host.addObserver(options.observer);
    // Changes set for time 0 take effect before the plug-in is loaded.
    host.applyDueChanges();
    RunResult result;
    std::string loadError;
    if (!loader.load(loadError)) {
        result.error = "cannot load the plug-in: " + loadError;
    } else {
        // These addresses are known only once the plug-in is loaded; recordSpeech compares each
        // request's record with them.
        host.setSpeechRecords(loader.mainSpeechRecord(), loader.secondSpeechRecord());
        for (RunObserver* observer : host.observers()) observer->runStarted(host, loader);
        runWatched(host, scenario, loader, context, options);
        for (RunObserver* observer : host.observers()) observer->runEnded(host);
        // Marks where the unload's own calls begin.
        const size_t callsBeforeUnload = host.hostCalls().size();
        loader.unload();
        // The unload happens after a failed run too, but its calls are judged only when nothing
        // failed before.
        if (host.error().empty()) {
            const std::string unregistration = checkUnregistration(host, loader.module(), callsBeforeUnload);
            if (!unregistration.empty()) host.fail(unregistration);
        }
        result.error = host.error();
    }
    why.finish();
    result.verdicts = why.verdicts();
    result.speech = host.speech();
    result.hostCalls = host.hostCalls();
    result.trace = host.trace();
    result.frames = host.frame();
    result.ticks = host.tickIndex();
    result.nativeCalls = host.nativeCallCount();
    // The host is local to this function, so the global pointer to it must not outlast it.
    setCurrentStandIn(nullptr);
    return result;
}

// A wait of 0 at frame 3 with one repeat is written as "H10:scriptWait0 3 1 ". The F record comes
// last and tells the reader that the result is complete.
std::string serializeResult(const RunResult& r) {
    ResultWriter out;
    for (const SpeechEvent& e : r.speech) {
        out.kind('S').number(e.tick).number(e.frame).number(e.offsetMs).number(e.gameTimer).number(e.tickCount);
        out.text(e.line).text(e.voice).text(e.record).flag(e.alreadySpeaking).number(e.block);
    }
    for (const HostCall& c : r.hostCalls) out.kind('H').text(c.function).number(c.value).number(c.frame).number(c.repeats);
    for (const NativeCallRecord& t : r.trace) {
        out.kind('T').number(t.frame).number(t.tick).number(t.hash).number(t.args.size());
        for (uint64_t a : t.args) out.number(a);
    }
    for (const BlockVerdict& v : r.verdicts) {
        out.kind('W').number(v.tick).number(v.offsetMs).number(v.block).text(v.path).text(v.subject).text(v.stop);
    }
    out.kind('F').number(r.frames).number(r.ticks).number(r.nativeCalls).text(r.error);
    return out.take();
}

RunResult deserializeResult(const std::string& text) {
    RunResult r;
    ResultReader in(text);
    try {
        for (;;) {
            const char kind = in.kind();
            if (kind == 'S') {
                // The record is added before its fields are read, so a text cut short can leave a
                // partly filled last record beside the error.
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
                // Each argument takes at least two bytes, so a count above the bytes left must be
                // wrong; checking it first avoids a huge allocation.
                t.args.resize(in.atMost(count));
                for (uint64_t& a : t.args) in.number(a);
            } else if (kind == 'W') {
                BlockVerdict& v = r.verdicts.emplace_back();
                in.number(v.tick).number(v.offsetMs).number(v.block).text(v.path).text(v.subject).text(v.stop);
            } else if (kind == 'F') {
                in.number(r.frames).number(r.ticks).number(r.nativeCalls).text(r.error);
                in.end();
                return r;
            } else {
                throw std::runtime_error(std::string("unknown record '") + kind + "'");
            }
        }
    } catch (const std::runtime_error& error) {
        // Replaces the error but keeps the records read so far.
        r.error = std::string("the run's result came back unreadable: ") + error.what();
    }
    return r;
}

}  // namespace sim
