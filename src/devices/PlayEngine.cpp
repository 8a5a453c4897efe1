#include "devices/PlayEngine.h"

#include "devices/SlotTime.h"
#include "devices/WavOut.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

constexpr int TickMs = int(TPlayWake::BusyMs);
// Blocks are handed to the device in writes of about this many frames, or of all it has room
// for where it says: a sound server takes fewer, larger writes at far less cost, and the device
// holds a second or more anyway.
constexpr int64_t WriteFrames = 2048;

}   // namespace

TPlayOutputFormat PlayOutputFormat(const TCfg& aCfg, const TWav& aWav, bool aPseudoStereo)
{
    TPlayOutputFormat format;
    if (aCfg.PlaybackFrequency != 0)
        format.Rate = aCfg.PlaybackFrequency;
    else if (aCfg.PlaybackFrequencyMax >= 1 && aCfg.PlaybackFrequencyMax < aWav.Frequency)
        format.Rate = aCfg.PlaybackFrequencyMax;
    else
        format.Rate = aWav.Frequency;
    format.Channels = (!aWav.Stereo && !aPseudoStereo) || !aCfg.PlayStereo ? 1 : 2;
    format.Bits = aCfg.PlayBits;
    return format;
}

namespace {

int64_t PlayBytesPerSecond(const TPlayOutputFormat& aFormat, bool aStereoDocument)
{
    return int64_t(aFormat.Rate) * aFormat.Bits / 8 * (aStereoDocument ? 2 : 1);
}

}   // namespace

int64_t PlayBufferBytes(const TPlayEngine::TRequest& aRequest, bool aStereoDocument)
{
    const int64_t bytesPerSecond = PlayBytesPerSecond(aRequest.Format, aStereoDocument);
    return aRequest.SpeedFactor < 2 ? bytesPerSecond * std::clamp(aRequest.BufferSeconds, 1, 10) : bytesPerSecond / 2;
}

int32_t PlayBufferFrames(const TPlayEngine::TRequest& aRequest, bool aStereoDocument)
{
    const int64_t frameBytes = int64_t(aRequest.Format.Channels) * std::max(aRequest.Format.Bits / 8, 1);
    return int32_t(PlayBufferBytes(aRequest, aStereoDocument) / std::max<int64_t>(frameBytes, 1));
}

double FadeInGain(int64_t aFaded, int64_t aLength)
{
    return aLength <= 0 ? 1.0 : std::pow(10.0, 3.0 * (double(aFaded) / double(aLength) - 1.0));
}

int SeekSpeedFactor(int aTick)
{
    static constexpr std::pair<int, int> Steps[] = {{60, 3},   {80, 4},    {90, 5},    {100, 6},   {110, 7},  {120, 8},
                                                    {130, 9},  {140, 10},  {150, 12},  {160, 15},  {170, 20}, {180, 25},
                                                    {190, 30}, {200, 40},  {205, 50},  {210, 60},  {215, 70}, {220, 80},
                                                    {225, 90}, {230, 100}, {235, 120}, {240, 150}, {245, 200}};
    for (const auto& [tick, factor] : Steps)
        if (tick == aTick)
            return factor;
    return 0;
}

int64_t LoopPlayTime(int64_t aPlayTimeMs, int aFrequency, int64_t aStart, int64_t aStop, bool aBackward)
{
    const double framesPerMs = aFrequency / 1000.0;
    const int64_t length = aStop - aStart + 1;
    if (length <= 0 || framesPerMs <= 0)
        return aPlayTimeMs;
    int64_t p = std::llround(double(aPlayTimeMs) * framesPerMs);
    // Euclidean remainders, so positions before the range wrap as well as those behind it.
    const auto wrap = [length](int64_t aValue) { return ((aValue % length) + length) % length; };
    p = aBackward ? aStop - wrap(aStop - p) : wrap(p - aStart) + aStart;
    return std::llround(double(p) / framesPerMs);
}

