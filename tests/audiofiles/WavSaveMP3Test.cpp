/*
 * Checks MP3 saving at three levels: the byte record built for an encoder library, the finished
 * file, and the settings a saver ends up with. The file tests make a source with sox, open it as
 * the document, save it through the common save routine, then read the result back with outside
 * tools and with a small frame parser kept here. That parser accepts a file only when its frames
 * join without a gap from the front tag to the back tag. The fixture binds library kind 1 before
 * each test, and the binding outlives a single test, so a test that changes it has to put it back.
 */
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "audiofiles/WavSaveMP3.h"
#include "foundation/ArvCfgRecord.h"

#include "WavTestFiles.h"
#include "support/Python.h"
#include "support/SignalLoader.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

namespace {

// --- The configuration record -------------------------------------------------------------

struct TField {
    // Value is laid down low byte first over Size bytes. A Size below 4 keeps only the low bytes:
    // {9, 2, 320} puts 0x40 at offset 9 and 0x01 at offset 10.
    uint32_t Offset, Size, Value;
};

// Kind picks the record layout: 1 and 2 are the two library kinds, and 0 stands for no library,
// which must give a record of zeros.
struct TConfigCase {
    const char* Name;
    int Kind;
    TWavSaveMP3Settings Settings;
    int32_t Frequency;
    bool Stereo;
    std::vector<TField> Fields;   // every byte not named is 0
};

// Starts from the default settings, so a table row states only what differs. A plain function
// pointer is enough because the lambdas in the table capture nothing.
TWavSaveMP3Settings With(void (*aChange)(TWavSaveMP3Settings&))
{
    TWavSaveMP3Settings s;
    aChange(s);
    return s;
}

// All 32 bits set. The expected records hold it in place of 1 for some switches, such as offset 52
// with CRC on and offset 68 with VBR on.
constexpr uint32_t All = 0xFFFFFFFF;

// The record of a library of the first kind for a stereo 44,100 Hz document with the defaults,
// with some fields replaced.
std::vector<TField> FirstKind(std::vector<TField> aChanged)
{
    // Offsets 40, 44 and 56 are left out, so the test expects zeros there.
    std::vector<TField> f{{0, 4, 256},  {4, 4, 1},  {8, 4, 332}, {12, 4, 44100}, {16, 4, 44100}, {20, 4, 0},
                          {24, 4, 192}, {28, 4, 0}, {32, 4, 0},  {36, 4, 1},     {48, 4, 0},     {52, 4, 0},
                          {60, 4, All}, {64, 4, 0}, {68, 4, 0},  {72, 4, 4}};
    // A change replaces the entry with the same offset. It is not appended when there is none, so
    // a row can only change offsets that stand in the list above.
    for (const TField& c : aChanged)
        for (TField& x : f)
            if (x.Offset == c.Offset)
                x = c;
    return f;
}

// gtest finds this by argument lookup, so it must stay in the namespace of TConfigCase.
void PrintTo(const TConfigCase& c, std::ostream* os) { *os << c.Name; }   // names the row in test lists

class MP3Config : public testing::TestWithParam<TConfigCase> {};

// The expected record starts as zeros and is compared over its whole length, so a stray value in a
// byte that no row names fails as well.
TEST_P(MP3Config, HoldsTheFieldsOfTheLibraryKind)
{
    const TConfigCase& c = GetParam();
    TMP3Config expected{};
    // Spells the low byte first order out by shifts, whatever the byte order of the host: 44100 is
    // 0xAC44, so offset 12 gets 44 AC 00 00.
    for (const TField& f : c.Fields)
        for (uint32_t i = 0; i < f.Size; ++i)
            expected[f.Offset + i] = uint8_t(f.Value >> (8 * i));
    const TMP3Config got = MP3EncoderConfig(c.Kind, c.Settings, c.Frequency, c.Stereo);
    // Going byte by byte puts the offset in the message, and the casts make gtest print numbers
    // instead of characters.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(int(got[i]), int(expected[i])) << "byte " << i;
}

// A minimum above the VBR maximum is pulled down to it: 320 against 256 gives 256 at both 24 and
// 28, while 96 stays below the default maximum of 320. Offset 16 gets a resample rate only if it
// is one the encoder is told to use: 22050 passes, while 11025 and the automatic choice give 0. In
// the second kind a VBR quality of 12 is capped to 9, stored from bit 12 upward.
INSTANTIATE_TEST_SUITE_P(
    Table, MP3Config,
    testing::Values(
        TConfigCase{"Defaults", 1, {}, 44100, true, FirstKind({})},
        TConfigCase{"VBRWithTheMinimumAboveTheMaximum", 1,
                    With([](TWavSaveMP3Settings& s) { s.VBR = true, s.Bitrate = 320, s.VBRMaxBitrate = 256; }), 44100,
                    true, FirstKind({{24, 4, 256}, {28, 4, 256}, {68, 4, All}})},
        TConfigCase{"VBRKeepsALowerMinimum", 1,
                    With([](TWavSaveMP3Settings& s) { s.VBR = true, s.Bitrate = 96, s.VBRQuality = 2; }), 44100, true,
                    FirstKind({{24, 4, 96}, {28, 4, 320}, {68, 4, All}, {72, 4, 2}})},
        TConfigCase{"UnusualRatesLeaveTheEncoderToDecide", 1,
                    With([](TWavSaveMP3Settings& s) { s.ResampleFrequency = 11025; }), 96000, true,
                    FirstKind({{12, 4, 96000}, {16, 4, 0}})},
        TConfigCase{"AStandardResampleRate", 1, With([](TWavSaveMP3Settings& s) { s.ResampleFrequency = 22050; }),
                    96000, true, FirstKind({{12, 4, 96000}, {16, 4, 22050}})},
        TConfigCase{"AutoFrequency", 1,
                    With([](TWavSaveMP3Settings& s) { s.AutoFrequency = true, s.ResampleFrequency = 22050; }), 48000,
                    true, FirstKind({{12, 4, 48000}, {16, 4, 0}})},
        TConfigCase{"JointStereoCRCLowQuality", 1, With([](TWavSaveMP3Settings& s) {
                        // Each switch lands in its own field: joint stereo as 1 at offset 20, low
                        // quality as 1 at 32, CRC as all bits at 52.
                        s.JointStereo = s.CRC = true, s.Quality = TWavSaveMP3Quality::mp3LowQuality;
                    }),
                    44100, true, FirstKind({{20, 4, 1}, {32, 4, 1}, {52, 4, All}})},
        TConfigCase{"MonoIgnoresJointStereo", 1, With([](TWavSaveMP3Settings& s) {
                        // The document is mono, so offset 20 must hold 3 although joint stereo was
                        // asked for.
                        s.JointStereo = true, s.Quality = TWavSaveMP3Quality::mp3HighQuality;
                    }),
                    44100, false, FirstKind({{20, 4, 3}, {32, 4, 2}})},
        TConfigCase{"BestQuality", 1,
                    With([](TWavSaveMP3Settings& s) { s.Quality = TWavSaveMP3Quality::mp3BestQuality; }), 44100, true,
                    FirstKind({{32, 4, 5}})},
        TConfigCase{"SecondKindVBRQualityCapped",
                    2,
                    With([](TWavSaveMP3Settings& s) { s.VBR = s.CRC = true, s.VBRQuality = 12, s.Bitrate = 320; }),
                    32000,
                    false,
                    {{4, 4, 32000}, {8, 1, 3}, {9, 2, 320}, {15, 4, 1 | 9 << 12}}},
        TConfigCase{"SecondKindStereoCBR", 2, {}, 44100, true, {{4, 4, 44100}, {8, 1, 0}, {9, 2, 192}}},
        TConfigCase{"NoLibrary", 0, {}, 44100, true, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- Frames as a reader finds them ----------------------------------------------------------

struct TFrameHeader {
    // 2 and 2.5 share one value because they share the bit rate table and the frame length
    // formula. They differ only in the sample rates.
    int Version = 1;   // 1, 2 (also 2.5)
    int Bitrate = 0;   // kbit/s
    int Rate = 0;
    int Mode = 0;   // 0 stereo, 1 joint stereo, 3 mono
    bool CRC = false;
};

// The headers of the MP3 frames between the tags; empty when a frame does not follow on.
std::vector<TFrameHeader> ReadFrames(const std::string& aFile)
{
    // Walks from header to header by computed frame lengths instead of searching for sync
    // patterns, so one wrong length or stray byte makes the whole result empty.
    const std::string b = ReadFileBytes(aFile);
    size_t at = 0, end = b.size();
    // The tag size holds seven bits per byte and leaves out the ten bytes of the tag header. Size
    // bytes 0, 0, 3, 118 mean 3 * 128 + 118 = 502, so the first frame starts at 512.
    if (b.compare(0, 3, "ID3") == 0 && b.size() >= 10)
        at = 10 +
             (size_t(b[6] & 0x7F) << 21 | size_t(b[7] & 0x7F) << 14 | size_t(b[8] & 0x7F) << 7 | size_t(b[9] & 0x7F));
    // An ID3v1 tag is the last 128 bytes of a file. The length test comes first so that end - 128
    // cannot wrap around.
    if (end >= 128 && b.compare(end - 128, 3, "TAG") == 0)
        end -= 128;
    // Index 0 is the free format and 15 is not allowed. Both are 0 here and are turned down below,
    // since no frame length can be worked out from them.
    static const int Mpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int Mpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    // Rows are MPEG 1, 2 and 2.5, in the order the row choice below uses.
    static const int Rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    std::vector<TFrameHeader> frames;
    while (at + 4 <= end) {
        // The header is stored high byte first. Going through uint8_t keeps a signed char such as
        // 0xFF from spreading its sign into the upper bits.
        const auto h = uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
                       uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
        const uint32_t version = h >> 19 & 3, layer = h >> 17 & 3, rateIndex = h >> 10 & 3;
        // Needs eleven set sync bits and Layer III, which is coded as 1. Version 1 and rate index
        // 3 are reserved values, and the latter would also read past the rate table.
        if ((h >> 21) != 0x7FF || version == 1 || layer != 1 || rateIndex == 3)
            return {};
        TFrameHeader f;
        f.Version = version == 3 ? 1 : 2;
        f.Bitrate = (f.Version == 1 ? Mpeg1 : Mpeg2)[h >> 12 & 15];
        // The version bits are 3 for MPEG 1, 2 for MPEG 2 and 0 for MPEG 2.5.
        f.Rate = Rates[version == 3 ? 0 : version == 2 ? 1 : 2][rateIndex];
        f.Mode = int(h >> 6 & 3);
        // The header bit is inverted: 0 means that a CRC follows.
        f.CRC = (h >> 16 & 1) == 0;
        if (f.Bitrate == 0)
            return {};
        // A frame holds 1152 samples in MPEG 1 and 576 in the others, hence the two factors. 128
        // kbit/s at 44100 Hz gives 144000 * 128 / 44100 = 417 bytes, rounded down, plus one if the
        // padding bit is set. The division must stay an integer one.
        at += size_t((f.Version == 1 ? 144000 : 72000) * f.Bitrate / f.Rate) + (h >> 9 & 1);
        frames.push_back(f);
    }
    // A last frame cut short leaves at beyond end, and one to three stray bytes leave it before
    // end. Either way the list is dropped.
    return at == end ? frames : std::vector<TFrameHeader>{};
}

// --- Saving documents -----------------------------------------------------------------------

class TQuietSink final : public TProgressSink {
public:
    // Answers each report with true and keeps nothing, for the tests that do not look at progress.
    bool Report(const TTaskProgress&) override { return true; }
};

// Holds a document, its tags and its loader in a temporary directory. MakeDocument has to run
// before SaveDocument, which uses the loader and the sample count it leaves behind.
class WavSaveMP3Test : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can count on a bound
        // library.
        if (!LoadMP3EncoderDll(1))
            GTEST_SKIP() << "the MP3 encoder library cannot be bound: " << MP3EncoderDllError();
        InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
    }
    // Makes the source with sox (a sweep in each channel, apart) and opens it as the document.
    void MakeDocument(int aChannels, double aSeconds)
    {
        source = dir.File(aChannels == 2 ? "source2.wav" : "source1.wav");
        // Without an input file (-n) sox generates the sound, and each "sine" entry describes one
        // channel. The first sweeps upward and the second downward, so swapped or mixed channels
        // would lower the correlation measured later.
        std::vector<std::string> args{"-n",   "-r",      "44100", "-c",    std::to_string(aChannels),
                                      "-b",   "16",      source,  "synth", std::to_string(aSeconds),
                                      "sine", "200-5000"};
        if (aChannels == 2)
            args.insert(args.end(), {"sine", "3000-150"});
        args.insert(args.end(), {"vol", "0.6"});
        // ASSERT macros leave with a plain return, so this helper has to stay void.
        ASSERT_TRUE(Sox(args));
        ASSERT_EQ(OpenAudioFile(source, wav, loader), OpenOk);
    }
    TTaskResult SaveDocument(const std::string& aFile, TWavSaveOptions* aOptions)
    {
        TQuietSink sink;
        loader->SetPosition(0);
        // Both ends of the range are included: a three second document has 132,300 frames, and its
        // last index is 132,299. Null options leave the choice of encoder settings to cfg.
        const TSaveRequest request{aFile, loader.get(), &wav,     0,      wav.NumSamples - 1, FileTypeMP3, 85,
                                   false, &cfg,         aOptions, nullptr};
        return SaveAudioFileRun(request, sink);
    }

    // Members are destroyed from the bottom up: the loader goes before the document opened with
    // it, the document before the tags whose address InitWav received, and the directory last of
    // all.
    TTempDir dir;
    TMP3ID3TagKeeper tags;
    TWav wav;
    TCfg cfg;
    std::string source;
    std::unique_ptr<TWavLoad> loader;
};

// The best normalised correlation of one channel of Decoded against Source, over decoder delays
// of up to 4,000 frames.
double BestCorrelation(const std::vector<float>& aSource, const std::vector<float>& aDecoded, int aChannels,
                       int aChannel)
{
    // Compares one second, starting 0.1 s in to stay clear of the encoder's start. With the
    // largest lag the decoded sound needs 52,510 frames.
    constexpr size_t From = 4410, Length = 44100, MaxLag = 4000;
    // Sound that is too short scores 0, which fails the caller's threshold instead of reading out
    // of bounds.
    if (aSource.size() < (From + Length) * size_t(aChannels) ||
        aDecoded.size() < (From + Length + MaxLag) * size_t(aChannels))
        return 0;
    double best = 0;
    for (size_t lag = 0; lag < MaxLag; ++lag) {
        double sd = 0, ss = 0, dd = 0;
        for (size_t i = From; i < From + Length; ++i) {
            const double s = aSource[i * size_t(aChannels) + size_t(aChannel)];
            const double d = aDecoded[(i + lag) * size_t(aChannels) + size_t(aChannel)];
            sd += s * d, ss += s * s, dd += d * d;
        }
        // Dividing by both energies takes a plain change of volume out of the score. The tiny
        // addend makes silence score 0 instead of dividing by zero, and since best starts at 0, an
        // inverted signal scores no better.
        best = std::max(best, sd / std::sqrt(ss * dd + 1e-30));
    }
    return best;
}

// With VBR on, Bitrate is the lowest rate a frame may have and VBRMaxBitrate the highest. Without
// it, every frame must have exactly Bitrate.
struct TOutsideCase {
    const char* Name;
    int Channels;
    int32_t Bitrate;
    bool VBR;
    int32_t VBRMaxBitrate;
    bool JointStereo;
    bool CRC;
    int Mode;   // in the frame headers
};

void PrintTo(const TOutsideCase& c, std::ostream* os) { *os << c.Name; }

// Joins the fixture with the table; WithParamInterface is used because the fixture already derives
// from testing::Test.
class WavSaveMP3Outside : public WavSaveMP3Test, public testing::WithParamInterface<TOutsideCase> {};

// Saved from a sox-made document through the save routine, the file plays in mpg123, ffprobe
// sees its rate, channels and bit rate, every frame carries the mode and the CRC flag asked for,
// and the decoded sound is the source's.
TEST_P(WavSaveMP3Outside, ToolsReadWhatWasAskedFor)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffmpeg", "ffprobe", "mpg123");
    const TOutsideCase& c = GetParam();
    MakeDocument(c.Channels, 3);
    TWavSaveOptions options;
    // Marks the MP3 fields of the options as chosen; the test of CreateAudioSaver below relies on
    // it in the same way.
    options.MP3Set = true;
    options.Bitrate = c.Bitrate;
    options.VBR = c.VBR;
    options.VBRQuality = 2;
    options.VBRMaxBitrate = c.VBRMaxBitrate;
    options.JointStereo = c.JointStereo;
    options.CRC = c.CRC;
    const std::string file = dir.File("out.mp3");
    const TTaskResult result = SaveDocument(file, &options);
    ASSERT_EQ(result, TTaskOutcome::Done) << result.Reason();

    // The -t switch decodes everything without playing it, so no sound device is needed.
    const TToolResult played = RunTool("mpg123", {"-t", "-q", file});
    EXPECT_EQ(played.ExitCode, 0) << played.Err;
    const TToolResult probe = RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                  "stream=codec_name,sample_rate,channels,bit_rate", "-of",
                                                  "default=noprint_wrappers=1", file});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    EXPECT_NE(probe.Out.find("codec_name=mp3"), std::string::npos) << probe.Out;
    EXPECT_NE(probe.Out.find("sample_rate=44100"), std::string::npos) << probe.Out;
    EXPECT_NE(probe.Out.find("channels=" + std::to_string(c.Channels)), std::string::npos) << probe.Out;
    // With VBR the reported rate is an average that depends on the sound, so only the limits on
    // single frames are checked further down.
    if (!c.VBR) {
        EXPECT_NE(probe.Out.find("bit_rate=" + std::to_string(c.Bitrate * 1000)), std::string::npos) << probe.Out;
    }

    const std::vector<TFrameHeader> frames = ReadFrames(file);
    // Three seconds are 132,300 / 1152, or about 115 frames. The assertion also covers an empty
    // list from the parser, on which the loop would check nothing and rates.begin() could not be
    // read.
    ASSERT_GT(frames.size(), 100u);
    std::set<int> rates;
    for (const TFrameHeader& f : frames) {
        EXPECT_EQ(f.Mode, c.Mode);
        EXPECT_EQ(f.CRC, c.CRC);
        EXPECT_EQ(f.Rate, 44100);
        rates.insert(f.Bitrate);
    }
    if (c.VBR) {
        // More than one rate proves that the encoder really varied it. The set is sorted, so its
        // ends are the lowest and highest rate.
        EXPECT_GT(rates.size(), 1u);
        EXPECT_GE(*rates.begin(), c.Bitrate);
        EXPECT_LE(*rates.rbegin(), c.VBRMaxBitrate);
    } else {
        EXPECT_EQ(rates, std::set<int>{c.Bitrate});
    }

    const std::vector<float> original = SoxReads(source, dir.File("source.f32"));
    const std::vector<float> decoded = FfmpegReadsFloat(file, dir.File("decoded.f32"));
    // Each channel looks for its own best delay, and a channel that lost or swapped its content
    // falls below the limit.
    for (int ch = 0; ch < c.Channels; ++ch)
        EXPECT_GT(BestCorrelation(original, decoded, c.Channels, ch), 0.98) << "channel " << ch;
}

