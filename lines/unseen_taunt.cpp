#include "lines/close_quarters.h"

// Not built yet.
void unseenTauntLine(CloseQuartersState&) {}
