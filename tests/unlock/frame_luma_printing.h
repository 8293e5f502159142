// Brightness samples printed field by field in test failures.
#pragma once

#include <ostream>

#include "unlock/frame_luma.h"

namespace orvanta::FrameLuma {

inline void PrintTo(const Sample& s, std::ostream* out) {
    *out << "{face " << s.face << ", background " << s.background << ", top " << s.faceTop << ", bottom "
         << s.faceBottom << ", fraction " << s.faceFraction << "}";
}

}  // namespace orvanta::FrameLuma
