// A start's first decision on a fake single-instance place: run, hand over to
// the Orvanta that runs, or end (a place that cannot be used, a camera replay
// while Orvanta runs), with the one line each case writes on standard error.
#include "app/instance_handover.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "support/fakes/fake_single_instance.h"

namespace orvanta {
namespace {

using testing::FakeSingleInstance;

// One start scenario: what the fake instance answers, whether a camera replay is asked for, and
// the exit status, ask count and error-stream text expected.
struct HandoverCase {
    const char* name;
    InstanceClaim claim;
    std::optional<std::string> claimFailure;
    std::optional<std::string> askFailure;
    bool withCameraReplay;
    // The status claimOrHandOver returns when the start must end: 0 after a hand-over, whether the
    // ask worked or not, 2 for a replay against a running instance, and 1 when the place cannot be
    // claimed.
    std::optional<int> status;  // nothing: the start runs
    // How many times the running instance is asked to open its panel; only a second start without
    // a camera replay asks.
    int asks;
    const char* line;  // empty: nothing is written
};

TEST(InstanceHandoverTest, EachStartRunsOrEndsWithOneLine) {
    const HandoverCase cases[] = {
        {"the first start", InstanceClaim::first, std::nullopt, std::nullopt, false, std::nullopt, 0, ""},
        {"the first start with a camera replay", InstanceClaim::first, std::nullopt, std::nullopt, true, std::nullopt,
         0, ""},
        {"a second start", InstanceClaim::second, std::nullopt, std::nullopt, false, 0, 1,
         "orvanta: Orvanta is already running; asked it to open its panel\n"},
        {"a second start that cannot ask", InstanceClaim::second, std::nullopt,
         "it does not answer on this session bus (it may run in another session)", false, 0, 1,
         "orvanta: Orvanta is already running; could not ask it to open its panel: "
         "it does not answer on this session bus (it may run in another session)\n"},
        {"a second start with a camera replay", InstanceClaim::second, std::nullopt, std::nullopt, true, 2, 0,
         "orvanta: Orvanta is already running; ORVANTA_CAMERA_REPLAY applies only to a new start: "
         "quit the running Orvanta first (scripts/run does)\n"},
        {"a place that cannot be claimed", InstanceClaim::first,
         "cannot use the lock file /home/u/.local/share/Orvanta/org.orvanta.Orvanta.lock: it is a symbolic link",
         std::nullopt, false, 1, 0,
         "orvanta: not starting: cannot tell whether Orvanta already runs: "
         "cannot use the lock file /home/u/.local/share/Orvanta/org.orvanta.Orvanta.lock: it is a symbolic link\n"},
    };
    for (const HandoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake per case, so the claim and ask counters start at zero each time.
        FakeSingleInstance instance;
        instance.claimResult = c.claim;
        instance.claimFailure = c.claimFailure;
        instance.askFailure = c.askFailure;
        std::ostringstream errors;
        EXPECT_EQ(claimOrHandOver(&instance, c.withCameraReplay, errors), c.status);
        // Every case claims exactly once, including the ones that end without asking.
        EXPECT_EQ(instance.claims, 1);
        EXPECT_EQ(instance.asks, c.asks);
        EXPECT_EQ(errors.str(), c.line);
    }
}

TEST(InstanceHandoverTest, WithoutADataFolderTheStartRunsAndSaysItCannotTell) {
    std::ostringstream errors;
    // A null instance means there is nowhere to claim: the start still runs and writes one line
    // saying why it cannot tell.
    EXPECT_EQ(claimOrHandOver(nullptr, false, errors), std::nullopt);
    EXPECT_EQ(errors.str(),
              "orvanta: cannot tell whether Orvanta already runs: no data folder (neither XDG_DATA_HOME nor a home "
              "is set)\n");
}

}  // namespace
}  // namespace orvanta
