// Distance tests in metres. A distance the game cannot give (NaN, from the answer itself or
// from unknown coordinates) is farther than every threshold: never within or nearer than
// anything, always beyond or at least as far.
#pragma once

inline bool isWithin(double distanceM, double limitM) { return distanceM <= limitM; }
inline bool isNearerThan(double distanceM, double limitM) { return distanceM < limitM; }
inline bool isBeyond(double distanceM, double limitM) { return !(distanceM <= limitM); }
inline bool isAtLeast(double distanceM, double limitM) { return !(distanceM < limitM); }
