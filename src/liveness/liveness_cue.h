// The five liveness cues and the two evaluation modes.
//
// Cues are always walked in declaration order (`allLivenessCues`): the two
// that deny (glare, device rectangle) first, then the three that confirm in
// the heavy mode. Their raw texts appear in scan log lines.
//
//   for (LivenessCue cue : allLivenessCues) log(toString(cue));
//   auto mode = parseLivenessMode("heavy");   // LivenessMode::heavy
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanta {

enum class LivenessCue { glossGlare, deviceDetected, flatVs3D, depthPose, blink };

inline constexpr std::array<LivenessCue, 5> allLivenessCues = {
    LivenessCue::glossGlare, LivenessCue::deviceDetected, LivenessCue::flatVs3D, LivenessCue::depthPose,
    LivenessCue::blink};

// The raw text, equal to the case name; it also serves as the cue's identifier.
std::string_view toString(LivenessCue cue);
// Exactly the five raw texts; anything else gives nothing.
std::optional<LivenessCue> parseLivenessCue(std::string_view text);

enum class LivenessMode { light, heavy };

inline constexpr std::array<LivenessMode, 2> allLivenessModes = {LivenessMode::light, LivenessMode::heavy};

std::string_view toString(LivenessMode mode);
std::optional<LivenessMode> parseLivenessMode(std::string_view text);

}  // namespace orvanta
