#include "audiofiles/zod/ZodFrameDecoder.h"
#include "audiofiles/zod/ZodFrameEncoder.h"

#include "support/SignalLoader.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int TransformStep = TZodTransform::StepSize;
constexpr int ZodEncoderDelay = TZodTransform::Delay;

// Interleaved (or mono) floats of the music-like test document, at a level the transform codes
// without limiting its loudest tones.
std::vector<float> ZodEncoderMusic(int64_t aFrames, int32_t aRate, bool aStereo)
{
    const auto frame = MusicLike(aRate);
    std::vector<float> x;
    x.reserve(size_t(aFrames * (aStereo ? 2 : 1)));
    for (int64_t i = 0; i < aFrames; ++i) {
        const TStereoSample f = frame(i);
        if (aStereo) {
            x.push_back(0.4f * f.Left);
            x.push_back(0.4f * f.Right);
        } else {
            x.push_back(0.2f * (f.Left + f.Right));
        }
    }
    return x;
}

// Encodes Samples frame by frame (the last one completed with silence) and decodes the frames
// again; Sizes receives each frame's size.
std::vector<float> RoundTrip(TZodFrameEncoder& aEncoder, std::vector<float> aSamples,
                             std::vector<int>* aSizes = nullptr)
{
    const int channels = aEncoder.Stereo() ? 2 : 1;
    const size_t frameValues = size_t(aEncoder.FrameSamples() * channels);
    aSamples.resize((aSamples.size() + frameValues - 1) / frameValues * frameValues);
    std::vector<uint8_t> bytes(ZodMaxEncodedFrameBytes);
    TZodFrameDecoder decoder;
    std::vector<float> out(aSamples.size());
    aEncoder.Reset();
    for (size_t at = 0; at < aSamples.size(); at += frameValues) {
        const int size = aEncoder.EncodeFrame(std::span(aSamples).subspan(at, frameValues), bytes);
        EXPECT_GT(size, 0);
        EXPECT_EQ(bytes[4] | bytes[5] << 8, size - ZodFrameHeadBytes);
        if (aSizes)
            aSizes->push_back(size);
        EXPECT_EQ(decoder.DecodeFrame(std::span(bytes).first(size_t(size)), std::span(out).subspan(at)),
                  aEncoder.FrameSamples());
        EXPECT_FALSE(decoder.Corrupt());
    }
    return out;
}

// SNR of the decoded signal against the input, the codec's delay taken out.
double RoundTripSnr(const std::vector<float>& aIn, const std::vector<float>& aOut, int aChannels)
{
    const size_t lag = size_t(ZodEncoderDelay * aChannels);
    const size_t n = aIn.size() - lag;
    return SnrDb(std::span(aIn).first(n), std::span(aOut).subspan(lag, n));
}

TEST(ZodFrameEncoder, BudgetsFollowRateStepsAndChannels)
{
    struct TCase {
        int Kbps, Steps;
        int32_t Rate;
        bool Stereo;
        int FrameBudget, StepBudget;
    };
    const TCase cases[] = {
        {192, 16, 44100, true, 67924, 4245},   // 67,988 bits less the 64-bit head
        {192, 16, 44100, false, 135912, 8494},
        {64, 8, 22050, false, 45261, 5658},
        {512, 2, 48000, true, 20757, 10378},   // a half step budget rounds to even
    };
    for (const TCase& c : cases) {
        TZodFrameEncoder e(true);
        e.SetStereo(c.Stereo);
        e.SetFrequency(c.Rate);
        e.SetStepsPerFrame(c.Steps);
        e.Setkbps(c.Kbps);
        EXPECT_EQ(e.FrameBudget(), c.FrameBudget) << c.Kbps << " kbps, " << c.Rate << " Hz";
        EXPECT_EQ(e.StepBudget(), c.StepBudget) << c.Kbps << " kbps, " << c.Rate << " Hz";
        EXPECT_EQ(e.Encoder().BitRate(), c.StepBudget);
    }
}

