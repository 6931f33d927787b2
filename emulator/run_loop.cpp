#include "emulator/run_loop.h"

#include <sstream>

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
        // A wrong handle is reported at once, ahead of a wrong number of registrations.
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

// `callsBeforeUnload` is the length of the call log just before the unload: with 12 calls logged,
// the search starts at index 12. An unregistration during the run therefore does not satisfy the
// check.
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

void failUnlessEmpty(StandIn& host, const std::string& error) {
    if (!error.empty()) host.fail(error);
}

// The context is started and attached before the first frame, since the script needs it to hand
// control back. The end of the stage is exclusive: with a durationMs of 1000, a frame starting at
// offset 1000 is not run.
void runFrames(StandIn& host, const Stage& stage, ScriptContext& context, const std::vector<RunObserver*>& observers) {
    context.start(host.registeredScript());
    host.attachContext(&context);
    if (!host.enterFirstFrame()) return;
    while (host.offsetMs() < stage.durationMs && host.error().empty()) {
        // The flag is up exactly while the script's stack runs, so it has to be lowered before the
        // observers are called.
        host.setOnScript(true);
        context.resume();
        host.setOnScript(false);
        // The observers all see the frame, even when an earlier one has reported an error; the
        // loop ends only afterwards.
        for (RunObserver* observer : observers) failUnlessEmpty(host, observer->frameEnded(host));
        if (!host.error().empty()) break;
        // A script function that has returned has nothing left to resume, so this must be tested
        // before the next turn of the loop.
        if (context.finished()) return host.fail("scriptMain returned; its loop must never end");
        if (!host.passWait()) return;
    }
}

// The loaded plug-in's run, watched by the observers from its registration to its last frame.
void runLoaded(StandIn& host, const Stage& stage, const PluginLoader& loader, ScriptContext& context,
               const RunOptions& options, RunResult& result) {
    for (RunObserver* observer : options.observers) observer->runStarted(host, loader);
    const std::string registration = checkRegistration(host, loader.module());
    if (!registration.empty()) host.fail(registration);
    else runFrames(host, stage, context, options.observers);
    // Observers get to finish even when the registration was refused and no frame ran.
    for (RunObserver* observer : options.observers) failUnlessEmpty(host, observer->runEnded(host, result));
}

}  // namespace

RunResult runStage(const Stage& stage, PluginLoader& loader, ScriptContext& context, const RunOptions& options) {
    StandIn host(stage);
    setCurrentStandIn(&host);
    host.setTracing(options.keepCalls);
    host.setAnswers(options.answers);
    for (RunObserver* observer : options.observers) host.addObserver(observer);
    host.applyDueChanges();
    RunResult result;
    std::string loadError;
    if (!loader.load(loadError)) {
        result.error = "cannot load the plug-in: " + loadError;
    } else {
        // The addresses of the speech records can be asked for only once the plug-in is loaded,
        // and must be known before its script speaks.
        host.setSpeechRecords(loader.mainSpeechRecord(), loader.secondSpeechRecord());
        if (options.answers) options.answers->pluginLoaded(loader);
        runLoaded(host, stage, loader, context, options, result);
        const size_t callsBeforeUnload = host.hostCalls().size();
        loader.unload();
        // Skipped after an earlier failure, so the reason that ended the run is not followed by a
        // complaint about the unload.
        if (host.error().empty()) {
            const std::string unregistration = checkUnregistration(host, loader.module(), callsBeforeUnload);
            if (!unregistration.empty()) host.fail(unregistration);
        }
        result.error = host.error();
    }
    if (options.answers) {
        result.notes = options.answers->notes();
        result.sourceEnd = options.answers->sourceEnd();
    }
    result.speech = host.speech();
    result.hostCalls = host.hostCalls();
    result.trace = host.trace();
    result.frames = host.frame();
    result.ticks = host.tickIndex();
    result.nativeCalls = host.nativeCallCount();
    setCurrentStandIn(nullptr);
    return result;
}

}  // namespace sim
