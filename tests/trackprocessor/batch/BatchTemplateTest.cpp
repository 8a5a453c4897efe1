// Filter templates and batch track data: what a section holds is read and written as the batch
// wizard's sessions and settings keep it, and Python's ini reader reads the same.
#include "trackprocessor/batch/ArvTrackProcessorBatchTemplate.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

#include "foundation/CacheIniFile.h"
#include "support/Python.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using TBatchEntries = std::vector<std::pair<std::string, std::string>>;

// Flattens a template into name and profile pairs, so that one EXPECT_EQ checks names, profiles,
// order and count together. It indexes both lists up to Count(), so it relies on FilterNames() and
// UserProfiles() running in parallel.
TBatchEntries EntriesOf(const TTrackProcessorBatchTemplate& aTemplate)
{
    TBatchEntries entries;
    for (int i = 0; i < aTemplate.Count(); ++i)
        entries.emplace_back(aTemplate.FilterNames()[size_t(i)], aTemplate.UserProfiles()[size_t(i)]);
    return entries;
}

// One row of the read table: the lines put below the [T] header and the entries ReadTemplate must
// make of them, in file order.
struct TTemplateReadCase {
    const char* Name;
    const char* Section;   // the section's lines
    TBatchEntries Expected;
};

class BatchTemplateRead : public testing::TestWithParam<TTemplateReadCase> {};

TEST_P(BatchTemplateRead, ReadsTheEntriesTheSectionHolds)
{
    const TTemplateReadCase& c = GetParam();
    const TTempDir dir;
    // The decoy section in front holds a valid entry, so a reader that ignored the section name
    // would return fiNotch. With an empty Section the file still ends in a bare [T] header, so
    // that row reads a section without keys.
    WriteFileBytes(dir.File("t.ini"), std::string("[Other]\nNumFilter=1\nFilter01=fiNotch\n[T]\n") + c.Section);
    const TCacheIniFile ini(dir.File("t.ini"));
    TTrackProcessorBatchTemplate read;
    // An entry present before the read shows that ReadTemplate replaces the contents instead of
    // appending. The rows that expect an empty list would otherwise come back with "stale" in it.
    read.AddFilter("stale", "stale");
    read.ReadTemplate(ini, "T");
    EXPECT_EQ(EntriesOf(read), c.Expected);
}

