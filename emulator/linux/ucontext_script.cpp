#include "emulator/linux/ucontext_script.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRAWL_ASAN_FIBERS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DRAWL_ASAN_FIBERS 1
#endif
#if defined(DRAWL_ASAN_FIBERS)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace sim {

namespace {

// The address sanitizer must be told which stack is live, or it misreads the script's
// frames as overflows of the host's; and the redzones of dropped frames must go with them.
#if defined(DRAWL_ASAN_FIBERS)
void enterStack(void** fakeStack, const void* bottom, size_t size) { __sanitizer_start_switch_fiber(fakeStack, bottom, size); }
void backOnHost(void* fakeStack) { __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr); }
void clearStack(std::vector<char>& stack) { __asan_unpoison_memory_region(stack.data(), stack.size()); }
#else
void enterStack(void**, const void*, size_t) {}
void backOnHost(void*) {}
void clearStack(std::vector<char>&) {}
#endif

}  // namespace

void UcontextScript::start(ScriptFunction function) {
    clearStack(stack_);
    function_ = function;
    finished_ = false;
    getcontext(&script_);
    script_.uc_stack.ss_sp = stack_.data();
    script_.uc_stack.ss_size = stack_.size();
    script_.uc_link = nullptr;
    active_ = this;
    makecontext(&script_, &UcontextScript::trampoline, 0);
}

void UcontextScript::resume() {
    enterStack(&hostFakeStack_, stack_.data(), stack_.size());
    swapcontext(&host_, &script_);
    backOnHost(hostFakeStack_);
}

void UcontextScript::yieldToHost() {
    enterStack(&scriptFakeStack_, hostBottom_, hostSize_);
    swapcontext(&script_, &host_);
    backOnScript(scriptFakeStack_);
}

#if defined(DRAWL_ASAN_FIBERS)
void UcontextScript::backOnScript(void* fakeStack) { __sanitizer_finish_switch_fiber(fakeStack, &hostBottom_, &hostSize_); }
#else
void UcontextScript::backOnScript(void*) {}
#endif

void UcontextScript::trampoline() {
    UcontextScript* self = active_;
    self->backOnScript(nullptr);
    self->function_();
    self->finished_ = true;
    for (;;) self->yieldToHost();
}

}  // namespace sim
