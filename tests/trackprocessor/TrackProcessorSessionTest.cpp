/*
 * Saves track processor sessions to INI-like .ktp files with WriteSessionFile, loads them with
 * ReadSessionFile and compares settings, tracks, tags and source lists. KtpFile gives each test
 * its own temporary folder and a filled session, which the tests may change before saving. KtpRead
 * takes hand-written file text from a table instead and runs the row's check on the contents read.
 * Both load through ReadKtp, so the fallback folder and the number of formats are the same
 * throughout. Key order is judged by Python's configparser, independently of the project's own
 * reader.
 */
#include "trackprocessor/TrackProcessorSession.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "support/FileSizeLimit.h"
#include "support/Python.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <tuple>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Upper bound for TrackFormat when reading: indices 0 to 5 are accepted, so the fixture's 3
// survives, while the table's 6 falls back to 0.
constexpr int KtpFormats = 6;

// A session as a user leaves it: three tracks of a recording with their own chains, tags and names.
struct TKtpFixture {
    TTrackProcessorDefaults defaults;
    TTrackProcessorSettings settings;
    TTrackProcessorTracks tracks;

    TKtpFixture()
    {
        // FileMode and Resample are not assigned below, and the recording test relies on both
        // being off: a recording is saved with Resample=0, and the value read is compared with
        // this one.
        settings = SettingsFromDefaults(defaults, {});
        settings.TargetFolder = "/music/out/";
        settings.TrackPrefix = "side A";
        settings.TrackStartNr = 5;
        settings.FileFormat = 3;
        settings.TrackFileMode = 2;
        // Survives a round trip only because track 1 has an output name below; the reader drops
        // the flag when no track has a name that is not blank.
        settings.UseOutputFileNames = true;
        settings.SongInfoTrackEnum = false;
        settings.KCDBurn = true;
        settings.KCDDiskAtOnce = true;
        settings.KCDSpeed = 8;
        settings.KCDDriveIndex = 1;
        settings.KCDFile = "/burn/list.kcd";
        settings.ResampleFrequency = 48000;
        settings.ResampleBits = 24;
        settings.ResampleStereo = false;
        settings.PreProcess.iRIAA = true;
        settings.PreProcess.iRIAAvolume = -9;
        settings.PreProcess.Resample = true;
        settings.PreProcess.ResampleIndex = 5;
        settings.PreProcess.Equalization = true;
        settings.PreProcess.EqualizationType = 2;
        // The tracks must exist before Track(n) is dereferenced; they are numbered from 1.
        tracks.SetTrackCount(3, defaults);
        for (int n = 1; n <= 3; ++n) {
            TTrackProcessorTrack& t = *tracks.Track(n);
            // Cut to 32 bits, track 1's start of 5,000,000,000 would come back as 705,032,704.
            t.Start = int64_t(n) * 5'000'000'000;   // beyond 32 bits
            // 44100 * 180 is 7,938,000 samples, and with the last one included track 1 stops at
            // 5,007,937,999.
            t.Stop = t.Start + 44100 * 180 - 1;
        }
        TTrackProcessorTrack& first = *tracks.Track(1);
        first.OutputFileName = "01 Intro";
        first.Options.StartScale = true;
        first.Options.StartVolume = 70;
        first.Options.HumanScale = true;
        // The three entries cover a profile with angle brackets, an empty profile and a profile
        // with a tab. Their order is part of the comparison.
        first.Filters = {{"fiClickPop", "Heavy <crackle>", 2}, {"fiNotch", "", 1}, {"fiFFTNoise", "hiss\tprofile", 3}};
        first.ID3v1->SetEnabled(true);
        // The tab and the "<" need escaping in the file, while the ">" does not.
        first.ID3v1->SetTitle("Intro\tPart <1>");
        first.ID3v1->SetArtist("The Band");
        first.ID3v1->SetTrack(5);
        first.ID3v1->SetGenre(17);
        first.ID3v2->SetEnabled(true);
        first.ID3v2->SetTitle("Intro\tPart <1> > end");
        first.ID3v2->SetComposer("Someone");
        first.ID3v2->SetTrack("5");
        first.ID3v2->SetURL("http://example.org/a<b");
        // An emptied chain has to come back empty and not be refilled from the defaults.
        tracks.Track(2)->Filters.clear();
        tracks.Track(3)->Options.ClippingProtection = true;
        // Only the ID3v2 tag is switched on here, so the two enabled states must be stored
        // separately.
        tracks.Track(3)->ID3v2->SetEnabled(true);
        tracks.Track(3)->ID3v2->SetAlbum("Album");
    }
};