// The last column is the two-bit mode of the frame header, so mono is 3 and not 2, which would
// mean two independent channels.
INSTANTIATE_TEST_SUITE_P(Table, WavSaveMP3Outside,
                         testing::Values(TOutsideCase{"Stereo192", 2, 192, false, 320, false, false, 0},
                                         TOutsideCase{"JointStereo128WithCRC", 2, 128, false, 320, true, true, 1},
                                         TOutsideCase{"Mono64", 1, 64, false, 320, false, false, 3},
                                         TOutsideCase{"VBRBetween96And256", 2, 96, true, 256, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The two tags get different titles, so a reader's output shows which of them a text came from.
TEST_F(WavSaveMP3Test, TagsInFrontAndBehindAreReadByOtherTools)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "id3v2");
    MakeDocument(2, 1);
    wav.ID3v2->SetEnabled(true);
    wav.ID3v2->SetTitle("Früh am Morgen");
    wav.ID3v2->SetArtist("Die Kapelle");
    wav.ID3v1->SetEnabled(true);
    wav.ID3v1->SetTitle("Frueh am Morgen");
    wav.ID3v1->SetAlbum("Sammlung");
    const std::string file = dir.File("tagged.mp3");
    const TTaskResult result = SaveDocument(file, nullptr);
    ASSERT_EQ(result, TTaskOutcome::Done) << result.Reason();

    const std::string bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.compare(0, 3, "ID3"), 0);
    // The same seven-bit size as in ReadFrames, worked out again because the padding itself is
    // under test here.
    const size_t front = 10 + (size_t(bytes[6] & 0x7F) << 21 | size_t(bytes[7] & 0x7F) << 14 |
                               size_t(bytes[8] & 0x7F) << 7 | size_t(bytes[9] & 0x7F));
    EXPECT_EQ(front % 512, 0u);
    // Keeps the index used next inside the file.
    ASSERT_LT(front + 2, bytes.size());
    EXPECT_EQ(uint8_t(bytes[front]), 0xFF);   // the first frame follows the padding
    EXPECT_EQ(bytes.compare(bytes.size() - 128, 3, "TAG"), 0);
    EXPECT_FALSE(ReadFrames(file).empty());

    const TToolResult listed = RunTool("id3v2", {"-l", file});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
    // "LAME" was never set by this test: the save fills it in as the encoder. The title with the
    // umlaut is left to the mutagen check below.
    for (const char* text : {"Die Kapelle", "LAME", "Frueh am Morgen", "Sammlung"})
        EXPECT_NE(listed.Out.find(text), std::string::npos) << text << " in\n" << listed.Out;

    const std::string python = PythonWith("mutagen");
    // Stands after the other checks so that they still run where mutagen is not installed.
    if (python.empty())
        GTEST_SKIP() << "no python3 with the mutagen module";
    const TToolResult read =
        RunTool(python, {"-c",
                         "import sys, mutagen.mp3\n"
                         "f = mutagen.mp3.MP3(sys.argv[1])\n"
                         "print(f.tags['TIT2'].text[0], f.tags['TPE1'].text[0], f.tags['TENC'].text[0], sep='|')\n"
                         "print(f.info.bitrate, f.info.sample_rate, f.info.mode, sep='|')\n",
                         file});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    // No options were passed, so the bit rate must be the one in cfg. The final 0 is the stereo
    // mode.
    EXPECT_EQ(read.Out,
              "Früh am Morgen|Die Kapelle|LAME\n" + std::to_string(cfg.MP3Encoder.kbps * 1000) + "|44100|0\n");
}

