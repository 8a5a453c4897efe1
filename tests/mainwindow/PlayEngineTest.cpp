/*
 * Checks the choice of the output format, the arithmetic for fading, seeking and looping, and a
 * real playback run without a sound card. In that run a tone goes from its loader through the
 * engine into a device that hands the samples to a WAVE saver. The saved file is then decoded by
 * sox and its levels are measured, so the saver has to be closed before the file is read back.
 */
#include "mainwindow/PlayEngine.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "devices/WavOutFile.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Sox writes the file to its standard output as raw 32-bit floats in one channel, and these bytes
// are copied into the vector. An odd rest of fewer than four bytes is dropped by the division.
std::vector<float> SoxSamples(const std::string& aFile)
{
    const TToolResult r = RunTool("sox", {aFile, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<float> samples(r.Out.size() / sizeof(float));
    std::memcpy(samples.data(), r.Out.data(), samples.size() * sizeof(float));
    return samples;
}

// The window is cut at the end of the samples, and an empty one gives 0. A test for a low peak
// would thus pass on missing audio, so check the size first.
double Peak(const std::vector<float>& aSamples, size_t aFrom, size_t aCount)
{
    double peak = 0;
    for (size_t i = aFrom; i < std::min(aSamples.size(), aFrom + aCount); ++i)
        peak = std::max(peak, double(std::fabs(aSamples[i])));
    return peak;
}

}   // namespace

TEST(PlayEngine, OutputFormatFollowsTheSettingsAndTheDocument)
{
    TCfg cfg;
    TWav wav;
    wav.Frequency = 96000;
    wav.Stereo = false;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false), (TPlayOutputFormat{96000, 1, 16}));
    EXPECT_EQ(PlayOutputFormat(cfg, wav, true).Channels, 2) << "pseudo-stereo plays a mono document on two";
    // The maximum caps the document's 96000 Hz. The fixed rate of 44100 set further down then
    // takes its place.
    cfg.PlaybackFrequencyMax = 48000;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false).Rate, 48000);
    cfg.PlaybackFrequency = 44100;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false).Rate, 44100);
    wav.Stereo = true;
    cfg.PlayStereo = false;
    cfg.PlayBits = 24;
    EXPECT_EQ(PlayOutputFormat(cfg, wav, false), (TPlayOutputFormat{44100, 1, 24}));
}

TEST(PlayEngine, FadeSeekAndLoopTables)
{
    EXPECT_NEAR(FadeInGain(0, 11025), 0.001, 1e-9) << "-60 dB";
    EXPECT_NEAR(FadeInGain(11025, 11025), 1.0, 1e-9);
    // The fade is linear in decibels. 11025 / 2 is cut to 5512, which gives about -30.003 dB,
    // hence the tolerance of 0.01.
    EXPECT_NEAR(20 * std::log10(FadeInGain(11025 / 2, 11025)), -30, 0.01);
    const std::pair<int, int> seek[] = {{5, 0}, {59, 0}, {60, 3}, {61, 0}, {180, 25}, {245, 200}, {250, 0}};
    for (const auto& [tick, factor] : seek)
        EXPECT_EQ(SeekSpeedFactor(tick), factor) << tick;
    // A range of frames 1000..1999 at 1000 Hz: one frame per millisecond.
    EXPECT_EQ(LoopPlayTime(2500, 1000, 1000, 1999, false), 1500);
    // A time inside the range is kept, while 2500 above lies 500 ms past the end at 2000 and comes
    // out 500 ms after the start.
    EXPECT_EQ(LoopPlayTime(1500, 1000, 1000, 1999, false), 1500);
    // 900 lies 100 ms before the start, so it lands 100 ms before the end at 2000.
    EXPECT_EQ(LoopPlayTime(900, 1000, 1000, 1999, true), 1900) << "backward wraps from the start to the stop";
}

TEST(PlayEngine, PlaysTheRangeIntoADeviceWithAFadeInAndEndsThere)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TTempDir dir;
    ASSERT_EQ(SoxTone(dir.File("tone.wav"), 44100, 1, 1.0, 0).ExitCode, 0);
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(dir.File("tone.wav"), wav, loader), OpenOk);

    TWavSaveRiffPcm saver;
    // Rate, channels and bits here must agree with request.Format below.
    saver.SetFrequency(44100);
    saver.SetStereo(false);
    saver.SetBitsPerSample(16);
    ASSERT_TRUE(saver.Open(dir.File("played.wav"))) << saver.ErrorText();
    TWavOutFile device;
    device.SetWaveFile(&saver);

    TPlayEngine engine(nullptr);
    // The spy is attached before Start so that it cannot miss the signal.
    QSignalSpy ended(&engine, &TPlayEngine::RangeEnded);
    TPlayEngine::TRequest request;
    request.RangeStart = 0;
    // RangeStop is the last frame played, not the one after it.
    request.RangeStop = wav.NumSamples - 1;
    request.Format = {44100, 1, 16};
    ASSERT_TRUE(engine.Start(device, wav, loader.get(), request));
    EXPECT_TRUE(ended.wait(5000));
    engine.Stop();
    saver.Close();
    EXPECT_GE(engine.PlayTimeMs(), 999);

    const std::vector<float> played = SoxSamples(dir.File("played.wav"));
    ASSERT_GE(played.size(), size_t(44100));
    EXPECT_LT(Peak(played, 0, 32), 0.01) << "the start is faded in from -60 dB";
    EXPECT_GT(Peak(played, 15000, 4410), 0.9) << "full level after a quarter second";

    // Backward from the start and forward from the end have nothing to play.
    request.PlayTimeMs = 1000;
    // At 44100 Hz, 1000 ms is frame 44100, one past the last frame 44099.
    EXPECT_FALSE(engine.Start(device, wav, loader.get(), request));
    request.PlayTimeMs = 0;
    request.Backward = true;
    EXPECT_FALSE(engine.Start(device, wav, loader.get(), request));
}
