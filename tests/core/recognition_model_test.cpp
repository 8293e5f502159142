// RecognitionModel: text value, construction from text, equality and hashing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

#include "core/recognition_model.h"

namespace orvanta {
namespace {

// Tests RecognitionModel, whose only value is sface. Text conversion is exact and case-sensitive,
// with no trimming, and the value hashes the same as its text, so equal values collapse in
// unordered containers.
TEST(RecognitionModelTest, SfaceIsTheOnlyModel) {
    EXPECT_EQ(textValue(RecognitionModel::sface), "sface");
    EXPECT_EQ(recognitionModelFromText("sface"), RecognitionModel::sface);
    for (const char* other : {"SFace", "", "sface ", "sface-2021dec", "Sface"}) {
        EXPECT_EQ(recognitionModelFromText(other), std::nullopt) << "'" << other << "'";
    }
}

TEST(RecognitionModelTest, EqualValuesHashAsTheirText) {
    const RecognitionModel a = RecognitionModel::sface;
    const RecognitionModel b = *recognitionModelFromText("sface");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<RecognitionModel>{}(a), std::hash<std::string_view>{}("sface"));
    EXPECT_EQ(std::hash<RecognitionModel>{}(a), std::hash<RecognitionModel>{}(b));
    std::unordered_set<RecognitionModel> models{a, b};
    EXPECT_EQ(models.size(), 1u);
}

}  // namespace
}  // namespace orvanta
