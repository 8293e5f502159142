// The few rules of desktop entry files (.desktop) that Orvanta's autostart
// entry needs: writing a program as the Exec key's value, reading back which
// program an Exec value starts, and reading a key of the [Desktop Entry] group.
//
// An Exec value is read in three steps, and written in the opposite order:
// the escapes of string values (\s \n \t \r \\), then "%%" for a literal
// percent sign, then the argument quoting ("..." with \" \` \$ \\ inside). So a
// backslash in a program's path takes four backslashes in the file.
//
//   std::string line = "Exec=" + DesktopEntry::execValueFor("/opt/My Apps/orvanta");
//       // Exec="/opt/My Apps/orvanta"
//   std::optional<std::string> exec = DesktopEntry::value(fileText, "Exec");
//   std::optional<std::string> program = DesktopEntry::programOfExec(*exec);
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta::DesktopEntry {

// A program path that no desktop entry can name: not UTF-8, or holding a
// control character.
class UnrepresentablePath : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The Exec value that starts `program` with no arguments: the path as one
// quoted argument, with every escape applied. Throws UnrepresentablePath.
std::string execValueFor(const std::filesystem::path& program);

// The program an Exec value starts (its first argument, with quotes and
// escapes undone); nothing when the value is empty or a quote is left open.
std::optional<std::string> programOfExec(std::string_view execValue);

// The raw value of `key` in the [Desktop Entry] group of a file's text
// (spaces around "=" dropped, string escapes kept); nothing when the group or
// the key is missing. A key is matched exactly: "Name" is not "Name[ko]".
std::optional<std::string> value(std::string_view fileText, std::string_view key);

// Whether a raw value reads as the boolean true.
inline bool isTrue(const std::optional<std::string>& raw) { return raw && *raw == "true"; }
// Whether a raw value reads as the boolean false.
inline bool isFalse(const std::optional<std::string>& raw) { return raw && *raw == "false"; }

}  // namespace orvanta::DesktopEntry
