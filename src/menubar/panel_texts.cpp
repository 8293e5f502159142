// The explanatory line of each status and the failure-line word rule.
#include "menubar/panel_texts.h"

#include <array>
#include <charconv>
#include <utility>

#include "unlock/unlock_coordinator.h"

namespace orvanta {

std::string statusDetail(PanelStatus status, const AttemptTexts& attempt) {
    switch (status) {
    case PanelStatus::off: return "노트북을 열면 비밀번호로 엽니다";
    case PanelStatus::setupNeeded: return "아래 항목을 마치면 내 Face로 열 수 있어요";
    case PanelStatus::touchIDNeeded: return "재시작 뒤에는 한 번 인증해야 해요";
    case PanelStatus::ready: return "노트북을 열면 내 Face로 바로 열립니다";
    case PanelStatus::scanning: return "카메라를 봐 주세요";
    case PanelStatus::opened: return successLine(attempt.timeText, attempt.seconds);
    case PanelStatus::failed: return failureText(attempt.statusMessage);
    }
    return {};
}

std::string successLine(std::string_view timeText, std::optional<double> seconds) {
    std::string line(timeText);
    line += "에 내 Face로 열렸어요";
    if (seconds) line += " · " + decimalText(*seconds, 1) + "초";
    return line;
}

std::string failureText(std::string_view statusMessage) {
    // The last entry: a typed password that left the screen locked holds
    // typing until the user saves it again, which the line says. It is found
    // by that status's whole text: its first words alone also begin the
    // trigger's "저장된 비밀번호가 없습니다.", which asks for no such advice.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> words{{
        {"사진", "사진이나 화면으로 보여서 멈췄어요"},
        {"감지되지", "얼굴을 찾지 못했어요. 카메라를 봐 주세요"},
        {"인식하지", "등록된 얼굴과 달라 보여서 멈췄어요"},
        {"권한", "키보드 입력 권한이 꺼져 있어요"},
        {UnlockCoordinator::storedPasswordRejectedStatus,
         "저장된 비밀번호로 열리지 않았어요. 비밀번호를 다시 저장해 주세요"},
    }};
    for (const auto& [word, line] : words) {
        if (statusMessage.find(word) != std::string_view::npos) return std::string(line);
    }
    return "이번엔 비밀번호로 열어 주세요";
}

std::string decimalText(double value, int digits) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, digits);
    if (error != std::errc{}) return {};
    return std::string(buffer.data(), end);
}

}  // namespace orvanta
