// MachineIdIdentity on machine ID files in a temporary folder.
#include <gtest/gtest.h>

#include "platform/linux/core/machine_id_identity.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

using testing::TemporaryDirectory;
using testing::writeText;

// The file holds the ID and a trailing line break, and only the line break is dropped.
TEST(MachineIdIdentityTest, ReadsTheIdWithoutItsLineBreak) {
    TemporaryDirectory temp;
    const auto file = temp.path() / "machine-id";
    writeText(file, "4f6c1a2b9d8e4c7f8a3b2e1d0c9f8e7a\n");
    EXPECT_EQ(MachineIdIdentity(file).machineIdentity(), "4f6c1a2b9d8e4c7f8a3b2e1d0c9f8e7a");
}

// A file holding only a line break counts as empty; a missing path and a folder also give nullopt
// rather than an error.
TEST(MachineIdIdentityTest, GivesNothingForAnEmptyOrMissingFile) {
    TemporaryDirectory temp;
    writeText(temp.path() / "empty", "\n");
    EXPECT_EQ(MachineIdIdentity(temp.path() / "empty").machineIdentity(), std::nullopt);
    EXPECT_EQ(MachineIdIdentity(temp.path() / "missing").machineIdentity(), std::nullopt);
    EXPECT_EQ(MachineIdIdentity(temp.path()).machineIdentity(), std::nullopt);  // a folder
}

}  // namespace
}  // namespace orvanta
