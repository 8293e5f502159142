// A LoginItemService that records its calls, with a status and a failure the
// test sets.
//
//   FakeLoginItemService items;
//   items.statusAfterRegister = LoginItemStatus::requiresApproval;
//   items.failure = "cannot write";        // the next calls throw LoginItemError
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/login_item_service.h"

namespace orvanta::testing {

class FakeLoginItemService final : public LoginItemService {
public:
    void registerItem() override {
        calls.push_back("register");
        if (failure) throw LoginItemError(*failure);
        currentStatus = statusAfterRegister;
    }
    void unregisterItem() override {
        calls.push_back("unregister");
        if (failure) throw LoginItemError(*failure);
        currentStatus = LoginItemStatus::notRegistered;
    }
    LoginItemStatus status() const override {
        ++statusReads;
        return currentStatus;
    }

    std::vector<std::string> calls;  // "register" and "unregister", in order
    std::optional<std::string> failure;
    LoginItemStatus currentStatus = LoginItemStatus::notRegistered;
    LoginItemStatus statusAfterRegister = LoginItemStatus::enabled;
    mutable int statusReads = 0;
};

}  // namespace orvanta::testing
