/*
 * Plays a short sound file to its end on the calling thread, and builds the end signal on that.
 * PlayEndSignal runs PlaySoundFile on a detached thread; the playing flag admits one at a time,
 * and the shared stop source lets MarkProgramClosing end a running signal and bar later ones.
 */
#include "devices/ArvEndSignal.h"

#include "audiofiles/ArvLoadSave.h"
#include "devices/WavIOFactory.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int BlockFrames = 256;

std::atomic<bool> playing{false};

// Requested once the program closes; every end signal's thread holds a token of it.
std::stop_source& Closing()
{
    static std::stop_source closing;
    return closing;
}

}   // namespace

bool SleepUnlessStopped(const std::stop_token& aStop, std::chrono::milliseconds aTime)
{
    // Nobody notifies this condition and its predicate stays false, so just the timeout or a stop
    // request ends the wait. The mutex is local because nothing is shared.
    std::mutex m;
    std::condition_variable_any wake;
    std::unique_lock lock(m);
    wake.wait_for(lock, aStop, aTime, [] { return false; });
    return !aStop.stop_requested();
}

void PlaySoundFile(const std::string& aFileName, int aDevice, const std::stop_token& aStop)
{
    TWav wav;
    InitWav(nullptr, wav, aFileName, 44100, 16, true, 1, 1, true);
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aFileName, wav, loader) != OpenOk || !loader) {
        FreeWav(wav);
        return;   // a sound that cannot play is simply not heard
    }
    const int channels = wav.Stereo ? 2 : 1;
    const int bits = ReadPlayBits();
    auto out =
        TWavIOFactory::CreateOutput(WavIOFactoryTypeFromInt(ReadAudioDriverMode()).value_or(TWavIOFactoryType::Pcm));
    out->SetDevNr(aDevice);
    out->SetFrequency(wav.Frequency);
    out->SetChannels(channels);
    out->SetBitsPerSample(bits);
    // Room for three seconds of sound: 44100 Hz, 16 bits and stereo give 44100 * 3 * 2 * 2 =
    // 529200 bytes.
    out->SetBufferSize(int64_t(wav.Frequency) * 3 * (bits / 8) * channels);
    out->SetOpen(true);
    if (out->Open())
        out->SetStart(true);

    // A device that never reaches the end is given ten times the sound's length.
    const auto limit = std::chrono::milliseconds(wav.NumSamples * 10000 / std::max(wav.Frequency, 1));
    const auto start = std::chrono::steady_clock::now();
    const auto going = [&] {
        return !aStop.stop_requested() && out->Start() && out->GetPosition() < wav.NumSamples &&
               std::chrono::steady_clock::now() - start <= limit;
    };
    std::array<TStereoSample, BlockFrames> block{};
    while (going()) {
        block.fill({});
        // No frames left means the file is read out, but the device still has sound to play. The
        // loop idles here until the position reaches the sound's length.
        if (loader->ReadSamples(block.data(), BlockFrames) == 0) {
            SleepUnlessStopped(aStop, 10ms);
            if (out->GetPosition() == 0)
                out->Poll();
            continue;
        }
        // The whole block, padded with silence: the loop stops the device at the file's end.
        while (!out->WriteFloat(block) && going())
            SleepUnlessStopped(aStop, 10ms);
    }
    out->SetStart(false);
    out->SetOpen(false);
    loader.reset();
    FreeWav(wav);
}

void PlayEndSignal()
{
    // The closing test comes first: were the flag set and the call then refused, no thread would
    // exist to clear it.
    if (Closing().stop_requested() || playing.exchange(true))
        return;
    std::thread([stop = Closing().get_token()] {
        // Declared first in the thread and so destroyed last: the flag falls only after
        // PlaySoundFile has closed the device.
        struct TFinish {
            ~TFinish() { playing = false; }
        } finish;
        TCfg cfg;
        LoadConfig(cfg);
        PlaySoundFile(GetProgramFolder() + "endsignal.mp3", cfg.PlaybackDevice, stop);
    }).detach();
}

void PlayEndSignalAfter(std::chrono::steady_clock::time_point aStarted, bool aWanted)
{
    if (aWanted && std::chrono::steady_clock::now() - aStarted > 10s)
        PlayEndSignal();
}

bool EndSignalPlaying() { return playing; }

// Returns without waiting for the thread; EndSignalPlaying tells when it is done.
void MarkProgramClosing() { Closing().request_stop(); }
