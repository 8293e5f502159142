// AppPaths after the XDG base-directory rules.
//
//   log folder       $XDG_STATE_HOME/Orvanta   (default ~/.local/state/Orvanta)
//   data folder      $XDG_DATA_HOME/Orvanta    (default ~/.local/share/Orvanta)
//   settings file    $XDG_CONFIG_HOME/orvanta/defaults.json (default ~/.config/orvanta/)
//   autostart folder $XDG_CONFIG_HOME/autostart (default ~/.config/autostart)
//   resources        <source tree>/resources when the program runs from the build
//                    tree; else <prefix>/share/orvanta of the prefix the program is
//                    installed in (found from the program's own folder, so an install
//                    into another prefix finds its own), and when that folder is
//                    missing, <prefix>/share/orvanta of the prefix it was built for
//
// The program the desktop starts at login is the running one, except for a
// program run from the build tree while an installed one exists: then the
// installed one, so that cleaning or moving the checkout does not break the
// start at login.
//
// An XDG variable counts only when it holds an absolute path. The environment
// is read once, when the paths are made:
//
//   XdgAppPaths paths(XdgAppPaths::Environment::ofThisProcess());
//   JsonDefaultsStore defaults(*paths.defaultsFile());
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/app_paths.h"

namespace orvanta {

class XdgAppPaths final : public AppPaths {
public:
    struct Environment {
        std::optional<std::string> xdgStateHome;
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;     // $HOME, else the password database's entry
        std::filesystem::path executable;     // the running program
        std::filesystem::path buildTree;      // the build folder this program was compiled in
        std::filesystem::path sourceResources;  // the resources folder of the source tree
        std::filesystem::path installResources;  // <prefix>/share/orvanta of the install
        std::filesystem::path installedProgram;  // <prefix>/bin/orvanta of the install
        // The installed resources relative to the installed program's folder ("../share/orvanta").
        std::filesystem::path resourcesFromProgram;

        static Environment ofThisProcess();
    };

    explicit XdgAppPaths(Environment environment);

    std::optional<std::filesystem::path> logDirectory() const override { return logDirectory_; }
    std::optional<std::filesystem::path> dataDirectory() const override { return dataDirectory_; }
    std::optional<std::filesystem::path> resource(std::string_view relativePath) const override;

    // Where the settings store keeps its file; nothing when the user has no home.
    std::optional<std::filesystem::path> defaultsFile() const { return defaultsFile_; }
    // The folder of the programs the desktop starts at login; nothing when the user has no home.
    std::optional<std::filesystem::path> autostartDirectory() const { return autostartDirectory_; }
    // The running program, as the environment named it.
    const std::filesystem::path& executable() const { return executable_; }
    // The program to start at login: the installed one when this program runs
    // from the build tree and an installed program is there, else this program.
    const std::filesystem::path& loginItemProgram() const { return loginItemProgram_; }
    // The folders that belong to Orvanta alone: the log folder, the data folder
    // and the settings file's folder, those the user has a home for.
    std::vector<std::filesystem::path> ownFolders() const;
    // The folder resources are looked up in.
    const std::filesystem::path& resourceDirectory() const { return resourceDirectory_; }

private:
    std::optional<std::filesystem::path> logDirectory_;
    std::optional<std::filesystem::path> dataDirectory_;
    std::optional<std::filesystem::path> defaultsFile_;
    std::optional<std::filesystem::path> autostartDirectory_;
    std::filesystem::path executable_;
    std::filesystem::path loginItemProgram_;
    std::filesystem::path resourceDirectory_;
};

}  // namespace orvanta
