#include "devices/AsioChannelMapper.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AsioChannelMapper, WithoutAFileEveryChannelIsItselfAndNothingIsWritten)
{
    TAsioChannelMapper mapper;
    EXPECT_EQ(mapper.ReadInput("srv", 1), "");
    EXPECT_EQ(mapper.ReadOutput("srv", 0), "");
    EXPECT_FALSE(mapper.WriteOutput("srv", 0, "system:playback_5"));
    EXPECT_EQ(mapper.ReadOutput("srv", 0), "");
}

TEST(AsioChannelMapper, KeepsEachServerAndSideApartInTheFile)
{
    TTempDir dir;
    TAsioChannelMapper mapper;
    mapper.SetPath(dir.File(TAsioChannelMapper::FileName));
    EXPECT_EQ(mapper.ReadOutput("studio", 1), "") << "no section for the server";
    ASSERT_TRUE(mapper.WriteOutput("studio", 0, "system:playback_7"));
    ASSERT_TRUE(mapper.WriteOutput("studio", 1, "desk:out 8"));
    ASSERT_TRUE(mapper.WriteInput("studio", 1, "system:capture_4"));
    ASSERT_TRUE(mapper.WriteInput("other", 0, "system:capture_10"));
    EXPECT_EQ(mapper.ReadOutput("studio", 0), "system:playback_7");
    EXPECT_EQ(mapper.ReadOutput("studio", 1), "desk:out 8");
    EXPECT_EQ(mapper.ReadInput("studio", 0), "");
    EXPECT_EQ(mapper.ReadInput("studio", 1), "system:capture_4");
    EXPECT_EQ(mapper.ReadInput("other", 0), "system:capture_10");
    EXPECT_EQ(mapper.ReadOutput("other", 0), "");
    // Another mapper on the same file sees it at once: nothing is cached.
    TAsioChannelMapper second;
    second.SetPath(mapper.Path());
    ASSERT_TRUE(second.WriteOutput("studio", 0, "system:playback_3"));
    EXPECT_EQ(mapper.ReadOutput("studio", 0), "system:playback_3");
    EXPECT_FALSE(second.WriteOutput("studio", 0, "")) << "a port has a name";
    EXPECT_NE(ReadFileBytes(mapper.Path()).find("[studio]"), std::string::npos);
    EXPECT_NE(ReadFileBytes(mapper.Path()).find("output1=desk:out 8"), std::string::npos);
}

// Channels other than left and right, and names that cannot be a section, never reach the file.
struct RefusedCase {
    const char* Name;
    const char* Server;
    int N;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }

class AsioChannelMapperRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(AsioChannelMapperRefuses, AnswersNoPortWithoutTouchingTheFile)
{
    const RefusedCase& c = GetParam();
    TTempDir dir;
    TAsioChannelMapper mapper;
    mapper.SetPath(dir.File(TAsioChannelMapper::FileName));
    EXPECT_FALSE(mapper.WriteInput(c.Server, c.N, "system:capture_6"));
    EXPECT_FALSE(mapper.WriteOutput(c.Server, c.N, "system:playback_6"));
    EXPECT_EQ(mapper.ReadInput(c.Server, c.N), "");
    EXPECT_EQ(mapper.ReadOutput(c.Server, c.N), "");
    EXPECT_FALSE(std::filesystem::exists(mapper.Path()));
}

INSTANTIATE_TEST_SUITE_P(Table, AsioChannelMapperRefuses,
                         testing::Values(RefusedCase{"ThirdChannel", "srv", 2},
                                         RefusedCase{"NegativeChannel", "srv", -1},
                                         RefusedCase{"EmptyServerName", "", 0},
                                         RefusedCase{"ServerNameWithBracket", "a]b", 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AsioChannelMapper, AFileThatCannotBeWrittenIsReported)
{
    TTempDir dir;
    TAsioChannelMapper mapper;
    mapper.SetPath(dir.File("missing-folder/" + std::string(TAsioChannelMapper::FileName)));
    EXPECT_FALSE(mapper.WriteOutput("srv", 0, "system:playback_2"));
    EXPECT_EQ(mapper.ReadOutput("srv", 0), "");
}

}   // namespace
