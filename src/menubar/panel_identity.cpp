// The user's own identity, its environments and the identity row's texts.
#include "menubar/panel_identity.h"

#include <cmath>
#include <ctime>
#include <string_view>

namespace orvanta {

namespace {

// An identity named exactly this is the user's primary face; names that start with it are the
// user's environments.
constexpr std::string_view ownName = "나";

// This also matches the exact name itself, which is why panelIdentity tests for the primary first.
bool isOwnEnvironment(const FaceIdentity& identity) { return identity.name.starts_with(ownName); }

}  // namespace

// Without a model identifier, the result is empty. The first pass keeps only the first exact-name
// identity of that model as primary; later exact-name duplicates are neither primary nor counted.
// The second pass takes the newest capturedAt over the samples of all own identities, primary
// included, and falls back to the primary's createdAt.
PanelIdentity panelIdentity(const std::vector<FaceIdentity>& identities,
                            const std::optional<std::string>& modelIdentifier) {
    PanelIdentity result;
    if (!modelIdentifier) return result;
    for (const FaceIdentity& identity : identities) {
        if (identity.modelIdentifier != *modelIdentifier) continue;
        if (identity.name == ownName) {
            if (!result.primary) result.primary = identity;
        } else if (isOwnEnvironment(identity)) {
            ++result.environmentCount;
        }
    }
    if (!result.primary) return result;
    for (const FaceIdentity& identity : identities) {
        if (identity.modelIdentifier != *modelIdentifier || !isOwnEnvironment(identity)) continue;
        for (const FaceSample& sample : identity.samples) {
            if (!result.latestEnrollment || sample.capturedAt > *result.latestEnrollment) {
                result.latestEnrollment = sample.capturedAt;
            }
        }
    }
    if (!result.latestEnrollment) result.latestEnrollment = result.primary->createdAt;
    return result;
}

IdentityTexts identityTexts(bool storeIsLocked, const PanelIdentity& identity, bool hasEnabledIdentities) {
    // A locked store hides the identity even when one exists.
    if (storeIsLocked) return {"내 얼굴", "인증하면 보여요"};
    if (identity.primary) return {"내 얼굴", identitySubtitle(identity)};
    if (!hasEnabledIdentities) return {"등록된 얼굴이 없어요", "15초면 끝나요"};
    return {"얼굴을 다시 등록해 주세요", "새 버전의 인식 방식에 맞춰 한 번만 다시 등록합니다"};
}

std::string identitySubtitle(const PanelIdentity& identity) {
    const std::string date = identity.latestEnrollment ? koreanMonthDay(*identity.latestEnrollment) : std::string();
    if (identity.environmentCount < 1) return date + " 등록";
    // The primary counts as one environment, so environmentCount 2 gives "환경 3개 · 최근 …".
    return "환경 " + std::to_string(identity.environmentCount + 1) + "개 · 최근 " + date + " 등록";
}

std::string koreanMonthDay(Date date) {
    const auto seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_mon is zero-based, so January prints as 1월; the seconds are floored before conversion to
    // local time.
    return std::to_string(local.tm_mon + 1) + "월 " + std::to_string(local.tm_mday) + "일";
}

}  // namespace orvanta
