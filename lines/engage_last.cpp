#include "lines/close_quarters.h"

// Not built yet.
void engageLastLine(CloseQuartersState&) {}
