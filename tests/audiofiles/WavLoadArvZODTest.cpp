#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavLoadArvZOD.h"

#include "WavTestFiles.h"
#include "ZodTestFrames.h"
#include "support/Signals.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <span>

namespace {

constexpr int Step = TZodTransform::StepSize;
constexpr int Delay = TZodTransform::Delay;
constexpr int FramesCoded = 8;

int64_t FrameLength(bool aStereo) { return aStereo ? 8 * Step : 16 * Step; }

// Eight frames of 16 steps coded from tones (440 Hz on the left, 1,000 Hz on the right), and the
// input they were coded from, interleaved. Coded once per channel count.
struct TCodedTone {
    std::vector<float> Input;
    std::vector<std::vector<uint8_t>> Frames;
};

const TCodedTone& CodedTone(bool aStereo)
{
    static std::array<std::unique_ptr<TCodedTone>, 2> coded;
    std::unique_ptr<TCodedTone>& c = coded[aStereo];
    if (c)
        return *c;
    c = std::make_unique<TCodedTone>();
    const int channels = aStereo ? 2 : 1;
    const int64_t n = FramesCoded * FrameLength(aStereo);
    const std::vector<float> left = Sine(n, 440, 44100, 0.1);
    const std::vector<float> right = Sine(n, 1000, 44100, 0.05);
    c->Input.resize(size_t(n * channels));
    for (int64_t i = 0; i < n; ++i) {
        c->Input[size_t(i * channels)] = left[size_t(i)];
        if (aStereo)
            c->Input[size_t(i * 2 + 1)] = right[size_t(i)];
    }
    std::array<TZodTransform, 2> coder{TZodTransform(0), TZodTransform(1)};
    for (int f = 0; f < FramesCoded; ++f) {
        const auto at = c->Input.begin() + f * FrameLength(aStereo) * channels;
        c->Frames.push_back(FullRateFrame({at, c->Input.end()}, aStereo, 16, coder));
    }
    return *c;
}

// A ZOD file as our saver lays it out, from the first frames of the coded tone enough for
// NumSamples; where each frame begins in it; and what a straight decode of those frames gives.
struct TZodFile {
    std::string Bytes;
    std::vector<size_t> FrameAt;
    std::vector<TStereoSample> Decoded;
};

struct TZodFileSpec {
    bool Stereo = false;
    int64_t NumSamples = 0;
    int kbps = 512;
    bool VBR = false;
    int32_t Frequency = 44100;
};

TZodFile ZodFile(const TZodFileSpec& aSpec)
{
    const TCodedTone& tone = CodedTone(aSpec.Stereo);
    const int64_t frames = (aSpec.NumSamples + FrameLength(aSpec.Stereo) - 1) / FrameLength(aSpec.Stereo);
    EXPECT_LE(frames, FramesCoded);
    TWavArvHeader h;
    h.FormatType = ArvFormatZod;
    h.Channels = aSpec.Stereo ? 2 : 1;
    h.Frequency = uint16_t(aSpec.Frequency);
    h.BitsPerSample = 16;
    h.BlockAlign = h.SamplesPerBlock = 1;
    h.NumSamples = int32_t(aSpec.NumSamples);
    h.NumFrames = int32_t(frames);
    h.Version = TWavArvHeader::SaverVersion;
    const auto head = h.ToBytes();
    TZodFile file;
    file.Bytes.assign(head.begin(), head.end());
    TZodFrameDecoder decoder;
    std::vector<float> out(TZodFrameDecoder::MaxFrameValues);
    for (int64_t f = 0; f < frames; ++f) {
        std::vector<uint8_t> frame = tone.Frames[size_t(f)];
        TZodFrameFlags flags = TZodFrameFlags::Unpack(uint16_t(frame[6] | frame[7] << 8));
        flags.kbps = aSpec.kbps;
        flags.VBR = aSpec.VBR;
        flags.Frequency = aSpec.Frequency;
        frame[6] = uint8_t(flags.Pack());
        frame[7] = uint8_t(flags.Pack() >> 8);
        file.FrameAt.push_back(file.Bytes.size());
        file.Bytes.append(frame.begin(), frame.end());
        const int got = decoder.DecodeFrame(frame, out);
        for (int i = 0; i < got; ++i)
            file.Decoded.push_back(aSpec.Stereo ? TStereoSample{out[size_t(2 * i)], out[size_t(2 * i + 1)]}
                                                : TStereoSample{out[size_t(i)], out[size_t(i)]});
    }
    file.Decoded.resize(size_t(aSpec.NumSamples));
    return file;
}

// Count frames read from At, or fewer at the end.
std::vector<TStereoSample> LoadArvZODReadAt(TWavLoad& aLoader, int64_t aAt, int64_t aCount)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    aLoader.SetPosition(aAt);
    frames.resize(size_t(std::max<int64_t>(aLoader.ReadSamples(frames.data(), aCount), 0)));
    return frames;
}

