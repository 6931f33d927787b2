// What the plug-in asks of the host, in order, kept beside the tests for every bundled
// scenario. A frame is the calls the script made of the host between two resumes (each native
// with its arguments, pointers as the place they lead to, the host's own functions, and the
// wait that ended it), never the answers; each distinct frame is written once and named by a
// digest of its text, and each scenario is a run-length list of its frames. What reaches the
// host is what is kept: a question the frame cache answers is not asked again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "emulator/plugin_loader.h"
#include "emulator/run_observer.h"

namespace sim {

struct FrameRun {
    std::string frame;  // the frame's digest
    uint64_t count = 0;  // frames in a row the script asked exactly this
};

struct AskingOrderPin {
    std::map<std::string, std::vector<std::string>> frames;  // digest to calls, one text a call
    std::map<std::string, std::vector<FrameRun>> scenarios;  // scenario file to its frames
};

// The pin's two files in `dir`, frames.txt and scenarios.txt.
std::string pinnedFramesFile(const std::string& dir);
std::string pinnedScenariosFile(const std::string& dir);

// Reads pin text, adding what it holds to `pin`; throws std::runtime_error naming `where` and
// the line. Frames and scenarios may come in one text or in two.
void readPinText(const std::string& text, const std::string& where, AskingOrderPin& pin);
std::string framesText(const AskingOrderPin& pin);
std::string scenariosText(const AskingOrderPin& pin);

// Puts every call the script makes of the host in words, frame by frame.
class AskedCalls : public RunObserver {
public:
    void runStarted(const StandIn& host, const PluginLoader& loader) override;
    void callAnswered(const StandIn& host, const NativeDef& def, const NativeArgs& args, const uint64_t* answer,
                      std::span<const SpeechEvent> saidByIt) override;
    void hostFunctionCalled(const StandIn& host, const char* function, int64_t value) override;

protected:
    // `endsFrame`: the call was a wait, the frame's last.
    virtual void asked(const StandIn& host, std::string call, bool endsFrame) = 0;

private:
    std::vector<NamedCells> cells_;
};

// Writes the frames of one scenario's run as pin text to `out` when the run ends.
class AskingOrderRecorder : public AskedCalls {
public:
    AskingOrderRecorder(std::FILE* out, std::string scenarioFile) : out_(out), scenarioFile_(std::move(scenarioFile)) {}
    std::string runEnded(const StandIn& host, RunResult& result) override;

protected:
    void asked(const StandIn& host, std::string call, bool endsFrame) override;

private:
    std::FILE* out_;
    std::string scenarioFile_;
    std::vector<std::string> frame_;
    AskingOrderPin seen_;
};

// Compares one scenario's run with its pin as it goes and writes, at the first call that
// differs, where it is and what was pinned against what was asked, to `out`.
class AskingOrderChecker : public AskedCalls {
public:
    AskingOrderChecker(std::FILE* out, const AskingOrderPin& pin, const std::vector<FrameRun>& runs)
        : out_(out), pin_(pin), runs_(runs) {}
    std::string runEnded(const StandIn& host, RunResult& result) override;

protected:
    void asked(const StandIn& host, std::string call, bool endsFrame) override;

private:
    struct Asked {
        uint64_t frame;
        uint64_t callInFrame;
        std::string call;
    };
    // The pinned call the cursor stands on; null past the pin's end.
    const std::string* pinnedCall() const;
    void advance();
    void differs(const StandIn& host, const std::string& where, const std::string& asked, const std::string& pinned);

    std::FILE* out_;
    const AskingOrderPin& pin_;
    const std::vector<FrameRun>& runs_;
    size_t run_ = 0;
    uint64_t repeat_ = 0;
    size_t call_ = 0;
    uint64_t callsOfRun_ = 0;
    uint64_t callInFrame_ = 0;
    std::deque<Asked> before_;  // the last calls asked as pinned
    bool differed_ = false;
};

}  // namespace sim
