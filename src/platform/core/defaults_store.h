// The user's settings store: typed values under text keys that outlive the process.
//
// Every persistent setting of Orvanta lives here under a key "orvanta.<name>".
// A value keeps the type it was stored with: Boolean, integer, double or text.
// Readers either take the stored object and convert it themselves, or use the
// store's Boolean reading, which is lenient in the way a hand-edited settings
// file needs (see `booleanReading`).
//
//   DefaultsStore& store = platformServices().defaults();
//   store.setBool("orvanta.isEnabled", true);
//   bool enabled = store.boolean("orvanta.isEnabled");
//   if (auto value = store.object("orvanta.scanWindowSeconds")) { ... }
//
// Implementations are safe to call from any thread. Writes never throw: a value
// that cannot be written to disk stays visible to this process. A caller that
// must not take such a value as stored (a choice made once, for good) writes
// it with setBoolChecked instead:
//
//   try {
//       store.setBoolChecked("orvanta.didOfferLoginItem", true);
//   } catch (const DefaultsWriteError& error) { ... }   // true until the process ends, not on disk
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace orvanta {

// A stored value. Values of kinds the store does not model (lists, maps, null)
// read as nothing.
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string>;

// The store's Boolean reading of an object: nothing reads false; a Boolean reads
// as itself; a number reads true when it is not zero; a text reads true when it
// is "true", "yes" or "1" in any case, and false otherwise.
bool booleanReading(const std::optional<DefaultsValue>& value);

// A value could not be written to disk; it is still kept, and read back, until
// the process ends. what() says which file could not be written and why.
class DefaultsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    // Reads and writes go to the disk, so each is a blocking call
    // (runtime/scoped_blocking_call.h), marked here for every backend; on the
    // user-interface thread they need an allowance.

    // The object stored under `key`, or nothing.
    std::optional<DefaultsValue> object(std::string_view key) const;

    void setBool(std::string_view key, bool value);
    // Stores a 32-bit float (as a double holding exactly that float).
    void setFloat(std::string_view key, float value);
    // Stores a Boolean as setBool does, then throws DefaultsWriteError when it
    // did not reach the disk.
    void setBoolChecked(std::string_view key, bool value);

    // The store's Boolean reading of `key` (see booleanReading).
    bool boolean(std::string_view key) const { return booleanReading(object(key)); }

protected:
    virtual std::optional<DefaultsValue> doObject(std::string_view key) const = 0;
    // The setters keep the value, read back from then on, and write it; they
    // throw DefaultsWriteError when the write failed.
    virtual void doSetBool(std::string_view key, bool value) = 0;
    virtual void doSetFloat(std::string_view key, float value) = 0;
};

}  // namespace orvanta
