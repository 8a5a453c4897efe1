#include "devices/RecordEngine.h"

#include "audiofiles/WavSave.h"
#include "devices/ArvPlayBackLoop.h"
#include "devices/WavInp.h"
#include "samplestore/WavTmp.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int64_t StoreBlockFrames = WavTmpBlockFrames;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The follower level of the automatic stop: how much a block's loudness varies, from a fast
// and a slow follower of its frames.
double VariationLevel(std::span<const TStereoSample> aFrames, bool aStereo)
{
    if (aFrames.empty())
        return 0;
    const auto magnitude = [aStereo](const TStereoSample& f) {
        return aStereo ? std::fabs((double(f.Left) + double(f.Right)) / 2) : std::fabs(double(f.Left));
    };
    double fast = magnitude(aFrames[0]);
    double slow = fast;
    double level = 0;
    for (const TStereoSample& f : aFrames) {
        const double m = magnitude(f);
        fast = (9 * fast + m) / 10;
        slow = (m + 49 * slow) / 50;
        level += std::fabs(fast - slow);
    }
    return level / double(aFrames.size());
}

int LevelDb(double aLevel) { return aLevel <= std::ldexp(1.0, -15) ? -90 : int(std::lrint(20 * std::log10(aLevel))); }

}   // namespace

TRecordEngine::TRecordEngine(QObject* aParent) : QObject(aParent), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &TRecordEngine::Tick);
}

TRecordEngine::~TRecordEngine()
{
    if (Monitoring())
        StopMonitor();
    else if (Recording())
        Stop();
}

int64_t TRecordEngine::Now() const { return settings.Clock ? settings.Clock() : SteadyMs(); }

int64_t TRecordEngine::InputTimeMs() const { return input ? input->GetTime() : 0; }

int64_t TRecordEngine::Unread() const { return input->GetPosition() - input->GetBufferPosition(); }

void TRecordEngine::FeedLoop(TArvPlayBackLoop* aLoop, std::span<const TStereoSample> aFrames) const
{
    if (aLoop && !aFrames.empty())
        aLoop->WriteFrames(aFrames, Unread());
}

bool TRecordEngine::StartInput(TWavInp& aInput, int aRate, bool aStereo, int aBits, int aDevice, int64_t aBufferBytes,
                               int aReadEveryMs, std::string& aWhy)
{
    aInput.SetStart(false);
    aInput.SetOpen(false);
    aInput.SetFrequency(aRate);
    aInput.SetChannels(aStereo ? 2 : 1);
    aInput.SetBitsPerSample(aBits);
    aInput.SetBufferSize(aBufferBytes);
    aInput.SetDevNr(aDevice);
    aInput.SetReadEveryMs(aReadEveryMs);
    aInput.SetOpen(true);
    if (aInput.Open())
        aInput.SetStart(true);
    if (aInput.Start())
        return true;
    aWhy = aInput.LastError().empty() ? "the recording device does not start" : aInput.LastError();
    aInput.SetOpen(false);
    return false;
}

bool TRecordEngine::Begin(TWavInp& aInput, const TRecordSettings& aSettings, std::string& aWhy)
{
    if (input)
        monitoring ? StopMonitor() : void(Stop());
    settings = aSettings;
    monitoring = false;
    result = {};
    failure.clear();
    written = 0;
    splitPartStart = 0;
    startTime = playTime = 0;
    pauseStart = -1;
    second = 0;
    skip = settings.Filters ? std::max<int64_t>(settings.FilterLatency, 0) : 0;
    stopPosted = false;
    firstTick = false;
    block.assign(BlockFrames, {});
    peeked.assign(size_t(std::clamp(settings.PeekFrames, 1, MonitorReadFrames)), {});
    const int64_t bytesPerSecond = int64_t(settings.Rate) * (settings.Stereo ? 2 : 1) * (settings.Bits / 8);
    const int bufferSeconds = std::clamp(settings.BufferSeconds, 1, 10);
    inputBufferMs = int64_t(bufferSeconds) * 1000;
    if (!StartInput(aInput, settings.Rate, settings.Stereo, settings.Bits, settings.Device,
                    bufferSeconds * bytesPerSecond, int(NextWakeMs()), aWhy))
        return false;
    input = &aInput;
    silenceStart = Now();
    return true;
}

bool TRecordEngine::StartIntoStore(TWavInp& aInput, TWavTmp& aStore, const TRecordSettings& aSettings,
                                   std::string& aWhy)
{
    store = &aStore;
    saver.reset();
    storeBlock.assign(size_t(StoreBlockFrames), {});
    if (!Begin(aInput, aSettings, aWhy)) {
        store = nullptr;
        return false;
    }
    timer->start(TickMs);
    return true;
}

