// Byte buffers for secrets: keys, passwords and anything opened from a sealed blob.
//
// SecureBytes is a std::vector whose allocator overwrites every block with
// zeros before handing it back, so a key or a password does not linger in
// freed memory, also when the vector grows and moves its contents. Use it for
// every buffer that holds a secret; plain std::vector<std::uint8_t> (Bytes) is
// for what may be seen, such as sealed blobs and digests.
//
//   SecureBytes key(Crypto::keySize);
//   crypto.randomBytes(key);
//   SecureBytes password = crypto.open(blob, key);
//   ...                                       // both are wiped when dropped
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <vector>

namespace orvanta {

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not drop.
void secureZero(void* data, std::size_t size) noexcept;

template <class T>
struct ZeroingAllocator {
    using value_type = T;

    ZeroingAllocator() noexcept = default;
    template <class U>
    ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept {
        secureZero(p, n * sizeof(T));
        ::operator delete(p);
    }

    template <class U>
    bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

using Bytes = std::vector<std::uint8_t>;
using SecureBytes = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;

// The bytes of a text, without a terminator (UTF-8 stays UTF-8).
inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace orvanta
