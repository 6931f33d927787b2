// A wrapper that pushes a float where its row lists a ped.
#include "host/natives.h"

inline bool isHumanAt(float ped) { return nativeBool<rowNamed("IS_PED_HUMAN")>(ped); }
bool asked() { return isHumanAt(1.0f); }