bool TRecordEngine::StartIntoFile(TWavInp& aInput, const TNextSaver& aOpenFile, const TRecordSettings& aSettings,
                                  std::string& aWhy)
{
    store = nullptr;
    saver.reset();
    if (!Begin(aInput, aSettings, aWhy))
        return false;
    // The file is made only now that the device runs: a device that refuses to start leaves a
    // file of that name as it was, and makes none.
    saver = aOpenFile ? aOpenFile(aWhy) : nullptr;
    if (!saver || !saver->IsOpen()) {
        if (aWhy.empty())
            aWhy = "the recording file is not open";
        saver.reset();
        Finish(aWhy);
        return false;
    }
    result.Files.push_back(saver->FileName());
    timer->start(TickMs);
    return true;
}

int64_t TRecordEngine::FileSize() const
{
    if (saver)
        return saver->GetFileSize();
    return written * (settings.Bits / 8) * (settings.Stereo ? 2 : 1);
}

std::string TRecordEngine::CurrentFile() const { return saver ? saver->FileName() : std::string(); }

void TRecordEngine::Tick()
{
    if (monitoring) {
        while (MonitorStep())
            ;
    } else {
        if (firstTick)
            ProcessRecordedBlocks();
        firstTick = true;
    }
    // A handler of a signal on the way may have ended the recording, or begun another.
    if (input && !timer->isActive())
        timer->start(int(NextWakeMs()));
}

int64_t TRecordEngine::NextWakeMs() const
{
    // Monitoring is watched as it happens (setting the level), and a loop plays what is read:
    // how often it is read is its latency.
    if (monitoring || settings.Loop)
        return TickMs;
    // Reading before an eighth of the input's buffer has come keeps it far from losing sound
    // on a machine too busy to wake in time.
    int64_t next = std::clamp<int64_t>(inputBufferMs / 8, TickMs, LongestWaitMs);
    if (followMs > 0)
        next = std::min<int64_t>(next, followMs);
    return next;
}

bool TRecordEngine::ReadBlock(int aCount)
{
    block.resize(size_t(aCount));
    if (!input->ReadFloat(block))
        return false;
    if (!settings.Stereo)
        for (TStereoSample& f : block)
            f.Right = f.Left;
    return true;
}

bool TRecordEngine::HandleBlock(bool aWrite)
{
    if (settings.Filters && !settings.Filters(block, failure)) {
        Fail(failure.empty() ? "a recorder filter failed" : failure);
        return false;
    }
    // The filters' delayed output begins with the first frame recorded: exactly their latency
    // is dropped, so nothing of the sound after it is lost.
    if (skip > 0) {
        const auto drop = size_t(std::min<int64_t>(skip, int64_t(block.size())));
        block.erase(block.begin(), block.begin() + ptrdiff_t(drop));
        skip -= int64_t(drop);
    }
    if (!aWrite || block.empty())
        return true;
    size_t done = 0;
    while (done < block.size()) {
        size_t n = block.size() - done;
        const bool split = saver && settings.SplitFiles && settings.SplitFrames > 0;
        if (split)
            n = size_t(std::min<int64_t>(int64_t(n), splitPartStart + settings.SplitFrames - written));
        const std::span<const TStereoSample> part(block.data() + done, n);
        if (!(saver ? WriteIntoFile(part) : WriteIntoStore(part)))
            return false;
        emit FramesWritten(part);
        if (done == 0)
            CheckAutoStop(part);
        done += n;
        if (split && written - splitPartStart >= settings.SplitFrames && !StartNextSplitFile())
            return false;
    }
    return true;
}

bool TRecordEngine::WriteIntoStore(std::span<const TStereoSample> aFrames)
{
    if (written + int64_t(aFrames.size()) > WavTmpMaxFrames) {
        Fail("the document is full: " + WavTmpLimitReason(settings.Rate));
        return false;
    }
    for (size_t done = 0; done < aFrames.size();) {
        const int64_t at = written & (StoreBlockFrames - 1);
        const auto n = size_t(std::min<int64_t>(StoreBlockFrames - at, int64_t(aFrames.size() - done)));
        std::copy_n(aFrames.begin() + ptrdiff_t(done), n, storeBlock.begin() + at);
        written += int64_t(n);
        done += n;
        if ((written & (StoreBlockFrames - 1)) == 0) {
            StoreBlockOut(written - 1);
            std::fill(storeBlock.begin(), storeBlock.end(), TStereoSample{});
        }
    }
    if (!store->Opened() || store->Aborted()) {
        Fail(WavTmpAbortedReason);
        return false;
    }
    return true;
}

