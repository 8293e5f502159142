// The identity row's facts: which identity is the user's own for the current
// model, how many extra environments it has, the newest enrollment date, and
// the row's title and subtitle in each case.
#include "menubar/panel_identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace orvanta {
namespace {

// The model identifier the tests treat as current; an identity carrying any other identifier
// counts as another model's.
const std::string model = "sface-2021dec";

// 2024-03-05 12:00 UTC and 2024-11-20 08:00 UTC.
const Date march5 = Date::fromUnixSeconds(1709640000);
const Date november20 = Date::fromUnixSeconds(1732089600);

// Builds an identity with one sample per given date, each a 128-value embedding labelled "front".
// The id differs per call because the first byte of the Uuid bytes comes from a counter and the
// other bytes stay zero.
FaceIdentity identity(std::string name, std::string modelIdentifier, std::vector<Date> sampleDates = {},
                      Date createdAt = march5, bool enabled = true) {
    // Static, so every call across all tests gets a new first byte; as an unsigned char it wraps
    // after 255 calls, which is more than these tests make.
    static unsigned char counter = 0;
    Uuid::Bytes bytes{};
    bytes[0] = ++counter;
    std::vector<FaceSample> samples;
    for (Date d : sampleDates) samples.emplace_back(Embedding(128, 0.1f), "front", d);
    return FaceIdentity{Uuid::v4(bytes), std::move(name), std::move(samples), std::move(modelIdentifier), 128,
                        createdAt, enabled};
}

// Pins TZ to UTC so the month-day texts do not depend on the machine's zone. After each test it
// puts the previous value back, or removes TZ if it was not set.
class PanelIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz) savedTz_ = tz;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library read TZ again; without it the local-time conversion could keep
        // using the old zone.
        tzset();
    }
    void TearDown() override {
        if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Stays empty when TZ was unset at the start, which tells TearDown to unset it rather than set
    // it.
    std::optional<std::string> savedTz_;
};

TEST_F(PanelIdentityTest, PrimaryIsTheFirstExactlyNamedIdentityOfTheCurrentModel) {
    const std::vector<FaceIdentity> list{
        identity("나", "old-model"),
        identity("엄마", model),
        identity("나", model, {}, march5, /*enabled=*/false),
        identity("나", model, {}, november20),
    };
    const PanelIdentity me = panelIdentity(list, model);
    ASSERT_TRUE(me.primary);
    // list[0] has the right name but the old model, and list[1] has the wrong name. list[2] is the
    // first match even though it is disabled, so the later enabled one created at november20 is
    // not chosen.
    EXPECT_EQ(me.primary->id, list[2].id);  // disabled identities count too
    EXPECT_EQ(me.environmentCount, 0);
}

TEST_F(PanelIdentityTest, NothingWithoutAPipeline) {
    const std::vector<FaceIdentity> list{identity("나", model, {march5}), identity("나 · 밤", model)};
    // With no current model nothing is picked, even though an identity named "나" with a sample is
    // present.
    const PanelIdentity me = panelIdentity(list, std::nullopt);
    EXPECT_FALSE(me.primary);
    EXPECT_EQ(me.environmentCount, 0);
    EXPECT_FALSE(me.latestEnrollment);
}

TEST_F(PanelIdentityTest, EnvironmentsAreOtherNamesBeginningWithMeOfTheSameModel) {
    const std::vector<FaceIdentity> list{
        identity("나", model, {march5}),
        identity("나 · 밤", model, {november20}),
        identity("나 · 낮", "old-model", {Date::fromUnixSeconds(1800000000)}),
        identity("너", model),
    };
    const PanelIdentity me = panelIdentity(list, model);
    ASSERT_TRUE(me.primary);
    // Only "나 · 밤" counts: "나 · 낮" belongs to old-model and "너" does not begin with "나". The
    // subtitle then reads 2 environments, the primary plus this one.
    EXPECT_EQ(me.environmentCount, 1);
    ASSERT_TRUE(me.latestEnrollment);
    EXPECT_EQ(*me.latestEnrollment, november20);  // the newest sample, not the other model's
    EXPECT_EQ(identitySubtitle(me), "환경 2개 · 최근 11월 20일 등록");
}

TEST_F(PanelIdentityTest, SubtitleFallsBackToTheCreationDate) {
    const PanelIdentity me = panelIdentity({identity("나", model, {}, march5)}, model);
    // Without samples the creation date march5 is shown. With a sample, the sample's date
    // november20 wins over the creation date.
    EXPECT_EQ(identitySubtitle(me), "3월 5일 등록");
    const PanelIdentity sampled = panelIdentity({identity("나", model, {november20}, march5)}, model);
    EXPECT_EQ(identitySubtitle(sampled), "11월 20일 등록");
}

TEST_F(PanelIdentityTest, TextsOfEachCase) {
    const PanelIdentity me = panelIdentity({identity("나", model, {march5})}, model);
    const PanelIdentity nobody;
    struct Case {
        const char* name;
        bool locked;
        const PanelIdentity* identity;
        bool anyEnabled;
        IdentityTexts expected;
    };
    // Both locked cases give the same texts whether or not identities exist. An unlocked store
    // with nothing of the current model splits on anyEnabled: false means nothing is enrolled, and
    // true means only another model's identities exist.
    const Case cases[] = {
        {"locked store", true, &me, true, {"내 얼굴", "인증하면 보여요"}},
        {"locked store without identities", true, &nobody, false, {"내 얼굴", "인증하면 보여요"}},
        {"primary", false, &me, true, {"내 얼굴", "3월 5일 등록"}},
        {"nothing enrolled", false, &nobody, false, {"등록된 얼굴이 없어요", "15초면 끝나요"}},
        {"other model only", false, &nobody, true,
         {"얼굴을 다시 등록해 주세요", "새 버전의 인식 방식에 맞춰 한 번만 다시 등록합니다"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IdentityTexts texts = identityTexts(c.locked, *c.identity, c.anyEnabled);
        EXPECT_EQ(texts.title, c.expected.title);
        EXPECT_EQ(texts.subtitle, c.expected.subtitle);
    }
}

TEST_F(PanelIdentityTest, MonthAndDayAreLocal) {
    // One instant read in two zones. One second before midnight UTC is still the 5th in UTC, but
    // in Seoul, nine hours ahead, it is already the 6th. TearDown restores TZ afterwards.
    EXPECT_EQ(koreanMonthDay(Date::fromUnixSeconds(1709683200 - 1)), "3월 5일");  // 23:59:59 UTC
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
    EXPECT_EQ(koreanMonthDay(Date::fromUnixSeconds(1709683200 - 1)), "3월 6일");  // 08:59:59 in Seoul
}

}  // namespace
}  // namespace orvanta
