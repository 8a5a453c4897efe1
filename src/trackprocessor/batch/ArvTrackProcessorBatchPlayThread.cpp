#include "trackprocessor/batch/ArvTrackProcessorBatchPlayThread.h"

#include "devices/WavIOFactory.h"
#include "dsp/WavResample.h"
#include "platform/ProcessPriority.h"
#include "samplestore/WavLoad.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <span>

namespace {

using namespace std::chrono_literals;

// A device that takes nothing for this long has stopped playing, whatever it says.
constexpr auto PlayStallLimit = 2s;
constexpr auto PlayRetryWait = 10ms;

}   // namespace

int64_t PlayReadCount(double aSpeedRatio)
{
    const int64_t n = int64_t(std::nearbyint(aSpeedRatio * double(PlayBlockFrames)));
    return std::clamp<int64_t>(n - 2, 1, PlayBlockFrames);
}

int32_t PlayConversionRate(int32_t aRate, double aSpeedRatio)
{
    return int32_t(std::nearbyint(double(aRate) / aSpeedRatio));
}

TMyPlayThread::TMyPlayThread(const TMyPlayThreadSettings& aSettings)
    : settings(aSettings), playPosition(aSettings.StartFrame), readPosition(aSettings.StartFrame),
      thread([this](const std::stop_token& aStop) { Execute(aStop); })
{
}

TMyPlayThread::~TMyPlayThread()
{
    thread.request_stop();
    thread.join();
}

int64_t TMyPlayThread::GetPosition() const
{
    const std::scoped_lock guard(lock);
    return playPosition;
}

std::string TMyPlayThread::Failure() const
{
    const std::scoped_lock guard(lock);
    return failure;
}

void TMyPlayThread::Fail(std::string aWhy)
{
    const std::scoped_lock guard(lock);
    failure = std::move(aWhy);
}

bool TMyPlayThread::OpenDevice(int32_t aRate)
{
    std::unique_ptr<TWavOut> out = TWavIOFactory::CreateOutput(settings.DriverMode);
    const int64_t twoSeconds = int64_t(aRate) * 8;
    out->SetDevNr(settings.PlaybackDevice);
    out->SetWindow(settings.Window);
    out->SetFrequency(aRate);
    out->SetBitsPerSample(16);
    out->SetChannels(2);
    out->SetBufferSize(twoSeconds);
    out->SetPreProcessLimit(twoSeconds);
    out->SetOpen(true);
    if (out->Open())
        out->SetStart(true);
    if (!out->Open() || !out->Start()) {
        Fail(out->LastError().empty() ? std::string("the device did not open") : out->LastError());
        return false;
    }
    out->Tag = settings.StartFrame;
    const std::scoped_lock guard(lock);
    device = std::move(out);
    return true;
}

bool TMyPlayThread::Write(const std::stop_token& aStop, int64_t aFrames)
{
    const std::span<const TStereoSample> frames(playBuffer.data(), size_t(aFrames));
    auto since = std::chrono::steady_clock::now();
    std::optional<int64_t> played;
    while (!aStop.stop_requested()) {
        {
            const std::scoped_lock guard(lock);
            const int64_t now = device->GetPosition();
            playPosition = int64_t(std::nearbyint(double(now) * settings.SpeedRatio)) + settings.StartFrame;
            if (device->WriteFloat(frames))
                return true;
            if (!device->Start()) {
                failure = device->LastError().empty() ? std::string("the device stopped") : device->LastError();
                return false;
            }
            // A full queue that still plays is a device taking sound, however slowly the
            // machine lets it: only a position that stands still counts towards the limit.
            if (played != now)
                since = std::chrono::steady_clock::now();
            played = now;
        }
        // A device that never takes another frame would leave the user waiting in silence.
        if (std::chrono::steady_clock::now() - since > PlayStallLimit) {
            Fail("the device took no sound for two seconds");
            return false;
        }
        std::this_thread::sleep_for(PlayRetryWait);
    }
    return false;
}

void TMyPlayThread::Execute(const std::stop_token& aStop)
{
    // Smooth sound while the window thread repaints: one niceness step above the rest of the
    // program. Raising it needs a right that most users' programs lack; then it stays as it is.
    std::string refused;
    SetCurrentThreadNiceness(CurrentNiceness() - 1, refused);

    TTrackProcessorBatchWaveFormData& data = *settings.Data;
    int32_t rate = 0;
    {
        const auto guard = data.LockLoader();
        if (!data.Loader) {
            Fail("no file is loaded");
            return;
        }
        rate = data.Loader->Frequency();
    }
    if (!OpenDevice(rate))
        return;

    const int64_t readCount = PlayReadCount(settings.SpeedRatio);
    std::optional<TWavResample> converter;
    if (settings.SpeedRatio != 1.0) {
        converter.emplace();
        converter->SetStereo(true);
        converter->SetFromFrequency(rate);
        converter->SetToFrequency(PlayConversionRate(rate, settings.SpeedRatio));
        converter->Init();
    }
    // Input the converter could not take into one play buffer yet (only at extreme ratios).
    std::span<const TStereoSample> pending;

    while (!aStop.stop_requested()) {
        int64_t read = 0;
        if (pending.empty()) {
            const std::span<TStereoSample> target =
                converter ? std::span(inputBuffer).first(size_t(readCount)) : std::span(playBuffer);
            const auto guard = data.LockLoader();
            if (data.Loader->GetPosition() != readPosition)
                data.Loader->SetPosition(readPosition);
            read = std::max<int64_t>(data.Loader->ReadSamples(target.data(), int64_t(target.size())), 0);
            readPosition += read;
            pending = converter ? std::span<const TStereoSample>(inputBuffer).first(size_t(read))
                                : std::span<const TStereoSample>();
        }
        int64_t frames = read;
        if (converter && !pending.empty()) {
            int64_t used = 0;
            frames = converter->Process(pending, playBuffer, &used);
            pending = pending.subspan(size_t(used));
        } else if (read == 0) {
            // Past the end the device is kept going on silence until the window stops it.
            {
                const std::scoped_lock guard(lock);
                device->Poll();
            }
            playBuffer.fill({});
            frames = PlayBlockFrames;
        }
        if (frames > 0 && !Write(aStop, frames))
            break;
    }

    const std::scoped_lock guard(lock);
    device->SetStart(false);
    device->SetOpen(false);
    device.reset();
}