// The count is asserted first because the loop dereferences aRead.Track(n) for each written track.
// A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectSameTracks(const TTrackProcessorTracks& aRead, const TTrackProcessorTracks& aWritten)
{
    ASSERT_EQ(aRead.Count(), aWritten.Count());
    for (int n = 1; n <= aWritten.Count(); ++n) {
        SCOPED_TRACE("track " + std::to_string(n));
        const TTrackProcessorTrack& a = *aRead.Track(n);
        const TTrackProcessorTrack& b = *aWritten.Track(n);
        EXPECT_EQ(a.FileName, b.FileName);
        EXPECT_EQ(a.OutputFileName, b.OutputFileName);
        EXPECT_EQ(a.Start, b.Start);
        EXPECT_EQ(a.Stop, b.Stop);
        EXPECT_EQ(a.Options, b.Options);
        EXPECT_EQ(a.Filters, b.Filters);
        EXPECT_EQ(a.ID3v1->Enabled(), b.ID3v1->Enabled());
        EXPECT_EQ(a.ID3v1->Record(), b.ID3v1->Record());
        EXPECT_EQ(a.ID3v2->Enabled(), b.ID3v2->Enabled());
        // Runs one comparison over pointers to the getters, so a new text field needs only its
        // getter in this list. The raw pointer from get() is needed because the smart pointer has
        // no ->* operator.
        for (const auto get : {&TMP3ID3v2::Title, &TMP3ID3v2::Artist, &TMP3ID3v2::Album, &TMP3ID3v2::Track,
                               &TMP3ID3v2::Genre, &TMP3ID3v2::Composer, &TMP3ID3v2::URL, &TMP3ID3v2::Comment})
            EXPECT_EQ((a.ID3v2.get()->*get)(), (b.ID3v2.get()->*get)());
        // Tags filled by the reader must count as unmodified, although nobody has saved them
        // since.
        EXPECT_FALSE(a.ID3v1->Modified() || a.ID3v2->Modified());
    }
}

// aContents goes in as well as out: a setting the caller put there can remain when the file gives
// no usable value, as KCDSpeed does in KtpRead. The fixed folder becomes TargetFolder when the
// file names none.
TSessionReadResult ReadKtp(const std::string& aFile, TTrackProcessorSessionContents& aContents,
                           const TTrackProcessorDefaults& aDefaults = {})
{
    return ReadSessionFile(aFile, aDefaults, "/configured/save/", KtpFormats, aContents);
}

class KtpFile : public testing::Test {
protected:
    void Write(const std::string& aName, const std::string& aText) { std::ofstream(dir.File(aName)) << aText; }

    TTempDir dir;
    TKtpFixture fix;
};

