/*
 * Tests the MP3 loading path with files that lame makes at run time and mpg123 as the reference
 * decoder. One fixture runs a list of lame settings through OpenAudioFile and compares the
 * reported properties, a straight read, random seeks and a clone with mpg123's output. The other
 * builds prefixed, cut or damaged files from the bytes of one constant-bit-rate file and checks
 * what is found, played and reported. Sample comparisons mostly go through MaxStepsOff, fed by
 * ReadAll or LoadMP3ReadAt. The last tests cover opens that have to fail.
 */
#include "audiofiles/WavLoadMP3.h"

#include "MP3TestFiles.h"
#include "WavTestFiles.h"
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Largest difference, in 16-bit steps, between the loader's frames from First on and mpg123's
// samples; mpg123's mono samples stand for both sides.
int MaxStepsOff(const std::vector<TStereoSample>& aOurs, int64_t aFirst, const std::vector<int16_t>& aTheirs,
                int aChannels)
{
    double worst = 0;
    for (size_t i = 0; i < aOurs.size(); ++i) {
        // The reference samples are interleaved. With aFirst = 5000 and i = 2, stereo gives left
        // 10004 and right 10005, while mono gives 5002 for both because aChannels - 1 is 0. The
        // caller has to make sure aTheirs reaches that far.
        const size_t at = size_t(aFirst + int64_t(i)) * size_t(aChannels);
        const double left = aTheirs[at], right = aTheirs[at + size_t(aChannels - 1)];
        worst = std::max({worst, std::abs(aOurs[i].Left * 32768.0 - left), std::abs(aOurs[i].Right * 32768.0 - right)});
    }
    return int(std::lrint(worst));
}

std::vector<TStereoSample> LoadMP3ReadAt(TWavLoad& aLoader, int64_t aFrame, int64_t aCount)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    aLoader.SetPosition(aFrame);
    // Shrinks to what ReadSamples delivered, so a short read shows in the size; a negative result
    // becomes an empty vector.
    frames.resize(size_t(std::max<int64_t>(aLoader.ReadSamples(frames.data(), aCount), 0)));
    return frames;
}

// ---- files made by lame, read beside mpg123

struct LameCase {
    const char* Name;
    TMP3Source Source;
    int Kbps;   // the first frame's; 0 where the encoder chooses it
    bool Vbr;
};

// GoogleTest finds this through the namespace of LameCase, so the two have to stay together;
// without it a failing case prints as raw bytes.
void PrintTo(const LameCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class WavLoadMP3Lame : public testing::TestWithParam<LameCase> {};

// mpg123 is told to keep the information frame and the encoder's delay and padding, as the frame
// index does, so its samples line up with ours from the first one.
TEST_P(WavLoadMP3Lame, ReadsWhatMpg123DecodesAndSeeksToTheSameSamples)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    const LameCase& c = GetParam();
    const TTempDir dir;
    std::string why;
    const std::string file = MakeMP3(dir, "in.mp3", c.Source, why);
    ASSERT_FALSE(file.empty()) << why;
    const std::vector<int16_t> theirs = Mpg123Samples(file, why);
    ASSERT_FALSE(theirs.empty()) << why;

    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(file, wav, loader, &why), OpenOk) << why;
    EXPECT_EQ(wav.FileType, FileTypeMP3);
    EXPECT_EQ(wav.FileFormat, 85);
    EXPECT_TRUE(wav.HasTags);
    EXPECT_EQ(wav.Frequency, c.Source.Rate);
    EXPECT_EQ(wav.Stereo, c.Source.Channels == 2);
    EXPECT_EQ(wav.BitsPerSample, 16);
    if (c.Kbps > 0) {
        EXPECT_EQ(wav.Bitrate, c.Kbps);
    }
    EXPECT_EQ(wav.VbrMode, c.Vbr ? 4 : 0);
    EXPECT_EQ(wav.NumSamples, int64_t(theirs.size()) / c.Source.Channels);

    const std::vector<TStereoSample> straight = ReadAll(*loader);
    ASSERT_EQ(int64_t(straight.size()), wav.NumSamples);
    EXPECT_LE(MaxStepsOff(straight, 0, theirs, c.Source.Channels), 1);

    // Jumps anywhere give what the straight decode gave there.
    std::mt19937 random(11);
    // The fixed seed repeats the same positions on each run. Near the end count shrinks: with
    // 90,000 frames and at = 88,000 it is 2000, not 3000.
    for (int i = 0; i < 12; ++i) {
        const int64_t at = std::uniform_int_distribution<int64_t>(0, wav.NumSamples - 1)(random);
        const int64_t count = std::min<int64_t>(3000, wav.NumSamples - at);
        const std::vector<TStereoSample> part = LoadMP3ReadAt(*loader, at, count);
        ASSERT_EQ(int64_t(part.size()), count) << "at " << at;
        EXPECT_LE(MaxStepsOff(part, at, theirs, c.Source.Channels), 1) << "at " << at;
    }

    // A second reader reads the same.
    const std::unique_ptr<TWavLoad> second = loader->Clone();
    ASSERT_NE(second, nullptr);
    EXPECT_LE(MaxStepsOff(LoadMP3ReadAt(*second, 5000, 2000), 5000, theirs, c.Source.Channels), 1);
}

