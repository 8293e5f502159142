// The PAM presence backend with test PAM configurations (pam_start_confdir):
// permit, deny, cancel, module messages, the installed service file, and a
// real pam_unix check against a throw-away user.
#include "platform/linux/keyring/pam_presence_authenticator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "support/test_runtime.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

SecureBytes secret(std::string_view text) {
    const auto bytes = bytesOf(text);
    return SecureBytes(bytes.begin(), bytes.end());
}

class PamPresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvanta-pam.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        confdir = pattern;
    }
    void TearDown() override { fs::remove_all(confdir); }

    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(confdir / name) << content;
    }
    void writeService(const std::string& content) { writeFile("orvanta", content); }
    // Runs the install step into the test directory.
    void installService() {
        const std::string command =
            std::string(ORVANTA_SOURCE_DIR) + "/scripts/install-pam " + confdir.string() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    PamPresenceAuthenticator authenticator(std::optional<std::string> user = std::nullopt) {
        PamPresenceConfig config;
        config.configDirectory = confdir.string();
        config.user = std::move(user);
        return PamPresenceAuthenticator(
            config,
            [this](const PresencePromptRequest& request) -> std::optional<SecureBytes> {
                requests.push_back(request);
                if (promptThrows) throw std::runtime_error("the dialog could not be shown");
                if (answers.empty()) return std::nullopt;
                const std::optional<std::string> answer = answers.front();
                answers.erase(answers.begin());
                if (!answer) return std::nullopt;
                return secret(*answer);
            },
            [this](const std::string& text, bool isError) {
                messages.emplace_back(text, isError);
                if (messageThrows) throw std::runtime_error("the message could not be shown");
            });
    }

    fs::path confdir;
    std::vector<PresencePromptRequest> requests;
    std::vector<std::optional<std::string>> answers;  // nothing = the user cancels
    std::vector<std::pair<std::string, bool>> messages;
    bool promptThrows = false;
    bool messageThrows = false;
};

TEST_F(PamPresenceTest, PermitConfirmsWithoutAsking) {
    writeService("auth required pam_permit.so\naccount required pam_permit.so\n");
    EXPECT_EQ(authenticator().confirmUser("reason"), PresenceOutcome::confirmed);
    EXPECT_TRUE(requests.empty());
}

TEST_F(PamPresenceTest, DenyFails) {
    writeService("auth required pam_deny.so\naccount required pam_permit.so\n");
    EXPECT_EQ(authenticator().confirmUser("reason"), PresenceOutcome::failed);
}

TEST_F(PamPresenceTest, AnAccountTheStackRefusesFails) {
    writeService("auth required pam_permit.so\naccount required pam_deny.so\n");
    EXPECT_EQ(authenticator().confirmUser("reason"), PresenceOutcome::failed);
}

TEST_F(PamPresenceTest, AMissingServiceFileFallsBackToOtherAndFails) {
    writeFile("other", "auth required pam_deny.so\naccount required pam_deny.so\n");
    EXPECT_EQ(authenticator().confirmUser("reason"), PresenceOutcome::failed);
}

TEST_F(PamPresenceTest, ModuleMessagesArePassedOnAsInformation) {
    writeService(
        "auth optional pam_echo.so Place your finger on the reader\n"
        "auth required pam_permit.so\n"
        "account required pam_permit.so\n");
    EXPECT_EQ(authenticator().confirmUser("reason"), PresenceOutcome::confirmed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Place your finger on the reader");
    EXPECT_FALSE(messages[0].second);
    EXPECT_TRUE(requests.empty());
}

TEST_F(PamPresenceTest, CancellingThePasswordQuestionCancels) {
    // pam_unix asks for the password before it checks anything.
    writeService("auth required pam_unix.so nodelay\naccount required pam_unix.so\n");
    EXPECT_EQ(authenticator().confirmUser("오르반이 묻습니다"), PresenceOutcome::cancelled);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].reason, "오르반이 묻습니다");
    EXPECT_FALSE(requests[0].echo);
    EXPECT_FALSE(requests[0].message.empty());
}

// A callback that throws must not unwind through libpam: the transaction
// ends normally and the user counts as not confirmed.
TEST_F(PamPresenceTest, APromptThatThrowsFailsWithoutLeavingPam) {
    writeService("auth required pam_unix.so nodelay\naccount required pam_unix.so\n");
    promptThrows = true;
    PresenceOutcome outcome = PresenceOutcome::confirmed;
    EXPECT_NO_THROW(outcome = authenticator().confirmUser("reason"));
    EXPECT_EQ(outcome, PresenceOutcome::failed);
    EXPECT_EQ(requests.size(), 1u);

    promptThrows = false;  // the next transaction runs as usual
    EXPECT_EQ(authenticator().confirmUser("reason"), PresenceOutcome::cancelled);
}

