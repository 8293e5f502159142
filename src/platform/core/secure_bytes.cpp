// The wipe behind SecureBytes, and the locked pages it keeps its bytes on.
#include "platform/core/secure_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <openssl/crypto.h>

namespace orvanta {

namespace {

std::size_t pageSize() noexcept {
    static const std::size_t size = [] {
        const long reported = ::sysconf(_SC_PAGESIZE);
        return reported > 0 ? static_cast<std::size_t>(reported) : std::size_t{4096};
    }();
    return size;
}

// `size` rounded up to whole pages, at least one.
std::size_t mappedLength(std::size_t size) noexcept {
    const std::size_t page = pageSize();
    if (size == 0) return page;
    return (size + page - 1) / page * page;
}

}  // namespace

void secureZero(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}

void* allocateLockedPages(std::size_t size) {
    if (size > static_cast<std::size_t>(-1) - pageSize()) throw std::bad_alloc();
    const std::size_t length = mappedLength(size);
    void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    // Both are best effort: a kernel without MADV_DONTDUMP, or a memory-lock
    // limit that is used up, leaves pages that are still wiped when released.
    ::madvise(pages, length, MADV_DONTDUMP);
    ::mlock(pages, length);
    return pages;
}

void releaseLockedPages(void* data, std::size_t size) noexcept {
    if (data == nullptr) return;
    const std::size_t length = mappedLength(size);
    secureZero(data, length);
    ::munlock(data, length);
    ::munmap(data, length);
}

}  // namespace orvanta