// The rates cover MPEG-1, MPEG-2 (22,050 Hz) and MPEG-2.5 (8000 Hz); Layer III frames hold 1152
// samples in the first and 576 in the other two. Average bit rate counts as variable. The names
// become test names, so they must be unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, WavLoadMP3Lame,
    testing::Values(LameCase{"Cbr128JointStereo44k", {44100, 2, 2.0, {"-b", "128", "-m", "j"}}, 128, false},
                    LameCase{"CbrWithoutInfoFrame", {44100, 2, 2.0, {"-b", "128", "-t"}}, 128, false},
                    LameCase{"Vbr48k", {48000, 2, 2.0, {"-V", "4"}}, 0, true},
                    LameCase{"Abr32k", {32000, 2, 2.0, {"--abr", "96"}}, 0, true},
                    LameCase{"Mono44k", {44100, 1, 2.0, {"-b", "64"}}, 64, false},
                    LameCase{"Mpeg2Stereo22k", {22050, 2, 2.0, {"-b", "64"}}, 64, false},
                    LameCase{"Mpeg25Mono8k", {8000, 1, 3.0, {"-b", "16"}}, 16, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- files put together around a lame file of 128 kbit/s frames without an information frame

class WavLoadMP3Made : public testing::Test {
protected:
    // GoogleTest does not run a test's body after a skip or fatal failure in SetUp, so the tests
    // may take base, other and theirs as filled.
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
        std::string why;
        base = MakeMP3(dir, "base.mp3", {44100, 2, 3.0, {"-b", "128", "-t"}}, why);
        ASSERT_FALSE(base.empty()) << why;
        theirs = Mpg123Samples(base, why);
        ASSERT_FALSE(theirs.empty()) << why;
        other = MakeMP3(dir, "other.mp3", {44100, 2, 0.5, {"-b", "64", "-t"}}, why);
        ASSERT_FALSE(other.empty()) << why;
    }

    std::string Put(const std::string& aName, const std::string& aBytes) const
    {
        WriteFileBytes(dir.File(aName), aBytes);
        return dir.File(aName);
    }

    const TTempDir dir;
    std::string base, other;
    // The interleaved samples of base. An MPEG frame is 1152 stereo frames here, so MPEG frame k
    // starts at index k * 2304.
    std::vector<int16_t> theirs;
};

// An ID3v2.3 tag with a title, its padding full of false frame headers.
std::string TagWithFfPadding()
{
    // The length is passed because the text begins with a zero byte, ID3v2's mark for Latin-1;
    // without it the string would be empty.
    const std::string title = std::string("\0Title", 6);
    std::string frames = "TIT2" + std::string{0, 0, 0, char(title.size()), 0, 0} + title;
    for (int i = 0; i < 64; ++i)
        frames += "\xFF\xFB\x90\x64";
    // The tag's size leaves out its own ten-byte header and carries seven bits per byte. The text
    // frame takes 16 bytes and the padding 256, so 272 is written as 0, 0, 2, 16.
    const auto size = uint32_t(frames.size());
    return std::string("ID3\x03\x00\x00", 6) + char(size >> 21 & 0x7F) + char(size >> 14 & 0x7F) +
           char(size >> 7 & 0x7F) + char(size & 0x7F) + frames;
}

struct MadeCase {
    const char* Name;
    std::string Front;   // bytes put in front of the lame file
    bool Vbr;
};

TEST_F(WavLoadMP3Made, AudioIsFoundBehindWhatComesInFront)
{
    // A sync pattern alone must not pass for the start of the audio. In the junk case the false
    // header sits at byte 4 and describes a 417-byte frame, so the next header would be due at
    // byte 421, which is 113 bytes into the lame file's first frame.
    const std::vector<MadeCase> cases{
        {"Id3v2WithFfPadding", TagWithFfPadding(), false},
        {"JunkWithAFalseSync", std::string("junk\xFF\xFB\x90\x64", 8) + std::string(300, '\x55'), false},
        {"OneFrameOfAnotherBitRate", FileBytes(other, 0, 209), true},   // one 64 kbit/s frame
    };
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWavLoadMP3 loader;
        ASSERT_TRUE(loader.Open(Put(std::string(c.Name) + ".mp3", c.Front + FileBytes(base)))) << loader.ErrorText();
        EXPECT_EQ(loader.VBR(), c.Vbr);
        const int64_t extra = c.Vbr ? 1152 : 0;   // the foreign frame is a frame of the file
        ASSERT_EQ(loader.NumSamples(), int64_t(theirs.size()) / 2 + extra);
        // With the foreign frame in front, the limit is so wide that this mainly shows the range
        // can be read. The strict comparison is the next one, further in: there loader frame 1152
        // + 20000 = 21152 has to match frame 20000 of the lame file.
        EXPECT_LE(MaxStepsOff(LoadMP3ReadAt(loader, extra, loader.NumSamples() - extra), 0, theirs, 2),
                  c.Vbr ? 32768 : 1);
        EXPECT_LE(MaxStepsOff(LoadMP3ReadAt(loader, extra + 20000, 3000), 20000, theirs, 2), 1);
    }
    TWavLoadMP3 tagged;
    ASSERT_TRUE(tagged.Open(dir.File("Id3v2WithFfPadding.mp3")));
    EXPECT_TRUE(tagged.ID3v2().Enabled());
    EXPECT_EQ(tagged.ID3v2().Title(), "Title");
    EXPECT_FALSE(tagged.ID3v1().Enabled());
}