TEST_F(PamPresenceTest, AMessageCallbackThatThrowsDoesNotLeavePam) {
    writeService(
        "auth required pam_echo.so Place your finger on the reader\n"
        "auth required pam_unix.so nodelay\n"
        "account required pam_permit.so\n");
    messageThrows = true;
    PresenceOutcome outcome = PresenceOutcome::confirmed;
    EXPECT_NO_THROW(outcome = authenticator().confirmUser("reason"));
    EXPECT_NE(outcome, PresenceOutcome::confirmed);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(PamPresenceTest, TheInstalledServiceUsesTheSystemsCommonStacks) {
    installService();
    std::ifstream installed(confdir / "orvanta");
    const std::string content((std::istreambuf_iterator<char>(installed)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("\n@include common-auth\n"), std::string::npos);
    EXPECT_NE(content.find("\n@include common-account\n"), std::string::npos);

    // The includes name the system's own stacks (/etc/pam.d/common-*), whose
    // password question comes first; cancelling it cancels.
    EXPECT_EQ(authenticator().confirmUser("reason"), PresenceOutcome::cancelled);
    EXPECT_EQ(requests.size(), 1u);
}

// Lists `user` for run_with_pam_users.sh, which deletes it however the run
// ends (TearDown does not run when the program crashes).
void listForDeletion(const std::string& user) {
    if (const char* list = std::getenv("ORVANTA_PAM_TEST_USERS")) std::ofstream(list, std::ios::app) << user << '\n';
}

// A real pam_unix password check needs an account whose password the test
// knows: a throw-away user, which only root can create.
class PamUnixTest : public PamPresenceTest {
protected:
    void SetUp() override {
        PamPresenceTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "creating a throw-away user for the pam_unix check needs root";
        if (std::system("command -v useradd >/dev/null && command -v chpasswd >/dev/null && command -v userdel >/dev/null") != 0) {
            GTEST_SKIP() << "useradd, chpasswd and userdel are needed for the pam_unix check";
        }
        std::random_device random;
        // The process id keeps names of runs at the same time apart; the last six
        // digits keep those of one run apart.
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random() % 1000000));
        user = "orvpam" + std::to_string(::getpid()) + digits;
        password = "Pw-" + std::to_string(random()) + "-" + std::to_string(random());
        listForDeletion(user);
        if (std::system(("useradd -M -N -s /usr/sbin/nologin " + user + " 2>/dev/null").c_str()) != 0) {
            user.clear();
            GTEST_SKIP() << "useradd could not create a throw-away user here";
        }
        FILE* chpasswd = popen("chpasswd", "w");
        ASSERT_NE(chpasswd, nullptr);
        std::fprintf(chpasswd, "%s:%s\n", user.c_str(), password.c_str());
        ASSERT_EQ(pclose(chpasswd), 0);
        writeService("auth required pam_unix.so nodelay\naccount required pam_unix.so\n");
    }
    void TearDown() override {
        if (!user.empty()) std::system(("userdel " + user + " 2>/dev/null").c_str());
        PamPresenceTest::TearDown();
    }

    std::string user;
    std::string password;
};

TEST_F(PamUnixTest, TheRightPasswordConfirms) {
    answers.emplace_back(password);
    EXPECT_EQ(authenticator(user).confirmUser("reason"), PresenceOutcome::confirmed);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].echo);
}

TEST_F(PamUnixTest, TheInstalledServiceConfirmsThroughTheSystemsStack) {
    installService();
    answers.emplace_back(password);
    EXPECT_EQ(authenticator(user).confirmUser("reason"), PresenceOutcome::confirmed);
}

TEST_F(PamUnixTest, AWrongPasswordFails) {
    answers.emplace_back("not-" + password);
    EXPECT_EQ(authenticator(user).confirmUser("reason"), PresenceOutcome::failed);
}

// pam_unix reads an answer up to its first NUL byte, so the password
// followed by anything after a NUL would pass: such answers never reach PAM.
TEST_F(PamUnixTest, AnAnswerWithANulByteIsRefused) {
    answers.emplace_back(password + std::string("\0junk", 5));
    EXPECT_EQ(authenticator(user).confirmUser("reason"), PresenceOutcome::failed);
    answers.emplace_back(std::string("\0", 1) + password);
    EXPECT_EQ(authenticator(user).confirmUser("reason"), PresenceOutcome::failed);
    answers.emplace_back(password);  // the same password without the tail still confirms
    EXPECT_EQ(authenticator(user).confirmUser("reason"), PresenceOutcome::confirmed);
}

TEST_F(PamUnixTest, AnEmptyPasswordFails) {
    answers.emplace_back(std::string());
    EXPECT_EQ(authenticator(user).confirmUser("reason"), PresenceOutcome::failed);
}

TEST_F(PamPresenceTest, TheConversationIsABlockingCall) {
    if (!threadChecksEnabled) GTEST_SKIP() << "built without ORVANTA_THREAD_CHECKS";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeService("auth required pam_permit.so\naccount required pam_permit.so\n");
    PamPresenceAuthenticator presence = authenticator();
    testing::TestRuntime runtime;  // this thread is now the user-interface thread
    EXPECT_DEATH(presence.confirmUser("reason"), "blocking call \\(PresenceAuthenticator::confirmUser\\)");
    PresenceOutcome outcome = PresenceOutcome::failed;
    std::thread([&] { outcome = presence.confirmUser("reason"); }).join();
    EXPECT_EQ(outcome, PresenceOutcome::confirmed);
}

}  // namespace
}  // namespace orvanta
