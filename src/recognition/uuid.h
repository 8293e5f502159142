// A UUID: the identity of an enrolled person in the face file.
//
// Its text form is the standard 36 characters, hexadecimal digits in groups of
// 8-4-4-4-12 separated by hyphens; it is written in upper case and read in
// either case. New identities get a random (version 4) UUID.
//
//   std::optional<Uuid> id = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
//   id->string();                  // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
//   Uuid fresh = Uuid::random();   // through the installed Crypto
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil UUID (all zeros).
    Uuid() = default;
    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A random UUID from 16 random bytes, with the version (4) and variant
    // (RFC 4122) bits set.
    static Uuid v4(Bytes randomBytes);
    // A new random (version 4) UUID from the installed Crypto's secure
    // generator; throws CryptoError when it cannot deliver.
    static Uuid random();
    // The UUID in its 36-character text form, digits in either case; nothing
    // for any other text.
    static std::optional<Uuid> parse(std::string_view text);

    // The 36-character text form in upper case.
    std::string string() const;
    const Bytes& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

private:
    Bytes bytes_{};
};

}  // namespace orvanta

template <>
struct std::hash<orvanta::Uuid> {
    std::size_t operator()(const orvanta::Uuid& uuid) const noexcept;
};
