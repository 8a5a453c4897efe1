/*
 * Plays a stretch of a sample store through a resampler, and optionally a transposer, to an output
 * device, pulled along by a timer. On each tick the player asks its source for blocks and hands
 * them to the device until one is refused. The source reads 128 frames at a time, transposes them
 * in place and lets the resampler consume them at its own pace. Start must succeed before ticks do
 * anything; Restart swaps the source while the device stays open.
 */
#include "editor/SpeedPreview.h"

#include "devices/WavIOFactory.h"
#include "devices/WavOut.h"
#include "effects/transposer/WavTransposeBase.h"
#include "samplestore/WavTmp.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t ReadFrames = 128;
constexpr int64_t OutputFrames = 2047;
constexpr int TickMs = 10;

std::string SpeedDeviceReason(const TWavOut& aOutput, const char* aFallback)
{
    return aOutput.LastError().empty() ? aFallback : aOutput.LastError();
}

}   // namespace

// The position is limited to 0..Length, so Length must not be negative. The transposer is reset
// and primed before the first block, which moves the reading position on by its delay.
TSpeedPreviewSource::TSpeedPreviewSource(TWavTmp& aStore, int64_t aLength, int64_t aPosition,
                                         TSpeedPreviewSettings aSettings)
    : store(aStore), length(aLength), position(std::clamp<int64_t>(aPosition, 0, aLength)),
      settings(std::move(aSettings)), input(size_t(ReadFrames))
{
    if (settings.Transposer) {
        settings.Transposer->Reset();
        // The transposer's delay is read ahead, so that what is heard starts at the position.
        const int64_t delay = settings.Transposer->GetSampleDelay();
        std::vector<TStereoSample> ahead(static_cast<size_t>(delay));
        Read(ahead);
        TStereoSample discarded;
        for (const TStereoSample& f : ahead)
            settings.Transposer->ProcessFrame(f, discarded);
    }
    resampler.SetFromFrequency(settings.InputRate);
    resampler.SetToFrequency(settings.OutputRate);
    resampler.SetStereo(settings.Stereo);
    resampler.Init();
}

std::string TSpeedPreviewSource::Failure() const
{
    return settings.Transposer ? settings.Transposer->Failure() : std::string();
}

// Past the end it delivers silence and still advances, so the delay's last frames can be flushed
// out and callers always get full blocks. For mono both sides get the average: 0.5 and 0.25 become
// 0.375 twice.
void TSpeedPreviewSource::Read(std::span<TStereoSample> aFrames)
{
    for (TStereoSample& f : aFrames) {
        f = position < length ? store.GetFrame(position) : TStereoSample{0, 0};
        if (!settings.Stereo)
            f.Left = f.Right = (f.Left + f.Right) * 0.5f;
        ++position;
    }
}

// The resampler may take only part of the input. If it uses 100 of 128 frames, the other 28 stay
// pending for the next call. Since pending is a view into input, input is refilled only once
// pending is empty. The result can be 0.
int64_t TSpeedPreviewSource::Next(std::span<TStereoSample> aOutput)
{
    if (pending.empty()) {
        Read(input);
        if (settings.Transposer)
            for (TStereoSample& f : input)
                settings.Transposer->ProcessFrame(f, f);
        pending = input;
    }
    int64_t used = 0;
    const int64_t made = resampler.Process(pending, aOutput, &used);
    pending = pending.subspan(size_t(used));
    return made;
}

TSpeedPreviewPlayer::TSpeedPreviewPlayer(QObject* aParent)
    : QObject(aParent), timer(new QTimer(this)), block(size_t(OutputFrames))
{
    timer->setInterval(TickMs);
    connect(timer, &QTimer::timeout, this, &TSpeedPreviewPlayer::Tick);
}

TSpeedPreviewPlayer::~TSpeedPreviewPlayer() { Stop(); }

TTaskResult TSpeedPreviewPlayer::Start(const TSpeedPreviewDevice& aDevice, std::unique_ptr<TSpeedPreviewSource> aSource)
{
    Stop();
    std::unique_ptr<TWavOut> out = TWavIOFactory::CreateOutput(TWavIOFactoryType(aDevice.DriverMode));
    if (!out)
        return TTaskResult::Failed("no output device of this kind is available");
    const int64_t second = int64_t(aDevice.Bits / 8) * aDevice.Rate;
    out->SetDevNr(aDevice.Device);
    out->SetFrequency(aDevice.Rate);
    out->SetBitsPerSample(aDevice.Bits);
    out->SetChannels(2);
    out->SetBufferSize(second);
    out->SetPreProcessLimit(second);
    out->SetOpen(true);
    if (!out->Open())
        return TTaskResult::Failed(SpeedDeviceReason(*out, "the device did not open"));
    out->SetStart(true);
    if (!out->Start()) {
        std::string why = SpeedDeviceReason(*out, "the device did not start");
        out->SetOpen(false);
        return TTaskResult::Failed(why);
    }
    // The device is kept only once it runs, so a failed start leaves the player stopped, with any
    // earlier playback already ended.
    output = std::move(out);
    Restart(std::move(aSource));
    timer->start();
    return TTaskResult::Done();
}

void TSpeedPreviewPlayer::Restart(std::unique_ptr<TSpeedPreviewSource> aSource)
{
    source = std::move(aSource);
    // A block still waiting for the device came from the old source and is dropped.
    blockReady = false;
}

void TSpeedPreviewPlayer::Stop()
{
    timer->stop();
    if (output) {
        output->SetStart(false);
        output->SetOpen(false);
        output.reset();
    }
    source.reset();
    blockReady = false;
}

int64_t TSpeedPreviewPlayer::Position() const { return source ? source->Position() : 0; }

void TSpeedPreviewPlayer::Tick()
{
    if (!output || !source)
        return;
    output->Poll();
    // The device takes blocks until it is full; the rest waits for the next tick.
    for (;;) {
        if (!blockReady) {
            int64_t made = 0;
            // The resampler may swallow input without yielding a frame, so it is fed until
            // something comes out.
            while (made == 0)
                made = source->Next(std::span(block));
            block.resize(size_t(made));
            blockReady = true;
        }
        // A refused block stays ready and is offered again on the next tick, so no frames are
        // lost.
        if (!output->WriteFloat(block))
            break;
        block.resize(size_t(OutputFrames));
        blockReady = false;
        if (source->AtEnd()) {
            if (OnEnd)
                OnEnd();
            break;
        }
    }
    // OnEnd may have stopped the player, so output and source are tested again from here on.
    if (output && !output->Start()) {
        // The reason is copied first because Stop destroys the output.
        const std::string why = SpeedDeviceReason(*output, "the device stopped");
        Stop();
        if (OnFailure)
            OnFailure(why);
        return;
    }
    if (OnPosition && source)
        OnPosition(source->Position());
}