// A skipped empty entry closes the gap but keeps the pairing: with Filter02 empty, Filter03
// becomes the second entry and still takes FilterUserProfile03. HugeCountLimited fixes the bound
// on the count: key 9999 is read, key 10000 is not. ThreeDigitKeys passes over the 99 absent keys
// and finds number 100 without a leading zero.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchTemplateRead,
    testing::Values(TTemplateReadCase{"EmptyEntrySkipped",
                                      "NumFilter=3\nFilter01=fiClickPop\nFilter02=\nFilter03=fiDCOffset\n"
                                      "FilterUserProfile03=Vinyl\n",
                                      {{"fiClickPop", ""}, {"fiDCOffset", "Vinyl"}}},
                    TTemplateReadCase{"MissingSectionIsEmpty", "", {}},
                    TTemplateReadCase{"NegativeCountReadsNothing", "NumFilter=-4\nFilter01=fiClickPop\n", {}},
                    TTemplateReadCase{"CountNoNumber", "NumFilter=x\nFilter01=fiClickPop\n", {}},
                    TTemplateReadCase{"OnlyTheCountedEntries",
                                      "NumFilter=1\nFilter01=fiClickPop\nFilter02=fiNotch\n",
                                      {{"fiClickPop", ""}}},
                    TTemplateReadCase{"HugeCountLimited",
                                      "NumFilter=2000000000\nFilter01=fiClickPop\nFilter9999=fiNotch\n"
                                      "Filter10000=fiGap\n",
                                      {{"fiClickPop", ""}, {"fiNotch", ""}}},
                    TTemplateReadCase{"ThreeDigitKeys",
                                      "NumFilter=100\nFilter100=VST:urn:x\nFilterUserProfile100=Warm\n",
                                      {{"VST:urn:x", "Warm"}}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Writing two entries over a section of five leaves no stale key behind, keeps the owner's own
// keys, writes no key for an empty profile and uses at least two digits; Python reads the same.
TEST(BatchTemplateWrite, ReplacesTheEntriesAndDeletesStaleKeys)
{
    const TTempDir dir;
    const std::string file = dir.File("settings.ini");
    {
        TCacheIniFile ini(file);
        // This key belongs to the section's owner and not to the template, so both writes below
        // must leave it in place.
        ini.WriteString("T", "Name", "Live");
        TTrackProcessorBatchTemplate five;
        for (const char* name : {"fiA", "fiB", "fiC", "fiD", "fiE"})
            five.AddFilter(name, std::string("P") + name);
        // The second write goes through the same ini object before anything is flushed, so the old
        // NumFilter of 5 has to be found in the cached section for entries 3 to 5 to be deleted.
        five.WriteTemplate(ini, "T");
        TTrackProcessorBatchTemplate two;
        two.AddFilter("fiClickPop", "");
        // The empty profile must produce no key, while the next one starts with "#", which an ini
        // reader could mistake for a comment.
        two.AddFilter("fiNotch", "# Hum 50 Hz #");
        two.WriteTemplate(ini, "T");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(PythonIniValues(file, {"T/Name", "T/NumFilter", "T/Filter01", "T/FilterUserProfile01", "T/Filter02",
                                     "T/FilterUserProfile02", "T/Filter03", "T/FilterUserProfile03", "T/Filter05",
                                     "T/FilterUserProfile05"}),
              (std::vector<std::string>{"Live", "2", "fiClickPop", "<none>", "fiNotch", "# Hum 50 Hz #", "<none>",
                                        "<none>", "<none>", "<none>"}));
    const TCacheIniFile ini(file);
    TTrackProcessorBatchTemplate read;
    read.ReadTemplate(ini, "T");
    // The missing profile key comes back as an empty string, so leaving it out loses nothing in
    // the round trip.
    EXPECT_EQ(EntriesOf(read), (TBatchEntries{{"fiClickPop", ""}, {"fiNotch", "# Hum 50 Hz #"}}));
}

TEST(BatchTemplateWrite, HundredthEntryHasThreeDigits)
{
    const TTempDir dir;
    const std::string file = dir.File("settings.ini");
    TTrackProcessorBatchTemplate many;
    // Counting from 1 makes the number in the name equal the number in the key, so "fi9" must turn
    // up under Filter09.
    for (int i = 1; i <= 100; ++i)
        many.AddFilter("fi" + std::to_string(i), "");
    {
        // There is no UpdateFile call here: the file has to be on disk once this scope closes,
        // because Python opens it right after.
        TCacheIniFile ini(file);
        many.WriteTemplate(ini, "T");
    }
    EXPECT_EQ(PythonIniValues(file, {"T/NumFilter", "T/Filter09", "T/Filter10", "T/Filter99", "T/Filter100"}),
              (std::vector<std::string>{"100", "fi9", "fi10", "fi99", "fi100"}));
}

// A damaged count of the old section does not make the writer delete billions of keys.
TEST(BatchTemplateWrite, HugeOldCountIsLimited)
{
    const TTempDir dir;
    // The count is the largest signed 32-bit value, while two entries really exist.
    WriteFileBytes(dir.File("t.ini"), "[T]\nNumFilter=2147483647\nFilter01=a\nFilter02=b\n");
    TCacheIniFile ini(dir.File("t.ini"));
    TTrackProcessorBatchTemplate one;
    one.AddFilter("fiGap", "");
    one.WriteTemplate(ini, "T");
    // Limiting the old count must not stop the cleanup: Filter02 lies beyond the new count of 1
    // and has to go. Both checks read the cached object, so no flush is needed.
    EXPECT_EQ(ini.ReadString("T", "Filter02", "<none>"), "<none>");
    EXPECT_EQ(ini.ReadInteger("T", "NumFilter", -1), 1);
}

TEST(BatchTemplate, OneDefaultEntryInAnyCaseKeepsTheDefaultChain)
{
    // The name alone decides, in any case and with or without a profile, but it must be the sole
    // entry: the default next to fiClickPop does not count, and neither does an empty list.
    const std::vector<std::pair<TBatchEntries, bool>> cases{{{{"(default)", "(default)"}}, true},
                                                            {{{"(DeFault)", ""}}, true},
                                                            {{}, false},
                                                            {{{"(default)", ""}, {"fiClickPop", ""}}, false},
                                                            {{{"fiClickPop", ""}}, false}};
    for (const auto& [entries, keeps] : cases) {
        TTrackProcessorBatchTemplate t;
        for (const auto& [name, profile] : entries)
            t.AddFilter(name, profile);
        EXPECT_EQ(t.KeepsDefaultChain(), keeps) << entries.size();
    }
}

TEST(BatchTrackData, AssignCopiesTrackDataOnlyAndNeverTheOwner)
{
    QObject owner;
    TTrackProcessorTrackData source(&owner);
    source.OutputName = "03 X - Y";
    source.Start = 100;
    source.Stop = 900;
    source.ID3v1.SetTitle("Y");
    source.ID3v2.SetArtist("X");
    TTrackProcessorTrackData target(nullptr);
    target.Start = target.Stop = -1;

    // Assign accepts any QObject pointer. One that is no track data, or null, must leave the
    // target as it was, which the -1 positions and the empty name show.
    target.Assign(&owner);
    target.Assign(nullptr);
    EXPECT_TRUE(target.OutputName.empty());
    EXPECT_EQ(target.Start, -1);
    EXPECT_EQ(target.Stop, -1);

    target.Assign(&source);
    EXPECT_EQ(target.OutputName, "03 X - Y");
    EXPECT_EQ(target.Start, 100);
    EXPECT_EQ(target.Stop, 900);
    EXPECT_EQ(target.ID3v1.Title(), "Y");
    EXPECT_EQ(target.ID3v2.Artist(), "X");
    // The source has a parent, the target has none and must stay so: copying the parent would hand
    // the target's lifetime to the source's owner.
    EXPECT_EQ(target.parent(), nullptr);
}

}   // namespace
