// A KeyboardEventPoster that records what a typing sequence posts and every
// pause it takes, in one ordered log, and never really sleeps.
//
//   FakeKeyboardEventPoster keyboard;
//   keyboard.setUntypable(u"€");                 // the fake layout has no €
//   keyboard.failCreationAt(3);                  // the third event made is missing
//   keyboard.setAfterPost([](const auto& r) { ... });  // runs on the typing thread after each post
//   keyboard.setLockStateKnown(false);           // its sources could not learn Caps Lock
//   ...
//   EXPECT_EQ(keyboard.log(), expected);         // posts and pauses, in order
//   EXPECT_EQ(keyboard.textPosted(), u"secret"); // the text of the key-down text events
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/input/keyboard_event_poster.h"

namespace orvanta::testing {

class FakeKeyboardEventPoster final : public KeyboardEventPoster {
public:
    // One entry of the log: a posted event, or a pause (key is then unused).
    struct Record {
        bool isPause = false;
        KeyboardKey key = KeyboardKey::textCarrier;
        bool keyDown = false;
        KeyFlags flags = KeyFlags::none;
        std::u16string text;
        std::chrono::microseconds pause{0};

        static Record posted(KeyboardKey key, bool keyDown, KeyFlags flags, std::u16string text = {});
        static Record paused(std::chrono::microseconds duration);
        bool operator==(const Record&) const = default;
    };

    // createSource answers nullptr.
    void setCannotOpen() { canOpen_ = false; }
    // Characters (UTF-16 units) the fake layout has no key for.
    void setUntypable(std::u16string units) { untypable_ = std::move(units); }
    // The n-th event made (counting from 1, key and text events alike) is missing.
    void failCreationAt(std::size_t n) { failAt_ = n; }
    // What the sources it opens answer to lockStateKnown (true by default).
    void setLockStateKnown(bool known) { lockStateKnown_ = known; }
    // Called with each posted event once it is recorded, on the posting
    // thread: lets a test change the world in the middle of the typing.
    void setAfterPost(std::function<void(const Record&)> hook) { afterPost_ = std::move(hook); }

    const std::vector<Record>& log() const { return log_; }
    // Only the posted events, without the pauses.
    std::vector<Record> posted() const;
    // The text of the posted key-down text events, joined.
    std::u16string textPosted() const;
    // The sizes of the posted key-down text events, in order.
    std::vector<std::size_t> chunkSizes() const;
    std::chrono::microseconds totalPause() const;
    std::size_t sourcesOpened() const { return opened_; }
    std::size_t sourcesClosed() const { return closed_; }
    std::size_t eventsMade() const { return made_; }

private:
    std::unique_ptr<KeyboardEventSource> doCreateSource() override;
    void doSleep(std::chrono::microseconds duration) override;

    class Source;

    bool canOpen_ = true;
    bool lockStateKnown_ = true;
    std::u16string untypable_;
    std::optional<std::size_t> failAt_;
    std::function<void(const Record&)> afterPost_;
    std::vector<Record> log_;
    std::size_t opened_ = 0;
    std::size_t closed_ = 0;
    std::size_t made_ = 0;
};

void PrintTo(const FakeKeyboardEventPoster::Record& record, std::ostream* out);

}  // namespace orvanta::testing