TEST(ZodFrameEncoder, SettersRoundAndLimit)
{
    TZodFrameEncoder e(true);
    EXPECT_EQ(e.Frequency(), 44100);
    EXPECT_EQ(e.kbps(), 256);
    EXPECT_EQ(e.StepsPerFrame(), 16);
    EXPECT_EQ(e.NumSubBands(), 30);
    for (const auto& [asked, got] : {std::pair{200, 192}, {8, 16}, {600, 512}, {16, 16}, {511, 496}}) {
        e.Setkbps(asked);
        EXPECT_EQ(e.kbps(), got) << asked;
    }
    for (const auto& [asked, got] : {std::pair{7, 6}, {1, 2}, {20, 16}, {2, 2}}) {
        e.SetStepsPerFrame(asked);
        EXPECT_EQ(e.StepsPerFrame(), got) << asked;
    }
    e.SetNumSubBands(12);
    EXPECT_EQ(e.Encoder().BandCount(), 12);
    EXPECT_EQ(e.Encoder().Band(12).Resolution(), 0);

    TZodFrameEncoder mono(false);
    mono.SetStereo(true);
    EXPECT_FALSE(mono.Stereo());
}

TEST(ZodSubBandsForBitrate, CutOffOfTheRateInBands)
{
    struct TCase {
        int32_t Rate;
        int Kbps;
        bool Stereo;
        int Bands;
    };
    const TCase cases[] = {
        {44100, 192, true, 26},   // 18 kHz of 22,050: 26.12
        {44100, 96, false, 26},   // mono counts double
        {44100, 200, true, 26},   // between rows: the row below
        {44100, 8, true, 6},      // below every row: 4 kHz
        {44100, 64, true, 12},    // 8 kHz: 11.61
        {48000, 50, true, 8},     // 6 kHz of 24,000
        {44100, 288, true, 32},   // 23 kHz lies above the band edge
        {8000, 16, true, 32},     // 4 kHz is all of 8,000 Hz
        {22050, 16, false, 15},   // mono 16 counts as 32 kbps: 5 kHz of 11,025, 14.51
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ZodSubBandsForBitrate(c.Rate, c.Kbps, c.Stereo), c.Bands) << c.Rate << " Hz, " << c.Kbps << " kbps";
}

struct TLevelCase {
    int Band;
    float Level;   // maxAM 127 plus the hearing curve at the band's centre
};

// A full-scale coefficient in one band: its weighted level is the peak's plus the hearing curve at
// the band's centre (44,100 Hz: band b centres on 689 (b + 0.5) Hz).
TEST(ZodEncoder, WeighsBandLevelsByTheHearingCurve)
{
    const TLevelCase cases[] = {
        {0, 127.0f},                                 // 345 Hz: below the curve
        {2, 127.0f + (1722.7f - 1000) * 6 / 2000},   // rising to 3 kHz
        {4, 127.0f + 6 - (3100.8f - 3000) * 16 / 9000},
        {20, 127.0f - 10 - (14125.8f - 12000) * 50 / 10050},
        {29, 127.0f - 10 - (20326.6f - 12000) * 50 / 10050},
    };
    for (const TLevelCase& c : cases) {
        std::array<float, TZodDecoder::SpectrumSize> spectrum{};
        spectrum[size_t(c.Band * TZodSubBand::Size + 5)] = 1.0f;
        TZodEncoder e;
        e.SetSpectrum(spectrum);
        std::vector<uint8_t> bytes(8192);
        TZodBitStream s;
        s.SetBuffer(bytes);
        ASSERT_TRUE(e.CodeStep(s));
        EXPECT_NEAR(e.BandLevel(c.Band), c.Level, 0.01) << "band " << c.Band;
        // Silent bands: level 1, less what the curve takes at the top (never below 0).
        EXPECT_NEAR(e.BandLevel(c.Band == 0 ? 31 : 0), c.Band == 0 ? 0.0f : 1.0f, 0.01);
    }
}

struct TStepCase {
    const char* Name;
    int BitRate;
    bool VBR, FullRate;
};
class ZodEncoderStep : public testing::TestWithParam<TStepCase> {};

