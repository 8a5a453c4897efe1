/*
 * Checks how the settings for new tracks travel between the ini file, the store and the track
 * records. Load fills the store from the file on its first call, or returns it to the built-in
 * values and drops the saved sections when asked to reset. Save writes the wizard's values
 * together with options and a filter chain taken from tracks, or from the store and the built-in
 * chain when there are none. InitTrack then turns the store's values into a track record. A table
 * of edge values pins the accepted range of each key it names, and the last tests cover the
 * numbered track list and the copying of one track into another.
 */
#include "trackprocessor/ArvTrackProcessorDefaults.h"

#include "audiofiles/MP3ID3v1.h"
#include "foundation/CacheIniFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

class TpDefaultsFile : public testing::Test {
protected:
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the next line of a test opens the file. Earlier content is replaced, not extended.
    void WriteSettings(const std::string& aText) { std::ofstream(file) << aText; }
    std::string Key(const std::string& aKey) const
    {
        return TCacheIniFile(file).ReadString(TrackProcessorSection, aKey, "<none>");
    }

    // Members are initialised in the order of declaration, so dir has to stay in front of file,
    // whose path is built from it.
    TTempDir dir;
    std::string file = dir.File("aurivestra.ini");
    TTrackProcessorDefaultsStore store;
};

TEST_F(TpDefaultsFile, ResetGivesNewTracksTheBuiltInOptionsAndChain)
{
    // The saved values differ from the built-in ones, with StartScale on and a single fiNotch
    // filter, so a reset that did nothing would show. The section Other is there to prove that a
    // reset removes no more than its own two sections.
    WriteSettings("[Trackprocessor]\nStartScale=1\nNumFilter=1\nFilter01=fiNotch\n"
                  "[Trackprocessor.Warning]\nSongInfo=0\n[Other]\nKeep=1\n");
    TCacheIniFile ini(file);
    ASSERT_TRUE(store.Load(ini, false));
    EXPECT_TRUE(store.Values().Options.StartScale);
    ASSERT_TRUE(store.Load(ini, true));

    std::unique_ptr<TTrackProcessorTrack> track;
    // The empty pointer makes InitTrack create the record, and without a source track it is filled
    // from the store's values.
    InitTrack(store.Values(), track, nullptr, false);
    const TTrackProcessorTrackOptions& o = track->Options;
    EXPECT_TRUE(o.UseFilters);
    EXPECT_EQ(o.StartVolume, 80);
    EXPECT_EQ(o.FinalVolume, 95);
    // The initialiser is positional: start volume, final volume, then the switches, of which
    // UseFilters alone is on. Reordering the fields of the struct would change what is compared
    // here.
    EXPECT_EQ(o, (TTrackProcessorTrackOptions{80, 95, true, false, false, false, false, false, false, false}));
    EXPECT_EQ(track->Filters,
              (TTrackProcessorChain{{"fiClickPop", "", 1}, {"fiRumpel", "", 1}, {"fiFFTNoise", "", 1}}));
    ASSERT_TRUE(track->ID3v1 && track->ID3v2);
    const TCacheIniFile after(file);
    EXPECT_FALSE(after.SectionExists(TrackProcessorSection));
    EXPECT_FALSE(after.SectionExists(TrackProcessorWarningSection));
    EXPECT_EQ(after.ReadString("Other", "Keep", ""), "1");
}

TEST_F(TpDefaultsFile, ReadOncePerRunUnlessReset)
{
    WriteSettings("[Trackprocessor]\nTrackPrefix=  side  \nScanPause=3000\n");
    TCacheIniFile ini(file);
    ASSERT_TRUE(store.Load(ini, false));
    EXPECT_EQ(store.Values().TrackPrefix, "side");
    // The store has already been loaded, so this 4000 must not reach it: the next plain Load
    // succeeds but keeps 3000. The reset after that gives 2000, the built-in value, and not the
    // 4000 from the file.
    ini.WriteInteger(TrackProcessorSection, "ScanPause", 4000);
    ASSERT_TRUE(store.Load(ini, false));
    EXPECT_EQ(store.Values().ScanPause, 3000);
    ASSERT_TRUE(store.Load(ini, true));
    EXPECT_EQ(store.Values().ScanPause, 2000);
    EXPECT_EQ(store.Values().TrackPrefix, "track");
}

TEST_F(TpDefaultsFile, SavingWithoutTracksWritesTheBuiltInChain)
{
    TCacheIniFile ini(file);
    TTrackProcessorDefaults wizard;
    wizard.TrackPrefix = " song ";
    wizard.Chain = {{"fiNotch", "Hum", 4}};   // not taken: without tracks the chain is the built-in one
    wizard.Options.StartScale = true;         // nor are the options: the store's are written
    ASSERT_TRUE(store.Save(ini, wizard, nullptr, nullptr));
    // Chain entries are numbered from one with two digits, so three filters end at Filter03 and
    // Filter04 must be missing. The prefix " song " comes from the wizard's values and is stored
    // without its blanks.
    const std::vector<std::pair<std::string, std::string>> written = {
        {"NumFilter", "3"},         {"Filter01", "fiClickPop"},  {"Filter02", "fiRumpel"},
        {"Filter03", "fiFFTNoise"}, {"FilterUserProfile01", ""}, {"FilterNumTimes03", "1"},
        {"Filter04", "<none>"},     {"StartScale", "0"},         {"TrackPrefix", "song"}};
    for (const auto& [key, value] : written)
        EXPECT_EQ(Key(key), value) << key;
}

