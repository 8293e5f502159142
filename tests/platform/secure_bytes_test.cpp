// SecureBytes: its storage is locked in memory and left out of core dumps, as
// the kernel reports it in /proc/self/smaps, and it stays out of dumps when the
// memory-lock limit refuses the lock.
#include "platform/core/secure_bytes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace orvanta {
namespace {

// The VmFlags of the mapping that holds `address` ("lo" locked, "dd" not dumped).
std::optional<std::set<std::string>> mappingFlags(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream header(line);
        if (header >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = start <= wanted && wanted < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::set<std::string> flags;
            std::istringstream words(line.substr(8));
            for (std::string flag; words >> flag;) flags.insert(flag);
            return flags;
        }
    }
    return std::nullopt;
}

// AddressSanitizer answers mlock itself, without locking anything.
#ifdef __SANITIZE_ADDRESS__
constexpr bool locksForReal = false;
#else
constexpr bool locksForReal = true;
#endif

TEST(SecureBytesTest, TheBytesLiveOnLockedPagesLeftOutOfDumps) {
    SecureBytes key(32, 0x5a);
    auto flags = mappingFlags(key.data());
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->count("dd"));
    if (locksForReal) {
        EXPECT_TRUE(flags->count("lo"));
    }

    // Growing moves the bytes to new pages of the same kind.
    for (int i = 0; i < 10000; ++i) key.push_back(static_cast<std::uint8_t>(i));
    flags = mappingFlags(key.data() + key.size() - 1);
    ASSERT_TRUE(flags);
    EXPECT_TRUE(flags->count("dd"));
    if (locksForReal) {
        EXPECT_TRUE(flags->count("lo"));
    }
    EXPECT_EQ(key[0], 0x5a);
    EXPECT_EQ(key[32 + 9999], static_cast<std::uint8_t>(9999));
}

TEST(SecureBytesTest, ItBehavesAsAVectorOfBytes) {
    SecureBytes a(bytesOf("hunter2").begin(), bytesOf("hunter2").end());
    SecureBytes b = a;
    EXPECT_EQ(a, b);
    EXPECT_NE(a.data(), b.data());
    b.push_back('!');
    EXPECT_NE(a, b);
    SecureBytes c = std::move(b);
    EXPECT_EQ(std::string(c.begin(), c.end()), "hunter2!");
    SecureBytes empty;
    EXPECT_TRUE(empty.empty());
    empty.reserve(0);
    empty.shrink_to_fit();
}

// The lock needs the memory-lock limit (root passes it, so the child gives up
// root first); without it the pages are still kept out of dumps and usable.
TEST(SecureBytesTest, WithoutTheLockThePagesAreStillLeftOutOfDumps) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(10);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_MEMLOCK, &none) != 0) _exit(11);
        SecureBytes password(100, 0x33);
        const auto flags = mappingFlags(password.data());
        if (!flags) _exit(12);
        if (!flags->count("dd")) _exit(1);
        if (flags->count("lo")) _exit(2);
        password.assign(5000, 0x44);
        if (password[4999] != 0x44) _exit(3);
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace orvanta
