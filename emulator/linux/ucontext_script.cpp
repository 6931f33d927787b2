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
#include <dlfcn.h>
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

// The C library's own swapcontext, past the sanitizer's wrapper: with the switches announced
// above the wrapper has nothing left to do but wipe the live script frames' redzones at
// every resume, and warn on the first switch of every run.
int switchContext(ucontext_t* from, ucontext_t* to) {
    using Swap = int (*)(ucontext_t*, const ucontext_t*);
    static const Swap libcSwap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "swapcontext"));
    return libcSwap(from, to);
}
#else
void enterStack(void**, const void*, size_t) {}
void backOnHost(void*) {}
void clearStack(std::vector<char>&) {}
int switchContext(ucontext_t* from, ucontext_t* to) { return swapcontext(from, to); }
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
    switchContext(&host_, &script_);
    backOnHost(hostFakeStack_);
}

void UcontextScript::yieldToHost() {
    enterStack(&scriptFakeStack_, hostBottom_, hostSize_);
    switchContext(&script_, &host_);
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
