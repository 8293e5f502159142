// The JSON form of enrolled identities: the plaintext of the face file.
//
// The top level is an array of identity objects in list order, with no
// version field and no wrapper. Identity keys: "id" (upper-case UUID text),
// "name", "samples", "modelIdentifier", "embeddingDimension" (integer),
// "createdAt" (seconds since 2001-01-01 00:00:00 UTC), "isEnabled" (true when
// missing or null on reading). Sample keys: "embedding" (array of numbers),
// "pose" and "quality" (written only when present), "capturedAt".
//
// Floats are written as the shortest decimals that read back to the same
// 32-bit value, dates as decimals that read back to the same double; the text
// is compact UTF-8. Readers accept any key order, ignore unknown keys and
// accept any valid JSON spelling of the same values.
//
//   std::string text = encodeFaceIdentities(identities);      // FaceIdentityEncodingError
//   std::vector<FaceIdentity> back = decodeFaceIdentities(text); // FaceIdentityDecodingError
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "recognition/face_identity.h"

namespace orvanta {

// A value that JSON cannot hold (a non-finite float or date, text that is not UTF-8).
class FaceIdentityEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a valid list of identities; what() names the problem and where.
class FaceIdentityDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string encodeFaceIdentities(const std::vector<FaceIdentity>& identities);
std::vector<FaceIdentity> decodeFaceIdentities(std::string_view json);

}  // namespace orvanta
