// Choosing the keyboard backend again at each typing sequence.
#include "platform/linux/input/switching_keyboard_event_poster.h"

#include <thread>
#include <utility>

namespace orvanta {

namespace {

// A source that holds on to the backend it came from.
class KeepingSource final : public KeyboardEventSource {
public:
    KeepingSource(std::shared_ptr<KeyboardEventPoster> backend, std::unique_ptr<KeyboardEventSource> source)
        : backend_(std::move(backend)), source_(std::move(source)) {}
    ~KeepingSource() override { source_.reset(); }  // before the backend it may point into

    std::optional<KeyEvent> createKeyEvent(KeyboardKey key, bool keyDown, KeyFlags flags) override {
        return source_->createKeyEvent(key, keyDown, flags);
    }
    std::optional<KeyEvent> createTextEvent(std::u16string_view text, bool keyDown) override {
        return source_->createTextEvent(text, keyDown);
    }
    bool canType(std::u16string_view text) override { return source_->canType(text); }
    void post(const KeyEvent& event) override { source_->post(event); }
    bool lockStateKnown() const override { return source_->lockStateKnown(); }

private:
    std::shared_ptr<KeyboardEventPoster> backend_;
    std::unique_ptr<KeyboardEventSource> source_;
};

}  // namespace

SwitchingKeyboardEventPoster::SwitchingKeyboardEventPoster(std::unique_ptr<KeyboardBackends> backends)
    : backends_(std::move(backends)) {
    const std::lock_guard lock(mutex_);
    chooseLocked();
}

void SwitchingKeyboardEventPoster::chooseLocked() {
    if (backends_->uinputUsable()) {
        if (chosen_ == KeyboardBackend::uinput) return;
        if (std::unique_ptr<KeyboardEventPoster> uinput = backends_->openUinput()) {
            poster_ = std::move(uinput);
            chosen_ = KeyboardBackend::uinput;
            return;
        }
    }
    if (backends_->xtestUsable()) {
        if (chosen_ == KeyboardBackend::xtest) return;
        if (std::unique_ptr<KeyboardEventPoster> xtest = backends_->openXTest()) {
            poster_ = std::move(xtest);
            chosen_ = KeyboardBackend::xtest;
            return;
        }
    }
    poster_.reset();
    chosen_ = KeyboardBackend::none;
}

std::unique_ptr<KeyboardEventSource> SwitchingKeyboardEventPoster::doCreateSource() {
    std::shared_ptr<KeyboardEventPoster> backend;
    {
        const std::lock_guard lock(mutex_);
        chooseLocked();
        backend = poster_;
    }
    if (!backend) return nullptr;
    std::unique_ptr<KeyboardEventSource> source = backend->createSource();
    if (!source) return nullptr;
    return std::make_unique<KeepingSource>(std::move(backend), std::move(source));
}

void SwitchingKeyboardEventPoster::doSleep(std::chrono::microseconds duration) {
    std::shared_ptr<KeyboardEventPoster> backend;
    {
        const std::lock_guard lock(mutex_);
        backend = poster_;
    }
    if (backend) {
        backend->sleep(duration);
    } else {
        std::this_thread::sleep_for(duration);
    }
}

KeyboardBackend SwitchingKeyboardEventPoster::backend() const {
    const std::lock_guard lock(mutex_);
    return chosen_;
}

}  // namespace orvanta