TEST_F(WavLoadMP3Made, AFrameCutOffByTheFileEndPlaysAsSilence)
{
    TWavLoadMP3 loader;
    // A frame of this file takes 417 or 418 bytes, so removing 200 reaches only into the last one,
    // which still counts with its full 1152 samples.
    ASSERT_TRUE(loader.Open(Put("cut.mp3", FileBytes(base).substr(0, ReadFileBytes(base).size() - 200))));
    ASSERT_EQ(loader.NumSamples(), int64_t(theirs.size()) / 2);
    const std::vector<TStereoSample> all = ReadAll(loader);
    ASSERT_EQ(int64_t(all.size()), loader.NumSamples());
    const int64_t whole = loader.NumSamples() - 1152;
    EXPECT_LE(MaxStepsOff({all.begin(), all.begin() + whole}, 0, theirs, 2), 1);
    EXPECT_TRUE(std::all_of(all.begin() + whole, all.end(),
                            [](const TStereoSample& s) { return s.Left == 0 && s.Right == 0; }));
}

// The load's reason says where a file is damaged; an intact file, also behind junk in front of
// its first frame, has none.
TEST_F(WavLoadMP3Made, TheReasonSaysWhereTheDamageIs)
{
    const std::string bytes = FileBytes(base);
    // Frame 100 begins at 100 x 417.96 bytes; the hole goes in a little after it.
    const std::string hole = bytes.substr(0, 41900) + std::string(700, '\0') + bytes.substr(41900);
    // The header of the frame after byte 41,900 with its third byte changed.
    const size_t changed = bytes.find("\xFF\xFB", 41900);
    // The search starts inside frame 100 and so is meant to land on the next header, near 101 x
    // 417.96 = 42,214. The text stops before the sample-frame number, which stays unchecked.
    const std::string at = " at byte " + std::to_string(changed) + " (sample frame ";
    // Returns a copy of the file with one header byte passed through aChange. That byte holds the
    // bit-rate index in its upper four bits and the sample-rate index in the next two: 0x90
    // becomes 0x00 with the first change below and 0x94 with the second.
    const auto header = [&](auto aChange) {
        std::string b = bytes;
        b[changed + 2] = char(aChange(uint8_t(b[changed + 2])));
        return b;
    };
    const std::string freeFormat = header([](uint8_t aByte) { return aByte & 0x0F; });   // bit-rate index 0
    // A lone header of another rate is a damaged one: its length would skip good frames.
    const std::string otherRate = header([](uint8_t aByte) { return aByte | 0x04; });   // 48,000 Hz
    std::string why;
    const std::string at48k = MakeMP3(dir, "48k.mp3", {48000, 2, 0.5, {"-b", "128", "-t"}}, why);
    ASSERT_FALSE(at48k.empty()) << why;
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Why;
    } rows[] = {
        {"intact", bytes, ""},
        {"junk in front", "junk" + std::string(300, '\x55') + bytes, ""},
        {"cut last frame", bytes.substr(0, bytes.size() - 200), "cut off inside its last MPEG frame"},
        {"hole of garbage", hole, "bytes that are no MPEG audio at byte"},
        {"free-format frame", freeFormat, "gives no bit rate (free format) or a reserved value" + at},
        {"header of another rate", otherRate, "bytes that are no MPEG audio" + at},
        {"rate changed", bytes + FileBytes(at48k), "changes its sample rate from 44100 Hz to 48000 Hz at byte "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string file = Put("damage.mp3", r.Bytes);
        TOpenedDocument doc;
        // Damage does not refuse a file: each row has to open, and the finding arrives only in
        // Why, behind the file's path.
        ASSERT_EQ(doc.Open(file), OpenOk) << doc.Why;
        if (r.Why.empty())
            EXPECT_EQ(doc.Why, "");
        else
            EXPECT_TRUE(doc.Why.starts_with(file + ": ") && doc.Why.find(r.Why) != std::string::npos) << doc.Why;
    }
}