bool TPlayOverload::KeepProducing(int64_t aElapsedMs, int64_t aIntervalMs, int64_t aDeviceTimeMs)
{
    if (aElapsedMs < aIntervalMs)
        return true;
    accumulatedMs += aIntervalMs;
    if (accumulatedMs <= NoticeAfterMs)
        return false;
    // The first moments of a start fill the device's buffer and are no overload.
    if (aDeviceTimeMs > 100)
        shown = true;
    const double stretch = std::min(double(accumulatedMs) / double(NoticeAfterMs), 5.0);
    return aElapsedMs < std::llround(double(aIntervalMs) * stretch);
}

int64_t TPlayWake::NextMs() const
{
    if (!DeviceFull)
        return BusyMs;
    int64_t next = std::clamp(QueuedMs / 4, BusyMs, LongestMs);
    if (FollowMs > 0)
        next = std::min(next, FollowMs);
    if (EndInMs >= 0)
        next = std::min(next, std::max(EndInMs, BusyMs));
    return next;
}

TPlayEngine::TPlayEngine(QObject* aParent) : QObject(aParent), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &TPlayEngine::Tick);
}

int64_t TPlayEngine::RangeStartMs() const { return SamplesToMs(request.RangeStart, wav->Frequency); }

int64_t TPlayEngine::RangeStopMs() const { return SamplesToMs(request.RangeStop, wav->Frequency); }

bool TPlayEngine::AtRangeEnd() const { return backward ? RangeStartMs() >= playTime : playTime >= RangeStopMs(); }

int64_t TPlayEngine::StartTimeMs(const TRequest& aRequest, int aFrequency)
{
    const int64_t startMs = SamplesToMs(aRequest.RangeStart, aFrequency);
    return std::clamp(aRequest.PlayTimeMs, startMs, std::max(startMs, SamplesToMs(aRequest.RangeStop, aFrequency)));
}

bool TPlayEngine::NothingToPlay(const TRequest& aRequest, int aFrequency)
{
    const int64_t timeMs = StartTimeMs(aRequest, aFrequency);
    return aRequest.Backward ? SamplesToMs(aRequest.RangeStart, aFrequency) >= timeMs
                             : timeMs >= SamplesToMs(aRequest.RangeStop, aFrequency);
}

