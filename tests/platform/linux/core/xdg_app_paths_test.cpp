// XdgAppPaths: the XDG variables, their fallbacks and the resource folder.
#include <gtest/gtest.h>

#include "build_facts.h"
#include "platform/linux/core/xdg_app_paths.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

using Env = XdgAppPaths::Environment;

Env homeOnly() {
    Env env;
    env.home = "/home/ada";
    env.executable = "/usr/bin/orvanta";
    env.buildTree = "/src/orvanta/build/default";
    env.sourceResources = "/src/orvanta/resources";
    env.installResources = "/usr/local/share/orvanta";
    return env;
}

TEST(XdgAppPathsTest, FallsBackToTheHomeFolder) {
    XdgAppPaths paths(homeOnly());
    EXPECT_EQ(paths.logDirectory(), std::filesystem::path("/home/ada/.local/state/Orvanta"));
    EXPECT_EQ(paths.dataDirectory(), std::filesystem::path("/home/ada/.local/share/Orvanta"));
    EXPECT_EQ(paths.defaultsFile(), std::filesystem::path("/home/ada/.config/orvanta/defaults.json"));
    EXPECT_EQ(paths.autostartDirectory(), std::filesystem::path("/home/ada/.config/autostart"));
    EXPECT_EQ(paths.executable(), std::filesystem::path("/usr/bin/orvanta"));
}

TEST(XdgAppPathsTest, AbsoluteXdgVariablesWin) {
    Env env = homeOnly();
    env.xdgStateHome = "/var/state";
    env.xdgDataHome = "/var/data";
    env.xdgConfigHome = "/etc/cfg";
    XdgAppPaths paths(env);
    EXPECT_EQ(paths.logDirectory(), std::filesystem::path("/var/state/Orvanta"));
    EXPECT_EQ(paths.dataDirectory(), std::filesystem::path("/var/data/Orvanta"));
    EXPECT_EQ(paths.defaultsFile(), std::filesystem::path("/etc/cfg/orvanta/defaults.json"));
    EXPECT_EQ(paths.autostartDirectory(), std::filesystem::path("/etc/cfg/autostart"));
}

TEST(XdgAppPathsTest, EmptyOrRelativeXdgVariablesAreIgnored) {
    Env env = homeOnly();
    env.xdgStateHome = "";
    env.xdgDataHome = "relative/data";
    env.xdgConfigHome = "./cfg";
    XdgAppPaths paths(env);
    EXPECT_EQ(paths.logDirectory(), std::filesystem::path("/home/ada/.local/state/Orvanta"));
    EXPECT_EQ(paths.dataDirectory(), std::filesystem::path("/home/ada/.local/share/Orvanta"));
    EXPECT_EQ(paths.defaultsFile(), std::filesystem::path("/home/ada/.config/orvanta/defaults.json"));
}

TEST(XdgAppPathsTest, WithoutAnyHomeThereAreNoFolders) {
    Env env = homeOnly();
    env.home.reset();
    XdgAppPaths paths(env);
    EXPECT_EQ(paths.logDirectory(), std::nullopt);
    EXPECT_EQ(paths.dataDirectory(), std::nullopt);
    EXPECT_EQ(paths.defaultsFile(), std::nullopt);
    EXPECT_EQ(paths.autostartDirectory(), std::nullopt);

    env.xdgStateHome = "/run/state";
    EXPECT_EQ(XdgAppPaths(env).logDirectory(), std::filesystem::path("/run/state/Orvanta"));
}

TEST(XdgAppPathsTest, ResourcesComeFromTheSourceTreeWhenRunFromTheBuildTree) {
    Env env = homeOnly();
    env.executable = "/src/orvanta/build/default/src/app/orvanta";
    EXPECT_EQ(XdgAppPaths(env).resourceDirectory(), std::filesystem::path("/src/orvanta/resources"));

    env.executable = "/src/orvanta/build/default-other/orvanta";  // a sibling, not inside
    EXPECT_EQ(XdgAppPaths(env).resourceDirectory(), std::filesystem::path("/usr/local/share/orvanta"));

    env.executable = "/usr/local/bin/orvanta";
    EXPECT_EQ(XdgAppPaths(env).resourceDirectory(), std::filesystem::path("/usr/local/share/orvanta"));
}

TEST(XdgAppPathsTest, ResourceLookupFindsOnlyExistingFiles) {
    testing::TemporaryDirectory temp;
    std::filesystem::create_directories(temp.path() / "resources" / "models");
    testing::writeText(temp.path() / "resources" / "models" / "SFace.onnx", "onnx");
    Env env = homeOnly();
    env.buildTree = temp.path() / "build";
    env.executable = temp.path() / "build" / "src" / "app" / "orvanta";
    env.sourceResources = temp.path() / "resources";
    XdgAppPaths paths(env);

    EXPECT_EQ(paths.resource("models/SFace.onnx"), temp.path() / "resources" / "models" / "SFace.onnx");
    EXPECT_EQ(paths.resource("models/Missing.onnx"), std::nullopt);
    EXPECT_EQ(paths.resource("models"), std::nullopt);  // a folder is not a resource
    EXPECT_EQ(paths.resource(""), std::nullopt);
}

TEST(XdgAppPathsTest, ThisTestRunsFromTheBuildTree) {
    const Env env = Env::ofThisProcess();
    EXPECT_FALSE(env.executable.empty());
    EXPECT_EQ(env.sourceResources, std::filesystem::path(BuildFacts::sourceResources));
    EXPECT_EQ(env.installResources, std::filesystem::path(BuildFacts::installResources));
    XdgAppPaths paths(env);
    EXPECT_EQ(paths.resourceDirectory(), env.sourceResources);
    EXPECT_EQ(paths.resourceDirectory().filename(), "resources");
    EXPECT_TRUE(std::filesystem::is_directory(paths.resourceDirectory()));
    EXPECT_EQ(env.installResources.filename(), "orvanta");
}

}  // namespace
}  // namespace orvanta
