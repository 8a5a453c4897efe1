#include "audiofiles/WavSaveRiffFloat.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "devices/WavOutFile.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int DeviceRate = 44100;

// A stereo test signal: a sine left, seeded noise right, both well inside full scale.
std::vector<TStereoSample> TestFrames(int64_t aCount)
{
    const std::vector<float> left = Sine(aCount, 997.0, DeviceRate, 0.5);
    const std::vector<float> right = SeededNoise(aCount, 7, 0.25f);
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = StereoSample(left[i], right[i]);
    return frames;
}

// Feeds blocks the way the play loop does; a refused block is offered again on the next round,
// unless the device has stopped. Returns the frames the device took.
int64_t Feed(TWavOutFile& aDevice, const std::vector<TStereoSample>& aFrames, size_t aBlock, int aMaxRefusals = 10)
{
    size_t at = 0;
    for (int refusals = 0; at < aFrames.size() && refusals < aMaxRefusals;) {
        const size_t n = std::min(aBlock, aFrames.size() - at);
        if (aDevice.WriteFloat(std::span(aFrames.data() + at, n))) {
            at += n;
        } else {
            ++refusals;
            aDevice.Poll();
            if (!aDevice.Start())
                break;   // the run is over
        }
    }
    aDevice.Poll();
    return int64_t(at);
}

std::unique_ptr<TWavSave> MakeSaver(bool aFloatFile, int aBits, int aRate, bool aStereo)
{
    std::unique_ptr<TWavSave> saver;
    if (aFloatFile)
        saver = std::make_unique<TWavSaveRiffFloat>();
    else
        saver = std::make_unique<TWavSaveRiffPcm>();
    saver->SetFrequency(aRate);
    saver->SetStereo(aStereo);
    saver->SetBitsPerSample(aBits);
    return saver;
}

void OpenDevice(TWavOutFile& aDevice, TWavSave& aSaver, int aBits)
{
    aDevice.SetFrequency(DeviceRate);
    aDevice.SetChannels(2);
    aDevice.SetBitsPerSample(aBits);
    aDevice.SetWaveFile(&aSaver);
    aDevice.SetOpen(true);
    aDevice.SetStart(aDevice.Open());
}

