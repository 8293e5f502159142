// The failures of the session key and of sealing, with the texts the user sees.
#pragma once

#include <exception>
#include <string>

namespace orvanta {

class SecureCredentialError : public std::exception {
public:
    enum class Kind { emptyPassword, sessionLocked, encryptionFailed, decryptionFailed, sessionKeyUnavailable };

    explicit SecureCredentialError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
};

}  // namespace orvanta
