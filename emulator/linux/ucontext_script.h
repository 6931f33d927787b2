// The plug-in's script on a ucontext stack of its own, resumed by the host and handing
// control back from inside scriptWait.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <vector>

#include "emulator/plugin_loader.h"

namespace sim {

class UcontextScript : public ScriptContext {
public:
    UcontextScript() : stack_(kStackBytes) {}

    // Also starts afresh over a script left in the middle of a wait: its frames are dropped.
    void start(ScriptFunction function) override;
    void resume() override;
    void yieldToHost() override;
    bool finished() const override { return finished_; }

private:
    static constexpr size_t kStackBytes = 1 << 20;

    static void trampoline();
    void backOnScript(void* fakeStack);

    static inline UcontextScript* active_ = nullptr;
    std::vector<char> stack_;
    ucontext_t script_{};
    ucontext_t host_{};
    ScriptFunction function_ = nullptr;
    bool finished_ = false;
    void* hostFakeStack_ = nullptr;
    void* scriptFakeStack_ = nullptr;
    const void* hostBottom_ = nullptr;
    size_t hostSize_ = 0;
};

}  // namespace sim