// A step of noise at a constant rate stays within its budget, and the writer spends what the
// estimate said, less the 5 bits of each silent band above the last one written (and one more
// for the band count's field); a variable rate ignores the budget, full rate codes every band in
// use at resolution 6.
TEST_P(ZodEncoderStep, SpendsWhatItEstimates)
{
    const TStepCase& c = GetParam();
    const std::vector<float> noise = SeededNoise(TZodDecoder::SpectrumSize, 5, 0.05f);
    std::array<float, TZodDecoder::SpectrumSize> spectrum{};
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = noise[i] / float(1 + i / 64);   // falling towards the top
    TZodEncoder e;
    e.SetSpectrum(spectrum);
    e.SetBitRate(c.BitRate);
    e.SetVBR(c.VBR);
    e.SetFullRate(c.FullRate);
    std::vector<uint8_t> bytes(8192);
    TZodBitStream s;
    s.SetBuffer(bytes);
    ASSERT_TRUE(e.CodeStep(s));
    int top = 0;
    for (int b = 0; b < e.BandCount(); ++b)
        if (e.Band(b).Resolution() > 0)
            top = b;
    EXPECT_EQ(int(s.Position()), e.StepBits() + 1 - 5 * (e.BandCount() - 1 - top));
    if (!c.VBR && !c.FullRate) {
        EXPECT_LE(e.StepBits(), c.BitRate);
    }
    for (int b = 0; b < e.BandCount() && c.FullRate; ++b)
        EXPECT_EQ(e.Band(b).Resolution(), 6) << b;
    EXPECT_EQ(e.Band(30).Resolution(), 0);   // beyond the 30 bands in use
    RecordProperty("Bits", int(s.Position()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZodEncoderStep,
    testing::Values(TStepCase{"TightBudget", 400, false, false}, TStepCase{"SmallBudget", 1500, false, false},
                    TStepCase{"MiddleBudget", 4245, false, false}, TStepCase{"AmpleBudget", 30000, false, false},
                    TStepCase{"VariableRate", 400, true, false}, TStepCase{"FullRate", 400, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TTripCase {
    const char* Name;
    int Kbps;
    bool Stereo, VBR, FullRate;
    double MinSnrDb;
};
class ZodRoundTrip : public testing::TestWithParam<TTripCase> {};

// Music coded and decoded again comes back 64 samples late, the better the higher the rate. The
// floors lie a few dB below what the codec gives; the mono mix cancels the channels' noise.
TEST_P(ZodRoundTrip, MusicComesBackAtTheRatesQuality)
{
    const TTripCase& c = GetParam();
    TZodFrameEncoder e(true);
    e.SetStereo(c.Stereo);
    e.Setkbps(c.Kbps);
    e.SetNumSubBands(32);
    e.SetVBR(c.VBR);
    e.SetFullRate(c.FullRate);
    const std::vector<float> in = ZodEncoderMusic(3 * 44100, 44100, c.Stereo);
    const std::vector<float> out = RoundTrip(e, in);
    const double snr = RoundTripSnr(in, out, c.Stereo ? 2 : 1);
    EXPECT_GT(snr, c.MinSnrDb);
    RecordProperty("SnrDb", std::to_string(snr));
}

INSTANTIATE_TEST_SUITE_P(Table, ZodRoundTrip,
                         testing::Values(TTripCase{"Stereo64", 64, true, false, false, 7},
                                         TTripCase{"Stereo128", 128, true, false, false, 8},
                                         TTripCase{"Stereo192", 192, true, false, false, 17},
                                         TTripCase{"Stereo320", 320, true, false, false, 24},
                                         TTripCase{"Mono64", 64, false, false, false, 19},
                                         TTripCase{"Mono192", 192, false, false, false, 26},
                                         TTripCase{"StereoVbr", 192, true, true, false, 24},
                                         TTripCase{"StereoFullRate", 192, true, false, true, 27}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TRateCase {
    int32_t Rate;
    int Kbps;
    bool Stereo;
};
class ZodConstantRate : public testing::TestWithParam<TRateCase> {};

// After every frame the stream is less than a byte short of its nominal rate, and no frame
// grows past its limit, even where the rate asks for more than a frame can hold.
TEST_P(ZodConstantRate, KeepsTheNominalRateWithinTheFrameLimit)
{
    const TRateCase& c = GetParam();
    TZodFrameEncoder e(true);
    e.SetStereo(c.Stereo);
    e.SetFrequency(c.Rate);
    e.Setkbps(c.Kbps);
    e.SetNumSubBands(32);
    std::vector<int> sizes;
    const std::vector<float> in = ZodEncoderMusic(6 * e.FrameSamples(), c.Rate, c.Stereo);
    RoundTrip(e, in, &sizes);
    const bool fits = c.Kbps <= TZodFrameEncoder::MaxConstantKbps(c.Rate, c.Stereo);
    int64_t payload = 0;
    for (size_t f = 0; f < sizes.size(); ++f) {
        EXPECT_LE(sizes[f], ZodMaxEncodedFrameBytes);
        payload += sizes[f];
        const double nominal = double((f + 1) * size_t(e.FrameSamples())) / c.Rate * c.Kbps * 125;
        if (fits)
            EXPECT_LT(nominal - double(payload), 1.0) << "after frame " << f;
        else
            EXPECT_EQ(sizes[f], ZodMaxEncodedFrameBytes) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ZodConstantRate,
                         testing::Values(TRateCase{44100, 192, true}, TRateCase{44100, 64, false},
                                         TRateCase{48000, 512, true}, TRateCase{22050, 368, false},
                                         TRateCase{8000, 256, true}, TRateCase{8000, 512, true},
                                         TRateCase{8000, 512, false}, TRateCase{11025, 512, false}),
                         [](const auto& info) {
                             const TRateCase& c = info.param;
                             return std::to_string(c.Rate) + "Hz" + std::to_string(c.Kbps) + "kbps" +
                                    (c.Stereo ? "Stereo" : "Mono");
                         });

TEST(ZodFrameEncoder, HighestConstantRateThatFitsAFrame)
{
    struct TCase {
        int32_t Rate;
        bool Stereo;
        int Kbps;
    };
    // The limits lie about 0.0336 x rate (stereo) and 0.0168 x rate (mono), down to a multiple of 16.
    const TCase cases[] = {{8000, true, 256},   {8000, false, 128}, {11025, true, 368}, {11025, false, 176},
                           {22050, false, 368}, {16000, true, 512}, {44100, false, 512}};
    for (const TCase& c : cases)
        EXPECT_EQ(TZodFrameEncoder::MaxConstantKbps(c.Rate, c.Stereo), c.Kbps)
            << c.Rate << (c.Stereo ? " stereo" : " mono");
}

TEST(ZodFrameEncoder, StepsAlternateChannelsAndSeeTheirSpectrum)
{
    TZodFrameEncoder e(true);
    e.SetStereo(true);
    e.SetStepsPerFrame(4);
    std::vector<float> in(size_t(2 * e.FrameSamples()));
    for (size_t i = 0; i < in.size(); i += 2)
        in[i] = 0.1f * std::sin(float(i) * 0.05f);   // the right channel stays silent
    std::array<int, 2> calls{};
    std::array<float, 2> peak{};
    for (int c = 0; c < 2; ++c)
        e.SetSpectrumCallback(c, [&, c](TZodFrameEncoder&, std::span<const float, TZodDecoder::SpectrumSize> s) {
            ++calls[size_t(c)];
            for (const float x : s)
                peak[size_t(c)] = std::max(peak[size_t(c)], std::fabs(x));
        });
    std::vector<uint8_t> bytes(ZodMaxEncodedFrameBytes);
    EXPECT_EQ(e.EncodeFrame(std::span(in).first(in.size() - 1), bytes), 0);   // too little input
    EXPECT_EQ(e.EncodeFrame(in, std::span(bytes).first(1000)), 0);            // too little room
    ASSERT_GT(e.EncodeFrame(in, bytes), 0);
    EXPECT_EQ(calls, (std::array<int, 2>{2, 2}));
    EXPECT_GT(peak[0], 0.1f);
    EXPECT_EQ(peak[1], 0.0f);
    EXPECT_EQ(e.SamplesCoded(), 2 * TransformStep);
    const TZodFrameFlags flags = TZodFrameFlags::Unpack(uint16_t(bytes[6] | bytes[7] << 8));
    EXPECT_EQ(flags.StepsPerFrame, 4);
    EXPECT_TRUE(flags.Stereo);
    EXPECT_EQ(flags.kbps, 256);
    EXPECT_EQ(flags.Frequency, 44100);
}

}   // namespace