TEST_F(TpDefaultsFile, SavingTakesOptionsFromTheCurrentTrackAndTheChainFromTheFirst)
{
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(2, store.Values());
    // Track 1 gets its own chain and track 2 its own options, each leaving the other part at the
    // defaults. Swapping the two track arguments of Save would therefore fail both comparisons
    // below.
    tracks.Track(1)->Filters = {{"fiNotch", "Hum 50", 2}, {"fiRumpel", "", 1}};
    tracks.Track(2)->Options.FinalSync = true;
    tracks.Track(2)->Options.FinalVolume = 90;
    {
        TCacheIniFile ini(file);
        ASSERT_TRUE(store.Save(ini, TTrackProcessorDefaults{}, tracks.Track(2), tracks.Track(1)));
    }
    // A second store is needed to see what was written, because one that has already been filled
    // may answer from memory.
    TTrackProcessorDefaultsStore next;
    TCacheIniFile ini(file);
    ASSERT_TRUE(next.Load(ini, false));
    EXPECT_EQ(next.Values().Chain, tracks.Track(1)->Filters);
    EXPECT_EQ(next.Values().Options, tracks.Track(2)->Options);
    // Saving also updates the store that saved, so later tracks get the new chain without another
    // Load.
    EXPECT_EQ(store.Values().Chain, tracks.Track(1)->Filters);
}

// One ini key with the text written for it, and the number that must come out. Field is a function
// because the result may sit in the defaults themselves, in their options, in a chain entry or in
// the chain's length.
struct TpRangeCase {
    const char* Name;
    const char* Key;
    const char* Value;
    std::function<int(const TTrackProcessorDefaults&)> Field;
    int Expected;
};

