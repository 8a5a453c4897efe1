/*
 * Saves and loads a filter's settings through TFilterCfgProfiles against an ini file in a
 * temporary directory. The fixture plays the filter: its OnSave and OnLoad callbacks move two
 * settings between memory and whichever section the profile code hands them. A typical test saves,
 * changes the settings in memory, loads again and compares, and it also opens the file on its own
 * so that equal mistakes in writing and reading cannot cancel out. Settings stored without a
 * profile name sit in [TestFilter] itself, those of profile P in [TestFilter.P]. Refused writes
 * are checked by comparing the whole file before and after.
 */
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A filter with two settings, moved by the profile events.
struct ProfileFixture : testing::Test {
    // The defaults equal the fallbacks that OnLoad passes to the reader. TSettings{} is therefore
    // what a load from a section without keys must give, and the tests compare against it; change
    // both together.
    struct TSettings {
        int Level = 10;
        std::string Mode = "soft";
        bool operator==(const TSettings&) const = default;
    };

    ProfileFixture()
    {
        profiles.FileName = dir.File("settings.ini");
        profiles.Section = "TestFilter";
        // The profile code decides which section to read and passes its name here, so loadedFrom
        // shows the tests whether [TestFilter] or a profile's section was chosen.
        profiles.OnLoad = [this](const TCustomIniReader& aIni, const std::string& aSection) {
            ++loads;
            loadedFrom = aSection;
            current.Level = aIni.ReadInteger(aSection, "Level", 10);
            current.Mode = aIni.ReadString(aSection, "Mode", "soft");
        };
        profiles.OnSave = [this](TCustomIniFile& aIni, const std::string& aSection) {
            aIni.WriteInteger(aSection, "Level", current.Level);
            aIni.WriteString(aSection, "Mode", current.Mode);
        };
    }

    std::string Stored(const std::string& aSection, const std::string& aKey) const
    {
        return TIniFile(profiles.FileName).ReadString(aSection, aKey, "<none>");
    }
    std::string FileText() const { return ReadFileBytes(profiles.FileName); }

    // Declared before the other members, so the directory is created before anything uses it and
    // destroyed after them.
    TTempDir dir;
    TFilterCfgProfiles profiles;
    TSettings current;
    std::string loadedFrom;
    int loads = 0;
};

TEST_F(ProfileFixture, SettingsOfTheSectionItselfComeBack)
{
    current = {25, "hard"};
    ASSERT_TRUE(profiles.WriteProfile("", {}, false, true));
    EXPECT_EQ(Stored("TestFilter", "Level"), "25");
    // Back to the defaults, so 25 and "hard" can only come from the file.
    current = {};
    profiles.LoadProfile("");
    EXPECT_EQ(current, (TSettings{25, "hard"}));
    EXPECT_EQ(loadedFrom, "TestFilter");
    EXPECT_EQ(profiles.UserProfile(), "");
}

// [S] then holds only "User" = P and [S.P] the settings; loading without a name finds them.
TEST_F(ProfileFixture, ProfileInUseIsRememberedInTheSection)
{
    current = {3, "hard"};
    ASSERT_TRUE(profiles.WriteProfile("Quiet", {}, true, true));
    // This call passes no name, so the "Quiet" found under User must have been remembered from the
    // call before it.
    ASSERT_TRUE(profiles.WriteProfile("", {}, true, false));
    EXPECT_EQ(TIniFile(profiles.FileName).ReadSection("TestFilter"), std::vector<std::string>{"User"});
    EXPECT_EQ(Stored("TestFilter", "User"), "Quiet");
    EXPECT_EQ(Stored("TestFilter.Quiet", "Level"), "3");
    current = {};
    profiles.LoadProfile("");
    EXPECT_EQ(current.Level, 3);
    EXPECT_EQ(loadedFrom, "TestFilter.Quiet");
    EXPECT_EQ(profiles.UserProfile(), "Quiet");
}

TEST_F(ProfileFixture, BlanksAndMarksAroundANameDenoteTheSameProfile)
{
    current = {7, "x"};
    ASSERT_TRUE(profiles.WriteProfile("  # Quiet #  ", {}, true, true));
    EXPECT_TRUE(profiles.ProfileExists("Quiet"));
    current = {};
    profiles.LoadProfile("#Quiet#");
    EXPECT_EQ(current.Level, 7);
    // Marks and blanks go from the ends only; the blank inside "a b" stays.
    EXPECT_EQ(TrimProfileName(" ## a b ## "), "a b");
}

TEST_F(ProfileFixture, PresetsLiveInMemoryAndOnlyTheirNameIsStored)
{
    // AddPreset returns the new preset's index. A name that is already there after trimming gives
    // -1 and adds no second entry.
    const int big = profiles.AddPreset("Big");
    ASSERT_EQ(big, 0);
    EXPECT_EQ(profiles.AddPreset(" # Big # "), -1);
    EXPECT_EQ(profiles.PresetNames().size(), 1u);
    profiles.SetPresetValue(big, "Level", "40");
    profiles.SetPresetValue(7, "Level", "1");   // no such preset: ignored

    // The preset sets Level only, so Mode comes out as OnLoad's fallback "soft".
    profiles.LoadProfile(PresetCaption("Big"));
    EXPECT_EQ(current, (TSettings{40, "soft"}));
    EXPECT_EQ(profiles.UserProfile(), "Big");

    ASSERT_TRUE(profiles.WriteProfile("# Big #", {}, true, true));
    EXPECT_EQ(TIniFile(profiles.FileName).ReadSection("TestFilter"), std::vector<std::string>{"Preset"});
    EXPECT_EQ(Stored("TestFilter", "Preset"), "Big");
    EXPECT_EQ(profiles.StoredPreset(), "Big");
    EXPECT_FALSE(TIniFile(profiles.FileName).SectionExists("TestFilter.Big"));
}

