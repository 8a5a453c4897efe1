#include "devices/ArvPlayBackLoop.h"

#include "devices/WavIOFactory.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

int64_t Round(double aValue) { return int64_t(std::nearbyint(aValue)); }

// Format, device and buffer of one of the loop's devices; the result is whether it runs.
bool StartDevice(TWavIO& aDevice, int aDevNr, QObject* aWindow, int aFrequency, int aChannels, int64_t aBufferSize,
                 int64_t aPreProcessLimit = -1)
{
    aDevice.SetDevNr(aDevNr);
    aDevice.SetWindow(aWindow);
    aDevice.SetFrequency(aFrequency);
    aDevice.SetChannels(aChannels);
    aDevice.SetBitsPerSample(16);
    aDevice.SetBufferSize(aBufferSize);
    if (aPreProcessLimit >= 0)
        static_cast<TWavOut&>(aDevice).SetPreProcessLimit(aPreProcessLimit);
    aDevice.SetOpen(true);
    aDevice.SetStart(aDevice.Open());
    return aDevice.Start();
}

}   // namespace

TArvPlayBackLoop::TArvPlayBackLoop() = default;

TArvPlayBackLoop::~TArvPlayBackLoop() { Stop(); }

bool TArvPlayBackLoop::Start()
{
    Stop();
    TWavIOFactory factory;
    factory.Typ = TypOut;
    output = factory.CreateOutput();
    const int64_t bufferSize = int64_t(Frequency / 2) * Channels * 2;   // half a second of 16-bit frames
    lowMark = Round(0.45 * double(bufferSize));
    highMark = Round(0.55 * double(bufferSize));
    smoothedFill = Round(0.5 * double(bufferSize));
    // Playback begins at the low mark: what the own input still holds at that moment (the rest of
    // a pump's tick, a period of the server) stays in flight for good and counts into the fill,
    // so starting low leaves the band's width for it.
    bool running = StartDevice(*output, DevNrOut, Window, Frequency, Channels, bufferSize, lowMark);
    if (running && !ExternInput) {
        factory.Typ = TypInp;
        input = factory.CreateInput();
        running = StartDevice(*input, DevNrInp, Window, Frequency, Channels, int64_t(Frequency) * Channels * 2);
        if (running) {
            timer = std::make_unique<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, [this] { Pump(); });
            timer->start(PumpInterval);
        }
    }
    if (!running)
        Stop();
    return running;
}

void TArvPlayBackLoop::Stop()
{
    timer.reset();
    output.reset();
    input.reset();
    resized.clear();
    resized.shrink_to_fit();
    inserted = dropped = refused = 0;
}

void TArvPlayBackLoop::Pump()
{
    block.resize(PumpBlock);
    while (input && input->ReadFloat(block))
        WriteFrames(block, (input->GetByteCount() - input->GetBufferByteCount()) / input->BytesPerFrame());
}

void TArvPlayBackLoop::WriteFrames(std::span<const TStereoSample> aFrames, int64_t aWaiting)
{
    const int64_t count = int64_t(aFrames.size());
    if (!output || count == 0)
        return;
    const int64_t b = output->BufferSize();
    const float d = float(b) / float(count);
    const int64_t t = output->GetTime();
    // Frames still waiting at the source count as filled: a feeder that comes late then leaves
    // the measure as it was, instead of a burst of blocks that all see an output running low.
    // No more of them than the output has room for: the rest will not be taken.
    const int64_t p = std::min(output->GetPreProcess() + std::max<int64_t>(aWaiting, 0) * output->BytesPerFrame(), b);
    smoothedFill = Round((double(p) + double(smoothedFill) * d) / (d + 1.0));
    const double e = 0.2 * double(count);   // at most a fifth of the block changes
    if (t > 0 && smoothedFill < lowMark) {
        Resize(aFrames, Round(e * (1.0 - double(smoothedFill) / double(lowMark))) + 1, true);
    } else if (t > 0 && smoothedFill > highMark) {
        Resize(aFrames, Round(e * double(smoothedFill - highMark) / double(b - highMark)) + 1, false);
    } else if (!output->WriteFloat(aFrames)) {
        ++refused;
    }
}

// Doubles (Insert) or leaves out K frames, spread evenly: frames Step, 2 Step, ... K Step with
// Step = Count div K. A turn that would land past the block falls on the last frames instead, so
// that exactly K frames change (K = 1 included): the drift control gets what it asked for.
void TArvPlayBackLoop::Resize(std::span<const TStereoSample> aFrames, int64_t aK, bool aInsert)
{
    const int64_t count = int64_t(aFrames.size());
    const int64_t k = std::clamp<int64_t>(aK, 1, count);
    const int64_t step = count / k;
    resized.clear();
    resized.reserve(size_t(count + k));
    int64_t changed = 0;
    for (int64_t i = 0; i < count; ++i) {
        const bool mark = changed < k && i == std::min((changed + 1) * step, count - k + changed);
        if (!mark || aInsert)
            resized.push_back(aFrames[size_t(i)]);
        if (mark) {
            if (aInsert)
                resized.push_back(aFrames[size_t(i)]);
            ++changed;
        }
    }
    (aInsert ? inserted : dropped) += changed;
    if (!output->WriteFloat(resized)) {
        ++refused;
        return;
    }
    // The fill changes by these frames at once, and the loop knows them exactly: left to the
    // average, they would reach it over seconds, and the loop would go on changing frames long
    // after the output was back in its band (on one clock, a period the server passed over then
    // cost three times its frames, first one way and then the other).
    smoothedFill += (aInsert ? changed : -changed) * output->BytesPerFrame();
}
