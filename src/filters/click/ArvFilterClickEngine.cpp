/*
 * Repairs clicks and pops over a range of frames. Run sets up the run state and drives the two
 * scans through Advance; a scan that finds a disturbance calls back into ClickDetected or
 * PopDetected, and RepairSpan computes the repair, may ask through Query and writes it straight
 * into the audio the scans go on reading. When extracting, Advance also feeds the originals to a
 * delay line, and PushExtract later subtracts them from the repaired frames. The run pointer is
 * set only while Run is active, so the helpers that read or write frames must not be called
 * outside it.
 */
#include "filters/click/ArvFilterClickEngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int ProgressInterval = 4096;   // frames of both scans between progress reports

// Gives the shortest text that reads back as the same double, with a decimal point whatever the
// locale: 10 gives "10", 0.1 gives "0.1". Such a text has at most 24 characters, so the buffer
// suffices.
std::string RealText(double value)
{
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

float& Sample(TStereoSample& frame, int channel) { return channel == 0 ? frame.Left : frame.Right; }

}   // namespace

// A level is given even where its detection is off: the first two entries switch pops off with "0"
// but still carry a pop level of 30.
const std::array<TClickFilterPreset, 4> ClickFilterPresets{{
    {"PresetClicksSmall", "1", "10", "0", "30"},
    {"PresetClicksBig", "1", "5", "0", "30"},
    {"PresetClicksPopsSmall", "1", "10", "1", "30"},
    {"PresetClicksPopsBig", "1", "5", "1", "15"},
}};

TClickFilterSettings ReadClickFilterSettings(const TCustomIniReader& Ini, const std::string& Section)
{
    // A default-constructed object supplies the fallbacks, so the default values stand only in the
    // struct.
    const TClickFilterSettings d;
    TClickFilterSettings s;
    s.ClickLevel = Ini.ReadFloat(Section, "ClickLevel", d.ClickLevel);
    s.PopLevel = Ini.ReadFloat(Section, "PopLevel", d.PopLevel);
    s.ClickDetect = Ini.ReadBool(Section, "ClickDetect", d.ClickDetect);
    s.PopDetect = Ini.ReadBool(Section, "PopDetect", d.PopDetect);
    s.MultiPass = Ini.ReadBool(Section, "MultiPass", d.MultiPass);
    s.Query = Ini.ReadBool(Section, "Query", d.Query);
    s.ExtractClicks = Ini.ReadBool(Section, "ExtractClicks", d.ExtractClicks);
    return s;
}

void WriteClickFilterSettings(TCustomIniFile& Ini, const std::string& Section, const TClickFilterSettings& Settings)
{
    Ini.WriteString(Section, "ClickLevel", RealText(Settings.ClickLevel));
    Ini.WriteString(Section, "PopLevel", RealText(Settings.PopLevel));
    Ini.WriteBool(Section, "ClickDetect", Settings.ClickDetect);
    Ini.WriteBool(Section, "PopDetect", Settings.PopDetect);
    Ini.WriteBool(Section, "MultiPass", Settings.MultiPass);
    Ini.WriteBool(Section, "Query", Settings.Query);
    Ini.WriteBool(Section, "ExtractClicks", Settings.ExtractClicks);
}

void TClickFilterShowSignalData::SetCapacity(int32_t Capacity)
{
    // A negative capacity counts as 0 and empties both arrays.
    const size_t n = size_t(std::max(Capacity, 0));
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
    // The callbacks hold this, so the engine must stay at its address once built.
    clickScan.OnDetect = [this](int c, int64_t s, int64_t e, int64_t p) { return ClickDetected(c, s, e, p); };
    clickScan.SetDetectorKind(TClickFilterScan::TDetectorKind::Click);
    popScan.OnDetect = [this](int c, int64_t s, int64_t e, int64_t p) { return PopDetected(c, s, e, p); };
    popScan.SetDetectorKind(TClickFilterScan::TDetectorKind::Pop);
    SetSampleRate(44100);
    SetSettings(settings);
}

void TClickFilterEngine::SetSampleRate(int32_t Rate)
{
    sampleRate = Rate;
    clickScan.SetSampleRate(Rate);
    popScan.SetSampleRate(Rate);
    if (repair) {
        repair->SetFrequency(Rate);
        signalData.SetCapacity(repair->PopFFTSize());
    }
    // Five milliseconds in frames, 240 at 48000 Hz; PopDetected sends spans of at least this
    // length to the pop analysis.
    popMinLength = int32_t(std::lrint(Rate * 0.005));
}

void TClickFilterEngine::SetSettings(const TClickFilterSettings& Value)
{
    settings = Value;
    for (const auto& [scan, level] : {std::pair{&clickScan, Value.ClickLevel}, std::pair{&popScan, Value.PopLevel}}) {
        scan->Detector(0)->SetLevel(float(level));
        // The second detector takes the level the first one reports, so both agree even if
        // SetLevel adjusts the value.
        scan->Detector(1)->SetLevel(scan->Detector(0)->Level());
    }
}