void TRecordEngine::StoreBlockOut(int64_t aFrame) { store->WriteBlock(int32_t(aFrame >> 16), storeBlock.data()); }

bool TRecordEngine::WriteIntoFile(std::span<const TStereoSample> aFrames)
{
    if (!saver->WriteSamples(aFrames.data(), int64_t(aFrames.size()))) {
        Fail(saver->ErrorText().empty() ? "cannot write the recording file" : saver->ErrorText());
        return false;
    }
    written += int64_t(aFrames.size());
    return true;
}

bool TRecordEngine::StartNextSplitFile()
{
    splitPartStart = written;
    saver->Close();
    if (saver->Failed()) {
        const std::string why = saver->ErrorText();
        saver.reset();
        Fail(why);
        return false;
    }
    std::string why;
    saver = settings.NextSaver ? settings.NextSaver(why) : nullptr;
    if (!saver || !saver->IsOpen()) {
        saver.reset();
        Fail(why.empty() ? "the next part of the recording cannot be opened" : why);
        return false;
    }
    result.Files.push_back(saver->FileName());
    emit SplitStarted(saver->FileName());
    return true;
}

void TRecordEngine::CheckAutoStop(std::span<const TStereoSample> aFrames)
{
    if (!settings.Stop || stopPosted)
        return;
    if (settings.AutoStop) {
        if (LevelDb(VariationLevel(aFrames, settings.Stereo)) > settings.AutoStopLevel) {
            silenceStart = Now();
            return;
        }
        if ((Now() - silenceStart) / 1000 <= settings.AutoStopTime)
            return;
    } else if (InputTimeMs() / 60000 < settings.StopTime) {
        return;
    }
    RequestStop(settings.AutoShutDown);
}

void TRecordEngine::RequestStop(bool aShutDown)
{
    if (stopPosted)
        return;
    stopPosted = true;
    emit StopRequested(aShutDown);
}

bool TRecordEngine::SizeLimitReached(int64_t aNow) const
{
    const int64_t frames = 2147483647LL / (int64_t(settings.Bits / 8) * (settings.Stereo ? 2 : 1));
    return std::llround(double(frames) / settings.Rate * 1000) - SizeLimitMarginMs < aNow;
}

bool TRecordEngine::NewSecondStep()
{
    emit NewSecond(playTime);
    // Once a second what was recorded reaches the store or the file under a header that
    // describes it, so a program killed meanwhile leaves a readable file.
    if (store && (written & (StoreBlockFrames - 1)) != 0)
        StoreBlockOut(written);
    if (saver && !saver->UpdateHeader()) {
        Fail(saver->ErrorText().empty() ? "cannot write the recording file" : saver->ErrorText());
        return false;
    }
    return true;
}

void TRecordEngine::ProcessRecordedBlocks()
{
    if (!Recording())
        return;
    if (!input->Start()) {
        FailFromInput();
        return;
    }
    // An input whose time stands still is read all the same: that is where one that went away
    // tells so.
    const int64_t now = startTime + InputTimeMs();
    const bool feedRead = settings.Loop || settings.Filters;
    bool read = true;
    while (Recording() && read) {
        if (!Paused() && now != playTime) {
            playTime = now;
            emit PlayTimeChanged(now);
        }
        if (playTime / 1000 != second) {
            second = playTime / 1000;
            if (!NewSecondStep())
                return;
            if (SizeLimitReached(now)) {
                RequestStop(false);
                break;
            }
        }
        read = ReadBlock(BlockFrames);
        if (read && !HandleBlock(!Paused()))
            return;
        if (read && feedRead)
            Feed(block, now, true);
        else if (!read && !feedRead)
            Peek(now);
        if (read)
            FeedLoop(settings.Loop, block);
    }
    if (Recording() && !input->Start())
        FailFromInput();
}

void TRecordEngine::Feed(std::span<const TStereoSample> aFrames, int64_t aTimeMs, bool aRead)
{
    if (!aFrames.empty())
        emit Frames(aFrames, aTimeMs, aRead);
}

void TRecordEngine::Peek(int64_t aTimeMs)
{
    if (input->PeekFloat(peeked))
        Feed(peeked, aTimeMs, false);
}

int64_t TRecordEngine::DrainCaptured(bool aWrite)
{
    int64_t drained = 0;
    for (int64_t left = Unread(); left > 0 && input->Start();) {
        const int n = int(std::min<int64_t>(left, BlockFrames));
        if (!ReadBlock(n))
            break;
        if (!HandleBlock(aWrite))
            return -1;
        if (!Recording())
            break;
        FeedLoop(settings.Loop, block);
        left -= n;
        drained += n;
    }
    return drained;
}

