// The password-injection step of an unlock scan: the checks on the
// user-interface thread, the typing on a background thread, and the status
// text and log line of each way it can end.
#include <exception>
#include <memory>
#include <string>

#include "core/app_log.h"
#include "runtime/background.h"
#include "security/secure_credential_manager.h"
#include "unlock/injection_skipped.h"
#include "unlock/keystroke_error.h"
#include "unlock/password_typing.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta {

namespace {

// The status after a password typed without Return (the Caps Lock state
// could not be learned); it names no failure the panel's failure line knows.
constexpr const char* typedAwaitingReturnStatus =
    "입력 완료: Caps Lock 상태를 알 수 없어 Enter는 누르지 않았습니다. 확인한 뒤 Enter 키를 눌러 주세요.";

struct InjectionEnd {
    std::string status;
    std::string logLine;
};

InjectionEnd endFor(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (InjectionSkipped) {
        return {"건너뜀: 입력 직전에 조건이 바뀌었습니다 (해제됨·세션 잠김·스캔 취소).",
                "inject skipped: invalidated before typing"};
    } catch (const KeystrokeError& error) {
        if (error.kind() == KeystrokeError::Kind::aborted) {
            return {"중단: 입력 도중 조건이 바뀌었습니다.", "inject aborted mid-typing"};
        }
        return {std::string("입력 실패: ") + error.what(), std::string("inject failed: ") + error.what()};
    } catch (const std::exception& error) {
        return {std::string("입력 실패: ") + error.what(), std::string("inject failed: ") + error.what()};
    }
}

}  // namespace

Task<bool> UnlockCoordinator::injectPassword(std::shared_ptr<UnlockCoordinator> self, std::int64_t generation) {
    if (!self->accessibility_.isTrusted()) {
        self->statusMessage_.set("키보드 입력 권한이 없어 비밀번호를 입력할 수 없습니다.");
        AppLog::log("inject skipped: accessibility not trusted");
        co_return false;
    }
    if (!SecureCredentialManager::isUnlocked()) {
        self->statusMessage_.set("세션이 잠겨 있습니다.");
        AppLog::log("inject skipped: session locked");
        co_return false;
    }
    if (!self->lockMonitor_->sessionScreenIsLocked()) {
        self->statusMessage_.set("건너뜀: 화면이 실제로는 잠겨 있지 않습니다.");
        AppLog::log("inject skipped: screen not actually locked");
        co_return false;
    }
    // Never the same password again before the last one was seen to open the screen.
    if (self->typingHeld()) {
        if (self->storedPasswordRejected_.get()) self->statusMessage_.set(storedPasswordRejectedStatus);
        AppLog::log("inject skipped: the password typed last has not opened the screen");
        co_return false;
    }

    // The typing thread reads the generation through the holder; sharing the
    // coordinator's ownership keeps the holder alive as long as it does. It
    // types with the permission checked above and the coordinator's keyboard.
    const std::shared_ptr<const LockedValue<std::int64_t>> holder(self, &self->liveGeneration_);
    const std::shared_ptr<const LockMonitor> monitor = self->lockMonitor_;
    const KeystrokeInjector::TypingSeams seams{self->accessibility_, self->keyboard_};
    auto typing = [holder, monitor, seams, generation] {
        return typePasswordTask(seams, [holder, monitor, generation] {
            return injectionStillValid(*holder, *monitor, generation);
        });
    };
    auto typed = runInBackground(std::move(typing));
    std::exception_ptr failure;
    KeystrokeInjector::TypingEnd typingEnd = KeystrokeInjector::TypingEnd::submitted;
    try {
        typingEnd = co_await typed;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure && typingEnd == KeystrokeInjector::TypingEnd::awaitingReturn) {
        // Typed but not submitted: the screen stays locked until the user
        // presses Enter, so this is no unlock, and the text says what to do.
        self->statusMessage_.set(typedAwaitingReturnStatus);
        AppLog::log("password injected without Return: Caps Lock state unknown");
        co_return false;
    }
    if (!failure) {
        AppLog::log("password injected");
        // The password went in with its Return: from then on the screen has a
        // few seconds to open.
        self->awaitUnlockAfterReturn();
        co_return true;
    }
    const InjectionEnd end = endFor(failure);
    self->statusMessage_.set(end.status);
    AppLog::log(end.logLine);
    co_return false;
}

bool UnlockCoordinator::injectionStillValid(const LockedValue<std::int64_t>& liveGeneration,
                                            const LockMonitor& monitor, std::int64_t generation) {
    if (liveGeneration.get() != generation) return false;
    if (!SecureCredentialManager::isUnlocked()) return false;
    return monitor.sessionScreenIsLocked();
}

}  // namespace orvanta
