// Replaces PATH for the life of the object and puts the old value back, so a
// test can offer stand-ins for the desktop's programs (xdg-email, xdg-open).
//
//   ScopedPath path(standIns.string() + ":" + std::getenv("PATH"));
#pragma once

#include <cstdlib>
#include <string>

namespace orvanta::testing {

class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() { setenv("PATH", saved_.c_str(), 1); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    std::string saved_;
};

}  // namespace orvanta::testing
