// Hooks for the mod developers' tools (which block spoke, why a line did or did not come).
// A switch of the Linux build only: without DRAWL_EXPLAIN every hook compiles to nothing,
// so the shipped plug-in carries none of it.
#pragma once

#include <cstdint>

#if defined(DRAWL_EXPLAIN)
// Defined by the stand-in: the tick's loop is entering block `number`.
void explainBlock(int32_t number);
#define DRAWL_BLOCK(number) explainBlock(number)
#else
#define DRAWL_BLOCK(number) static_cast<void>(0)
#endif
