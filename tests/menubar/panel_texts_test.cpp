// The line under the panel's title: each status's text, the success line with
// and without the scan's length, and the failure line's word rule.
#include "menubar/panel_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "unlock/unlock_coordinator.h"

namespace orvanta {
namespace {

TEST(PanelTextsTest, FixedStatusesHaveTheirLines) {
    const AttemptTexts attempt{"오후 3:04", 1.5, "얼굴이 감지되지 않았습니다."};
    EXPECT_EQ(statusDetail(PanelStatus::off, attempt), "노트북을 열면 비밀번호로 엽니다");
    EXPECT_EQ(statusDetail(PanelStatus::setupNeeded, attempt), "아래 항목을 마치면 내 Face로 열 수 있어요");
    EXPECT_EQ(statusDetail(PanelStatus::touchIDNeeded, attempt), "재시작 뒤에는 한 번 인증해야 해요");
    EXPECT_EQ(statusDetail(PanelStatus::ready, attempt), "노트북을 열면 내 Face로 바로 열립니다");
    EXPECT_EQ(statusDetail(PanelStatus::scanning, attempt), "카메라를 봐 주세요");
    EXPECT_EQ(statusDetail(PanelStatus::opened, attempt), "오후 3:04에 내 Face로 열렸어요 · 1.5초");
    EXPECT_EQ(statusDetail(PanelStatus::failed, attempt), "얼굴을 찾지 못했어요. 카메라를 봐 주세요");
}

TEST(PanelTextsTest, SuccessLineHasSecondsOnlyWhenKnown) {
    EXPECT_EQ(successLine("오전 9:41", 2.349), "오전 9:41에 내 Face로 열렸어요 · 2.3초");
    EXPECT_EQ(successLine("오전 9:41", 0.96), "오전 9:41에 내 Face로 열렸어요 · 1.0초");
    EXPECT_EQ(successLine("오전 9:41", std::nullopt), "오전 9:41에 내 Face로 열렸어요");
    EXPECT_EQ(successLine("", std::nullopt), "에 내 Face로 열렸어요");
}

TEST(PanelTextsTest, FailureLineFollowsTheFirstWordFound) {
    const std::string rejected = UnlockCoordinator::storedPasswordRejectedStatus;
    struct Case {
        std::string status;
        const char* line;
    };
    const Case cases[] = {
        {"사진이나 화면으로 보여 거부했습니다.", "사진이나 화면으로 보여서 멈췄어요"},
        {"얼굴이 감지되지 않았습니다.", "얼굴을 찾지 못했어요. 카메라를 봐 주세요"},
        {"얼굴을 인식하지 못했습니다.", "등록된 얼굴과 달라 보여서 멈췄어요"},
        {"키보드 입력 권한이 없어 비밀번호를 입력할 수 없습니다.", "키보드 입력 권한이 꺼져 있어요"},
        {"권한도 없고 사진 같아요", "사진이나 화면으로 보여서 멈췄어요"},
        {"감지되지 않았고 인식하지 못했습니다", "얼굴을 찾지 못했어요. 카메라를 봐 주세요"},
        // The rejected password's own status, and only it, gives the advice to save it again.
        {rejected, "저장된 비밀번호로 열리지 않았어요. 비밀번호를 다시 저장해 주세요"},
        {"저장된 비밀번호가 없습니다.", "이번엔 비밀번호로 열어 주세요"},
        {"저장된 비밀번호", "이번엔 비밀번호로 열어 주세요"},
        // The four words still come first.
        {"권한: " + rejected, "키보드 입력 권한이 꺼져 있어요"},
        {rejected + " 사진", "사진이나 화면으로 보여서 멈췄어요"},
        {"", "이번엔 비밀번호로 열어 주세요"},
        {"대기 중", "이번엔 비밀번호로 열어 주세요"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(failureText(c.status), c.line);
    }
}

TEST(PanelTextsTest, DecimalsUseAPointWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, where the machine has one.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(decimalText(0.6666, 2), "0.67");
    EXPECT_EQ(decimalText(0.8123456, 3), "0.812");
    EXPECT_EQ(decimalText(12.0, 1), "12.0");
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "no de_DE locale here; checked in the C locale only";
}

}  // namespace
}  // namespace orvanta
