// A PresenceAuthenticator with scripted answers, for tests.
//
// Answers `confirmed` unless a test queued other outcomes. `hold()` makes the
// next confirmation block its (background) thread until `release()`, so a test
// can act while the "prompt" is open. A confirmation is a blocking call,
// marked at the seam as for the real one.
//
//   FakePresenceAuthenticator presence;
//   presence.queue(PresenceOutcome::cancelled);
//   EXPECT_EQ(presence.reasons().size(), 1u);
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/keyring/presence_authenticator.h"

namespace orvanta::testing {

class FakePresenceAuthenticator final : public PresenceAuthenticator {
public:
    void queue(PresenceOutcome outcome) {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(outcome);
    }
    std::vector<std::string> reasons() const {
        std::lock_guard lock(mutex_);
        return reasons_;
    }
    std::size_t calls() const {
        std::lock_guard lock(mutex_);
        return reasons_.size();
    }

    // Makes confirmations block until release().
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Waits (in real time) until a confirmation is blocked in hold().
    bool waitUntilAsking(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return waiting_; });
    }

private:
    PresenceOutcome doConfirmUser(const std::string& reason) override {
        std::unique_lock lock(mutex_);
        reasons_.push_back(reason);
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        waiting_ = false;
        changed_.notify_all();
        if (outcomes_.empty()) return PresenceOutcome::confirmed;
        const PresenceOutcome outcome = outcomes_.front();
        outcomes_.pop_front();
        return outcome;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<PresenceOutcome> outcomes_;
    std::vector<std::string> reasons_;
    bool held_ = false;
    bool waiting_ = false;
};

}  // namespace orvanta::testing
