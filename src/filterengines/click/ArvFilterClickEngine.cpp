/*
 * Finds clicks and pops in a run's audio and repairs them in place, or leaves just what the
 * repairs changed. Run drives two scans frame by frame through Advance; a scan that finds
 * something calls ClickDetected or PopDetected, which count it and pass it to RepairSpan. That
 * repairs a buffer around the peak, may ask the observer, and writes the changed frames back. When
 * extracting, a delay line keeps the original frames until both scans are done with them. The run
 * pointer and the counters belong to one run, so an engine must not serve two runs at once.
 */
#include "filterengines/click/ArvFilterClickEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int ClickProgressInterval = 4096;   // frames of both scans between progress reports

std::string RealText(double aValue)
{
    // Gives the shortest text that reads back as the same double, with a point whatever the
    // locale. Such a text has at most 24 characters, so 32 are enough.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, aValue);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

float& Sample(TStereoSample& aFrame, int aChannel) { return aChannel == 0 ? aFrame.Left : aFrame.Right; }

}   // namespace

// Each row holds the key of the name, then switch and level for clicks, then switch and level for
// pops. The first two rows switch pops off and still carry a pop level.
const std::array<TClickFilterPreset, 4> ClickFilterPresets{{
    {"PresetClicksSmall", "1", "10", "0", "30"},
    {"PresetClicksBig", "1", "5", "0", "30"},
    {"PresetClicksPopsSmall", "1", "10", "1", "30"},
    {"PresetClicksPopsBig", "1", "5", "1", "15"},
}};

TClickFilterSettings ReadClickFilterSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    // Supplies the defaults, so a key missing from the section gives the value set in the struct
    // itself.
    const TClickFilterSettings d;
    TClickFilterSettings s;
    s.ClickLevel = aIni.ReadFloat(aSection, "ClickLevel", d.ClickLevel);
    s.PopLevel = aIni.ReadFloat(aSection, "PopLevel", d.PopLevel);
    s.ClickDetect = aIni.ReadBool(aSection, "ClickDetect", d.ClickDetect);
    s.PopDetect = aIni.ReadBool(aSection, "PopDetect", d.PopDetect);
    s.MultiPass = aIni.ReadBool(aSection, "MultiPass", d.MultiPass);
    s.Query = aIni.ReadBool(aSection, "Query", d.Query);
    s.ExtractClicks = aIni.ReadBool(aSection, "ExtractClicks", d.ExtractClicks);
    return s;
}

void WriteClickFilterSettings(TCustomIniFile& aIni, const std::string& aSection, const TClickFilterSettings& aSettings)
{
    // The key names must stay the same as in ReadClickFilterSettings and in the presets; a key
    // spelled differently would silently read as its default.
    aIni.WriteString(aSection, "ClickLevel", RealText(aSettings.ClickLevel));
    aIni.WriteString(aSection, "PopLevel", RealText(aSettings.PopLevel));
    aIni.WriteBool(aSection, "ClickDetect", aSettings.ClickDetect);
    aIni.WriteBool(aSection, "PopDetect", aSettings.PopDetect);
    aIni.WriteBool(aSection, "MultiPass", aSettings.MultiPass);
    aIni.WriteBool(aSection, "Query", aSettings.Query);
    aIni.WriteBool(aSection, "ExtractClicks", aSettings.ExtractClicks);
}

void TClickFilterShowSignalData::SetCapacity(int32_t aCapacity)
{
    const size_t n = size_t(std::max(aCapacity, 0));
    // The buffers grow but do not shrink, except that a capacity of 0 or less empties them. After
    // 4096, a request for 2048 keeps room for 4096.
    if (n == 0 || n > Before.size()) {
        Before.assign(n, 0.0f);
        After.assign(n, 0.0f);
    }
    Clear();
}

void TClickFilterShowSignalData::Clear()
{
    std::fill(Before.begin(), Before.end(), 0.0f);
    std::fill(After.begin(), After.end(), 0.0f);
    Length = 0;
    Valid = false;
}

