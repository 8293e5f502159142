// The recording keyboard fake.
#include "support/fakes/fake_keyboard_event_poster.h"

namespace orvanta::testing {

// Construction and destruction bump the owner's opened and closed counts, so a test can check that
// every source was released. The source holds a reference to its owner and must not outlive it.
class FakeKeyboardEventPoster::Source final : public KeyboardEventSource {
public:
    explicit Source(FakeKeyboardEventPoster& owner) : owner_(owner) { ++owner_.opened_; }
    ~Source() override { ++owner_.closed_; }

    // madeOne runs first, so every attempt counts toward eventsMade. That includes a textCarrier
    // key request, which is always refused here.
    std::optional<KeyEvent> createKeyEvent(KeyboardKey key, bool keyDown, KeyFlags flags) override {
        if (!madeOne() || key == KeyboardKey::textCarrier) return std::nullopt;
        KeyEvent event;
        event.key = key;
        event.keyDown = keyDown;
        event.flags = flags;
        return event;
    }

    // The text is refused when it is longer than maxKeyEventTextUnits or contains any untypable
    // unit. Either way, the attempt still counts as made.
    std::optional<KeyEvent> createTextEvent(std::u16string_view text, bool keyDown) override {
        if (!madeOne() || text.size() > maxKeyEventTextUnits || !canType(text)) return std::nullopt;
        KeyEvent event;
        event.keyDown = keyDown;
        event.text.assign(text.begin(), text.end());
        return event;
    }

    // When untypable_ is empty, find_first_of finds nothing, so every text counts as typable.
    bool canType(std::u16string_view text) override {
        return text.find_first_of(owner_.untypable_) == std::u16string_view::npos;
    }

    bool lockStateKnown() const override { return owner_.lockStateKnown_; }

    // The record is logged before the hook runs, so the hook already sees it in log().
    void post(const KeyEvent& event) override {
        const Record record =
            Record::posted(event.key, event.keyDown, event.flags, std::u16string(event.text.begin(), event.text.end()));
        owner_.log_.push_back(record);
        if (owner_.afterPost_) owner_.afterPost_(record);
    }

private:
    // made_ is incremented before the comparison, so counting starts at 1. With failCreationAt(3),
    // the third attempt answers false and the others succeed.
    bool madeOne() {
        ++owner_.made_;
        return !(owner_.failAt_ && *owner_.failAt_ == owner_.made_);
    }

    FakeKeyboardEventPoster& owner_;
};

FakeKeyboardEventPoster::Record FakeKeyboardEventPoster::Record::posted(KeyboardKey key, bool keyDown, KeyFlags flags,
                                                                        std::u16string text) {
    Record record;
    record.key = key;
    record.keyDown = keyDown;
    record.flags = flags;
    record.text = std::move(text);
    return record;
}

FakeKeyboardEventPoster::Record FakeKeyboardEventPoster::Record::paused(std::chrono::microseconds duration) {
    Record record;
    record.isPause = true;
    record.pause = duration;
    return record;
}

std::unique_ptr<KeyboardEventSource> FakeKeyboardEventPoster::doCreateSource() {
    if (!canOpen_) return nullptr;
    return std::make_unique<Source>(*this);
}

// No time passes. The pause is only logged, in order with the posts.
void FakeKeyboardEventPoster::doSleep(std::chrono::microseconds duration) { log_.push_back(Record::paused(duration)); }

std::vector<FakeKeyboardEventPoster::Record> FakeKeyboardEventPoster::posted() const {
    std::vector<Record> events;
    for (const Record& record : log_) {
        if (!record.isPause) events.push_back(record);
    }
    return events;
}

// Only key-down text events are joined, so text carried by a key-up event is not repeated.
std::u16string FakeKeyboardEventPoster::textPosted() const {
    std::u16string text;
    for (const Record& record : log_) {
        if (!record.isPause && record.key == KeyboardKey::textCarrier && record.keyDown) text += record.text;
    }
    return text;
}

std::vector<std::size_t> FakeKeyboardEventPoster::chunkSizes() const {
    std::vector<std::size_t> sizes;
    for (const Record& record : log_) {
        if (!record.isPause && record.key == KeyboardKey::textCarrier && record.keyDown) sizes.push_back(record.text.size());
    }
    return sizes;
}

// Posted records keep a zero pause, so summing the whole log adds only the pauses.
std::chrono::microseconds FakeKeyboardEventPoster::totalPause() const {
    std::chrono::microseconds total{0};
    for (const Record& record : log_) total += record.pause;
    return total;
}

namespace {

// Any value not listed prints as "?".
const char* nameOf(KeyboardKey key) {
    switch (key) {
    case KeyboardKey::shift: return "Shift";
    case KeyboardKey::end: return "End";
    case KeyboardKey::home: return "Home";
    case KeyboardKey::backSpace: return "BackSpace";
    case KeyboardKey::returnKey: return "Return";
    case KeyboardKey::textCarrier: return "Text";
    }
    return "?";
}

}  // namespace

void PrintTo(const FakeKeyboardEventPoster::Record& record, std::ostream* out) {
    if (record.isPause) {
        *out << "pause " << record.pause.count() << "us";
        return;
    }
    *out << nameOf(record.key) << (record.keyDown ? " down" : " up");
    // Only a flag value exactly equal to shift is printed. Other flag values print nothing.
    if (record.flags == KeyFlags::shift) *out << " [shift]";
    if (!record.text.empty()) *out << " (" << record.text.size() << " units)";
}

}  // namespace orvanta::testing