// The first frame where the two differ; -1 when they agree over the shorter length.
int64_t FirstDifference(const std::vector<TStereoSample>& aA, const TStereoSample* aB, size_t aCount)
{
    for (size_t i = 0; i < aCount && i < aA.size(); ++i)
        if (aA[i].Left != aB[i].Left || aA[i].Right != aB[i].Right)
            return int64_t(i);
    return -1;
}

class ZodLoaderChannels : public testing::TestWithParam<bool> {};

// A run of reads and jumps through one loader: each must read what a straight decode gives, and
// decode only the frames the cache lacks, with the frame before a jump's target first.
TEST_P(ZodLoaderChannels, SeeksReadAsAStraightDecodeWithOneWarmUpFrame)
{
    const bool stereo = GetParam();
    const int64_t len = FrameLength(stereo);
    const int64_t n = 7 * len + 5000;
    const TZodFile file = ZodFile({.Stereo = stereo, .NumSamples = n});
    TTempDir dir;
    WriteFileBytes(dir.File("tone.arv"), file.Bytes);
    TWavLoadArvZOD loader;
    ASSERT_TRUE(loader.Open(dir.File("tone.arv"))) << loader.ErrorText();
    const int leftStepsPerFrame = stereo ? 8 : 16;
    int leftSteps = 0;
    loader.FrameDecoder().SetSpectrumCallback(0, [&](TZodFrameDecoder&, auto) { ++leftSteps; });

    struct TJump {
        const char* Name;
        int64_t At, Count;
        int Decodes;   // frames decoded for it
    };
    // The cache keeps four frames, the least recently used one goes first.
    const TJump jumps[] = {
        {"FromTheStartOpenDecoded", 0, 100, 0},
        {"IntoTheNextFrame", len + 10, 100, 1},
        {"JumpDecodesTheFrameBefore", 5 * len, 100, 2},
        {"ReadingOnNeedsNoWarmUp", 5 * len + 100, len, 1},
        {"BackIntoACachedFrame", len + 5000, 1000, 0},
        {"OnIntoTheLastFrame", 7 * len - 50, 100, 1},
        {"BackToTheStartOnceItWasDropped", 0, 2 * Delay, 1},
        {"TheLastSampleFrame", n - 1, 10, 0},
        {"PastTheEnd", n, 10, 0},
    };
    for (const TJump& j : jumps) {
        SCOPED_TRACE(j.Name);
        leftSteps = 0;
        const std::vector<TStereoSample> got = LoadArvZODReadAt(loader, j.At, j.Count);
        const int64_t expected = std::clamp<int64_t>(n - j.At, 0, j.Count);
        ASSERT_EQ(int64_t(got.size()), expected);
        EXPECT_EQ(FirstDifference(got, file.Decoded.data() + j.At, got.size()), -1);
        EXPECT_EQ(leftSteps, j.Decodes * leftStepsPerFrame);
        if (j.Decodes > 0) {
            EXPECT_EQ(loader.Frame(), (j.At + expected - 1) / len);
        }
        EXPECT_EQ(loader.GetPosition(), j.At + expected);
    }
    EXPECT_TRUE(loader.ErrorText().empty()) << loader.ErrorText();
}

