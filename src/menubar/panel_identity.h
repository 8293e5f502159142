// What the panel's identity row says about the user's enrolled face.
//
// The user's own identity is the first one named exactly "나" that was
// enrolled with the current recognition model; extra environments (another
// lighting or place) are the other identities of that model whose names begin
// with "나". Without a pipeline there is no model, so neither exists.
//
//   PanelIdentity me = panelIdentity(store->identities().get(), "sface-2021dec");
//   IdentityTexts texts = identityTexts(store->isLocked().get(), me, !store->enabledIdentities().empty());
//   texts.title;      // "내 얼굴"
//   texts.subtitle;   // "환경 2개 · 최근 3월 5일 등록"
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recognition/face_identity.h"
#include "runtime/clock.h"

namespace orvanta {

struct PanelIdentity {
    // The user's own identity for the current model.
    std::optional<FaceIdentity> primary;
    // How many extra environments it has.
    int environmentCount = 0;
    // The latest capture date among the samples of the primary identity and
    // its environments, else the primary's creation date; nothing without one.
    std::optional<Date> latestEnrollment;
};

struct IdentityTexts {
    std::string title;
    std::string subtitle;
};

// `modelIdentifier`: the pipeline embedder's; nothing without a pipeline.
PanelIdentity panelIdentity(const std::vector<FaceIdentity>& identities,
                            const std::optional<std::string>& modelIdentifier);

// The row's title and subtitle: the first case that applies of a locked
// store, a primary identity, no enabled identity at all, and enabled
// identities that are not the user's for this model.
IdentityTexts identityTexts(bool storeIsLocked, const PanelIdentity& identity, bool hasEnabledIdentities);

// "<date> 등록", or "환경 <count + 1>개 · 최근 <date> 등록" with environments.
std::string identitySubtitle(const PanelIdentity& identity);

// The local month and day in Korean, "3월 5일".
std::string koreanMonthDay(Date date);

}  // namespace orvanta