// Whole chunks are encoded as they stand; a sample beyond them makes one more chunk, filled up
// with silence.
TEST_F(WavSaveMP3Test, ALastPartialChunkIsCompletedWithSilence)
{
    constexpr int64_t Chunks = 20 * 1152;   // frames in 20 chunks of a stereo stream
    TSignalLoader signal(Chunks + 1, 44100, MusicLike(44100));
    // One buffer serves all three lengths; it holds a single frame more than the 20 chunks.
    std::vector<TStereoSample> frames(Chunks + 1);
    ASSERT_EQ(signal.ReadSamples(frames.data(), Chunks + 1), Chunks + 1);
    // Uses EXPECT throughout, since an ASSERT cannot return from a lambda that yields a value.
    // Each call writes the same file anew.
    auto frameCount = [&](int64_t aLength) {
        TWavSaveMP3 saver;
        saver.SetFrequency(44100);
        saver.SetStereo(true);
        const std::string file = dir.File("chunks.mp3");
        EXPECT_TRUE(saver.Open(file)) << saver.ErrorText();
        EXPECT_TRUE(saver.WriteSamples(frames.data(), aLength));
        // Closing comes before the checks because the last chunk and whatever the encoder still
        // holds are written only then.
        saver.Close();
        EXPECT_FALSE(saver.Failed()) << saver.ErrorText();
        EXPECT_EQ(saver.NumSamples(), aLength);
        return ReadFrames(file).size();
    };
    const size_t exact = frameCount(Chunks);
    // The encoder adds at least one frame of its own, so the other lengths are compared with this
    // count and not with 20.
    EXPECT_GT(exact, 20u);
    // 23,039 frames still need 20 chunks, the last completed by one silent frame; 23,041 need 21.
    EXPECT_EQ(frameCount(Chunks - 1), exact);
    EXPECT_EQ(frameCount(Chunks + 1), exact + 1);
}