TEST_F(WavLoadMP3Made, AJumpIntoFrame100DecodesAsTheStraightRunDoes)
{
    TMP3File file;
    std::string why;
    ASSERT_TRUE(file.Open(base, 0, why)) << why;
    int64_t offset = 0;
    // This call also moves the file, since the DecodeNextFrame after it gives frame 100 and leaves
    // Position at 101. The whole frame is decoded; offset tells how far into it the wanted sample
    // lies.
    EXPECT_EQ(file.FrameOfSample(100 * 1152 + 500, offset), 100);
    EXPECT_EQ(offset, 500);
    std::vector<int16_t> pcm(2304);
    // The result counts bytes: 1152 frames of two 16-bit samples make 4608, which fills the 2304
    // values of pcm.
    ASSERT_EQ(file.DecodeNextFrame(pcm), 4608);
    EXPECT_EQ(file.Position(), 101);
    const auto frame100 = theirs.begin() + 100 * 2304;
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), frame100));

    // Without the frames before it the decoder cannot give frame 100: its reservoir is empty.
    const std::unique_ptr<TMP3Decoder> fresh = TMP3Decoder::Open(2, why);
    const TMP3FileFrame::TEntry& e = file.Scanner().Entry(100);
    const std::string bytes = FileBytes(base, e.Offset, e.Size);
    const int64_t got = fresh->Process({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, pcm);
    // Either a different byte count or different samples will do. The count is tested first
    // because pcm still holds the right frame 100 from the decode above if the fresh decoder
    // writes nothing.
    EXPECT_FALSE(got == 4608 && std::equal(pcm.begin(), pcm.end(), frame100));
}

TEST(WavLoadMP3, FilesWithoutThreeFramesInARowAreRefusedWithAReason)
{
    ARV_SKIP_UNLESS_TOOLS("lame");
    const TTempDir dir;
    std::string why;
    const std::string mp3 = MakeMP3(dir, "base.mp3", {44100, 2, 1.0, {"-b", "128", "-t"}}, why);
    ASSERT_FALSE(mp3.empty()) << why;
    std::mt19937 random(3);
    std::string garbage(20000, '\0');
    for (char& ch : garbage)
        ch = char(random());
    // The tag's padding has 64 headers in a row, but only four bytes apart, so they must not count
    // as frames. The 835 bytes of the last case are one frame of 417 and one of 418.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"Empty", ""},
        {"Garbage", garbage},
        {"Id3v2Only", TagWithFfPadding()},
        {"TwoFrames", FileBytes(mp3, 0, 835)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string file = dir.File(std::string(name) + ".mp3");
        WriteFileBytes(file, bytes);
        TWav wav;
        std::unique_ptr<TWavLoad> loader;
        EXPECT_EQ(OpenAudioFile(file, wav, loader, &why), OpenNoLoader);
        EXPECT_EQ(loader, nullptr);
        EXPECT_NE(why.find("no three consecutive frames"), std::string::npos) << why;
    }
}

// Restores the system's decoder library whatever the test did to the binding.
struct TRebind {
    ~TRebind() { LoadMP3DecoderDll(); }
};

TEST(WavLoadMP3, WithoutTheDecoderLibraryTheOpenFailsWithItsReason)
{
    ARV_SKIP_UNLESS_TOOLS("lame");
    const TTempDir dir;
    std::string why;
    const std::string mp3 = MakeMP3(dir, "song.MP2", {44100, 2, 1.0, {"-b", "128"}}, why);
    ASSERT_FALSE(mp3.empty()) << why;
    TMP3ID3TagKeeper tags;
    TWav wav;
    InitWav(&tags, wav, "", 44100, 16, true, FileTypeRiff, 1, true);
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(mp3, wav, loader, &why), OpenOk) << why;   // no plug-in claims ".MP2"
    EXPECT_EQ(wav.FileType, FileTypeMP3);

    // Declared before the library is swapped, so the destructor puts it back even when a failed
    // assertion leaves the test early. The binding outlives the test, and later tests in the
    // process would otherwise find no decoder.
    const TRebind rebind;
    LoadMP3DecoderDll("libmpg123-absent.so.0");
    EXPECT_EQ(OpenAudioFile(mp3, wav, loader, &why), OpenNoLoader);
    EXPECT_NE(why.find("libmpg123-absent.so.0 is not installed"), std::string::npos) << why;
}

}   // namespace
