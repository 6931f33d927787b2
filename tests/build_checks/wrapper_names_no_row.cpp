// A wrapper that names a function the table does not have.
#include "host/natives.h"

inline int32_t timer() { return nativeInt<rowNamed("GET_GAME_TIMR")>(); }
int32_t asked() { return timer(); }
