// Byte buffers for secrets: keys, passwords and anything opened from a sealed blob.
//
// SecureBytes is a std::vector whose storage lives on pages of its own that
// are locked in memory (never written to swap) and left out of core dumps,
// and that are overwritten with zeros before they are unlocked and handed
// back, so a key or a password does not linger in freed memory, also when the
// vector grows and moves its contents. Where the system refuses to lock more
// memory (RLIMIT_MEMLOCK), the pages are still left out of dumps and still
// wiped. Use it for every buffer that holds a secret; plain
// std::vector<std::uint8_t> (Bytes) is for what may be seen, such as sealed
// blobs and digests. Each buffer takes at least one page, so it is meant for
// the few secrets held at a time, not for bulk data.
//
//   SecureBytes key(Crypto::keySize);
//   crypto.randomBytes(key);
//   SecureBytes password = crypto.open(blob, key);
//   ...                                       // both are wiped when dropped
//
// ZeroingAllocator is the lighter kind for many small pieces of secret data
// (a parsed document): ordinary heap memory, wiped when handed back.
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

// Pages of their own for `size` bytes (at least one page): private, left out
// of core dumps and, where the system allows, locked in memory. Throws
// std::bad_alloc when no pages can be mapped.
void* allocateLockedPages(std::size_t size);
// Wipes the pages of allocateLockedPages(`size`) at `data`, then unlocks and
// unmaps them.
void releaseLockedPages(void* data, std::size_t size) noexcept;

template <class T>
struct LockedPageAllocator {
    using value_type = T;

    LockedPageAllocator() noexcept = default;
    template <class U>
    LockedPageAllocator(const LockedPageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLockedPages(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { releaseLockedPages(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const LockedPageAllocator<U>&) const noexcept { return true; }
};

using Bytes = std::vector<std::uint8_t>;
using SecureBytes = std::vector<std::uint8_t, LockedPageAllocator<std::uint8_t>>;

// The bytes of a text, without a terminator (UTF-8 stays UTF-8).
inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace orvanta