TClickFilterEngine::TClickFilterEngine()
{
    // The callbacks hold this object's address, so it must stay where it was constructed.
    clickScan.OnDetect = [this](int c, int64_t s, int64_t e, int64_t p) { return ClickDetected(c, s, e, p); };
    clickScan.SetDetectorKind(TClickFilterScan::TDetectorKind::Click);
    popScan.OnDetect = [this](int c, int64_t s, int64_t e, int64_t p) { return PopDetected(c, s, e, p); };
    popScan.SetDetectorKind(TClickFilterScan::TDetectorKind::Pop);
    SetSampleRate(44100);
    SetSettings(settings);
}

void TClickFilterEngine::SetSampleRate(int32_t aRate)
{
    sampleRate = aRate;
    clickScan.SetSampleRate(aRate);
    popScan.SetSampleRate(aRate);
    // Before the first repair there is nothing to update: RepairSpan creates the repair object
    // later with the rate stored above.
    if (repair) {
        repair->SetFrequency(aRate);
        signalData.SetCapacity(repair->PopFFTSize());
    }
    // Five milliseconds in frames, 240 at 48000 Hz: the length from which PopDetected uses the
    // longer pop analysis.
    popMinLength = int32_t(std::lrint(aRate * 0.005));
}

void TClickFilterEngine::SetSettings(const TClickFilterSettings& aValue)
{
    settings = aValue;
    for (const auto& [scan, level] : {std::pair{&clickScan, aValue.ClickLevel}, std::pair{&popScan, aValue.PopLevel}}) {
        scan->Detector(0)->SetLevel(float(level));
        // Takes the level back from the first detector instead of the setting, so both channels
        // work with the same value even if the detector adjusts what it is given.
        scan->Detector(1)->SetLevel(scan->Detector(0)->Level());
    }
}

bool TClickFilterEngine::ClickDetected(int aChannel, int64_t aStartFrame, int64_t aEndFrame, int64_t aPeakFrame)
{
    // Counted before the repair, so that the statistics shown while the user is asked include this
    // click. A failed or refused repair takes the count back below.
    ++stats.ClickCount;
    stats.LastChannel = aChannel;
    stats.LastPosition = aPeakFrame;
    stats.Dirty = true;
    const bool repaired = RepairSpan(aChannel, aStartFrame, false, aEndFrame, aPeakFrame);
    if (!repaired)
        --stats.ClickCount;
    return repaired;
}

bool TClickFilterEngine::PopDetected(int aChannel, int64_t aStartFrame, int64_t aEndFrame, int64_t aPeakFrame)
{
    ++stats.PopCount;
    stats.LastChannel = aChannel;
    stats.LastPosition = aPeakFrame;
    stats.Dirty = true;
    // Short pops are repaired with the click analysis but counted as pops.
    const bool repaired =
        RepairSpan(aChannel, aStartFrame, aEndFrame - aStartFrame >= popMinLength, aEndFrame, aPeakFrame);
    if (!repaired)
        --stats.PopCount;
    return repaired;
}