// GoogleTest finds this overload by name and prints the case's name in messages; without it the
// struct would appear as raw bytes.
void PrintTo(const TpRangeCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class TpDefaultsRange : public TpDefaultsFile, public testing::WithParamInterface<TpRangeCase> {};

TEST_P(TpDefaultsRange, OutOfRangeReadsAsTheBuiltInDefault)
{
    const TpRangeCase& c = GetParam();
    // The store holds other values first: a bad key falls back to the table, not to them.
    std::string text = "[Trackprocessor]\n";
    // The key under test is left out here so that it occurs once in the section. For ScanPause=499
    // the file holds TrackFileMode=2, StartVolume=50 and then ScanPause=499. The "=" in the
    // comparison keeps a key from matching a longer one that begins with it.
    for (const char* held : {"ScanPause=5000", "TrackFileMode=2", "StartVolume=50"})
        if (!std::string(held).starts_with(std::string(c.Key) + "="))
            text += std::string(held) + "\n";
    WriteSettings(text + c.Key + "=" + c.Value + "\n");
    TCacheIniFile ini(file);
    ASSERT_TRUE(store.Load(ini, false));
    EXPECT_EQ(c.Field(store.Values()), c.Expected);
}

// Values just outside a range fall back to the default: 499 and 10000 both give 2000, while 9999
// is kept. The chain length has two rules: -1 gives the built-in three entries, but 150 is cut to
// 100. FilterNumTimes02 belongs to Chain[1], as keys count from one and the vector from zero; that
// entry exists without NumFilter because the built-in chain has three.
INSTANTIATE_TEST_SUITE_P(
    Table, TpDefaultsRange,
    testing::Values(
        TpRangeCase{"ScanPauseLow", "ScanPause", "499", [](auto& d) { return d.ScanPause; }, 2000},
        TpRangeCase{"ScanPauseHigh", "ScanPause", "10000", [](auto& d) { return d.ScanPause; }, 2000},
        TpRangeCase{"ScanPauseInRange", "ScanPause", "9999", [](auto& d) { return d.ScanPause; }, 9999},
        TpRangeCase{"MinTrackLenZero", "ScanMinTrackLen", "0", [](auto& d) { return d.ScanMinTrackLen; }, 90},
        TpRangeCase{"TriggerAboveMinus5", "ScanTriggerDB", "-4", [](auto& d) { return d.ScanTriggerDB; }, -50},
        TpRangeCase{"TriggerBelowMinus90", "ScanTriggerDB", "-91", [](auto& d) { return d.ScanTriggerDB; }, -50},
        TpRangeCase{"FileModeFour", "TrackFileMode", "4", [](auto& d) { return d.TrackFileMode; }, 0},
        TpRangeCase{"FileModeNotANumber", "TrackFileMode", "two", [](auto& d) { return d.TrackFileMode; }, 0},
        TpRangeCase{"RateNotListed", "ResampleFrequency", "44000", [](auto& d) { return d.ResampleFrequency; }, 44100},
        TpRangeCase{"RateListed", "ResampleFrequency", "88200", [](auto& d) { return d.ResampleFrequency; }, 88200},
        TpRangeCase{"BitsTwelve", "ResampleBits", "12", [](auto& d) { return d.ResampleBits; }, 16},
        TpRangeCase{"StartVolumeZero", "StartVolume", "0", [](auto& d) { return d.Options.StartVolume; }, 80},
        TpRangeCase{"FinalVolumeAbove100", "FinalVolume", "101", [](auto& d) { return d.Options.FinalVolume; }, 95},
        TpRangeCase{"SpeedBelowNone", "KCDSpeed", "-2", [](auto& d) { return d.KCDSpeed; }, -1},
        TpRangeCase{"NegativeFormat", "FileFormat", "-1", [](auto& d) { return d.FileFormat; }, 0},
        TpRangeCase{"NegativeChainLength", "NumFilter", "-1", [](auto& d) { return int(d.Chain.size()); }, 3},
        TpRangeCase{"ChainLongerThan100", "NumFilter", "150", [](auto& d) { return int(d.Chain.size()); }, 100},
        TpRangeCase{"RepeatCountZero", "FilterNumTimes02", "0", [](auto& d) { return d.Chain[1].RepeatCount; }, 1},
        TpRangeCase{"RepeatCount20", "FilterNumTimes02", "20", [](auto& d) { return d.Chain[1].RepeatCount; }, 20}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(TpTracks, NumberedFromOneWithSixtyFourBitRanges)
{
    const TTrackProcessorDefaults defaults;
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(3, defaults);
    const int64_t late = int64_t(1) << 33;   // past 32 bits: 54 hours at 44.1 kHz
    tracks.SetTrackRange(3, late, late + 44099);
    // Numbers 0 and 4 lie just outside a list of three. Setting them must be ignored without
    // disturbing track 3, which is read next.
    tracks.SetTrackRange(0, 1, 2);
    tracks.SetTrackRange(4, 1, 2);
    int64_t start = 0, stop = 0;
    tracks.GetTrackRange(3, start, stop);
    EXPECT_EQ(start, late);
    EXPECT_EQ(stop, late + 44099);
    // On the first pass start and stop still hold the range of track 3, so the -1 must be written
    // by the call and cannot be left over.
    for (const int outside : {0, 4, -1}) {
        tracks.GetTrackRange(outside, start, stop);
        EXPECT_EQ(start, -1) << outside;
        EXPECT_EQ(stop, -1) << outside;
    }
    // Shrinking the list drops the tracks at its end, and asking for one of them then gives a null
    // pointer.
    tracks.SetTrackCount(1, defaults);
    EXPECT_EQ(tracks.Count(), 1);
    EXPECT_EQ(tracks.Track(2), nullptr);
    tracks.ClearTracks();
    EXPECT_EQ(tracks.Count(), 0);
}

TEST(TpTracks, CopyTakesRangeOptionsAndChainButNotNamesOrTags)
{
    const TTrackProcessorDefaults defaults;
    std::unique_ptr<TTrackProcessorTrack> source, copy;
    InitTrack(defaults, source, nullptr, true);
    source->FileName = "side-a.wav";
    source->OutputFileName = "01 Intro";
    source->Start = 588;
    source->Stop = 44099;
    source->Options.HumanScale = true;
    source->Filters = {{"fiDCOffset", "", 2}};
    source->ID3v1->SetTitle("Intro");
    source->ID3v1Assigned = true;
    // The source is given and copy is still empty, so the record is created and then takes over
    // file name, range, options and chain. Output name and tag content belong to the single track
    // and start out empty.
    InitTrack(defaults, copy, source.get(), false);
    EXPECT_EQ(copy->FileName, "side-a.wav");
    EXPECT_EQ(copy->Start, 588);
    EXPECT_EQ(copy->Stop, 44099);
    EXPECT_EQ(copy->Options, source->Options);
    EXPECT_EQ(copy->Filters, source->Filters);
    EXPECT_EQ(copy->OutputFileName, "");
    EXPECT_EQ(copy->ID3v1->Title(), "");
    EXPECT_FALSE(copy->ID3v1Assigned);

    // Without a source an existing record gets the defaults again but keeps its name and tags.
    copy->OutputFileName = "kept";
    InitTrack(defaults, copy, nullptr, false);
    EXPECT_EQ(copy->FileName, "");
    EXPECT_EQ(copy->Stop, 0);
    EXPECT_EQ(copy->Filters, BuiltInChain());
    EXPECT_EQ(copy->OutputFileName, "kept");
}

}   // namespace
