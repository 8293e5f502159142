// c01, the clamp the liveness scores are written with: 0 at or below 0, else
// the value itself up to at most 1.
#pragma once

#include <algorithm>

namespace orvanta {

inline double c01(double x) { return x <= 0 ? 0.0 : std::min(1.0, x); }
inline float c01f(float x) { return x <= 0.0f ? 0.0f : std::min(1.0f, x); }

}  // namespace orvanta