bool TClickFilterEngine::RepairSpan(int aChannel, int64_t aStartFrame, bool aPop, int64_t aEndFrame, int64_t aPeakFrame)
{
    // Made at the first detection, so a run that finds nothing never needs it. The picture buffers
    // are sized for a pop, which requires the click size not to be larger.
    if (!repair) {
        repair = std::make_unique<TClickRepair>();
        repair->SetFrequency(sampleRate);
        signalData.SetCapacity(repair->PopFFTSize());
    }
    repair->Pop = aPop;
    const int32_t size = aPop ? repair->PopFFTSize() : repair->ClickFFTSize();
    repair->SetBufferSize(size);

    // The buffer around the peak and the window of the picture.
    const int64_t bufStart = std::max<int64_t>(aPeakFrame - size / 2, 0);
    const int32_t localStart = int32_t(aStartFrame - bufStart), localEnd = int32_t(aEndFrame - bufStart);
    // The picture shows ten times the length of the span, centred on the peak and kept inside the
    // buffer. In a buffer of 2048 with the peak at 1024, a span of 40 frames gives v = 400 and o =
    // 824.
    const int32_t v = int32_t(std::clamp<int64_t>((aEndFrame - aStartFrame) * 10, 0, size));
    const int32_t o = int32_t(std::clamp<int64_t>(aPeakFrame - bufStart - v / 2, 0, size - v));

    // The buffer may reach beyond the range of the run: the surrounding audio is read as context,
    // while writing is limited to the range further down.
    for (int32_t i = 0; i < size; ++i) {
        TStereoSample f = run->ReadFrame(bufStart + i);
        repair->SetSample(i, Sample(f, aChannel));
    }
    const bool picture = observer && observer->PictureWanted();
    // Must come before RepairRange, which changes the samples in this same buffer.
    if (picture) {
        for (int32_t i = 0; i < v; ++i)
            signalData.Before[size_t(i)] = repair->GetSample(o + i);
        signalData.StartMark = localStart - o;
        signalData.EndMark = localEnd - o;
        signalData.PeakMark = int32_t(aPeakFrame - bufStart) - o;
    }
    if (!repair->RepairRange(localStart, localEnd))
        return false;
    if (picture) {
        for (int32_t i = 0; i < v; ++i)
            signalData.After[size_t(i)] = repair->GetSample(o + i);
        signalData.Valid = true;
        signalData.Length = v;
        observer->PictureChanged();
    }
    // Asked after the repair but before anything is written, so the user can see the result and a
    // refusal leaves the audio as it was. Without an observer the repair goes ahead unasked.
    if (AskBeforeRepair && observer && !allPressed && !Query(aChannel, bufStart))
        return false;

    // Only what the repair changed, and only inside the range the caller gave.
    const TFrameRange& range = run->Range();
    // Both ends are inclusive. If the repair changed frames 9990 to 10020 and the range starts at
    // 10000, frames 10000 to 10020 are written; if nothing is left, the repair counts as not done.
    const int64_t first = std::max(bufStart + repair->ChangedFirst(), range.Start);
    const int64_t last = std::min(bufStart + repair->ChangedLast(), range.End);
    if (first > last)
        return false;
    for (int64_t i = first; i <= last; ++i) {
        // Reads the whole frame again so that the other channel is written back unchanged.
        TStereoSample f = run->ReadFrame(i);
        Sample(f, aChannel) = repair->GetSample(int32_t(i - bufStart));
        run->WriteFrame(i, f);
    }
    modified = true;
    return true;
}

bool TClickFilterEngine::Query(int aChannel, int64_t aBufStart)
{
    observer->StatisticsChanged(true);
    run->ReportProgress(statusText + " " + texts.Channel + " " + std::to_string(aChannel + 1), aBufStart);
    // Reporting progress can stop the run, so this is checked first and a stopped run asks no more
    // questions.
    const TClickFilterObserver::TAnswer answer =
        run->Stopped() ? TClickFilterObserver::TAnswer::Cancel : observer->AskRepair(aChannel, aBufStart);
    // Spares the rest of this run further questions; Run clears it at the start.
    if (answer == TClickFilterObserver::TAnswer::All)
        allPressed = true;
    run->ReportProgress(statusText, clickScan.Position());
    return answer == TClickFilterObserver::TAnswer::Yes || answer == TClickFilterObserver::TAnswer::All;
}

void TClickFilterEngine::PushExtract(TStereoSample aFrame)
{
    const TChannelChoice& channels = run->Channels();
    for (int c = 0; c < 2; ++c)
        if (channels.Processes(c))
            extractFifo[size_t(c)].Push(Sample(aFrame, c));
    ++extractCount;
    // The frame leaving the delay line is repaired by now: what the repairs took away is left.
    const int64_t e = extractCount - extractDelay;
    if (e < run->Range().Start)
        return;
    TStereoSample out = run->ReadFrame(e);
    // Subtracts the original from the repaired frame, so an untouched sample becomes 0 and one
    // repaired from 0.9 to 0.2 becomes -0.7. Channels that are not processed keep their audio.
    for (int c = 0; c < 2; ++c)
        if (channels.Processes(c))
            Sample(out, c) -= extractFifo[size_t(c)].GetItem(0);
    run->WriteFrame(e, out);
}

void TClickFilterEngine::FlushExtract(int64_t aLimit)
{
    // The zero frames are there to push the stored originals out of the delay line, so that the
    // last three seconds are converted too.
    while (aLimit >= extractCount - extractDelay)
        PushExtract({0.0f, 0.0f});
}