TEST_F(KtpFile, ARecordingSessionReadsBackAsItWasSaved)
{
    const std::string file = dir.File("evening.ktp");
    const std::string source = dir.File("side a.wav");
    // An empty string means success; otherwise the text is the reason for the failure. The source
    // is never created on disk, so neither saving nor loading depends on its existence.
    ASSERT_EQ(WriteSessionFile(file, fix.settings, fix.tracks, {{source}}), "");
    // The fixture edited this tag, so saving is what leaves it unmodified.
    EXPECT_FALSE(fix.tracks.Track(1)->ID3v1->Modified());

    TTrackProcessorSessionContents read;
    ASSERT_EQ(ReadKtp(file, read), TSessionReadResult::Read);
    ExpectSameTracks(read.Tracks, fix.tracks);
    const TTrackProcessorSettings& s = read.Settings;
    const TTrackProcessorSettings& w = fix.settings;
    // std::tie compares the whole group by reference as one tuple, so a mismatch in any field
    // fails the group without naming the field.
    EXPECT_EQ(std::tie(s.TrackPrefix, s.TrackStartNr, s.FileFormat, s.TrackFileMode, s.SongInfoTrackEnum,
                       s.SongInfoSyncID3v1v2, s.UseOutputFormat, s.UseSameSettingsForAllTracks),
              std::tie(w.TrackPrefix, w.TrackStartNr, w.FileFormat, w.TrackFileMode, w.SongInfoTrackEnum,
                       w.SongInfoSyncID3v1v2, w.UseOutputFormat, w.UseSameSettingsForAllTracks));
    EXPECT_EQ(std::tie(s.KCDBurn, s.KCDDiskAtOnce, s.KCDNoPause, s.KCDSimulation, s.KCDAutoStart, s.KCDSpeed,
                       s.KCDDriveIndex),
              std::tie(w.KCDBurn, w.KCDDiskAtOnce, w.KCDNoPause, w.KCDSimulation, w.KCDAutoStart, w.KCDSpeed,
                       w.KCDDriveIndex));
    EXPECT_EQ(std::tie(s.ResampleFrequency, s.ResampleBits, s.ResampleStereo, s.Resample),
              std::tie(w.ResampleFrequency, w.ResampleBits, w.ResampleStereo, w.Resample));
    EXPECT_EQ(s.TargetFolder, "/music/out/");
    EXPECT_TRUE(s.UseOutputFileNames);
    // No key in a saved recording states the file mode; the reader has to conclude it from the
    // rest of the file.
    EXPECT_FALSE(s.FileMode);
    EXPECT_EQ(s.PreProcess, fix.settings.PreProcess);
    EXPECT_EQ(read.Settings.KCDFile, "/burn/list.kcd");
    // The bare name in the file is joined to the session's folder again, which gives back the full
    // path.
    EXPECT_EQ(read.Source.SampleFiles, std::vector<std::string>{source});

    // The source beside the session is stored by its name alone, and the tab as "<09>".
    const std::string text = ReadFileBytes(file);
    // Lines end in CR LF, and the searched text includes the ending so that nothing may follow the
    // value.
    EXPECT_NE(text.find("SampleFile=side a.wav\r\n"), std::string::npos) << text;
    // "<1>" turns into "<3C>1>": an opening bracket would start an escape and must be written as
    // its hex code, while a closing one can stand alone.
    EXPECT_NE(text.find("ID3v1Title=Intro<09>Part <3C>1>\r\n"), std::string::npos) << text;
}