void TRecordEngine::SetPaused(bool aPaused)
{
    if (!Recording() || aPaused == Paused())
        return;
    // The pause begins and ends at the frame the time shows: what was captured before it is
    // kept, what came in during it is dropped.
    if (DrainCaptured(aPaused) < 0)
        return;
    if (aPaused) {
        playTime = startTime + InputTimeMs();
        pauseStart = playTime;
    } else {
        startTime = pauseStart - InputTimeMs();
        playTime = pauseStart;
        pauseStart = -1;
    }
    emit PlayTimeChanged(playTime);
}

TRecordEngine::TRecordResult TRecordEngine::Stop()
{
    if (Recording()) {
        if (input->Start() && !Paused())
            playTime = startTime + InputTimeMs();
        // Every frame captured before the stop is kept.
        if (DrainCaptured(!Paused()) >= 0 && Recording())
            Finish({});
    }
    return result;
}

void TRecordEngine::FailFromInput()
{
    const std::string why = input->LastError();
    Fail(why.empty() ? "the recording device stopped" : "the recording device stopped: " + why);
}

void TRecordEngine::Fail(const std::string& aReason)
{
    if (!Recording())
        return;
    Finish(aReason);
    emit Failed(aReason);
}

void TRecordEngine::Finish(const std::string& aReason)
{
    timer->stop();
    result.Reason = aReason;
    result.Overruns = input->GetOverruns();
    result.TimeMs = playTime;
    input->SetStart(false);
    input->SetOpen(false);
    input = nullptr;
    pauseStart = -1;
    if (store) {
        if ((written & (StoreBlockFrames - 1)) != 0)
            StoreBlockOut(written);
        // The length shown snaps down to the time grid and never reaches past what was written.
        const int64_t snapped = settings.SnapToGrid ? settings.SnapToGrid(written) : written;
        result.Frames = std::clamp<int64_t>(snapped, 0, written);
        store = nullptr;
    } else {
        result.Frames = written;
        if (saver) {
            saver->Close();
            if (saver->Failed() && result.Reason.empty())
                result.Reason = saver->ErrorText();
            saver.reset();
        }
    }
}

bool TRecordEngine::StartMonitor(TWavInp& aInput, const TMonitorSettings& aSettings, std::string& aWhy)
{
    if (input)
        monitoring ? StopMonitor() : void(Stop());
    monitor = aSettings;
    const int bytesPerFrame = (monitor.Stereo ? 2 : 1) * (monitor.Bits / 8);
    const int64_t frames = monitor.Rate >= 40000 ? monitor.Rate / 4 : 10000;
    if (!StartInput(aInput, monitor.Rate, monitor.Stereo, monitor.Bits, monitor.Device, frames * bytesPerFrame, TickMs,
                    aWhy))
        return false;
    const int size = std::clamp(monitor.PeekFrames, 1, MonitorReadFrames);
    block.assign(size_t(size + MonitorReadFrames), {});
    input = &aInput;
    monitoring = true;
    timer->start(TickMs);
    return true;
}

void TRecordEngine::StopMonitor()
{
    if (!Monitoring())
        return;
    timer->stop();
    input->SetStart(false);
    input->SetOpen(false);
    input = nullptr;
    monitoring = false;
}

bool TRecordEngine::MonitorStep()
{
    if (!Monitoring())
        return false;
    if (!input->Start()) {
        const std::string why = input->LastError();
        StopMonitor();
        emit Failed(why.empty() ? "the recording device stopped" : "the recording device stopped: " + why);
        return false;
    }
    const auto size = size_t(std::clamp(monitor.PeekFrames, 1, MonitorReadFrames));
    const std::span<TStereoSample> area(block);
    if (!monitor.Loop && !monitor.Filters) {
        if (input->PeekFloat(area.first(size)))
            Feed(area.first(size), InputTimeMs(), false);
        return false;
    }
    size_t n = MonitorReadFrames;
    if (!input->ReadFloat(area.subspan(size, n))) {
        n = BlockFrames;
        if (!input->ReadFloat(area.subspan(size, n)))
            return false;
    }
    const std::span<TStereoSample> fresh = area.subspan(size, n);
    if (!monitor.Stereo)
        for (TStereoSample& f : fresh)
            f.Right = f.Left;
    std::string why;
    if (monitor.Filters && !monitor.Filters(fresh, why)) {
        StopMonitor();
        emit Failed(why.empty() ? "a recorder filter failed" : why);
        return false;
    }
    // The newest frames move to the front, where the older ones wait for the next step.
    std::copy(area.begin() + ptrdiff_t(n), area.begin() + ptrdiff_t(n + size), area.begin());
    Feed(area.first(size), InputTimeMs(), true);
    FeedLoop(monitor.Loop, area.subspan(size, n));
    return true;
}