TEST_F(ProfileFixture, ProfilesAreTheSectionsNamedAfterTheFilterAndADot)
{
    // The filter's name is matched without regard to case, so [testfilter.Two] counts.
    // [TestFilterX] has no dot after the name and [Other.Three] belongs to another filter, so
    // neither is listed.
    WriteFileBytes(profiles.FileName, "[TestFilter]\nLevel=1\n[TestFilter.One]\nLevel=2\n[testfilter.Two]\nLevel=3\n"
                                      "[TestFilterX]\nLevel=4\n[Other.Three]\nLevel=5\n");
    EXPECT_EQ(profiles.ProfileNames(), (std::vector<std::string>{"One", "Two"}));
    profiles.LoadProfile("two");
    EXPECT_EQ(current.Level, 3);
}

TEST_F(ProfileFixture, AProfileThatIsGoneReadsAsTheSectionsOwnSettings)
{
    // User names a profile without a section. The load falls back to [TestFilter], which has no
    // Level or Mode, so 99 and "x" give way to the defaults and the stale name is dropped.
    WriteFileBytes(profiles.FileName, "[TestFilter]\nUser=Gone\n");
    current = {99, "x"};
    profiles.LoadProfile("");
    EXPECT_EQ(current, TSettings{});
    EXPECT_EQ(profiles.UserProfile(), "");
}

TEST_F(ProfileFixture, DefaultsAreWhatEveryReaderGivesForAMissingKey)
{
    WriteFileBytes(profiles.FileName, "[TestFilter]\nLevel=44\n");
    profiles.LoadProfile("");
    profiles.SetUserProfile("Something");
    // Level is 44 both in the file and in memory at this point; the expected 10 shows that
    // LoadDefaults keeps neither.
    profiles.LoadDefaults();
    EXPECT_EQ(current, TSettings{});
    EXPECT_EQ(profiles.UserProfile(), "");
}

TEST_F(ProfileFixture, AskedBeforeOverwritingAnExistingProfile)
{
    current = {1, "a"};
    int asked = 0;
    const auto refuse = [&](const std::string&) {
        ++asked;
        return false;
    };
    ASSERT_TRUE(profiles.WriteProfile("P", refuse, true, true));   // new: no question
    EXPECT_EQ(asked, 0);
    const std::string before = FileText();
    current = {2, "b"};
    EXPECT_FALSE(profiles.WriteProfile("P", refuse, true, true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(FileText(), before);
    EXPECT_TRUE(profiles.WriteProfile(
        "P", [](const std::string&) { return true; }, true, true));
    EXPECT_EQ(Stored("TestFilter.P", "Level"), "2");
}

TEST_F(ProfileFixture, NothingIsWrittenWhileLoading)
{
    // Starts as true, so that false afterwards can only be the answer of the write refused during
    // the load.
    bool wrote = true;
    profiles.OnLoad = [&](const TCustomIniReader&, const std::string&) {
        EXPECT_TRUE(profiles.Loading());
        wrote = profiles.WriteProfile("", {}, false, true);
        profiles.ClearUserProfile();
    };
    WriteFileBytes(profiles.FileName, "[TestFilter]\nUser=P\n[TestFilter.P]\nLevel=1\n");
    profiles.LoadProfile("");
    EXPECT_FALSE(wrote);
    EXPECT_EQ(profiles.UserProfile(), "P");
    EXPECT_FALSE(profiles.Loading());
}

// A profile name becomes part of a section line: names that would end the section early, start
// another one or carry a key are refused, and the file stays as it was.
TEST_F(ProfileFixture, NamesThatWouldBreakTheFileAreRefused)
{
    current = {5, "x"};
    ASSERT_TRUE(profiles.WriteProfile("", {}, false, true));
    const std::string before = FileText();
    for (const char* name : {"a]b", "a[b", "Level=9", "two\nlines", "cr\rname", "tab\tname", "]\n[Other"}) {
        EXPECT_FALSE(ProfileNameUsable(profiles.Section, name)) << name;
        EXPECT_FALSE(profiles.WriteProfile(name, {}, true, true)) << name;
        EXPECT_EQ(FileText(), before) << name;
    }
    // A dot is allowed within a name, although a dot also parts the filter from the profile, and
    // so are letters outside ASCII.
    for (const char* name : {"Quiet", "Köln 2", "a.b", "x-y (1)"})
        EXPECT_TRUE(ProfileNameUsable(profiles.Section, name)) << name;
}

TEST_F(ProfileFixture, DeletingAProfileErasesItsSection)
{
    current = {5, "x"};
    ASSERT_TRUE(profiles.WriteProfile("P", {}, true, true));
    ASSERT_TRUE(profiles.DeleteProfile("#P#"));
    EXPECT_FALSE(profiles.ProfileExists("P"));
    EXPECT_TRUE(profiles.ProfileNames().empty());
}

}   // namespace