TEST_F(KtpFile, KeysStandInTheirOrderForAnOutsideIniReader)
{
    if (PythonWith("configparser").empty())
        GTEST_SKIP() << "python3 with configparser is not installed";
    const std::string file = dir.File("order.ktp");
    TTrackProcessorTracks two;
    two.SetTrackCount(2, fix.defaults);
    // One filter without a profile gives Filter01 and FilterNumTimes01 but no FilterUserProfile01,
    // which is why the expected track keys lack it.
    two.Track(1)->Filters = {{"fiNotch", "", 1}};
    // Neither source lies beside the session, so both keep their full paths. The first goes under
    // SampleFile and the second under SampleFile0002.
    ASSERT_EQ(WriteSessionFile(file, fix.settings, two, {{"/elsewhere/a.wav", "/elsewhere/b.wav"}}), "");
    // configparser lower-cases keys unless optionxform is replaced, which would hide a change in
    // their spelling. The raw parser leaves "%" in values alone, and strict=False accepts repeated
    // keys.
    const std::string reader = "configparser\n"
                               "ini = configparser.RawConfigParser(strict=False)\n"
                               "ini.optionxform = str\n"
                               "ini.read("
                               "'" +
                               file +
                               "'"
                               ")";
    // The expression runs once per item: "*" yields the section names, any other item the keys of
    // that section, both in file order.
    const std::vector<std::string> keys =
        PythonForEach(reader, "','.join(ini.sections()) if t == '*' else ','.join(ini[t].keys())",
                      {"*", "Session", "Session.Preprocess", "Track0001"});
    // Without the full four answers the indexing below would run past the end.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], "Session,Session.Preprocess,Track0001,Track0002");
    EXPECT_EQ(keys[1], "ID,KCDBurn,KCDSimulation,KCDDiskAtOnce,KCDNoPause,KCDAutoStart,KCDSpeed,KCDDriveIndex,"
                       "KCDFile,TargetDir,NumTracks,TrackPrefix,TrackStartNr,TrackFormat,TrackFileMode,"
                       "UseSameSettingsForAllTracks,UseOutputFormat,UseOutputFileNames,SongInfoSyncID3v1v2,"
                       "SongInfoTrackEnum,Resample,ResampleFrequency,ResampleBits,ResampleStereo,SampleFile,"
                       "SampleFile0002");
    EXPECT_EQ(keys[2], "iRIAA,iRIAAvolume,Resample,ResampleIndex,ResamplePercentX100,Equalization,"
                       "EqualizationType,EqualizationVolume,EqualizationRumbleFilter");
    EXPECT_EQ(keys[3], "Start,Stop,UseFilters,StartScale,StartVolume,FinalScale,FinalVolume,FinalSync,MeanScale,"
                       "MaintainStereoRatio,HumanScale,ClippingProtection,Filter01,FilterNumTimes01");
    // Flags are written as 1 and 0. KCDBurn is on in the fixture, and Resample is 0 because this
    // is a recording.
    const std::vector<std::string> values =
        PythonIniValues(file, {"Session/ID", "Session/KCDBurn", "Session/Resample", "Session/SampleFile0002"});
    EXPECT_EQ(values, (std::vector<std::string>{"KTP", "1", "0", "/elsewhere/b.wav"}));
}

TEST_F(KtpFile, AFileModeSessionKeepsItsFilesAndResampling)
{
    fix.settings.FileMode = true;
    fix.settings.Resample = true;
    // In file mode each track names its own input file instead of a range in a shared recording.
    for (int n = 1; n <= 3; ++n)
        fix.tracks.Track(n)->FileName = "/music/in/" + std::to_string(n) + ".mp3";
    const std::string file = dir.File("files.ktp");
    // The source list is passed all the same, but file mode must leave it out of the file.
    ASSERT_EQ(WriteSessionFile(file, fix.settings, fix.tracks, {{"/ignored.wav"}}), "");
    const std::string text = ReadFileBytes(file);
    EXPECT_EQ(text.find("SampleFile"), std::string::npos);
    // The line break in front matters: "Start=" alone would also match the end of "KCDAutoStart=".
    EXPECT_EQ(text.find("\r\nStart="), std::string::npos);
    EXPECT_NE(text.find("Resample=1"), std::string::npos);

    TTrackProcessorSessionContents read;
    ASSERT_EQ(ReadKtp(file, read), TSessionReadResult::Read);
    EXPECT_TRUE(read.Settings.FileMode);
    EXPECT_TRUE(read.Settings.Resample);
    EXPECT_TRUE(read.Source.SampleFiles.empty());
    EXPECT_EQ(read.Tracks.Track(3)->FileName, "/music/in/3.mp3");
    // Positions are not saved in file mode, so the fixture's 15,000,000,000 for track 3 is read as
    // 0.
    EXPECT_EQ(read.Tracks.Track(3)->Start, 0);

    // From a recording the resampling box is not kept.
    fix.settings.FileMode = false;
    // The tracks lose their file names so that the same fixture describes a recording again.
    for (int n = 1; n <= 3; ++n)
        fix.tracks.Track(n)->FileName.clear();
    ASSERT_EQ(WriteSessionFile(file, fix.settings, fix.tracks, {{"/x.wav"}}), "");
    // settings.Resample is still true here. The preprocess section writes 1 for its own Resample,
    // so a 0 can only come from the session's key.
    EXPECT_NE(ReadFileBytes(file).find("Resample=0"), std::string::npos);
}

