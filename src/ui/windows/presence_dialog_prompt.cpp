// Posting the password dialog to the user-interface thread and waiting for it.
#include "ui/windows/presence_dialog_prompt.h"

#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <stdexcept>
#include <utility>

#include "runtime/background_runner.h"
#include "runtime/executor.h"
#include "runtime/scoped_blocking_call.h"
#include "runtime/thread_checks.h"
#include "ui/windows/presence_password_dialog.h"

namespace orvanta {

namespace {

// The answer the asking thread waits for. Whoever holds it last without
// having answered (the posted job, dropped unrun; the dialog's handler)
// answers nothing, so the asking thread is never left waiting.
class PendingAnswer {
public:
    ~PendingAnswer() { answer(std::nullopt); }

    void answer(std::optional<SecureBytes> value) {
        std::lock_guard lock(mutex_);
        if (answered_) return;
        answered_ = true;
        promise_.set_value(std::move(value));
    }

    std::future<std::optional<SecureBytes>> future() { return promise_.get_future(); }

private:
    std::mutex mutex_;
    bool answered_ = false;
    std::promise<std::optional<SecureBytes>> promise_;
};

void openDialog(const PresencePromptRequest& request, std::shared_ptr<PendingAnswer> pending) {
    auto* dialog = new PresencePasswordDialog(request, [pending](std::optional<SecureBytes> answer) {
        pending->answer(std::move(answer));
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

}  // namespace

std::optional<SecureBytes> askInPresenceDialog(const PresencePromptRequest& request) {
    ScopedBlockingCall blocking("waiting for the password dialog");
    // Unchecked builds do not stop at the marker; waiting here would never end.
    if (isOnMainThread()) throw std::logic_error("the password dialog cannot be awaited on the user-interface thread");

    auto pending = std::make_shared<PendingAnswer>();
    std::future<std::optional<SecureBytes>> answer = pending->future();
    // An application that ends answers nothing: its event loop, which would
    // take the user's answer, has stopped, and it waits for this thread.
    // It holds the answer weakly: a dialog dropped unopened must still answer by going.
    const std::stop_callback ending(backgroundRunner().shutdownToken(), [weak = std::weak_ptr(pending)] {
        if (auto live = weak.lock()) live->answer(std::nullopt);
    });
    mainExecutor().post([request, pending = std::move(pending)]() mutable { openDialog(request, std::move(pending)); });
    return answer.get();
}

PresencePrompt presenceDialogPrompt() {
    return [](const PresencePromptRequest& request) { return askInPresenceDialog(request); };
}

}  // namespace orvanta