TEST_F(WavSaveMP3Test, CreateAudioSaverTakesTheDialogsOrTheSettingsChoice)
{
    cfg.MP3Encoder.kbps = 160;
    cfg.MP3Encoder.VBR = true;
    cfg.MP3Encoder.VBRQuality = 3;
    cfg.MP3Encoder.Quality = 3;
    wav.Stereo = false;
    wav.ID3v2->SetEncodedBy("Someone");
    // Null options, so the settings in cfg decide: 160 kbit/s becomes 80 for the mono document,
    // and quality 3 maps to the best one.
    auto fromSettings = CreateAudioSaver(FileTypeMP3, 85, false, cfg, &wav, nullptr, nullptr);
    auto* mp3 = dynamic_cast<TWavSaveMP3*>(fromSettings.get());
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->FormatType(), 85);
    EXPECT_FALSE(mp3->Stereo());
    EXPECT_EQ(mp3->Settings().Bitrate, 80);   // halved for mono
    EXPECT_TRUE(mp3->Settings().VBR);
    EXPECT_EQ(mp3->Settings().VBRQuality, 3);
    EXPECT_EQ(mp3->Settings().Quality, TWavSaveMP3Quality::mp3BestQuality);
    EXPECT_EQ(mp3->ID3v2().EncodedBy(), "Someone");

    wav.ID3v2->SetEncodedBy("");
    wav.ID3v1->SetTitle("kept");
    TWavSaveOptions options;
    options.MP3Set = true;
    options.Bitrate = 224;
    options.JointStereo = true;
    options.ResampleFrequency = 32000;
    options.Quality = 2;
    // The options now win as a whole: VBR is off although cfg still has it on, and the bit rate is
    // not halved.
    auto fromDialog = CreateAudioSaver(FileTypeMP3, 85, false, cfg, &wav, &options, nullptr);
    mp3 = dynamic_cast<TWavSaveMP3*>(fromDialog.get());
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->Settings().Bitrate, 224);   // as chosen, also for mono
    EXPECT_FALSE(mp3->Settings().VBR);
    EXPECT_TRUE(mp3->Settings().JointStereo);
    EXPECT_EQ(mp3->Settings().ResampleFrequency, 32000);
    EXPECT_EQ(mp3->Settings().Quality, TWavSaveMP3Quality::mp3HighQuality);
    EXPECT_EQ(mp3->ID3v2().EncodedBy(), "LAME");
    EXPECT_EQ(mp3->ID3v1().Title(), "kept");
}

