// Every settings key of Orvanta, and the four settings read with defaults and clamping.
//
// All settings live in the user's DefaultsStore under "orvanta.<name>":
//
//   key                                type     default          read by
//   orvanta.isEnabled                  Boolean  false            the coordinator, at creation
//   orvanta.scanOnLock                 Boolean  false            the coordinator, at creation
//   orvanta.enhancedLiveness           Boolean  false            the coordinator, at creation
//   orvanta.developerMode              Boolean  false            developerMode() (listed machines only)
//   orvanta.matchThreshold             float    0.66, unclamped  matchThreshold()
//   orvanta.candidateMatchThreshold    float    0.62, unclamped  candidateMatchThreshold()
//   orvanta.scanWindowSeconds          integer  6, in 3…10       scanWindowSeconds()
//   orvanta.didOfferLoginItem          Boolean  false            the application, at launch
//   orvanta.storedPasswordRejected     Boolean  false            the coordinator, at creation
//
// The plain Boolean keys are read with the store's Boolean reading
// (`defaults().boolean(isEnabledKey)`) and written with setBool; the match
// threshold is written with setFloat. The getters below take the stored object
// only when it converts to their type, and otherwise give the default:
//   - a float getter takes any number within the range of a 32-bit float;
//   - scanWindowSeconds takes an integer, or a number with no fractional part;
//   - developerMode takes a Boolean only.
// Texts never convert. The getters keep no cache: every call reads the store.
//
//   int seconds = AppSettings::scanWindowSeconds();
//   AppSettings::defaults().setBool(AppSettings::isEnabledKey, true);
//
// Call them on the user-interface thread.
#pragma once

#include <string_view>

namespace orvanta {

class DefaultsStore;

namespace AppSettings {

inline constexpr std::string_view isEnabledKey = "orvanta.isEnabled";
inline constexpr std::string_view scanOnLockKey = "orvanta.scanOnLock";
inline constexpr std::string_view enhancedLivenessKey = "orvanta.enhancedLiveness";
inline constexpr std::string_view developerModeKey = "orvanta.developerMode";
inline constexpr std::string_view matchThresholdKey = "orvanta.matchThreshold";
inline constexpr std::string_view candidateMatchThresholdKey = "orvanta.candidateMatchThreshold";
inline constexpr std::string_view scanWindowSecondsKey = "orvanta.scanWindowSeconds";
inline constexpr std::string_view didOfferLoginItemKey = "orvanta.didOfferLoginItem";
// Not a choice of the user's: the coordinator's record that the stored password
// did not open the screen, kept until the password is saved again or deleted.
inline constexpr std::string_view storedPasswordRejectedKey = "orvanta.storedPasswordRejected";

inline constexpr float defaultMatchThreshold = 0.66f;
inline constexpr float defaultCandidateMatchThreshold = 0.62f;
inline constexpr int defaultScanWindowSeconds = 6;
inline constexpr int minScanWindowSeconds = 3;
inline constexpr int maxScanWindowSeconds = 10;

// The user's settings store: the one installed in the platform services.
DefaultsStore& defaults();

float matchThreshold();
float candidateMatchThreshold();
// False on a machine whose device code is not listed, without reading the store.
bool developerMode();
int scanWindowSeconds();

// The same readings on a given store; `deviceAllowed` says whether this machine's
// device code is listed.
float matchThreshold(const DefaultsStore& store);
float candidateMatchThreshold(const DefaultsStore& store);
bool developerMode(const DefaultsStore& store, bool deviceAllowed);
int scanWindowSeconds(const DefaultsStore& store);

}  // namespace AppSettings
}  // namespace orvanta