TEST_F(KtpFile, AMovedSessionFolderStillFindsItsSource)
{
    const fs::path before = dir.Path() / "before", after = dir.Path() / "after";
    fs::create_directories(before);
    // Both sources lie in the session's folder, so they are stored by name and carry no trace of
    // "before".
    ASSERT_EQ(WriteSessionFile((before / "s.ktp").string(), fix.settings, fix.tracks,
                               {{(before / "rec.wav").string(), (before / "rec2.wav").string()}}),
              "");
    fs::rename(before, after);
    TTrackProcessorSessionContents read;
    ASSERT_EQ(ReadKtp((after / "s.ktp").string(), read), TSessionReadResult::Read);
    // The names are resolved against the folder the session is read from, not the one it was
    // written to. The same list must also reach Settings.SourceFiles.
    const std::vector<std::string> moved{(after / "rec.wav").string(), (after / "rec2.wav").string()};
    EXPECT_EQ(read.Source.SampleFiles, moved);
    EXPECT_EQ(read.Settings.SourceFiles, moved);
}

// One row of the reader table: the file's text, the expected result and an optional check. Check
// is null where the result says enough, and aFolder is the temporary folder the file was read
// from.
struct KtpReadCase {
    const char* Name;
    const char* Text;
    TSessionReadResult Result;
    std::function<void(const TTrackProcessorSessionContents&, const std::string& aFolder)> Check;
};

class KtpRead : public testing::TestWithParam<KtpReadCase> {};

TEST_P(KtpRead, FollowsTheReadersRules)
{
    const KtpReadCase& c = GetParam();
    TTempDir dir;
    // The base name matters, since rows without a real source name expect "night.wav" beside the
    // session.
    const std::string file = dir.File("night.ktp");
    std::ofstream(file) << c.Text;
    TTrackProcessorDefaults defaults;
    // These two defaults are recognisable values: a row with TrackFileMode=two must end at 1, and
    // one with FinalVolume=loud at 77.
    defaults.TrackFileMode = 1;
    defaults.Options.FinalVolume = 77;
    TTrackProcessorSessionContents read;
    // Set before reading, because an unusable KCDSpeed leaves the caller's value: "fast" and 0
    // both end at 12.
    read.Settings.KCDSpeed = 12;
    ASSERT_EQ(ReadKtp(file, read, defaults), c.Result);
    if (c.Check)
        c.Check(read, dir.Path().string());
}

