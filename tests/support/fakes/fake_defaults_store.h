// DefaultsStore in memory, with every read and write counted.
//
//   FakeDefaultsStore store;
//   store.put("orvanta.scanWindowSeconds", std::int64_t{99});
//   store.put("orvanta.candidateMatchThreshold", std::string("high"));
//   EXPECT_EQ(store.reads(), 0);
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/defaults_store.h"

namespace orvanta::testing {

class FakeDefaultsStore final : public DefaultsStore {
public:
    // Stores a value directly, as another process or a hand edit would; not counted.
    void put(std::string_view key, DefaultsValue value);
    void erase(std::string_view key);

    int reads() const;
    // The keys written through setBool and setFloat, in order.
    std::vector<std::string> writes() const;

private:
    std::optional<DefaultsValue> doObject(std::string_view key) const override;
    void doSetBool(std::string_view key, bool value) override;
    void doSetFloat(std::string_view key, float value) override;

    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
    mutable int reads_ = 0;
    std::vector<std::string> writes_;
};

}  // namespace orvanta::testing
