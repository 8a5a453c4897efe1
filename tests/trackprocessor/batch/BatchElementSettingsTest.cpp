// A batch element's settings rules: record speeds to playback rates, the folder and extension of
// its output, and the filter templates named in the settings file.
#include "trackprocessor/batch/ArvTrackProcessorBatchElementSettings.h"

#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Entry is the index in the speed list, and UserTarget counts for entry 1 only. Ratio is the
// file's rate divided by the target rate.
struct TSpeedCase {
    int Entry, UserTarget, FileRate, Target;
    double Ratio;
};

class BatchSpeedCorrection : public testing::TestWithParam<TSpeedCase> {};

// The ratio is worked out from the computed target, not from c.Target, so a wrong target can fail
// both checks.
TEST_P(BatchSpeedCorrection, GivesTheTargetRateAndRatio)
{
    const TSpeedCase& c = GetParam();
    const int target = SpeedTargetFrequency(c.Entry, c.UserTarget, c.FileRate);
    EXPECT_EQ(target, c.Target);
    EXPECT_NEAR(SpeedRatioFor(c.FileRate, target), c.Ratio, 1e-4);
}

// Entry 4 gives 44100 * 45 / 33.333 = 59535; with a plain 33.33 it would be 59541. Entries 0 and 8
// give the file's rate back, entry 0 even with a user target set. The ratio stays within 0.01 to
// 100: 192000 / 1000 = 192 is held at 100, and a target of 0 gives 0.01.
INSTANTIATE_TEST_SUITE_P(Entries, BatchSpeedCorrection,
                         testing::Values(TSpeedCase{0, 1000, 44100, 44100, 1.0},
                                         TSpeedCase{2, 0, 44100, 32667, 44100.0 / 32667},     // 33,33 --> 45,00
                                         TSpeedCase{4, 0, 44100, 59535, 0.7407},              // 45,00 --> 33,33
                                         TSpeedCase{6, 0, 48000, 112320, 48000.0 / 112320},   // 78,00 --> 33,33,
                                         TSpeedCase{1, 1000, 192000, 1000, 100.0},            // held at the limit
                                         TSpeedCase{1, 0, 44100, 0, 0.01}, TSpeedCase{8, 0, 44100, 44100, 1.0}));

TEST(BatchSpeedCorrection, ReadsSpeedsWithADecimalComma)
{
    EXPECT_EQ(ParseRpm(" 45,00 "), 45.0);
    EXPECT_EQ(ParseRpm("78"), 78.0);
    // A blank inside the number, a letter after it, no digits or no text at all give no value
    // instead of a partly read one.
    for (const char* bad : {"", "4 5", "45,0x", "--"})
        EXPECT_FALSE(ParseRpm(bad)) << bad;
    // 33.33 stands for a third of a hundred and is made exact; a near value such as 33.2 is left
    // as it is.
    EXPECT_DOUBLE_EQ(ExactRpm(33.33), 100.0 / 3);
    EXPECT_DOUBLE_EQ(ExactRpm(33.2), 33.2);
}

TEST(BatchElementOutput, TargetFolderAndExtension)
{
    const TTempDir dir;
    const std::string folder = dir.File("out");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(BatchTargetPath(folder), folder + "/");
    // A folder that doesn't exist is still accepted: the leading blanks go, the trailing one stays
    // before the added slash.
    EXPECT_EQ(BatchTargetPath("  /no/such/folder "), "/no/such/folder /");
    // Only the first word counts, in lower case and with a dot in front.
    EXPECT_EQ(BatchOutputExtension(" MP3 (encoder)"), ".mp3");
    EXPECT_EQ(BatchOutputExtension("WAV"), ".wav");
}

// Box texts match whatever their case and outer blanks. A new template starts from the default
// filters, so it shares that value; a text that matches none is taken as a template's name,
// trimmed but with its case kept.
TEST(BatchElementTemplates, BoxTextsMapToSessionValues)
{
    const TBatchTemplateTexts texts{"(no filter)", "(default filters)", "(own template)", "(new template)"};
    EXPECT_EQ(TemplateValue(" (NO FILTER) ", texts), "(none)");
    EXPECT_EQ(TemplateValue("(default filters)", texts), "(default)");
    EXPECT_EQ(TemplateValue("(new template)", texts), "(default)");
    EXPECT_EQ(TemplateValue("(Own Template)", texts), "(user)");
    EXPECT_EQ(TemplateValue(" Vinyl ", texts), "Vinyl");
}

TEST(BatchElementTemplates, ListsNamedSectionsAndAllocatesTheLowestFreeNumber)
{
    const TTempDir dir;
    // Three of the five sections are listed, in file order: 0002 has no name and x3 is no number.
    // The prefix matches in any case, as 0000 shows.
    WriteFileBytes(dir.File("s.ini"), "[Trackprocessor.BatchWizard.FilterTemplate.0001]\nName=Vinyl\n"
                                      "[trackprocessor.batchwizard.filtertemplate.0000]\nName=Tape\n"
                                      "[Trackprocessor.BatchWizard.FilterTemplate.0002]\nNumFilter=0\n"
                                      "[Trackprocessor.BatchWizard.FilterTemplate.x3]\nName=Bad\n"
                                      "[Trackprocessor.BatchWizard.FilterTemplate.0004]\nName=Radio\n");
    const TCacheIniFile ini(dir.File("s.ini"));
    std::vector<TBatchNamedTemplate> list = ListFilterTemplates(ini);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Name, "Vinyl");
    EXPECT_EQ(list[1].Number, 0);
    EXPECT_EQ(list[2].Number, 4);
    // The result is an index into the list, not the template's number: Tape is at index 1 but has
    // number 0.
    EXPECT_EQ(FindOrAddTemplate(list, " TAPE "), 1);
    EXPECT_EQ(FindOrAddTemplate(list, "Live"), 3);
    // Numbers 1, 0 and 4 are taken, so 2 is the lowest free one; a section without a name doesn't
    // hold its number.
    EXPECT_EQ(list[3].Number, 2);
    EXPECT_EQ(BatchTemplateSection(list[3].Number), "Trackprocessor.BatchWizard.FilterTemplate.0002");

    // With each number from 0 to BatchTemplateNumbers - 1 in use a new name gets -1, which callers
    // must check before using it as an index.
    std::vector<TBatchNamedTemplate> full;
    for (int n = 0; n < BatchTemplateNumbers; ++n)
        full.push_back({"T" + std::to_string(n), n});
    EXPECT_EQ(FindOrAddTemplate(full, "One more"), -1);
}

}   // namespace