// The samples of a file as sox decodes them, interleaved floats.
std::vector<float> OutFileSoxSamples(const std::string& aFile)
{
    const TToolResult r = RunTool("sox", {aFile, "-t", "raw", "-e", "floating-point", "-b", "32", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<float> samples(r.Out.size() / sizeof(float));
    std::memcpy(samples.data(), r.Out.data(), samples.size() * sizeof(float));
    return samples;
}

std::string SoxInfo(const std::string& aFile, const std::string& aWhat)
{
    const TToolResult r = RunTool("sox", {"--i", aWhat, aFile});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::string s = r.Out;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

struct TFileCase {
    const char* Name;
    bool FloatFile;
    int SaverBits;
    int DeviceBits;
    int SaverRate;
    bool Stereo;
    const char* Encoding;   // as sox names it
    double Tolerance;       // per sample, against the frames written
};

class WavOutFileFormats : public testing::TestWithParam<TFileCase> {};

// The device renders into a real WAVE file that sox reads back with the saver's format and the
// samples written (at a lower saver rate: the rate converter's output, about half the frames).
TEST_P(WavOutFileFormats, WritesWhatSoxReadsBack)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TFileCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.File("out.wav");
    const std::unique_ptr<TWavSave> saver = MakeSaver(c.FloatFile, c.SaverBits, c.SaverRate, c.Stereo);
    ASSERT_TRUE(saver->Open(file)) << saver->ErrorText();

    TWavOutFile device;
    OpenDevice(device, *saver, c.DeviceBits);
    ASSERT_TRUE(device.Start());
    const std::vector<TStereoSample> frames = TestFrames(DeviceRate);
    EXPECT_EQ(Feed(device, frames, 4410), DeviceRate);
    EXPECT_TRUE(device.GetEmpty());
    EXPECT_EQ(device.GetPreProcess(), 0);
    // Counted before any rate conversion, at the device's format.
    EXPECT_EQ(device.GetByteCount(), int64_t(DeviceRate) * c.DeviceBits / 8 * 2);
    EXPECT_EQ(device.GetTime(), 1000);
    device.SetStart(false);
    device.SetOpen(false);
    saver->Close();
    ASSERT_FALSE(saver->Failed()) << saver->ErrorText();
    EXPECT_TRUE(device.LastError().empty());

    EXPECT_EQ(SoxInfo(file, "-r"), std::to_string(c.SaverRate));
    EXPECT_EQ(SoxInfo(file, "-c"), c.Stereo ? "2" : "1");
    EXPECT_EQ(SoxInfo(file, "-b"), std::to_string(c.SaverBits));
    EXPECT_EQ(SoxInfo(file, "-e"), c.Encoding);
    const std::vector<float> samples = OutFileSoxSamples(file);
    const int channels = c.Stereo ? 2 : 1;
    if (c.SaverRate != DeviceRate) {
        const int64_t expected = int64_t(DeviceRate) * c.SaverRate / DeviceRate;
        EXPECT_NEAR(double(samples.size()) / channels, double(expected), 16.0);
        EXPECT_GT(SineSnrDb(std::span(samples).subspan(1000, 8000), 997.0, c.SaverRate), 60.0);
        return;
    }
    ASSERT_EQ(samples.size(), frames.size() * size_t(channels));
    double worst = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        worst = std::max(worst, double(std::fabs(samples[i * channels] - frames[i].Left)));
        if (c.Stereo)
            worst = std::max(worst, double(std::fabs(samples[i * 2 + 1] - frames[i].Right)));
    }
    EXPECT_LE(worst, c.Tolerance);
}

// One 16-bit step is 1/32768; the device's own sample width rounds once more on the way.
const TFileCase FileCases[] = {
    {"Pcm16", false, 16, 16, DeviceRate, true, "Signed Integer PCM", 1.0 / 32768},
    {"Pcm24FromDevice32", false, 24, 32, DeviceRate, true, "Signed Integer PCM", 1.0 / 8388608 + 1e-9},
    {"Float", true, 32, 32, DeviceRate, true, "Floating Point PCM", 1e-7},
    {"Pcm16Mono", false, 16, 16, DeviceRate, false, "Signed Integer PCM", 1.0 / 32768},
    {"Pcm16At22050", false, 16, 16, 22050, false, "Signed Integer PCM", 0},
};
INSTANTIATE_TEST_SUITE_P(, WavOutFileFormats, testing::ValuesIn(FileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WavOutFile, OpensOnlyWithASaverAndPlaysNothing)
{
    TWavOutFile device;
    device.SetOpen(true);
    EXPECT_FALSE(device.Open());
    EXPECT_FALSE(device.LastError().empty());
    // Without a saver every block is refused at once: this device keeps no held-back block.
    const std::vector<TStereoSample> frames = TestFrames(10);
    EXPECT_FALSE(device.WriteFloat(frames));
    EXPECT_FALSE(device.WriteFloat(frames));
    EXPECT_EQ(device.GetByteCount(), 0);

    device.SetBufferSize(12345);
    device.SetPreProcessLimit(777);
    EXPECT_EQ(device.BufferSize(), 12345);
    EXPECT_EQ(device.GetPreProcessLimit(), 777);
    EXPECT_TRUE(device.GetEmpty());
    EXPECT_EQ(device.GetPreProcess(), 0);
    std::vector<TStereoSample> peek(4);
    EXPECT_FALSE(device.PeekFloat(peek));
    EXPECT_FALSE(device.ReadFloat(peek));
}

// A saver whose writes fail (the full device: every write ends with "no space") ends the run:
// the block that failed is the device's, later offers are refused without writing, and the
// device stops with the saver's reason, so the feeding loop neither repeats nor loops forever.
TEST(WavOutFile, WriteErrorEndsTheRunWithoutWritingTwice)
{
    TWavSaveRiffPcm saver;
    saver.SetFrequency(DeviceRate);
    saver.SetStereo(true);
    saver.SetBitsPerSample(16);
    if (!saver.Open("/dev/full"))
        GTEST_SKIP() << "cannot open /dev/full: " << saver.ErrorText();

    TWavOutFile device;
    OpenDevice(device, saver, 16);
    ASSERT_TRUE(device.Start());
    // More than the saver buffers before it writes, so the disk has to be reached.
    const std::vector<TStereoSample> frames = TestFrames(4 * DeviceRate);
    const int64_t taken = Feed(device, frames, 4410, 1000);
    EXPECT_LT(taken, int64_t(frames.size()));
    EXPECT_FALSE(device.Start());
    EXPECT_TRUE(saver.Failed());
    EXPECT_EQ(device.LastError(), saver.ErrorText());
    EXPECT_NE(device.LastError().find(std::strerror(ENOSPC)), std::string::npos) << device.LastError();

    // Offering the refused block again changes nothing.
    const int64_t samples = saver.NumSamples();
    const int64_t bytes = device.GetByteCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(device.WriteFloat(std::span(frames.data(), 4410)));
    device.Poll();
    EXPECT_EQ(saver.NumSamples(), samples);
    EXPECT_EQ(device.GetByteCount(), bytes);
    // A stopped run cannot be started again on the failed saver.
    device.SetStart(true);
    EXPECT_FALSE(device.Start());
    EXPECT_FALSE(device.WriteFloat(std::span(frames.data(), 4410)));
    EXPECT_EQ(saver.NumSamples(), samples);
}

}   // namespace