bool TPlayEngine::Start(TWavOut& aOutput, TWav& aWav, TWavLoad* aLoader, const TRequest& aRequest)
{
    Stop();
    wav = &aWav;
    loader = aLoader;
    request = aRequest;
    backward = aRequest.Backward;
    loop = aRequest.Loop;
    speedFactor = std::max(1, aRequest.SpeedFactor);
    masterSpeed = std::isfinite(aRequest.MasterSpeed) && aRequest.MasterSpeed > 0 ? aRequest.MasterSpeed : 1.0;
    playTime = StartTimeMs(aRequest, aWav.Frequency);
    // A stream that has hardly begun plays as it arrives.
    stream = aRequest.Stream && aLoader;
    waiting = false;
    heldFrame = 0;
    if (!stream && NothingToPlay(aRequest, aWav.Frequency))
        return false;

    const TPlayOutputFormat& format = aRequest.Format;
    const int64_t bytesPerSecond = PlayBytesPerSecond(format, wav->Stereo);
    aOutput.SetDevNr(aRequest.Device);
    aOutput.SetFrequency(format.Rate);
    aOutput.SetChannels(format.Channels);
    aOutput.SetBitsPerSample(format.Bits);
    aOutput.SetBufferSize(PlayBufferBytes(aRequest, wav->Stereo));
    aOutput.SetPreProcessLimit(speedFactor < 2 ? bytesPerSecond : bytesPerSecond / 2);
    startTime = playTime;
    deviceTimeBase = 0;
    fadeLength = format.Rate / 4;
    faded = aRequest.IntoFile ? fadeLength : 0;   // a file gets the sound as it is
    // Played at the master speed, the document's frames go out as if recorded at this rate.
    sourceRate = std::max(1, int(std::lround(wav->Frequency * masterSpeed)));
    staged.clear();
    staged.reserve(size_t(WriteFrames + BlockFrames * std::max(1, format.Rate / sourceRate) + 2));
    resampler.reset();
    if (sourceRate != format.Rate) {
        resampler.emplace();
        resampler->SetFromFrequency(sourceRate);
        resampler->SetToFrequency(format.Rate);
        resampler->SetStereo(true);
        resampler->Init();
        converted.resize(size_t(int64_t(BlockFrames) * format.Rate / sourceRate + 2));
    }
    ended = false;
    exhausted = false;
    readEnd = INT64_MAX;
    liveLatency = 0;
    latencyLeft = 0;
    FollowLiveLatency();
    flushed = 0;
    tailFromMs = -1;
    liveFailure.clear();
    // A start at the range's beginning starts at its very frame, which the time in whole
    // milliseconds may miss by a few.
    const int64_t last = std::max(request.RangeStart, request.RangeStop);
    if (request.StartFrame >= 0)
        position = std::clamp(request.StartFrame, request.RangeStart, last);
    else
        position =
            playTime <= RangeStartMs()
                ? request.RangeStart
                : std::clamp(MsToSamples(double(playTime), wav->Frequency, wav->NumSamples), request.RangeStart, last);
    if (loader)
        loader->SetPosition(position);
    aOutput.SetOpen(true);
    if (aOutput.Open())
        aOutput.SetStart(true);
    if (!aOutput.Start()) {
        aOutput.SetOpen(false);
        return false;
    }
    output = &aOutput;
    deviceFull = false;
    sincePosition.invalidate();
    timer->start(TickMs);
    return true;
}

void TPlayEngine::Stop()
{
    timer->stop();
    const bool wasOverloaded = overload.Shown();
    overload = TPlayOverload();
    if (wasOverloaded)
        emit OverloadChanged(false);
    waiting = false;
    if (!output)
        return;
    output->SetStart(false);
    output->SetOpen(false);
    output = nullptr;
}

void TPlayEngine::SetSpeedFactor(int aFactor)
{
    if (output) {
        deviceTimeBase = output->GetTime();
        startTime = playTime;
    }
    speedFactor = std::max(1, aFactor);
}

void TPlayEngine::Tick()
{
    Work();
    // A handler of a signal on the way may have stopped playback, or started another.
    if (output && !timer->isActive())
        timer->start(int(NextWakeMs()));
}

int64_t TPlayEngine::NextWakeMs()
{
    TPlayWake wake;
    // A file is written as fast as the budget allows; a stream is watched for running dry.
    wake.DeviceFull = deviceFull && !request.IntoFile && !stream;
    if (!wake.DeviceFull)
        return wake.NextMs();
    const TPlayOutputFormat& format = request.Format;
    const int64_t bytesPerSecond = int64_t(format.Rate) * format.Channels * std::max(format.Bits / 8, 1);
    wake.QueuedMs = output->GetPreProcess() * 1000 / std::max<int64_t>(bytesPerSecond, 1);
    wake.FollowMs = followMs;
    if (!loop && !ended) {
        if (!AtRangeEnd()) {
            const int64_t left = backward ? playTime - RangeStartMs() : RangeStopMs() - playTime;
            wake.EndInMs = std::llround(double(std::max<int64_t>(left, 0)) / (speedFactor * masterSpeed));
        } else {
            const int64_t tailMs = request.TailMs ? request.TailMs() : 0;
            wake.EndInMs =
                tailMs > 0 && tailFromMs >= 0 ? std::max<int64_t>(tailMs - (output->GetTime() - tailFromMs), 0) : 0;
        }
    }
    return wake.NextMs();
}