TEST_P(ZodLoaderChannels, ASecondReaderReadsAlone)
{
    const bool stereo = GetParam();
    const int64_t n = 3 * FrameLength(stereo);
    const TZodFile file = ZodFile({.Stereo = stereo, .NumSamples = n});
    TTempDir dir;
    WriteFileBytes(dir.File("tone.arv"), file.Bytes);
    TWavLoadArvZOD loader;
    ASSERT_TRUE(loader.Open(dir.File("tone.arv")));
    LoadArvZODReadAt(loader, 2 * FrameLength(stereo), 100);
    const std::unique_ptr<TWavLoad> second = loader.Clone();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPosition(), 0);
    EXPECT_EQ(FirstDifference(ReadAll(*second), file.Decoded.data(), size_t(n)), -1);
    EXPECT_EQ(loader.GetPosition(), 2 * FrameLength(stereo) + 100);
    EXPECT_EQ(FirstDifference(LoadArvZODReadAt(loader, 5, 100), file.Decoded.data() + 5, 100), -1);

    loader.Close();
    const std::unique_ptr<TWavLoad> unopened = loader.Clone();
    ASSERT_NE(unopened, nullptr);
    EXPECT_FALSE(unopened->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Channels, ZodLoaderChannels, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Stereo" : "Mono"; });

struct HeaderCase {
    const char* Name;
    TZodFileSpec Spec;
    int32_t Frequency;   // the document's
    int32_t VbrMode;
};

class ZodLoaderHeader : public testing::TestWithParam<HeaderCase> {};

// What the document takes from the header and the first frame, and the decoded audio: silent
// for the first 64 samples, then the input 64 samples late.
TEST_P(ZodLoaderHeader, OpensAsTheDocumentWithTheInput64SamplesLate)
{
    const HeaderCase& c = GetParam();
    const TZodFile file = ZodFile(c.Spec);
    TTempDir dir;
    WriteFileBytes(dir.File("tone.arv"), file.Bytes);
    TOpenedDocument doc;
    ASSERT_EQ(doc.Open(dir.File("tone.arv")), OpenOk) << doc.Why;
    EXPECT_TRUE(doc.Why.empty()) << doc.Why;
    const TWav& wav = doc.Wav;
    EXPECT_EQ(wav.FileType, FileTypeArv);
    EXPECT_EQ(wav.FileFormat, ArvFormatZod);
    EXPECT_EQ(wav.NumSamples, c.Spec.NumSamples);
    EXPECT_EQ(wav.Stereo, c.Spec.Stereo);
    EXPECT_EQ(wav.BitsPerSample, 16);
    EXPECT_EQ(wav.Frequency, c.Frequency);
    EXPECT_EQ(wav.Bitrate, c.Spec.kbps);
    EXPECT_EQ(wav.VbrMode, c.VbrMode);
    const auto* zod = dynamic_cast<const TWavLoadArvZOD*>(doc.Loader.get());
    ASSERT_NE(zod, nullptr);
    EXPECT_EQ(zod->NumFrames(), int64_t(file.FrameAt.size()));

    const std::vector<TStereoSample> all = ReadAll(*doc.Loader);
    ASSERT_EQ(int64_t(all.size()), c.Spec.NumSamples);
    const std::vector<float>& input = CodedTone(c.Spec.Stereo).Input;
    const int channels = c.Spec.Stereo ? 2 : 1;
    for (const bool right : {false, true}) {
        const std::vector<float> side = Side(all, right);
        for (int i = 0; i < Delay; ++i)
            EXPECT_NEAR(side[size_t(i)], 0.0f, 2e-3f) << i;
        std::vector<float> expected;
        for (int64_t i = Delay; i < c.Spec.NumSamples; ++i)
            expected.push_back(input[size_t((i - Delay) * channels + (c.Spec.Stereo && right))]);
        EXPECT_GT(SnrDb(expected, std::span(side).subspan(Delay)), 25) << (right ? "right" : "left");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZodLoaderHeader,
    testing::Values(HeaderCase{"MonoInOneShortFrame", {false, 1000, 128, true, 44100}, 44100, 4},
                    HeaderCase{"MonoEndingOnAFrameEdge", {false, 2 * 16 * Step, 64, false, 22050}, 22050, 0},
                    HeaderCase{"StereoOverThreeFrames", {true, 2 * 8 * Step + 77, 512, false, 48000}, 48000, 0},
                    // The header keeps the low 16 bits of 96,000 Hz; the frames name the rate in full.
                    HeaderCase{"StereoAt96kHz", {true, 8 * Step, 320, true, 96000}, 96000, 4}),
    [](const auto& info) { return std::string(info.param.Name); });

// The test file of the damage table: four mono frames, the last one in part.
constexpr int64_t MonoLength = 16 * Step;
constexpr int64_t DamageSamples = 3 * MonoLength + 1000;

void LoadArvZODPut16(std::string& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }
void LoadArvZODPut32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct LoadArvZODDamageCase {
    const char* Name;
    std::function<void(std::string& aBytes, const TZodFile& aFile)> Damage;
    int64_t Frames;          // what opens; 0: refused
    const char* Why;         // a piece of the reason; "" for none
    int64_t GoodUntil = 0;   // the samples before it read as the intact file does
    int64_t SilentFrom = 0, SilentTo = 0;
};

class ZodDamagedFile : public testing::TestWithParam<LoadArvZODDamageCase> {};

TEST_P(ZodDamagedFile, IsRefusedOrReadSafely)
{
    const LoadArvZODDamageCase& c = GetParam();
    static const TZodFile intact = ZodFile({.Stereo = false, .NumSamples = DamageSamples});
    std::string bytes = intact.Bytes;
    c.Damage(bytes, intact);
    TTempDir dir;
    const std::string name = dir.File("damaged.arv");
    WriteFileBytes(name, bytes);
    TOpenedDocument doc;
    const int8_t result = doc.Open(name);
    if (c.Frames == 0) {
        EXPECT_EQ(result, OpenNoLoader);
        EXPECT_EQ(doc.Loader, nullptr);
        EXPECT_NE(doc.Why.find(c.Why), std::string::npos) << doc.Why;
        return;
    }
    ASSERT_EQ(result, OpenOk) << doc.Why;
    TWavLoad& loader = *doc.Loader;
    ASSERT_EQ(loader.NumSamples(), c.Frames);
    const std::vector<TStereoSample> all = ReadAll(loader);
    ASSERT_EQ(int64_t(all.size()), c.Frames);
    const std::string& told = loader.ErrorText();
    if (*c.Why == 0) {
        EXPECT_TRUE(told.empty()) << told;
    } else {
        EXPECT_NE(told.find(c.Why), std::string::npos) << told;
    }
    EXPECT_EQ(FirstDifference(all, intact.Decoded.data(), size_t(c.GoodUntil)), -1);
    for (int64_t i = c.SilentFrom; i < c.SilentTo; ++i)
        ASSERT_EQ(all[size_t(i)].Left, 0.0f) << "sample frame " << i;
    // What lies behind the silence is audio again.
    if (c.SilentFrom < c.SilentTo && c.SilentTo < c.Frames) {
        const std::vector<float> behind = Side({all.begin() + c.SilentTo, all.begin() + c.SilentTo + 1000}, false);
        EXPECT_GT(MaxAbsDiff(behind, std::vector<float>(behind.size())), 0.05);
    }
    // A second reader that starts in the middle reads the same.
    const std::unique_ptr<TWavLoad> second = loader.Clone();
    ASSERT_NE(second, nullptr);
    const int64_t middle = c.Frames / 2;
    EXPECT_EQ(
        FirstDifference(LoadArvZODReadAt(*second, middle, c.Frames), all.data() + middle, size_t(c.Frames - middle)),
        -1);
}

// Frames whose last 128 bytes happen to begin with "TAG" carry no ID3v1 tag: the frames end
// with the file.
TEST(ZodLoader, PayloadBytesThatLookLikeATagStayAudio)
{
    const TZodFile intact = ZodFile({.Stereo = false, .NumSamples = DamageSamples});
    for (const bool tagged : {false, true}) {
        std::string bytes = intact.Bytes;
        bytes.replace(bytes.size() - TMP3ID3v1::Size, 3, "TAG");
        if (tagged)
            bytes += "TAG" + std::string("Title") + std::string(120, '\0');
        TTempDir dir;
        WriteFileBytes(dir.File("tag.arv"), bytes);
        TOpenedDocument doc;
        ASSERT_EQ(doc.Open(dir.File("tag.arv")), OpenOk) << doc.Why;
        auto& loader = dynamic_cast<TWavLoadArv&>(*doc.Loader);
        EXPECT_EQ(loader.ID3v1().Enabled(), tagged);
        EXPECT_EQ(loader.NumSamples(), DamageSamples);
        if (tagged) {
            EXPECT_EQ(loader.ID3v1().Title(), "Title");
        }
    }
}

const auto CutAt = [](int aFrame, size_t aInto) {
    return [aFrame, aInto](std::string& b, const TZodFile& f) { b.resize(f.FrameAt[size_t(aFrame)] + aInto); };
};
// Changes the byte count in the head of a frame.
const auto SetN = [](int aFrame, std::function<int(int)> aNew) {
    return [aFrame, aNew](std::string& b, const TZodFile& f) {
        const size_t at = f.FrameAt[size_t(aFrame)] + 4;
        LoadArvZODPut16(b, at, uint16_t(aNew(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8)));
    };
};

INSTANTIATE_TEST_SUITE_P(Table, ZodDamagedFile,
                         testing::
                             Values(LoadArvZODDamageCase{"Intact", [](std::string&, const TZodFile&) {}, DamageSamples,
                                                         "", DamageSamples, 0, 0},
                                    LoadArvZODDamageCase{"WithAnId3v1Tag",
                                                         [](std::string& b, const TZodFile&) {
                                                             b += "TAG" + std::string("Title") + std::string(120, '\0');
                                                         },
                                                         DamageSamples, "", DamageSamples, 0, 0},
                                    LoadArvZODDamageCase{
                                        "UnfinishedSave",
                                        [](std::string& b, const TZodFile&) { LoadArvZODPut32(b, 28, 0); }, 0,
                                        "no audio"},
                                    LoadArvZODDamageCase{
                                        "NoFramesCounted",
                                        [](std::string& b, const TZodFile&) { LoadArvZODPut32(b, 32, 0); }, 0,
                                        "no ZOD frames"},
                                    LoadArvZODDamageCase{
                                        "EightBits", [](std::string& b, const TZodFile&) { LoadArvZODPut16(b, 22, 8); },
                                        0, "ZOD fields"},
                                    LoadArvZODDamageCase{
                                        "BlocksOfTwoBytes",
                                        [](std::string& b, const TZodFile&) { LoadArvZODPut16(b, 24, 2); }, 0,
                                        "ZOD fields"},
                                    LoadArvZODDamageCase{
                                        "StereoHeaderOverMonoFrames",
                                        [](std::string& b, const TZodFile&) { LoadArvZODPut16(b, 18, 2); }, 0,
                                        "other channels"},
                                    LoadArvZODDamageCase{"NoMagicAtTheStart",
                                                         [](std::string& b, const TZodFile&) { b[128] = 'X'; }, 0,
                                                         "no ZOD frame where frame 0"},
                                    LoadArvZODDamageCase{"CutInsideTheFirstFrame", CutAt(0, 100), 0,
                                                         "cut off inside ZOD frame 0"},
                                    LoadArvZODDamageCase{"FirstFrameWithoutFlags", SetN(0, [](int) { return 1; }), 0,
                                                         "too short"},
                                    // The sound ends where the run of frames breaks off: no silence is added up to the
                                    // counts.
                                    LoadArvZODDamageCase{"CutInsideFrame2", CutAt(2, 500), 3 * MonoLength,
                                                         "cut off inside ZOD frame 2", 2 * MonoLength, 2 * MonoLength,
                                                         3 * MonoLength},
                                    LoadArvZODDamageCase{"CutInsideTheHeadOfFrame2", CutAt(2, 3), 2 * MonoLength,
                                                         "cut off at ZOD frame 2", 2 * MonoLength, 0, 0},
                                    LoadArvZODDamageCase{"CutBeforeTheLastFrame", CutAt(3, 0), 3 * MonoLength,
                                                         "cut off at ZOD frame 3", 3 * MonoLength, 0, 0},
                                    LoadArvZODDamageCase{
                                        "NoMagicAtFrame2",
                                        [](std::string& b, const TZodFile& f) { b[f.FrameAt[2] + 1] = 'X'; },
                                        2 * MonoLength, "no ZOD frame where frame 2", 2 * MonoLength, 0, 0},
                                    // Frame 1 then holds 100 bytes of frame 2 behind its padding: it is damaged too.
                                    LoadArvZODDamageCase{"FrameLengthTooLong", SetN(1, [](int n) { return n + 100; }),
                                                         2 * MonoLength, "no ZOD frame where frame 2", MonoLength,
                                                         MonoLength, 2 * MonoLength},
                                    LoadArvZODDamageCase{"FrameLengthTooShort", SetN(1, [](int n) { return n - 100; }),
                                                         2 * MonoLength, "ZOD frame 1 is damaged", MonoLength,
                                                         MonoLength, 2 * MonoLength},
                                    LoadArvZODDamageCase{"LastFrameLengthBeyondTheFile",
                                                         SetN(3, [](int) { return 0xFFFF; }), DamageSamples,
                                                         "cut off inside ZOD frame 3", 3 * MonoLength, 3 * MonoLength,
                                                         DamageSamples},
                                    LoadArvZODDamageCase{"BadCodesInFrame1",
                                                         [](std::string& b, const TZodFile& f) {
                                                             std::fill_n(b.begin() + long(f.FrameAt[1] + 9), 64,
                                                                         char(0xFF));
                                                         },
                                                         DamageSamples, "ZOD frame 1 is damaged", MonoLength,
                                                         MonoLength, 2 * MonoLength},
                                    // Every damaged frame is named, not only the first.
                                    // Read as codes, a run of 0xFF makes silent steps and leaves the rest of the frame
                                    // over.
                                    LoadArvZODDamageCase{"FirstFrameARunOfFF",
                                                         [](std::string& b, const TZodFile& f) {
                                                             std::fill(b.begin() + long(f.FrameAt[0] + 8),
                                                                       b.begin() + long(f.FrameAt[1]), char(0xFF));
                                                         },
                                                         DamageSamples, "ZOD frame 0 is damaged", 0, 0, MonoLength},
                                    LoadArvZODDamageCase{"BadCodesInFrames1To3",
                                                         [](std::string& b, const TZodFile& f) {
                                                             for (int i = 1; i <= 3; ++i)
                                                                 std::fill_n(b.begin() + long(f.FrameAt[size_t(i)] + 9),
                                                                             64, char(0xFF));
                                                         },
                                                         DamageSamples, "ZOD frames 1 to 3 are damaged", MonoLength,
                                                         MonoLength, DamageSamples},
                                    LoadArvZODDamageCase{"StereoFrameAmongMono",
                                                         [](std::string& b, const TZodFile& f) {
                                                             b[f.FrameAt[2] + 7] = char(b[f.FrameAt[2] + 7] | 4);
                                                         },
                                                         DamageSamples, "ZOD frame 2 is unlike the first one",
                                                         2 * MonoLength, 2 * MonoLength, 3 * MonoLength},
                                    LoadArvZODDamageCase{
                                        "HeaderRateAgainstTheFrames",
                                        [](std::string& b, const TZodFile&) { LoadArvZODPut16(b, 20, 8000); }, 0,
                                        "ZOD frames of 44100 Hz where its header says 8000 Hz"},
                                    // Cut to what the frames hold, not padded with silence up to the header's count.
                                    LoadArvZODDamageCase{
                                        "CountsMoreSamplesThanItsFramesHold",
                                        [](std::string& b,
                                           const TZodFile&) { LoadArvZODPut32(b, 28, uint32_t(1000000000)); },
                                        4 * MonoLength, "more than its 4 ZOD frames hold", DamageSamples},
                                    // The frame count lies too: the frames the file holds say how long it is.
                                    LoadArvZODDamageCase{"BothCountsClaimMoreThanTheFramesHold",
                                                         [](std::string& b, const TZodFile&) {
                                                             LoadArvZODPut32(b, 28, uint32_t(1000000000));
                                                             LoadArvZODPut32(b, 32, uint32_t(1000000000));
                                                         },
                                                         4 * MonoLength,
                                                         "its 4 ZOD frames hold 124928 of its 1000000000 sample frames",
                                                         DamageSamples}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
