// Names for the cases of a parameterised test, taken from the case's own
// `name` with every character GoogleTest does not accept in a test name
// turned into '_':
//
//   INSTANTIATE_TEST_SUITE_P(Clips, ClipTest, ::testing::ValuesIn(clips()), testing::paramName<Clip>);
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace orvanta::testing {

inline std::string testNameFrom(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

template <class Case>
std::string paramName(const ::testing::TestParamInfo<Case>& info) {
    return testNameFrom(info.param.name);
}

}  // namespace orvanta::testing