// A full disk below the saver ends the save as Failed, with the system's reason.
TEST_F(WavSaveMP3Test, AFullDiskFailsTheSaveWithItsReason)
{
    TWavSaveMP3 saver;
    saver.SetFrequency(44100);
    saver.SetStereo(true);
    // /dev/full takes an open but answers writes with ENOSPC. Where it is missing, the test is
    // skipped.
    if (!saver.Open("/dev/full"))
        GTEST_SKIP() << "cannot open /dev/full: " << saver.ErrorText();
    // More than the write buffer holds, so the disk has to be reached.
    TSignalLoader signal(44100 * 30, 44100, MusicLike(44100));
    TQuietSink sink;
    // Calls the writing step directly with an opened saver, so that the target is the device
    // itself and not a file in a directory.
    const TTaskResult result = WriteRangeToSaver(saver, &signal, wav, 0, signal.NumSamples() - 1, sink);
    EXPECT_EQ(result, TTaskOutcome::Failed);
    EXPECT_NE(result.Reason().find(std::strerror(ENOSPC)), std::string::npos) << result.Reason();
    // The failure has to outlast closing, since callers ask Failed() afterwards.
    saver.Close();
    EXPECT_TRUE(saver.Failed());
}

TEST_F(WavSaveMP3Test, WithoutALibraryNothingIsSaved)
{
    // Asking for kind 2 fails here and also leaves kind 1 unbound, which is the state this test
    // needs.
    ASSERT_FALSE(LoadMP3EncoderDll(2));
    TSignalLoader signal(44100, 44100, MusicLike(44100));
    wav.NumSamples = signal.NumSamples();
    TQuietSink sink;
    const std::string file = dir.File("none.mp3");
    const TSaveRequest request{file, &signal, &wav, 0, 44099, FileTypeMP3, 85, false, &cfg, nullptr, nullptr};
    const TTaskResult result = SaveAudioFileRun(request, sink);
    // Binds kind 1 again before the results are judged, so that the tests after this one find a
    // library whatever the outcome.
    EXPECT_TRUE(LoadMP3EncoderDll(1));
    EXPECT_EQ(result, TTaskOutcome::Failed);
    EXPECT_NE(result.Reason().find("no MP3 encoder library"), std::string::npos) << result.Reason();
    // Counts the directory entries: neither the target nor a temporary file may be left after the
    // refusal.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

}   // namespace
