// The panel's explanatory line under its title, and the number forms its
// texts use.
//
//   statusDetail(PanelStatus::ready, {});                     // "노트북을 열면 내 Face로 바로 열립니다"
//   successLine("오후 3:04", 1.25);                           // "오후 3:04에 내 Face로 열렸어요 · 1.2초"
//   failureText("얼굴이 감지되지 않았습니다.");                // "얼굴을 찾지 못했어요. 카메라를 봐 주세요"
//
// The line of a failed attempt comes from a few words of the coordinator's
// Korean status text, tested in order; the first word found wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "menubar/panel_status.h"

namespace orvanta {

// What the lines of a recent attempt are made from.
struct AttemptTexts {
    // The attempt's time of day in the user's short time style; empty without one.
    std::string timeText;
    // How long the last scan took, in seconds.
    std::optional<double> seconds;
    // The coordinator's status text.
    std::string statusMessage;
};

// The line under the title for `status`.
std::string statusDetail(PanelStatus status, const AttemptTexts& attempt);
// The line of an attempt that unlocked: "<time>에 내 Face로 열렸어요", with
// " · <seconds>초" (one decimal) when the scan's length is known.
std::string successLine(std::string_view timeText, std::optional<double> seconds);
// The line of an attempt that did not unlock, from the status text's words.
std::string failureText(std::string_view statusMessage);

// `value` with `digits` decimals and a point, whatever the process's locale
// ("%.3f" of the C locale): 0.6666 with 2 digits is "0.67".
std::string decimalText(double value, int digits);

}  // namespace orvanta