bool TClickFilterEngine::ClickDetected(int Channel, int64_t StartFrame, int64_t EndFrame, int64_t PeakFrame)
{
    // Counted before the repair, so that a question asked during it already includes this click;
    // taken back if nothing was written. LastChannel and LastPosition keep the detection either
    // way.
    ++stats.ClickCount;
    stats.LastChannel = Channel;
    stats.LastPosition = PeakFrame;
    stats.Dirty = true;
    const bool repaired = RepairSpan(Channel, StartFrame, false, EndFrame, PeakFrame);
    if (!repaired)
        --stats.ClickCount;
    return repaired;
}

bool TClickFilterEngine::PopDetected(int Channel, int64_t StartFrame, int64_t EndFrame, int64_t PeakFrame)
{
    ++stats.PopCount;
    stats.LastChannel = Channel;
    stats.LastPosition = PeakFrame;
    stats.Dirty = true;
    // Short pops are repaired with the click analysis but counted as pops.
    const bool repaired = RepairSpan(Channel, StartFrame, EndFrame - StartFrame >= popMinLength, EndFrame, PeakFrame);
    if (!repaired)
        --stats.PopCount;
    return repaired;
}

// Returns true only when samples were written. The order matters: the buffer is loaded, repaired
// and pictured before the question, so the user judges the finished repair, and a refusal needs no
// undoing because the document is touched only at the end.
bool TClickFilterEngine::RepairSpan(int Channel, int64_t StartFrame, bool Pop, int64_t EndFrame, int64_t PeakFrame)
{
    // Created at the first detection and kept for later runs; from then on SetSampleRate keeps its
    // frequency up to date.
    if (!repair) {
        repair = std::make_unique<TClickRepair>();
        repair->SetFrequency(sampleRate);
        signalData.SetCapacity(repair->PopFFTSize());
    }
    repair->Pop = Pop;
    const int32_t size = Pop ? repair->PopFFTSize() : repair->ClickFFTSize();
    repair->SetBufferSize(size);

    // The buffer around the peak and the window of the picture.
    const int64_t bufStart = std::max<int64_t>(PeakFrame - size / 2, 0);
    const int32_t localStart = int32_t(StartFrame - bufStart), localEnd = int32_t(EndFrame - bufStart);
    // The picture spans ten times the disturbance, at most the whole buffer, and is centred on the
    // peak where the buffer allows. For a span from 100 to 120 with its peak at 110 and a buffer
    // of 1024 starting at 0, v is 200 and o is 10, so the start, peak and end marks fall at 90,
    // 100 and 110.
    const int32_t v = int32_t(std::clamp<int64_t>((EndFrame - StartFrame) * 10, 0, size));
    const int32_t o = int32_t(std::clamp<int64_t>(PeakFrame - bufStart - v / 2, 0, size - v));

    for (int32_t i = 0; i < size; ++i) {
        TStereoSample f = run->ReadFrame(bufStart + i);
        repair->SetSample(i, Sample(f, Channel));
    }
    const bool picture = observer && observer->PictureWanted();
    if (picture) {
        for (int32_t i = 0; i < v; ++i)
            signalData.Before[size_t(i)] = repair->GetSample(o + i);
        signalData.StartMark = localStart - o;
        signalData.EndMark = localEnd - o;
        signalData.PeakMark = int32_t(PeakFrame - bufStart) - o;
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
    if (AskBeforeRepair && observer && !allPressed && !Query(Channel, bufStart))
        return false;

    // Only what the repair changed, and only inside the range the caller gave.
    const TFrameRange& range = run->Range();
    // The changed offsets count from the buffer start: with bufStart 1000 and offsets 500 to 520,
    // frames 1500 to 1520 are due, and a range ending at 1510 cuts them to 1500 to 1510. If
    // nothing is left, the detection is not counted as a repair.
    const int64_t first = std::max(bufStart + repair->ChangedFirst(), range.Start);
    const int64_t last = std::min(bufStart + repair->ChangedLast(), range.End);
    if (first > last)
        return false;
    for (int64_t i = first; i <= last; ++i) {
        // The frame is read again so that the other channel goes back unchanged.
        TStereoSample f = run->ReadFrame(i);
        Sample(f, Channel) = repair->GetSample(int32_t(i - bufStart));
        run->WriteFrame(i, f);
    }
    modified = true;
    return true;
}

bool TClickFilterEngine::Query(int Channel, int64_t BufStart)
{
    observer->StatisticsChanged(true);
    run->ReportProgress(statusText + " " + texts.Channel + " " + std::to_string(Channel + 1), BufStart);
    // A stopped run asks no more: the answer counts as Cancel and the repair is dropped.
    const TClickFilterObserver::TAnswer answer =
        run->Stopped() ? TClickFilterObserver::TAnswer::Cancel : observer->AskRepair(Channel, BufStart);
    // All accepts this repair too and silences later questions until the next Run.
    if (answer == TClickFilterObserver::TAnswer::All)
        allPressed = true;
    run->ReportProgress(statusText, clickScan.Position());
    return answer == TClickFilterObserver::TAnswer::Yes || answer == TClickFilterObserver::TAnswer::All;
}

// Takes in one original frame and, once the delay is filled, turns the frame extractDelay behind
// into repaired minus original. With a delay of 144000 and a range from 0, pushing frame 143999
// converts frame 0. A sample of 0.5 repaired to 0.1 becomes -0.4 and an untouched one 0; a channel
// that is not processed keeps its audio.
void TClickFilterEngine::PushExtract(TStereoSample Frame)
{
    const TChannelChoice& channels = run->Channels();
    for (int c = 0; c < 2; ++c)
        if (channels.Processes(c))
            extractFifo[size_t(c)].Push(Sample(Frame, c));
    ++extractCount;
    // The frame leaving the delay line is repaired by now: what the repairs took away is left.
    const int64_t e = extractCount - extractDelay;
    if (e < run->Range().Start)
        return;
    TStereoSample out = run->ReadFrame(e);
    for (int c = 0; c < 2; ++c)
        if (channels.Processes(c))
            Sample(out, c) -= extractFifo[size_t(c)].GetItem(0);
    run->WriteFrame(e, out);
}

// Zero frames push the originals still waiting out of the delay line; a range shorter than the
// delay is converted here altogether.
void TClickFilterEngine::FlushExtract(int64_t Limit)
{
    while (Limit >= extractCount - extractDelay)
        PushExtract({0.0f, 0.0f});
}

void TClickFilterEngine::Advance(TClickFilterScan& Scan)
{
    const int64_t pos = Scan.Position();
    const TStereoSample frame = run->ReadFrame(pos);
    // The original is stored before ProcessFrame, which may trigger a repair. Frames below
    // extractCount are already in, so a click scan trailing the pop scan does not store repaired
    // audio as original.
    if (extracting)
        while (pos >= extractCount)
            PushExtract(extractCount == pos ? frame : run->ReadFrame(extractCount));
    Scan.ProcessFrame(frame);
}

TTaskResult TClickFilterEngine::Run(TFilterRun& Run)
{
    run = &Run;
    const TFrameRange range = Run.Range();

    extractCount = range.Start;
    extractDelay = 0;
    extracting = settings.ExtractClicks;
    if (extracting) {
        // Three seconds of frames, 144000 at 48000 Hz. Extraction overwrites the audio this far
        // behind, so the distance has to exceed what the trailing click scan and the repair
        // buffers still read.
        extractDelay = 3 * sampleRate;
        for (int c = 0; c < 2; ++c) {
            extractFifo[size_t(c)].SetSize(Run.Channels().Processes(c) ? extractDelay : 0);
            extractFifo[size_t(c)].Clear();
        }
    }
    statusText = extracting ? texts.Extracting : texts.Removing;

    modified = false;
    allPressed = false;
    stats = {};
    clickScan.Start(range, Run.Channels(), settings.MultiPass);
    popScan.Start(range, Run.Channels(), settings.MultiPass);
    signalData.Clear();
    if (observer) {
        observer->StatisticsChanged(false);
        observer->PictureChanged();
    }

    // The pop scan runs ahead; the click scan follows at three pop latencies, on audio
    // whose pops are already repaired.
    if (!Run.Stopped()) {
        // With a pop latency of 1000 frames the lag is 3000: in a range from 0, the click scan
        // takes frame 0 once the pop scan stands at 3000.
        const int64_t lag = std::lrint(3.0 * popScan.Detector(0)->GetLatency());
        int64_t p = range.Start;
        int64_t frames = 0;
        // Counts the frames of both scans together and passes on a false from ReportProgress,
        // which ends the loops. p only rises: the trailing click scan passes nullptr, and in the
        // last loop its position counts only once it exceeds p, so these reports never run
        // backwards.
        const auto tick = [&](const TClickFilterScan* raiseTo) {
            if (++frames % ProgressInterval != 0)
                return true;
            if (observer)
                observer->StatisticsChanged(false);
            if (raiseTo)
                p = std::max(p, raiseTo->Position());
            return Run.ReportProgress(statusText, p);
        };
        bool going = true;
        if (settings.PopDetect)
            while (going && popScan.Position() <= range.End) {
                Advance(popScan);
                going = tick(&popScan);
                if (settings.ClickDetect)
                    while (going && clickScan.Position() <= range.End &&
                           clickScan.Position() <= popScan.Position() - lag) {
                        Advance(clickScan);
                        going = tick(nullptr);
                    }
            }
        // Finishes the stretch the lag left over, or scans the whole range when pop detection is
        // off.
        if (settings.ClickDetect)
            while (going && clickScan.Position() <= range.End) {
                Advance(clickScan);
                going = tick(&clickScan);
            }
    }

    // A stopped run converts what both scans have passed.
    if (extracting) {
        int64_t limit = range.End;
        if (Run.Stopped()) {
            // A scan that is switched off never advances, so its position must not lower the
            // limit.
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
    return Run.Result();
}
