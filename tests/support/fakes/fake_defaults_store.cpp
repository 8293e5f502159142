// FakeDefaultsStore: a map behind a mutex.
#include "support/fakes/fake_defaults_store.h"

namespace orvanta::testing {

// Each lookup is counted under the lock, misses included. reads_ is mutable so that this const
// read can count. A hit returns a copy of the stored value.
std::optional<DefaultsValue> FakeDefaultsStore::doObject(std::string_view key) const {
    std::lock_guard lock(mutex_);
    ++reads_;
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void FakeDefaultsStore::doSetBool(std::string_view key, bool value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), DefaultsValue(value));
    writes_.emplace_back(key);
}

// The float is widened to double before it is stored, so a value read back is the double nearest
// the float. For example, 0.1f reads back as about 0.10000000149, not 0.1.
void FakeDefaultsStore::doSetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), DefaultsValue(static_cast<double>(value)));
    writes_.emplace_back(key);
}

// Unlike the setters, put adds nothing to writes_, so writes() lists only keys written through
// setBool and setFloat.
void FakeDefaultsStore::put(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
}

// Erasing a key that is not there does nothing.
void FakeDefaultsStore::erase(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

int FakeDefaultsStore::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

std::vector<std::string> FakeDefaultsStore::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace orvanta::testing