void TPlayEngine::Work()
{
    deviceFull = false;
    QElapsedTimer budget;
    budget.start();
    const bool wasOverloaded = overload.Shown();
    // A file simply waits for the stream; a device must go on playing something.
    if (stream && !waiting && !request.IntoFile && !backward && output && output->Start() &&
        StreamFramesAhead() < loader->Frequency()) {
        HoldForStream();
        return;
    }
    while (output && output->Start()) {
        const int64_t room = output->GetRoom();
        const int64_t roomFrames = room < 0 ? -1 : room / output->BytesPerFrame();
        // A full device keeps the frames for the next tick; the producer never waits. One that
        // says it has no room plays what it holds: a server stream held for its start amount
        // would otherwise wait for a write that does not come.
        if (roomFrames >= 0 && std::max(int64_t(staged.size()), LargestBlock()) > roomFrames) {
            output->Poll();
            overload.DeviceFull();
            deviceFull = true;
            break;
        }
        bool more = true;
        while (StagingWanted(roomFrames, budget) && StreamHasBlock() && (more = ProduceBlock()))
            ;
        if (!liveFailure.empty()) {
            Stop();
            emit LiveChainFailed(liveFailure);
            return;
        }
        if (staged.empty())
            break;   // a file has had the whole range
        if (!output->WriteFloat(staged)) {
            overload.DeviceFull();
            deviceFull = true;
            break;
        }
        staged.clear();
        if (!more)
            break;
        // A file takes one interval of work per tick; a device may need more to catch up.
        if (request.IntoFile ? budget.elapsed() >= TickMs
                             : !overload.KeepProducing(budget.elapsed(), TickMs, output->GetTime()))
            break;
    }
    if (output && overload.Shown() != wasOverloaded)
        emit OverloadChanged(overload.Shown());
    if (output && !output->Start()) {
        const std::string why = output->LastError();
        Stop();
        emit DeviceFailed(why);
        return;
    }
    // Half a busy interval early counts as due, so that a follower's pace of two intervals is kept
    // by a timer that fires a little early.
    if (FollowDevice() && (!sincePosition.isValid() || sincePosition.elapsed() + TickMs / 2 >= followMs)) {
        sincePosition.start();
        emit PositionChanged();
    }
    if (!loop && !ended && !stream && output && AtRangeEnd() && TailPlayed()) {
        ended = true;
        emit RangeEnded();
    }
}

int64_t TPlayEngine::LargestBlock() const { return resampler ? int64_t(converted.size()) : BlockFrames; }

bool TPlayEngine::StagingWanted(int64_t aRoomFrames, const QElapsedTimer& aBudget) const
{
    const int64_t frames = int64_t(staged.size());
    const bool fits = aRoomFrames < 0 || frames + LargestBlock() <= aRoomFrames;
    return fits && (frames < WriteFrames || (aRoomFrames >= 0 && aBudget.elapsed() < TickMs));
}

bool TPlayEngine::TailPlayed()
{
    const int64_t tailMs = request.TailMs ? request.TailMs() : 0;
    if (tailMs <= 0)
        return true;
    if (request.IntoFile)
        return exhausted && flushed >= FlushFrames() && staged.empty();
    if (tailFromMs < 0)
        tailFromMs = output->GetTime();
    return output->GetTime() - tailFromMs >= tailMs;
}

int64_t TPlayEngine::FlushFrames() const
{
    const int64_t tailMs = request.TailMs ? std::max<int64_t>(0, request.TailMs()) : 0;
    return liveLatency + tailMs * sourceRate / 1000;
}

int64_t TPlayEngine::DeviceTimeMs() const { return output ? output->GetTime() : 0; }

void TPlayEngine::UpdatePlayPosition()
{
    if (FollowDevice())
        emit PositionChanged();
}

