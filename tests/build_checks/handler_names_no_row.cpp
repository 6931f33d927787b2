// A stand-in handler for a function the table does not have.
#include "emulator/natives.h"

void answer(sim::StandIn&, const sim::NativeArgs&, uint64_t*) {}
constexpr sim::NativeDef kHandlers[] = {{"IS_PED_HUMAN", answer}, {"IS_PED_HUMANE", answer}};
