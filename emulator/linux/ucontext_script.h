// The plug-in's script on a stack of its own, as a ucontext: the Linux stand-in's fiber.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <vector>

#include "emulator/plugin_loader.h"

namespace sim {

// start only prepares the context; the script's first code runs at the first resume. After that,
// resume and yieldToHost hand control back and forth, each saving its own side.
class UcontextScript : public ScriptContext {
public:
    UcontextScript() : stack_(kStackBytes) {}

    void start(ScriptFunction function) override {
        function_ = function;
        getcontext(&script_);
        script_.uc_stack.ss_sp = stack_.data();
        script_.uc_stack.ss_size = stack_.size();
        script_.uc_link = nullptr;
        active_ = this;
        makecontext(&script_, &UcontextScript::trampoline, 0);
    }
    void resume() override { swapcontext(&host_, &script_); }
    void yieldToHost() override { swapcontext(&script_, &host_); }
    bool finished() const override { return finished_; }

private:
    static constexpr size_t kStackBytes = 1 << 20;

    // Takes the object from active_, so the first resume must come before another object's start.
    // With uc_link null, returning from here would end the thread, so the script's end is marked
    // and control yielded; the host must check finished() before it resumes again.
    static void trampoline() {
        UcontextScript* self = active_;
        self->function_();
        self->finished_ = true;
        self->yieldToHost();
    }

    static inline UcontextScript* active_ = nullptr;
    std::vector<char> stack_;
    ucontext_t script_{};
    ucontext_t host_{};
    ScriptFunction function_ = nullptr;
    bool finished_ = false;
};

}  // namespace sim