void TClickFilterEngine::Advance(TClickFilterScan& aScan, TFilterRunReader& aReader)
{
    const int64_t pos = aScan.Position();
    const TStereoSample frame = aReader.ReadFrame(pos);
    // The scan that is ahead feeds the delay line, and extractCount makes sure each frame enters
    // once and in order, even when a scan's position goes back or jumps. This comes before
    // ProcessFrame, which may repair frames and so lose their originals.
    if (extracting)
        while (pos >= extractCount)
            PushExtract(extractCount == pos ? frame : run->ReadFrame(extractCount));
    aScan.ProcessFrame(frame);
}

TTaskResult TClickFilterEngine::Run(TFilterRun& aRun)
{
    // The callbacks and helpers reach the audio through this pointer, so it is set before the
    // scans start and cleared at the end.
    run = &aRun;
    const TFrameRange range = aRun.Range();

    extractCount = range.Start;
    extractDelay = 0;
    extracting = settings.ExtractClicks;
    if (extracting) {
        // Three seconds, 132300 frames at 44100 Hz. Extraction overwrites the audio, so the delay
        // must be longer than the distance back to which the scans still read or repair.
        extractDelay = 3 * sampleRate;
        for (int c = 0; c < 2; ++c) {
            extractFifo[size_t(c)].SetSize(aRun.Channels().Processes(c) ? extractDelay : 0);
            extractFifo[size_t(c)].Clear();
        }
    }
    statusText = extracting ? texts.Extracting : texts.Removing;

    modified = false;
    allPressed = false;
    stats = {};
    clickScan.Start(range, aRun.Channels(), settings.MultiPass);
    popScan.Start(range, aRun.Channels(), settings.MultiPass);
    signalData.Clear();
    if (observer) {
        observer->StatisticsChanged(false);
        observer->PictureChanged();
    }

    // The pop scan runs ahead; the click scan follows at three pop latencies, on audio
    // whose pops are already repaired.
    if (!aRun.Stopped()) {
        // With a latency of 1000 frames the lag is 3000: while the pop scan is at 10000, the click
        // scan may process frames up to 7000.
        const int64_t lag = std::lrint(3.0 * popScan.Detector(0)->GetLatency());
        // Each scan reads ahead on its own: the two are apart by more than a stored block.
        TFilterRunReader popReader(aRun), clickReader(aRun);
        int64_t p = range.Start;
        int64_t frames = 0;
        // Called after every frame of either scan and reports at each 4096th call. The position
        // shown follows the scan passed in and never moves back; the trailing click scan passes
        // null so as not to affect it.
        const auto tick = [&](const TClickFilterScan* aRaiseTo) {
            if (++frames % ClickProgressInterval != 0)
                return true;
            if (observer)
                observer->StatisticsChanged(false);
            if (aRaiseTo)
                p = std::max(p, aRaiseTo->Position());
            return aRun.ReportProgress(statusText, p);
        };
        bool going = true;
        if (settings.PopDetect)
            while (going && popScan.Position() <= range.End) {
                Advance(popScan, popReader);
                going = tick(&popScan);
                if (settings.ClickDetect)
                    while (going && clickScan.Position() <= range.End &&
                           clickScan.Position() <= popScan.Position() - lag) {
                        Advance(clickScan, clickReader);
                        going = tick(nullptr);
                    }
            }
        // Finishes the last stretch the click scan was held back from, or does the whole range
        // when pops are not looked for.
        if (settings.ClickDetect)
            while (going && clickScan.Position() <= range.End) {
                Advance(clickScan, clickReader);
                going = tick(&clickScan);
            }
    }

    // A stopped run converts what both scans have passed.
    if (extracting) {
        // The slower scan sets the limit: beyond it, frames may still hold clicks that have not
        // been repaired.
        int64_t limit = range.End;
        if (aRun.Stopped()) {
            if (settings.PopDetect)
                limit = std::min(limit, popScan.Position());
            if (settings.ClickDetect)
                limit = std::min(limit, clickScan.Position());
        }
        FlushExtract(limit);
        for (TSingleFifo& f : extractFifo)
            f.SetSize(0);
    }
    if (observer)
        observer->StatisticsChanged(false);
    run = nullptr;
    return aRun.Result();
}
