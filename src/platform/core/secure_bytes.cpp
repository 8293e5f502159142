// The wipe behind SecureBytes.
#include "platform/core/secure_bytes.h"

#include <openssl/crypto.h>

namespace orvanta {

void secureZero(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

}  // namespace orvanta
