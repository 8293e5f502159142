// The seams the tray panel hands work to, recording what they were given:
// the modal alert (answering from a queue), the mail program, the file
// manager, the screen-lock settings and the host name.
//
//   FakeModalAlert alert;
//   alert.answers.push_back(AlertResponse::secondButton);   // the next alert is cancelled
//   FakeMailComposer mail;
//   mail.available = false;                                  // no mail program: fails on the next turn
//   mail.failLast();                                         // the mail program gave up on the last mail
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/host_info.h"
#include "platform/ui/desktop_handoff.h"
#include "platform/ui/modal_alert.h"
#include "runtime/executor.h"

namespace orvanta::testing {

class FakeModalAlert final : public ModalAlert {
public:
    struct Shown {
        std::string message;
        std::string confirmTitle;
        std::string cancelTitle;
    };

    AlertResponse runModal(const std::string& message, const std::string& confirmTitle,
                           const std::string& cancelTitle) override {
        shown.push_back({message, confirmTitle, cancelTitle});
        if (answers.empty()) return AlertResponse::other;
        const AlertResponse answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Shown> shown;
    std::deque<AlertResponse> answers;  // empty: the alert is closed without a button
};

class FakeMailComposer final : public MailComposer {
public:
    struct Mail {
        std::vector<std::string> recipients;
        std::string subject;
        std::filesystem::path attachment;
        std::function<void()> failed;
    };

    void compose(const std::vector<std::string>& recipients, const std::string& subject,
                 const std::filesystem::path& attachment, std::function<void()> failed) override {
        if (!available) {
            mainExecutor().post(std::move(failed));
            return;
        }
        mails.push_back({recipients, subject, attachment, std::move(failed)});
    }

    // The mail program ended with a failure after it took the last mail.
    void failLast() {
        if (mails.empty() || !mails.back().failed) return;
        mainExecutor().post(std::exchange(mails.back().failed, nullptr));
    }

    bool available = true;
    std::vector<Mail> mails;
};

class FakeFileReveal final : public FileReveal {
public:
    void reveal(const std::filesystem::path& file) override { revealed.push_back(file); }

    std::vector<std::filesystem::path> revealed;
};

class FakeSettingsPaneOpener final : public SettingsPaneOpener {
public:
    bool openLockScreenSettings() override {
        ++opened;
        return available;
    }

    bool available = true;
    int opened = 0;
};

class FakeHostInfo final : public HostInfo {
public:
    std::string hostName() const override { return name; }

    std::string name = "workstation";
};

}  // namespace orvanta::testing