bool TPlayEngine::FollowDevice()
{
    if (!output || !output->Start() || waiting)
        return false;
    const int64_t d = std::llround(double(output->GetTime() - deviceTimeBase) * speedFactor * masterSpeed);
    playTime = backward ? startTime - d : startTime + d;
    if (loop)
        playTime = LoopPlayTime(playTime, wav->Frequency, request.RangeStart, request.RangeStop, backward);
    playTime = std::clamp<int64_t>(playTime, 0, SamplesToMs(wav->NumSamples, wav->Frequency));
    return true;
}

void TPlayEngine::FillBlock()
{
    if (waiting) {
        std::fill(block.begin(), block.end(), TStereoSample{});
        blockFrames = BlockFrames;
        return;
    }
    const int64_t blockStart = position;
    const int read = exhausted ? 0 : ReadRange();
    if (backward)
        std::reverse(block.begin(), block.begin() + read);
    if (!backward) {
        exhausted = read < BlockFrames;
    } else {
        // Backward play goes on with the frames before this block, wrapping inside a looped range.
        position = blockStart - int64_t(speedFactor) * BlockFrames;
        const int64_t length = request.RangeStop - request.RangeStart + 1;
        if (loop && length > 0) {
            while (position < request.RangeStart)
                position += length;
        } else {
            exhausted = blockStart <= request.RangeStart;
            if (position < request.RangeStart) {
                position = request.RangeStart;
                readEnd = blockStart;
            }
        }
        if (loader)
            loader->SetPosition(position);
    }
    // Past the end of the range a device gets silence, so that its clock runs on to the end;
    // a file gets only what flushes the live filters.
    blockFrames = BlockFrames;
    if (request.IntoFile) {
        const int64_t flush = exhausted ? std::clamp<int64_t>(FlushFrames() - flushed, 0, BlockFrames - read) : 0;
        flushed += flush;
        blockFrames = read + int(flush);
    }
    std::fill(block.begin() + read, block.begin() + blockFrames, TStereoSample{});
}

void TPlayEngine::StreamComplete(int64_t aRangeStop)
{
    stream = false;
    request.RangeStop = aRangeStop;
}

int64_t TPlayEngine::StreamFramesAhead() const
{
    const int64_t at = loader->GetPosition();   // brings the loader's length up to date as well
    return loader->NumSamples() - at;
}

bool TPlayEngine::StreamHasBlock()
{
    if (!stream || waiting || backward)
        return true;
    if (StreamFramesAhead() < int64_t(BlockFrames) * speedFactor)
        return false;
    request.RangeStop = std::max(request.RangeStop, loader->NumSamples() - 1);
    return true;
}

void TPlayEngine::HoldForStream()
{
    waiting = true;
    heldFrame = MsToSamples(double(playTime), wav->Frequency, wav->NumSamples);
    // What the device still holds lies after the held frame and comes again on the way on: it is
    // dropped, and the device runs on with silence.
    staged.clear();
    output->SetStart(false);
    output->SetStart(true);
    emit StreamRanDry();
}

int TPlayEngine::ReadRange()
{
    int i = 0;
    while (i < BlockFrames && position < readEnd) {
        if (position > request.RangeStop) {
            if (!loop)
                break;
            position += request.RangeStart - request.RangeStop - 1;
            if (loader)
                loader->SetPosition(position);
        }
        if (speedFactor == 1) {
            const int64_t run =
                std::min({int64_t(BlockFrames - i), request.RangeStop + 1 - position, readEnd - position});
            ReadRun(std::span(block).subspan(size_t(i), size_t(run)));
            i += int(run);
            position += run;
            continue;
        }
        TStereoSample frame = ReadFrame();
        if (!wav->Stereo)
            frame.Right = frame.Left;
        block[size_t(i)] = frame;
        position += speedFactor;
        ++i;
    }
    return i;
}

