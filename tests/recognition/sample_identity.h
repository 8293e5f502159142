// One enrolled identity as the identity tests use it: two samples, the first
// with a pose and a quality, the second with neither.
#pragma once

#include <optional>

#include "recognition/face_identity.h"

namespace orvanta::testing {

inline FaceSample frontSample() { return FaceSample{{0.6f, 0.8f}, "front", Date{61.25}, 0.5f}; }

inline FaceIdentity sampleIdentity() {
    return FaceIdentity{*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                        "나",
                        {frontSample(), FaceSample{{1.0f, 0.0f}, std::nullopt, Date{62}, std::nullopt}},
                        "sface-2021dec",
                        128,
                        Date{60},
                        true};
}

}  // namespace orvanta::testing