// The rows use bare LF line ends while the writer produces CR LF, so the reader has to accept
// both.
const KtpReadCase KtpReadCases[] = {
    {"WrongIdIsRefused", "[Session]\nID=KTB\nNumTracks=2\n", TSessionReadResult::InvalidId, nullptr},
    {"MissingIdIsRefused", "[Other]\nID=KTP\n", TSessionReadResult::InvalidId, nullptr},
    {"IdInAnyCase", "[Session]\nID= ktp \n", TSessionReadResult::Read, nullptr},
    {"ShortSectionNames",
     "[Session]\nID=KTP\nNumTracks=3\n[Track01]\nStart=10\nStop=20\n[Track2]\nStart=30\nStop=40\n"
     "[Track003]\nStart=50\nStop=60\n",
     TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         // Section numbers count by value and not by padding: Track01, Track2 and Track003 are
         // tracks 1, 2 and 3.
         ASSERT_EQ(r.Tracks.Count(), 3);
         EXPECT_EQ(r.Tracks.Track(1)->Start, 10);
         EXPECT_EQ(r.Tracks.Track(2)->Stop, 40);
         EXPECT_EQ(r.Tracks.Track(3)->Start, 50);
     }},
    {"TheChainEndsAtItsHighestFilter",
     "[Session]\nID=KTP\nNumTracks=1\n[Track0001]\nFilter01=fiA\nFilterNumTimes01=4\nFilter03=fiC\n"
     "FilterUserProfile03=Soft<3C>er\nFilterNumTimes03=x\n",
     TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         // The highest number sets the length, so the gap at 02 becomes an empty entry that
         // repeats once. "Soft<3C>er" is unescaped to "Soft<er", and the count "x" gives 1.
         EXPECT_EQ(r.Tracks.Track(1)->Filters,
                   (TTrackProcessorChain{{"fiA", "", 4}, {"", "", 1}, {"fiC", "Soft<er", 1}}));
     }},
    {"EmptySampleFileMeansTheSessionsWav", "[Session]\nID=KTP\nSampleFile=\n", TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string& aFolder) {
         EXPECT_EQ(r.Source.SampleFiles, std::vector<std::string>{aFolder + "/night.wav"});
     }},
    {"StarWavMeansTheSessionsWav", "[Session]\nID=KTP\nSampleFile=*.WAV\n", TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string& aFolder) {
         EXPECT_EQ(r.Source.SampleFiles, std::vector<std::string>{aFolder + "/night.wav"});
     }},
    {"CDSourceStaysAsWritten", "[Session]\nID=KTP\nSampleFile=CDROM: sr0 | 88200 | 100.0 | a/b\n",
     TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         // A CD source must not be joined to the session's folder, although it is no absolute path
         // and contains a slash.
         EXPECT_EQ(r.Source.SampleFiles, std::vector<std::string>{"CDROM: sr0 | 88200 | 100.0 | a/b"});
     }},
    {"NoNumberGivesTheDefault",
     "[Session]\nID=KTP\nNumTracks=1\nTrackFileMode=two\nTrackStartNr=1e3\nKCDSpeed=fast\n"
     "[Track0001]\nStart=12abc\nFinalVolume=loud\nStartVolume=400\nUseFilters=yes\nFilter01=fiA\nFilterNumTimes01="
     "1000000\n",
     TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         EXPECT_EQ(r.Settings.TrackFileMode, 1);
         // A number must be valid as a whole: "1e3" gives 1 by fallback, and "12abc" below gives 0
         // rather than 12.
         EXPECT_EQ(r.Settings.TrackStartNr, 1);
         EXPECT_EQ(r.Settings.KCDSpeed, 12);
         EXPECT_EQ(r.Tracks.Track(1)->Start, 0);
         EXPECT_EQ(r.Tracks.Track(1)->Options.FinalVolume, 77);
         // 400 is a number but out of range, and it comes back as 80. The repeat count of 1000000
         // likewise returns to 1.
         EXPECT_EQ(r.Tracks.Track(1)->Options.StartVolume, 80);
         EXPECT_EQ(r.Tracks.Track(1)->Filters.front().RepeatCount, 1);
         EXPECT_TRUE(r.Tracks.Track(1)->Options.UseFilters);
     }},
    {"IndicesAreClamped", "[Session]\nID=KTP\nNumTracks=2000000\nTrackFormat=6\nTrackFileMode=9\n",
     TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         EXPECT_EQ(r.Tracks.Count(), MaxSessionTracks);
         // The rules differ: a format of 6 with six formats goes to the first one and not to 5,
         // whereas a file mode of 9 stops at the last mode.
         EXPECT_EQ(r.Settings.FileFormat, 0);
         EXPECT_EQ(r.Settings.TrackFileMode, SessionFileModeCount - 1);
     }},
    {"NegativeTrackCountIsNone", "[Session]\nID=KTP\nNumTracks=-4\nTrackFileMode=-1\n", TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         EXPECT_EQ(r.Tracks.Count(), 0);
         EXPECT_EQ(r.Settings.TrackFileMode, 0);
     }},
    {"NoPauseBurnsAtOnce", "[Session]\nID=KTP\nKCDDiskAtOnce=0\nKCDNoPause=1\nKCDSpeed=0\n", TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         // KCDNoPause=1 wins over the file's KCDDiskAtOnce=0, so no pause without disk at once
         // cannot come out of a file.
         EXPECT_TRUE(r.Settings.KCDDiskAtOnce);
         EXPECT_TRUE(r.Settings.KCDNoPause);
         EXPECT_EQ(r.Settings.KCDSpeed, 12);
     }},
    {"TagsAsTheyStand",
     "[Session]\nID=KTP\nNumTracks=2\nUseOutputFileNames=0\n"
     "[Track0001]\nFileNameOut=dropped\nID3v1Track=7\nID3v2Title=a>b<c <> d<\nID3v2Track=3\n"
     "[Track0002]\nID3v1Title=x\nID3v1Track=7\nID3v1Genre=300\n",
     TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         const TTrackProcessorTrack& one = *r.Tracks.Track(1);
         // With UseOutputFileNames=0 the stored FileNameOut is discarded.
         EXPECT_EQ(one.OutputFileName, "");
         EXPECT_EQ(one.ID3v1->Genre(), 255);
         EXPECT_EQ(one.ID3v1->Track(), 0);   // a tag without text takes no number
         // Brackets that do not enclose a hex code are plain text, so "<c <>" and the final "<"
         // pass through unchanged.
         EXPECT_EQ(one.ID3v2->Title(), "a>b<c <> d<");
         EXPECT_EQ(one.ID3v2->Track(), "3");
         EXPECT_EQ(r.Tracks.Track(2)->ID3v1->Track(), 7);
         // 300 does not fit the one-byte genre and becomes 255, no genre, instead of wrapping to
         // 44.
         EXPECT_EQ(r.Tracks.Track(2)->ID3v1->Genre(), 255);
         EXPECT_FALSE(r.Settings.UseOutputFileNames);
     }},
    {"OutputNamesFollowTheTracks",
     "[Session]\nID=KTP\nNumTracks=1\nUseOutputFileNames=1\n[Track0001]\nFileNameOut=  \n", TSessionReadResult::Read,
     [](const TTrackProcessorSessionContents& r, const std::string&) {
         // The file says 1, but the only output name is blank, so the flag is worked out anew from
         // the tracks.
         EXPECT_FALSE(r.Settings.UseOutputFileNames);
         EXPECT_EQ(r.Settings.TargetFolder, "/configured/save/");
     }},
};

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, KtpRead, testing::ValuesIn(KtpReadCases),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(KtpFile, RefusesWhatIsNoSessionOfOurs)
{
    TTrackProcessorSessionContents read;
    EXPECT_EQ(ReadKtp(dir.File("missing.ktp"), read), TSessionReadResult::Unreadable);
    const std::string big = dir.File("big.ktp");
    {
        // The inner block closes the stream, so the header is on disk before the file is resized.
        std::ofstream out(big);
        out << "[Session]\nID=KTP\n";
    }
    // One byte over the limit, behind a valid header, so size is the only ground for refusal.
    fs::resize_file(big, uintmax_t(MaxSessionFileBytes) + 1);
    EXPECT_EQ(ReadKtp(big, read), TSessionReadResult::TooLarge);
}

