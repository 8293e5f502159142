// Names of the extra lighting or place environments an enrollment can add:
// "나 · 낮" from 6:00 to 17:59 local time, "나 · 밤" otherwise, with " 2",
// " 3" … appended while a stored identity already has the name (compared
// ignoring case and diacritics).
//
//   std::string name = environmentName(store->identities().get(), localHour(mainExecutor().wallNow()));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "recognition/face_identity.h"
#include "runtime/clock.h"

namespace orvanta {

// The hour (0…23) of `date` in the local time zone.
int localHour(Date date);

// The first free environment name for an enrollment at `hour`.
std::string environmentName(const std::vector<FaceIdentity>& identities, int hour);

// Equal once both texts are decomposed, stripped of their combining marks and case-folded.
bool equalIgnoringCaseAndDiacritics(std::string_view a, std::string_view b);

}  // namespace orvanta
