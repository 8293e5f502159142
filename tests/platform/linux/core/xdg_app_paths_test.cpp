// XdgAppPaths: the XDG variables, their fallbacks and the resource folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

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

// An installed program finds its resources in its own prefix, wherever the
// install put it, and not in the prefix the build was configured for.
TEST(XdgAppPathsTest, AnInstalledProgramFindsTheResourcesOfItsOwnPrefix) {
    testing::TemporaryDirectory temp;
    const auto prefix = temp.path() / "my prefix";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "orvanta" / "models");
    testing::writeText(prefix / "share" / "orvanta" / "models" / "SFace.onnx", "onnx");
    Env env = homeOnly();
    env.executable = prefix / "bin" / "orvanta";
    env.resourcesFromProgram = "../share/orvanta";
    XdgAppPaths paths(env);

    EXPECT_EQ(paths.resourceDirectory(), prefix / "share" / "orvanta");
    EXPECT_EQ(paths.resource("models/SFace.onnx"), prefix / "share" / "orvanta" / "models" / "SFace.onnx");
}

TEST(XdgAppPathsTest, WithoutResourcesBesideItAProgramUsesTheConfiguredPrefix) {
    testing::TemporaryDirectory temp;
    std::filesystem::create_directories(temp.path() / "opt");
    Env env = homeOnly();
    env.executable = temp.path() / "opt" / "orvanta";  // copied somewhere by hand
    env.resourcesFromProgram = "../share/orvanta";
    EXPECT_EQ(XdgAppPaths(env).resourceDirectory(), std::filesystem::path("/usr/local/share/orvanta"));

    env.executable = "orvanta";  // not a path to look beside
    EXPECT_EQ(XdgAppPaths(env).resourceDirectory(), std::filesystem::path("/usr/local/share/orvanta"));
}

// The program the desktop is to start at login.
TEST(XdgAppPathsTest, TheLoginItemStartsTheInstalledProgramRatherThanOneInTheBuildTree) {
    testing::TemporaryDirectory temp;
    const auto installed = temp.path() / "prefix" / "bin" / "orvanta";
    const auto notExecutable = temp.path() / "prefix" / "bin" / "orvanta-plain";
    std::filesystem::create_directories(installed.parent_path());
    testing::writeText(installed, "#!/bin/sh\n");
    ::chmod(installed.c_str(), 0755);
    testing::writeText(notExecutable, "plain");
    ::chmod(notExecutable.c_str(), 0644);
    const std::filesystem::path inBuildTree = temp.path() / "src" / "build" / "src" / "app" / "orvanta";
    const std::filesystem::path elsewhere = temp.path() / "other" / "bin" / "orvanta";

    struct Case {
        std::string name;
        std::filesystem::path executable;
        std::filesystem::path installedProgram;
        std::filesystem::path expected;
    };
    const std::vector<Case> cases{
        {"build tree, installed program there", inBuildTree, installed, installed},
        {"build tree, nothing installed", inBuildTree, temp.path() / "prefix" / "bin" / "gone", inBuildTree},
        {"build tree, installed file not executable", inBuildTree, notExecutable, inBuildTree},
        {"build tree, no install known", inBuildTree, "", inBuildTree},
        {"installed program", installed, installed, installed},
        {"installed in another prefix", elsewhere, installed, elsewhere},
    };
    for (const Case& c : cases) {
        Env env = homeOnly();
        env.buildTree = temp.path() / "src" / "build";
        env.executable = c.executable;
        env.installedProgram = c.installedProgram;
        XdgAppPaths paths(env);
        EXPECT_EQ(paths.loginItemProgram(), c.expected) << c.name;
        EXPECT_EQ(paths.executable(), c.executable) << c.name;
    }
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
    EXPECT_EQ(env.installedProgram, std::filesystem::path(BuildFacts::installedProgram));
    EXPECT_EQ(env.installedProgram.filename(), "orvanta");
    EXPECT_EQ((env.installedProgram.parent_path() / env.resourcesFromProgram).lexically_normal(),
              env.installResources.lexically_normal());
}

}  // namespace
}  // namespace orvanta
