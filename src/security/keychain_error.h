// The failure of a keyring item operation, with the text callers show and log.
//
//   try { Keychain::readData("encryptedPassword"); }
//   catch (const KeychainError& e) { if (e.kind() == KeychainError::Kind::itemNotFound) ... e.what() ... }
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "platform/keyring/keychain_store.h"

namespace orvanta {

class KeychainError : public std::exception {
public:
    enum class Kind { accessControlFailed, osStatus, itemNotFound, unexpectedData, authenticationFailed };

    static KeychainError accessControlFailed(std::string cause);
    // `systemMessage` is the keyring's text for the status, when it has one.
    static KeychainError osStatus(OSStatus status, const std::optional<std::string>& systemMessage);
    static KeychainError itemNotFound();
    static KeychainError unexpectedData();
    static KeychainError authenticationFailed();

    Kind kind() const { return kind_; }
    // The status carried by an osStatus failure (0 for the other kinds).
    OSStatus status() const { return status_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    KeychainError(Kind kind, OSStatus status, std::string description)
        : kind_(kind), status_(status), description_(std::move(description)) {}

    Kind kind_;
    OSStatus status_;
    std::string description_;
};

}  // namespace orvanta
