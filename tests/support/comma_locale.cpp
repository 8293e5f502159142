// ScopedCommaLocale: an installed German locale, or one compiled with localedef.
#include "support/comma_locale.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// Handed to posix_spawnp so that localedef runs with the test process's own environment.
extern char** environ;

namespace orvanta::testing {

namespace {

// Runs localedef to compile the German locale into `folder`/`name`; true when it is there.
bool compileGermanLocale(const std::filesystem::path& folder, const std::string& name) {
    const std::string output = (folder / name).string();
    // With --no-archive, localedef writes the locale as a folder of category files instead of
    // adding it to the system archive; the LC_NUMERIC check below and LOCPATH both rely on that
    // folder.
    std::vector<std::string> words = {"localedef", "--no-archive", "-i", "de_DE", "-f", "ISO-8859-1", output};
    std::vector<char*> argv;
    // The pointers point into `words`, which must outlive the spawn; `words` is not const, so
    // data() gives the char* that argv needs.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error go to /dev/null so that localedef's warnings stay out of the test
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "localedef", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the spawn fails, for example because localedef is not on the PATH, this returns false and
    // the constructor throws.
    if (spawned != 0) return false;
    int status = 0;
    // The exit status is read but never checked here; this step only waits for the child to
    // finish.
    if (::waitpid(pid, &status, 0) != pid) return false;
    // localedef exits 1 after mere warnings; the compiled numbers are what count.
    return std::filesystem::exists(folder / name / "LC_NUMERIC");
}

}  // namespace

ScopedCommaLocale::ScopedCommaLocale() {
    // Copied into a string because the pointer that setlocale returns can be overwritten by later
    // setlocale calls.
    previousNumeric_ = std::setlocale(LC_NUMERIC, nullptr);
    // Records whether LOCPATH was set at all, so the destructor can either restore it or remove
    // it.
    if (const char* locpath = std::getenv("LOCPATH")) previousLocpath_ = locpath;

    // The first installed name that loads and writes a comma wins, and then nothing is compiled.
    for (const char* installed : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (use(installed)) return;
    }
    // The temporary folder lives as long as this object, so the compiled files stay on disk while
    // LC_NUMERIC uses them.
    compiled_.emplace();
    const std::string name = "de_DE.ISO-8859-1";
    if (!compileGermanLocale(compiled_->path(), name)) {
        throw std::runtime_error("no German locale: install the locales package (localedef needs its sources)");
    }
    ::setenv("LOCPATH", compiled_->path().c_str(), 1);
    if (!use(name)) throw std::runtime_error("the compiled German locale cannot be used");
}

ScopedCommaLocale::~ScopedCommaLocale() {
    std::setlocale(LC_NUMERIC, previousNumeric_.c_str());
    if (previousLocpath_) {
        ::setenv("LOCPATH", previousLocpath_->c_str(), 1);
    } else {
        ::unsetenv("LOCPATH");
    }
}

bool ScopedCommaLocale::use(const std::string& name) {
    if (std::setlocale(LC_NUMERIC, name.c_str()) == nullptr) return false;
    // A locale that loads but still writes a decimal point is rejected, and the previous locale is
    // put back, so a failed try leaves the process unchanged.
    if (std::string(std::localeconv()->decimal_point) != ",") {
        std::setlocale(LC_NUMERIC, previousNumeric_.c_str());
        return false;
    }
    name_ = name;
    return true;
}

}  // namespace orvanta::testing
