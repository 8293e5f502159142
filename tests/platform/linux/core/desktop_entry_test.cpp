// DesktopEntry: program paths written as Exec values and read back, checked
// against the escapes the desktop entry rules give, and key lookup in the
// [Desktop Entry] group.
#include "platform/linux/core/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

// Each case is checked both ways: writing the path must give exactly the stored value, and reading
// that value back must give the path. Inside the quotes a double quote, dollar sign, backquote or
// backslash gets a backslash, and the file's string escaping then doubles every backslash. A
// percent sign is doubled so it cannot start a field code. Example: one backslash becomes two,
// then four.
TEST(DesktopEntryTest, ExecValuesQuoteThePathAndEscapeWhatTheRulesName) {
    struct Case {
        const char* path;
        const char* value;  // as it stands in the file after "Exec="
    };
    // Once the path is quoted, spaces and shell characters such as ; | & ( ) < > ~ * ? # need no
    // escape, and non-ASCII text passes through unchanged.
    const Case cases[] = {
        {"/usr/bin/orvanta", R"("/usr/bin/orvanta")"},
        {"/home/ada/My Apps/orvanta", R"("/home/ada/My Apps/orvanta")"},
        {"/opt/say \"hi\"/orvanta", R"("/opt/say \\"hi\\"/orvanta")"},
        {"/opt/$HOME/`id`/orvanta", R"("/opt/\\$HOME/\\`id\\`/orvanta")"},
        {"/opt/back\\slash/orvanta", R"("/opt/back\\\\slash/orvanta")"},
        {"/opt/100%/orvanta", R"("/opt/100%%/orvanta")"},
        {"/opt/it's;a|test&(x)<y>~*?#/orvanta", R"("/opt/it's;a|test&(x)<y>~*?#/orvanta")"},
        {"/opt/오르반/orvanta", R"("/opt/오르반/orvanta")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopEntry::execValueFor(c.path), c.value) << c.path;
        EXPECT_EQ(DesktopEntry::programOfExec(c.value), std::string(c.path)) << c.value;
    }
}

TEST(DesktopEntryTest, PathsNoEntryCanNameAreRefused) {
    // A newline, a tab, a bell and three raw byte sequences: execValueFor throws
    // UnrepresentablePath for each of them instead of returning a value.
    for (const std::string& path : {std::string("/opt/new\nline"), std::string("/opt/tab\there"),
                                   std::string("/opt/bell\x07"), std::string("/opt/\xff\xfe"),
                                   std::string("/opt/\xc0\xaf"), std::string("/opt/\xed\xa0\x80")}) {
        EXPECT_THROW(DesktopEntry::execValueFor(path), DesktopEntry::UnrepresentablePath) << path;
    }
}

TEST(DesktopEntryTest, ProgramsOfExecValuesWrittenByOthers) {
    struct Case {
        const char* value;
        std::optional<std::string> program;
    };
    // Only the first argument is returned. Unescaping takes two passes: the four backslashes in
    // the quoted case become two after the string escape, then one after the quoting rule. An
    // empty, blank or unterminated value gives no program.
    const Case cases[] = {
        {"orvanta", "orvanta"},
        {"/usr/bin/orvanta --tray %U", "/usr/bin/orvanta"},
        {"  /usr/bin/orvanta", "/usr/bin/orvanta"},
        {R"("/opt/My Apps/orvanta" --flag)", "/opt/My Apps/orvanta"},
        {R"(/opt/My\sApps/orvanta)", "/opt/My"},  // \s is a space, and an unquoted space ends the argument
        {R"("/opt/\\\\x")", "/opt/\\x"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {R"("/opt/open quote)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopEntry::programOfExec(c.value), c.program) << c.value;
}

TEST(DesktopEntryTest, KeysAreReadFromTheDesktopEntryGroupOnly) {
    const std::string text =
        "# written by hand\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name = Orvanta \n"
        "Name[ko]=오르반\n"
        "Exec=\"/usr/bin/orvanta\"\r\n"
        "\n"
        "[Desktop Action quit]\n"
        "Exec=/usr/bin/orvanta --quit\n"
        "Hidden=true\n";
    // Spaces around the equals sign and at the end of a value are dropped, and a carriage return
    // before the newline is not part of the value.
    EXPECT_EQ(DesktopEntry::value(text, "Type"), "Application");
    EXPECT_EQ(DesktopEntry::value(text, "Name"), "Orvanta");
    EXPECT_EQ(DesktopEntry::value(text, "Name[ko]"), "오르반");
    EXPECT_EQ(DesktopEntry::value(text, "Exec"), "\"/usr/bin/orvanta\"");
    EXPECT_EQ(DesktopEntry::value(text, "Hidden"), std::nullopt) << "it belongs to another group";
    EXPECT_EQ(DesktopEntry::value(text, "Terminal"), std::nullopt);
    EXPECT_EQ(DesktopEntry::value("Exec=/usr/bin/orvanta\n", "Exec"), std::nullopt) << "no group";
}

}  // namespace
}  // namespace orvanta