void TPlayEngine::ReadRun(std::span<TStereoSample> aFrames)
{
    if (loader) {
        const int64_t read = std::max<int64_t>(loader->ReadSamples(aFrames.data(), int64_t(aFrames.size())), 0);
        std::fill(aFrames.begin() + read, aFrames.end(), TStereoSample{});
    } else {
        wav->Store->GetFrames(position, aFrames);
        if (wav->Stereo && !(channelMask[0] && channelMask[1]))
            for (TStereoSample& frame : aFrames) {
                frame.Left = channelMask[0] ? frame.Left : 0.0f;
                frame.Right = channelMask[1] ? frame.Right : 0.0f;
            }
    }
    if (!wav->Stereo)
        for (TStereoSample& frame : aFrames)
            frame.Right = frame.Left;
}

TStereoSample TPlayEngine::ReadFrame()
{
    if (!loader) {
        TStereoSample frame = wav->Store->GetFrame(position);
        if (wav->Stereo) {
            frame.Left = channelMask[0] ? frame.Left : 0.0f;
            frame.Right = channelMask[1] ? frame.Right : 0.0f;
        }
        return frame;
    }
    TStereoSample frame{};
    loader->ReadSample(frame);
    TStereoSample skipped{};
    for (int s = 1; s < speedFactor; ++s)
        loader->ReadSample(skipped);
    return frame;
}

bool TPlayEngine::ProduceBlock()
{
    FollowLiveLatency();
    FillBlock();
    if (blockFrames == 0 || !RunLiveChain())
        return false;
    const std::span<TStereoSample> frames = DeviceBlock();
    FadeIn(frames);
    staged.insert(staged.end(), frames.begin(), frames.end());
    return true;
}

void TPlayEngine::FollowLiveLatency()
{
    if (!request.LiveChain || !request.LiveLatency)
        return;
    const int64_t now = std::max<int64_t>(0, request.LiveLatency());
    const int64_t change = now - liveLatency;
    liveLatency = now;
    if (change >= 0) {
        latencyLeft += change;
        return;
    }
    // Delay not dropped yet need not be any more; the frames behind the rest were held by the
    // filter that left, and have not sounded.
    const int64_t undropped = std::min(latencyLeft, -change);
    latencyLeft -= undropped;
    ReadAgain(-change - undropped);
}

void TPlayEngine::ReadAgain(int64_t aFrames)
{
    if (aFrames <= 0)
        return;
    const int64_t step = aFrames * speedFactor;
    const int64_t length = request.RangeStop - request.RangeStart + 1;
    position += backward ? step : -step;
    if (loop && length > 0)
        position = request.RangeStart + ((position - request.RangeStart) % length + length) % length;
    else
        position = std::clamp(position, request.RangeStart, request.RangeStop + 1);
    exhausted = false;
    readEnd = INT64_MAX;
    if (loader)
        loader->SetPosition(position);
}

bool TPlayEngine::RunLiveChain()
{
    if (!request.LiveChain)
        return true;
    if (!request.LiveChain(std::span(block.data(), size_t(blockFrames)), liveFailure)) {
        if (liveFailure.empty())
            liveFailure = "a live filter failed";
        return false;
    }
    // The delayed output starts with the first frame played, so the position stays true.
    if (latencyLeft > 0) {
        const int drop = int(std::min<int64_t>(latencyLeft, blockFrames));
        std::copy(block.begin() + drop, block.begin() + blockFrames, block.begin());
        blockFrames -= drop;
        latencyLeft -= drop;
    }
    return true;
}

std::span<TStereoSample> TPlayEngine::DeviceBlock()
{
    const std::span<TStereoSample> frames(block.data(), size_t(blockFrames));
    if (!resampler)
        return frames;
    return std::span(converted).first(size_t(resampler->Process(frames, converted)));
}

void TPlayEngine::FadeIn(std::span<TStereoSample> aFrames)
{
    for (size_t i = 0; i < aFrames.size() && faded < fadeLength; ++i, ++faded) {
        const auto gain = float(FadeInGain(faded, fadeLength));
        aFrames[i].Left *= gain;
        aFrames[i].Right *= gain;
    }
}
