#include "mainwindow/WelcomeSound.h"

#include "audiofiles/ArvLoadSave.h"
#include "devices/WavIOFactory.h"
#include "devices/WavOut.h"
#include "foundation/ArvCfgKeys.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

constexpr int BlockFrames = 256;

// Sleeps, waking early when the stop is requested; false then.
bool Pause(const std::stop_token& aStop, std::chrono::milliseconds aTime)
{
    std::mutex m;
    std::condition_variable_any wake;
    std::unique_lock lock(m);
    wake.wait_for(lock, aStop, aTime, [] { return false; });
    return !aStop.stop_requested();
}

}   // namespace

TWelcomeSound::TWelcomeSound(std::string aFileName, int aDevice)
    : fileName(std::move(aFileName)), device(aDevice), thread([this](const std::stop_token& s) { Execute(s); })
{
}

void TWelcomeSound::Execute(const std::stop_token& aStop)
{
    struct TFinish {
        std::atomic<bool>& Flag;
        ~TFinish() { Flag = true; }
    } finish{finished};
    if (!Pause(aStop, 500ms))
        return;
    TWav wav;
    InitWav(nullptr, wav, fileName, 44100, 16, true, 1, 1, true);
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(fileName, wav, loader) != OpenOk || !loader) {
        FreeWav(wav);
        return;   // a welcome sound that cannot play is simply not heard
    }
    const int channels = wav.Stereo ? 2 : 1;
    const int bits = ReadPlayBits();
    auto out =
        TWavIOFactory::CreateOutput(WavIOFactoryTypeFromInt(ReadAudioDriverMode()).value_or(TWavIOFactoryType::Pcm));
    out->SetDevNr(device);
    out->SetFrequency(wav.Frequency);
    out->SetChannels(channels);
    out->SetBitsPerSample(bits);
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
        if (loader->ReadSamples(block.data(), BlockFrames) == 0) {
            Pause(aStop, 10ms);
            if (out->GetPosition() == 0)
                out->Poll();
            continue;
        }
        // The whole block, padded with silence: the loop stops the device at the file's end.
        while (!out->WriteFloat(block) && going())
            Pause(aStop, 10ms);
    }
    out->SetStart(false);
    out->SetOpen(false);
    loader.reset();
    FreeWav(wav);
}
