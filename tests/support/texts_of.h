// Texts that tests compare: the bytes of a secret read as text, and the
// message of the exception a call throws.
//
//   EXPECT_EQ(textOf(keychain.item("sessionKey")->value), "two");
//   EXPECT_EQ(errorText([&] { SCM::decrypt(changed); }), failed);
#pragma once

#include <exception>
#include <string>

#include "platform/core/secure_bytes.h"

namespace orvanta::testing {

inline std::string textOf(const SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What `call` throws, or "(no error)" when it returns.
template <class Call>
std::string errorText(Call&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace orvanta::testing
