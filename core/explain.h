// Hooks for the mod developers' tools (which block spoke, why a line did or did not come).
// A switch of the Linux build only: without DRAWL_EXPLAIN a test hook is the bare test it
// wraps and every other hook is nothing, so the shipped plug-in carries none of it.
//
// A test hook wraps a value the trigger computes anyway and hands it back unchanged, so
// every short-cut and the order of the game's queries stay as they are. Its text says, in
// the trigger's words, what stops the line when the test fails; `{}` marks the place of a
// value (`{u}` a clock read as unsigned, `{x}` a hash). The values must be ones the trigger
// already holds: a hook never asks the game anything, and without the switch they vanish.
#pragma once

#include <cstdint>

#if defined(DRAWL_EXPLAIN)
// Defined by the stand-in. The tick's loop is entering block `number`.
void explainBlock(int32_t number);
// The block's scan turns to one ped, or to a pair (a companion and another ped).
void explainPed(int32_t ped);
void explainPair(int32_t first, int32_t second);
// The scan is over; later tests belong to the ped or pair that got furthest.
void explainScanEnd();
// The block turns to the tests of one line (a name ending in `*`: of the lines it begins).
void explainPath(const char* line);
// A named test: `holds` false stops the line, for the reason `stop`.
bool explainTest(const char* stop, bool holds, double first = 0.0, double second = 0.0);

// Steps a dwell latch and names the moment its dwell ends.
template <typename Latch>
bool explainDwell(Latch& latch, int32_t dwellMs) {
    const bool fired = latch.step(dwellMs);
    const uint32_t end = static_cast<uint32_t>(latch.stamp) + static_cast<uint32_t>(dwellMs);
    return explainTest("dwell until game timer {}", fired, end);
}

#define DRAWL_BLOCK(number) explainBlock(number)
#define DRAWL_PED(ped) explainPed(ped)
#define DRAWL_PAIR(first, second) explainPair(first, second)
#define DRAWL_SCAN_END() explainScanEnd()
#define DRAWL_PATH(line) explainPath(line)
// `holds` must be true for the line to come.
#define DRAWL_NEEDS(stop, holds, ...) explainTest(stop, holds __VA_OPT__(, ) __VA_ARGS__)
// `blocks` true stops the line.
#define DRAWL_STOPS(stop, blocks, ...) (!explainTest(stop, !(blocks)__VA_OPT__(, ) __VA_ARGS__))
#define DRAWL_DWELL(latch, dwellMs) explainDwell(latch, dwellMs)
// `value` must reach `minimum`; `name` is what the value is ("draw", "fight seconds"). Under
// the switch both are read twice, so they must be plain values.
#define DRAWL_AT_LEAST(name, value, minimum) \
    explainTest(name " {} < {}", (value) >= (minimum), value, minimum)
#else
#define DRAWL_BLOCK(number) static_cast<void>(0)
#define DRAWL_PED(ped) static_cast<void>(0)
#define DRAWL_PAIR(first, second) static_cast<void>(0)
#define DRAWL_SCAN_END() static_cast<void>(0)
#define DRAWL_PATH(line) static_cast<void>(0)
#define DRAWL_NEEDS(stop, holds, ...) (holds)
#define DRAWL_STOPS(stop, blocks, ...) (blocks)
#define DRAWL_DWELL(latch, dwellMs) (latch).step(dwellMs)
#define DRAWL_AT_LEAST(name, value, minimum) ((value) >= (minimum))
#endif
