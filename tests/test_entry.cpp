// The entry table: attach registers the script, detach unregisters the same module, every
// other notification does nothing, and every call reports success.
#include <gtest/gtest.h>

#include "core/script_main.h"
#include "host/entry.h"
#include "tests/sim_support.h"

namespace {

TEST(Entry, EachReasonDoesItsOneThingAndReturnsOne) {
    struct Case {
        uint32_t reason;
        const char* hostCall;  // null for none
    };
    char module;
    for (const Case& c : {Case{1, "scriptRegister"}, Case{0, "scriptUnregister"}, Case{2, nullptr},
                          Case{3, nullptr}, Case{4, nullptr}, Case{0xFFFFFFFF, nullptr}}) {
        simtest::DirectHost direct(R"({"name": "t", "duration_ms": 1000})");
        EXPECT_EQ(pluginEntry(&module, c.reason), 1) << "reason " << c.reason;
        if (!c.hostCall) {
            EXPECT_TRUE(direct.host.hostCalls().empty()) << "reason " << c.reason;
            continue;
        }
        ASSERT_EQ(direct.host.hostCalls().size(), 1u) << "reason " << c.reason;
        EXPECT_EQ(direct.host.hostCalls()[0].function, c.hostCall);
        EXPECT_EQ(direct.host.hostCalls()[0].value, reinterpret_cast<uintptr_t>(&module));
        if (c.reason == 1) {
            EXPECT_EQ(direct.host.registeredScript(), &scriptMain);
        }
    }
}

}  // namespace
