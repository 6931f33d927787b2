// A wrapper that reads one cell of a function whose row gives three.
#include "host/natives.h"

inline float entityCoordsAsOne(Entity entity) { return nativeFloat<rowNamed("GET_ENTITY_COORDS")>(entity, 1, 1); }
float asked() { return entityCoordsAsOne(1); }
