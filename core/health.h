// Health tests on a ped, in signed 32-bit integers with divisions truncating toward zero.
#pragma once

#include <cstdint>

#include "host/natives.h"

inline int32_t halfMaxHealth(Entity entity) { return entityMaxHealth(entity) / 2; }

// At least half health (a maximum of 151 needs 75).
inline bool hasHalfHealth(Entity entity) { return entityHealth(entity) >= halfMaxHealth(entity); }

// At or above 90 percent of the maximum. The product is taken before the division so that
// every maximum, not only multiples of 100, gives its true 90 percent; it is widened so a
// huge maximum cannot overflow.
inline int32_t dominanceThreshold(int32_t maxHealth) {
    return static_cast<int32_t>(static_cast<int64_t>(maxHealth) * 90 / 100);
}
inline bool isHealthDominant(Entity entity) {
    return entityHealth(entity) >= dominanceThreshold(entityMaxHealth(entity));
}
