// A PAM transaction that confirms the user, with a conversation that hands
// questions to a prompt callback.
#include "platform/linux/keyring/pam_presence_authenticator.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>


namespace orvanta {

namespace {

struct Conversation {
    const std::string& reason;
    const PresencePrompt& prompt;
    const PresenceMessage& message;
    bool cancelled = false;
};

// A copy of `bytes` in malloc'd memory with a terminator, which PAM frees (and
// the modules wipe) once they have used it.
char* pamString(const SecureBytes& bytes) {
    auto* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (copy == nullptr) return nullptr;
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = '\0';
    return copy;
}

void freeResponses(pam_response* responses, int count) {
    for (int i = 0; i < count; ++i) {
        if (responses[i].resp != nullptr) {
            secureZero(responses[i].resp, std::strlen(responses[i].resp));
            std::free(responses[i].resp);
        }
    }
    std::free(responses);
}

// Whether the prompt's answer may go to PAM. It may not when the user
// cancelled, nor when it holds a NUL byte: PAM reads answers as C strings, so
// pam_unix would check only the part before the NUL, and the password
// followed by "\0" and anything would pass.
enum class AnswerCheck { usable, cancelled, refused };

AnswerCheck check(const std::optional<SecureBytes>& answer) {
    if (!answer) return AnswerCheck::cancelled;
    if (std::find(answer->begin(), answer->end(), std::uint8_t{0}) != answer->end()) return AnswerCheck::refused;
    return AnswerCheck::usable;
}

// Called from libpam's C frames, so nothing may be thrown out of it: a
// callback that throws ends the conversation like any other failure, with
// every answer made so far wiped and freed.
int converse(int count, const pam_message** messages, pam_response** out, void* data) noexcept {
    auto& conversation = *static_cast<Conversation*>(data);
    *out = nullptr;
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    auto* responses = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (responses == nullptr) return PAM_BUF_ERR;

    try {
        for (int i = 0; i < count; ++i) {
            const pam_message& message = *messages[i];
            const std::string text = message.msg != nullptr ? message.msg : "";
            switch (message.msg_style) {
            case PAM_PROMPT_ECHO_OFF:
            case PAM_PROMPT_ECHO_ON: {
                std::optional<SecureBytes> answer;
                if (conversation.prompt) {
                    answer = conversation.prompt(
                        PresencePromptRequest{conversation.reason, text, message.msg_style == PAM_PROMPT_ECHO_ON});
                }
                const AnswerCheck checked = check(answer);
                if (checked != AnswerCheck::usable) {
                    conversation.cancelled = checked == AnswerCheck::cancelled;
                    freeResponses(responses, count);
                    return PAM_CONV_ERR;
                }
                responses[i].resp = pamString(*answer);
                if (responses[i].resp == nullptr) {
                    freeResponses(responses, count);
                    return PAM_BUF_ERR;
                }
                break;
            }
            case PAM_ERROR_MSG:
            case PAM_TEXT_INFO:
                if (conversation.message) conversation.message(text, message.msg_style == PAM_ERROR_MSG);
                break;
            default:
                freeResponses(responses, count);
                return PAM_CONV_ERR;
            }
        }
    } catch (...) {
        freeResponses(responses, count);
        return PAM_CONV_ERR;
    }
    *out = responses;
    return PAM_SUCCESS;
}

std::optional<std::string> currentUserName() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

class Transaction {
public:
    Transaction(const PamPresenceConfig& config, const std::string& user, Conversation& conversation) {
        const pam_conv conv{converse, &conversation};
        const char* directory = config.configDirectory ? config.configDirectory->c_str() : nullptr;
        status_ = pam_start_confdir(config.service.c_str(), user.c_str(), &conv, directory, &handle_);
    }
    ~Transaction() {
        if (handle_ != nullptr) pam_end(handle_, status_);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool started() const { return handle_ != nullptr && status_ == PAM_SUCCESS; }
    int authenticate() { return status_ = pam_authenticate(handle_, PAM_DISALLOW_NULL_AUTHTOK); }
    int checkAccount() { return status_ = pam_acct_mgmt(handle_, PAM_DISALLOW_NULL_AUTHTOK); }

private:
    pam_handle_t* handle_ = nullptr;
    int status_ = PAM_SUCCESS;
};

}  // namespace

PamPresenceAuthenticator::PamPresenceAuthenticator(PamPresenceConfig config, PresencePrompt prompt,
                                                   PresenceMessage message)
    : config_(std::move(config)), prompt_(std::move(prompt)), message_(std::move(message)) {}

PresenceOutcome PamPresenceAuthenticator::doConfirmUser(const std::string& reason) {
    const std::optional<std::string> user = config_.user ? config_.user : currentUserName();
    if (!user) return PresenceOutcome::failed;

    Conversation conversation{reason, prompt_, message_};
    Transaction transaction(config_, *user, conversation);
    if (!transaction.started()) return PresenceOutcome::failed;
    const int authenticated = transaction.authenticate();
    if (conversation.cancelled) return PresenceOutcome::cancelled;
    if (authenticated != PAM_SUCCESS) return PresenceOutcome::failed;
    // An expired or locked account does not count as the user being present.
    const int account = transaction.checkAccount();
    if (conversation.cancelled) return PresenceOutcome::cancelled;
    return account == PAM_SUCCESS ? PresenceOutcome::confirmed : PresenceOutcome::failed;
}

}  // namespace orvanta