TEST_F(KtpFile, AFailedWriteSaysWhyAndKeepsTheOldFile)
{
    // A folder of its own lets the last check list its contents: a temporary file left by the
    // failed write would show up there.
    const fs::path folder = dir.Path() / "sessions";
    fs::create_directories(folder);
    const std::string file = (folder / "s.ktp").string();
    WriteFileBytes(file, "old");
    std::string reason;
    {
        // The block confines the limit to the write, so the checks that follow run without it.
        const TFileSizeLimit fullDisk(64);
        ASSERT_TRUE(fullDisk.Set());
        reason = WriteSessionFile(file, fix.settings, fix.tracks, {{"/a.wav"}});
    }
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadFileBytes(file), "old");
    EXPECT_EQ(FileNamesIn(folder), std::set<std::string>{"s.ktp"});
}

TEST(KtpCDSource, VolumeHasOneDecimalWhateverTheLocale)
{
    // 87.26 is rounded to 87.3. The album comes last, so a separator inside it can stay unescaped.
    EXPECT_EQ(CDSourceText("sr0", 1234, 87.26, "Album | x"), "CDROM: sr0 | 1234 | 87.3 | Album | x");
    EXPECT_TRUE(IsCDSource("cdRom: x"));
    // The prefix must stand at the start in any letter case; a path that merely contains "cdrom"
    // does not count.
    EXPECT_FALSE(IsCDSource("/cdrom/x.wav"));
}

}   // namespace
