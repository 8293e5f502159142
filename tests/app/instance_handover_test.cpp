// A start's first decision on a fake single-instance place: run, or hand
// over to the Orvanta that runs, with the one line each case writes on
// standard error; and the running Orvanta opening its panel when asked.
#include "app/instance_handover.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "support/fakes/fake_single_instance.h"

namespace orvanta {
namespace {

using testing::FakeSingleInstance;

struct HandoverCase {
    const char* name;
    InstanceClaim claim;
    std::optional<std::string> claimFailure;
    std::optional<std::string> askFailure;
    bool runs;
    int asks;
    const char* line;  // empty: nothing is written
};

TEST(InstanceHandoverTest, EachStartRunsOrHandsOverWithOneLine) {
    const HandoverCase cases[] = {
        {"the first start", InstanceClaim::first, std::nullopt, std::nullopt, true, 0, ""},
        {"a second start", InstanceClaim::second, std::nullopt, std::nullopt, false, 1,
         "orvanta: Orvanta is already running; asked it to open its panel\n"},
        {"a second start that cannot ask", InstanceClaim::second, std::nullopt,
         "there is no session bus to ask it for its panel", false, 1,
         "orvanta: Orvanta is already running; could not ask it to open its panel: "
         "there is no session bus to ask it for its panel\n"},
        {"a place that cannot be claimed", InstanceClaim::first,
         "cannot use the lock file /run/user/1000/org.orvanta.Orvanta.lock: it is a symbolic link", std::nullopt,
         true, 0,
         "orvanta: cannot tell whether Orvanta already runs: "
         "cannot use the lock file /run/user/1000/org.orvanta.Orvanta.lock: it is a symbolic link\n"},
    };
    for (const HandoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSingleInstance instance;
        instance.claimResult = c.claim;
        instance.claimFailure = c.claimFailure;
        instance.askFailure = c.askFailure;
        std::ostringstream errors;
        EXPECT_EQ(claimOrHandOver(&instance, errors), c.runs);
        EXPECT_EQ(instance.claims, 1);
        EXPECT_EQ(instance.asks, c.asks);
        EXPECT_EQ(errors.str(), c.line);
    }
}

TEST(InstanceHandoverTest, WithoutAPlaceTheStartRunsAndSaysItCannotTell) {
    std::ostringstream errors;
    EXPECT_TRUE(claimOrHandOver(nullptr, errors));
    EXPECT_EQ(errors.str(),
              "orvanta: cannot tell whether Orvanta already runs: no session bus and no XDG_RUNTIME_DIR\n");
}

}  // namespace
}  // namespace orvanta
