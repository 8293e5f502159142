// FakeConsole: writes recorded under a mutex.
#include "support/fakes/fake_console.h"

namespace orvanta::testing {

void FakeConsole::write(std::string_view text) {
    std::lock_guard lock(mutex_);
    // Each write is kept separately, so writes() shows how the text was split while text() joins
    // it.
    writes_.emplace_back(text);
}

std::string FakeConsole::text() const {
    std::lock_guard lock(mutex_);
    std::string joined;
    for (const auto& w : writes_) joined += w;
    return joined;
}

std::vector<std::string> FakeConsole::writes() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can read it while other threads keep
    // writing.
    return writes_;
}

}  // namespace orvanta::testing
