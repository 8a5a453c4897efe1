/*
 * Runs the welcome sound against an ALSA default device that writes what it is given to a file, so
 * that playing can be proved by bytes and silence by the file's absence. The fixture first points
 * the device at that file and then has sox make a short tone; each playing test builds the sound
 * after that and polls until it has finished. One test leaves the device alone and checks the
 * length of the shipped MP3.
 */
#include "mainwindow/WelcomeSound.h"

#include "audiofiles/ArvLoadSave.h"
#include "foundation/ArvCfg.h"
#include "platform/MP3Decoder.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"
#include "support/AlsaTestConfig.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

bool WaitFinished(const TWelcomeSound& aSound, std::chrono::milliseconds aPatience)
{
    const auto end = std::chrono::steady_clock::now() + aPatience;
    while (!aSound.Finished() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    // Read once more, so a sound that ended during the last sleep still counts.
    return aSound.Finished();
}

class WelcomeSound : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox");
        config.Use(TAlsaTestConfig::DefaultIntoFile(Captured()));
        const TToolResult r = RunTool(
            "sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", Sound(), "synth", "0.4", "sine", "660", "gain", "-6"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    }

    std::string Sound() const { return dir.File("welcome.wav"); }
    std::string Captured() const { return config.File("played.raw"); }

    TAlsaTestConfig config;
    TTempDir dir;
};

TEST_F(WelcomeSound, PlaysTheFileOnceAndEnds)
{
    TWelcomeSound sound(Sound(), -1);
    ASSERT_TRUE(WaitFinished(sound, 20s));
    // What the device was given begins with the file's samples.
    const std::string played = ReadFileBytes(Captured());
    const std::string wav = ReadFileBytes(Sound());
    const size_t frames = 17640;   // 0.4 s
    // 44100 * 0.4 = 17640 frames of 4 bytes (two 16-bit channels), 70560 bytes in all. The device
    // may get more than that, so only the beginning is compared, with the WAV's tail, which leaves
    // out its header.
    ASSERT_GE(played.size(), frames * 4);
    EXPECT_EQ(played.substr(0, frames * 4), wav.substr(wav.size() - frames * 4));
}

TEST_F(WelcomeSound, StopsAtOnceWhenTheProgramCloses)
{
    const auto begun = std::chrono::steady_clock::now();
    {
        TWelcomeSound sound(Sound(), -1);
        std::this_thread::sleep_for(50ms);
        sound.Stop();
        EXPECT_TRUE(WaitFinished(sound, 2s));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
    EXPECT_FALSE(std::filesystem::exists(Captured())) << "stopped before the sound began";
}

TEST_F(WelcomeSound, TheShippedSoundIsAShortMP3)
{
    std::string why;
    if (!TMP3Decoder::Open(2, why))
        GTEST_SKIP() << "no MP3 decoder library: " << why;
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    ASSERT_EQ(OpenAudioFile(GetProgramFolder() + "welcome.mp3", wav, loader, &why), OpenOk) << why;
    // Longer than one second and shorter than three.
    EXPECT_GT(wav.NumSamples, wav.Frequency);
    EXPECT_LT(wav.NumSamples, 3 * wav.Frequency);
}

TEST_F(WelcomeSound, AFileThatDoesNotOpenPlaysNothing)
{
    TWelcomeSound sound(dir.File("missing.mp3"), -1);
    EXPECT_TRUE(WaitFinished(sound, 5s));
    EXPECT_FALSE(std::filesystem::exists(Captured()));
}

}   // namespace
