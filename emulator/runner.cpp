#include "emulator/runner.h"

#include <optional>
#include <sstream>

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
        if (call.value != reinterpret_cast<uintptr_t>(module)) {
            return "the plug-in registered its script with module 0x" + [&] {
                std::ostringstream s;
                s << std::hex << call.value;
                return s.str();
            }() + ", not its own " + moduleText(module);
        }
    }
    if (registrations != 1) return "the plug-in registered " + std::to_string(registrations) + " scripts on load, not one";
    if (!host.registeredScript()) return "the plug-in registered a null script";
    return {};
}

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
    void frameDone(StandIn& host) const {
        if (trace && !trace->flush()) host.fail("the trace could not be written: " + trace->writeError());
        if (progress) progress->update(host.offsetMs());
    }
};

void runFrames(StandIn& host, const Scenario& scenario, ScriptContext& context, const FrameWatchers& watchers) {
    context.start(host.registeredScript());
    host.attachContext(&context);
    while (host.offsetMs() < scenario.durationMs && host.error().empty()) {
        host.setOnScript(true);
        context.resume();
        host.setOnScript(false);
        watchers.frameDone(host);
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
    std::optional<JsonTrace> trace;
    if (options.traceFile) trace.emplace(options.traceFile, options.traceWindow, loader.namedCells());
    std::optional<ProgressLine> progress;
    if (options.progress) progress.emplace(scenario.file, scenario.durationMs);
    if (trace) host.addObserver(&*trace);
    const std::string registration = checkRegistration(host, loader.module());
    if (!registration.empty()) host.fail(registration);
    else runFrames(host, scenario, context, {trace ? &*trace : nullptr, progress ? &*progress : nullptr});
    if (trace) host.removeObserver(&*trace);
    if (trace && !trace->flush()) host.fail("the trace could not be written: " + trace->writeError());
}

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
    host.applyDueChanges();
    RunResult result;
    std::string loadError;
    if (!loader.load(loadError)) {
        result.error = "cannot load the plug-in: " + loadError;
    } else {
        host.setSpeechRecords(loader.mainSpeechRecord(), loader.secondSpeechRecord());
        runWatched(host, scenario, loader, context, options);
        const size_t callsBeforeUnload = host.hostCalls().size();
        loader.unload();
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
    setCurrentStandIn(nullptr);
    return result;
}

std::string serializeResult(const RunResult& r) {
    std::ostringstream out;
    for (const SpeechEvent& e : r.speech) {
        out << "S " << e.tick << ' ' << e.frame << ' ' << e.offsetMs << ' ' << e.gameTimer << ' ' << e.tickCount << ' '
            << e.line << ' ' << e.voice << ' ' << e.record << ' ' << e.alreadySpeaking << ' ' << e.block << '\n';
    }
    for (const HostCall& c : r.hostCalls) {
        out << "H " << c.function << ' ' << c.value << ' ' << c.frame << ' ' << c.repeats << '\n';
    }
    for (const NativeCallRecord& t : r.trace) {
        out << "T " << t.frame << ' ' << t.tick << ' ' << t.hash << ' ' << t.args.size();
        for (uint64_t a : t.args) out << ' ' << a;
        out << '\n';
    }
    for (const BlockVerdict& v : r.verdicts) {
        out << "W " << v.tick << ' ' << v.offsetMs << ' ' << v.block << ' ' << v.path << '\t' << v.subject << '\t' << v.stop
            << '\n';
    }
    out << "F " << r.frames << ' ' << r.ticks << ' ' << r.nativeCalls << '\n';
    if (!r.error.empty()) {
        std::string oneLine = r.error;
        for (char& c : oneLine) {
            if (c == '\n') c = ' ';
        }
        out << "E " << oneLine << '\n';
    }
    return out.str();
}

RunResult deserializeResult(const std::string& text) {
    RunResult r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "S") {
            SpeechEvent e;
            fields >> e.tick >> e.frame >> e.offsetMs >> e.gameTimer >> e.tickCount >> e.line >> e.voice >> e.record >>
                e.alreadySpeaking >> e.block;
            r.speech.push_back(e);
        } else if (kind == "H") {
            HostCall c;
            fields >> c.function >> c.value >> c.frame >> c.repeats;
            r.hostCalls.push_back(c);
        } else if (kind == "T") {
            NativeCallRecord t;
            size_t count = 0;
            fields >> t.frame >> t.tick >> t.hash >> count;
            t.args.resize(count);
            for (uint64_t& a : t.args) fields >> a;
            r.trace.push_back(t);
        } else if (kind == "W") {
            BlockVerdict v;
            fields >> v.tick >> v.offsetMs >> v.block;
            fields.get();
            std::getline(fields, v.path, '\t');
            std::getline(fields, v.subject, '\t');
            std::getline(fields, v.stop);
            r.verdicts.push_back(std::move(v));
        } else if (kind == "F") {
            fields >> r.frames >> r.ticks >> r.nativeCalls;
        } else if (kind == "E") {
            r.error = line.substr(2);
        }
    }
    return r;
}

}  // namespace sim
