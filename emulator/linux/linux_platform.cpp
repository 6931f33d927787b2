/*
 * Runs a stage with the plug-in linked into the same program: a forked child plays the run and
 * sends its serialized result back through a pipe. The parent reads the pipe to its end, collects
 * the child's exit status, and lets a crash or a failed exit replace the error in the result.
 * Within the child, the keyframe's state is taken up before the loader and the script context go
 * to runStage.
 */
#include "emulator/linux/linux_platform.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "core/shared_state.h"
#include "core/speech.h"
#include "emulator/linux/ucontext_script.h"
#include "keyframe/resume.h"

extern "C" int32_t drawlEntry(ScriptModule module, uint32_t reason);

namespace sim {

namespace {

// Stands for the module handle Windows would give the DLL.
char gModuleTag;

class LinkedPluginLoader : public PluginLoader {
public:
    bool load(std::string&) override {
        drawlEntry(module(), 1);
        return true;
    }
    void unload() override { drawlEntry(module(), 0); }
    ScriptModule module() const override { return &gModuleTag; }
    const void* mainSpeechRecord() const override { return &speechRequest; }
    const void* secondSpeechRecord() const override { return &secondRequest; }
    std::vector<NamedCells> namedCells() const override {
        return {{"speechRequest", &speechRequest, 1, kSpeechRecordBytes},
                {"secondRequest", &secondRequest, 1, kSpeechRecordBytes},
                {"weaponSlots", tick.weaponSlots, kWeaponSlotCount, sizeof tick.weaponSlots[0]},
                {"aimTarget", &aim.aimTarget, 1, sizeof aim.aimTarget}};
    }
};

// write may take only part of the text, so the loop goes on from the first byte not yet sent.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

RunResult runLinkedPlugin(const Stage& stage, const RunOptions& options) {
    std::string error;
    // A state that is refused ends the run here, before the plug-in's entry point is called.
    if (!resumeFromKeyframe(options.resumeState, error)) {
        RunResult refused;
        refused.error = "the keyframe's state cannot be taken up: " + error;
        return refused;
    }
    LinkedPluginLoader loader;
    UcontextScript context;
    return runStage(stage, loader, context, options);
}

RunResult LinuxPlatform::run(const Stage& stage, const RunOptions& options) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        RunResult failed;
        failed.error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return failed;
    }
    // Empties the stdio buffers first, since fork would copy pending text into the child and it
    // could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const bool sent = writeAll(pipeFds[1], serializeResult(runLinkedPlugin(stage, options)));
        // _exit skips the exit handlers and static destructors inherited from the parent. Status 3
        // means the result was not sent whole.
        _exit(sent ? 0 : 3);
    }
    // While the parent holds a write end, readAll would never see the end of the pipe.
    close(pipeFds[1]);
    if (child < 0) {
        close(pipeFds[0]);
        RunResult failed;
        failed.error = std::string("cannot fork: ") + std::strerror(errno);
        return failed;
    }
    // Reading comes before waitpid: a result larger than the pipe's buffer would leave the child
    // stuck in write and the parent waiting for it.
    const std::string text = readAll(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    RunResult result = deserializeResult(text);
    if (WIFSIGNALED(status)) {
        result.error = "the plug-in crashed the run (signal " + std::to_string(WTERMSIG(status)) + ", " +
                       strsignal(WTERMSIG(status)) + ")";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = "the run's child process failed (status " + std::to_string(status) + ")";
    }
    return result;
}

}  // namespace sim
