/*
 * Checks two text helpers of the editor's status line against tables of values. Each table feeds a
 * parameterised suite: a case carries the input and the exact text expected, and its Name becomes
 * the test name suffix. The cases hold no state, so a new one needs just a table row with a Name
 * unique in its suite.
 */
#include "editor/WavEditorStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LevelCase {
    const char* Name;
    double Level;
    int VolumeMode;
    const char* Expected;
};

class LevelText : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelText, OneDecimal) { EXPECT_EQ(LevelToText(GetParam().Level, GetParam().VolumeMode), GetParam().Expected); }

// Mode 0 gives percent, mode 1 decibels: 0.5 is 20 * log10(0.5) = -6.02, shown as -6.0. Silence
// has no logarithm, so it shares the floor of -186.6, as does 1e-12, which would come to -240.
INSTANTIATE_TEST_SUITE_P(Table, LevelText,
                         testing::Values(LevelCase{"FullPercent", 1.0, 0, "100.0"},
                                         LevelCase{"HalfPercent", 0.5, 0, "50.0"}, LevelCase{"FullDb", 1.0, 1, "0.0"},
                                         LevelCase{"HalfDb", 0.5, 1, "-6.0"}, LevelCase{"SilenceDb", 0.0, 1, "-186.6"},
                                         LevelCase{"BelowFloorDb", 1e-12, 1, "-186.6"},
                                         LevelCase{"AtFloorDb", 4.656613e-10, 1, "-186.6"}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

struct ZoomCase {
    const char* Name;
    double Factor;
    const char* Expected;
};

class ZoomText : public testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomText, TrailingZerosGo) { EXPECT_EQ(ZoomFactorText(GetParam().Factor), GetParam().Expected); }

// Three significant digits are kept: 3.14159 becomes 3.14, 42.26 becomes 42.3 and 999.7 rounds up
// to 1000. Only zeros behind the decimal point go, so 150 stays whole.
INSTANTIATE_TEST_SUITE_P(Table, ZoomText,
                         testing::Values(ZoomCase{"TwoPointFive", 2.5, "2.5"}, ZoomCase{"Twelve", 12.0, "12"},
                                         ZoomCase{"HundredFifty", 150.0, "150"}, ZoomCase{"One", 1.0, "1"},
                                         ZoomCase{"TwoDecimals", 3.14159, "3.14"},
                                         ZoomCase{"OneDecimal", 42.26, "42.3"}, ZoomCase{"NoDecimals", 999.7, "1000"}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
