#include "trackprocessor/TrackProcessorBatchJob.h"

#include "effects/transposer/DocumentResample.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpStreamErrors.h"
#include "trackprocessor/TrackProcessorJob.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// The job's samples read at the speed the element asked for: resampled from the file's rate to
// the correction rate into a second store that then counts as the file's rate, so that it plays
// faster or slower; the tracks' bounds follow.
TTaskResult CorrectSpeed(TBatchJobPlan& aPlan, int64_t& aLength, TProgressSink& aSink)
{
    auto corrected = std::make_unique<TWavTmp>();
    if (!OpenSampleBuffer(*corrected, nullptr, aPlan.SpeedStore))
        return TTaskResult::Failed(aPlan.Texts.GetText("ErrOpenJobStore"));
    TDocumentResample settings;
    settings.InputRate = aPlan.SourceRate;
    settings.OutputRate = aPlan.SpeedCorrectionRate;
    // A mono store holds each value on both sides: resampling both keeps it so.
    settings.Stereo = true;
    if (TTaskResult result = ResampleStore(*aPlan.Samples, aLength, *corrected, settings, aSink);
        result != TTaskOutcome::Done)
        return result;
    aLength = ResampledLength(aLength, aPlan.SourceRate, aPlan.SpeedCorrectionRate);
    aPlan.Samples = std::move(corrected);
    for (int n = 1; n <= aPlan.Tracks.Count(); ++n) {
        TTrackProcessorTrack& track = *aPlan.Tracks.Track(n);
        track.Start = ScaleBatchBound(track.Start, aPlan.SourceRate, aPlan.SpeedCorrectionRate);
        track.Stop = ScaleBatchBound(track.Stop, aPlan.SourceRate, aPlan.SpeedCorrectionRate);
    }
    return TTaskResult::Done();
}

}   // namespace

TBatchJobPlan::TBatchJobPlan() = default;
TBatchJobPlan::TBatchJobPlan(TBatchJobPlan&&) noexcept = default;
TBatchJobPlan& TBatchJobPlan::operator=(TBatchJobPlan&&) noexcept = default;
TBatchJobPlan::~TBatchJobPlan() = default;

TTrackProcessorChain BatchJobChain(const TTrackProcessorBatchTemplate& aTemplate,
                                   const TTrackProcessorChain& aDefaultChain)
{
    if (aTemplate.KeepsDefaultChain())
        return aDefaultChain;
    TTrackProcessorChain chain;
    for (int i = 0; i < aTemplate.Count(); ++i) {
        const int32_t repeat = size_t(i) < aDefaultChain.size() ? aDefaultChain[size_t(i)].RepeatCount : 1;
        chain.push_back({aTemplate.FilterNames()[size_t(i)], aTemplate.UserProfiles()[size_t(i)], repeat});
    }
    return chain;
}

int64_t ScaleBatchBound(int64_t aBound, int32_t aSourceRate, int32_t aTargetRate)
{
    if (aBound < 0 || aSourceRate <= 0)
        return aBound;
    return int64_t(std::nearbyint(double(aBound) * double(aTargetRate) / double(aSourceRate)));
}

TBatchJobPlan MakeBatchJobPlan(TTrackProcessorBatchCfgProcessParams& aJob, const TTrackProcessorSettings& aSettings,
                               const std::vector<TTrackOutputFormat>& aFormats, const TCfg& aCfg, const TTxtRsc& aTexts,
                               const TBatchFilterFactory& aFilters)
{
    TBatchJobPlan plan;
    TTrackProcessorSettings& s = plan.Settings;
    s = aSettings;
    s.FileMode = false;
    s.UseOutputFileNames = true;
    s.UseOutputFormat = true;
    s.Shutdown = false;
    s.KCDBurn = false;
    // A batch never pre-processes: the element corrects the speed of its own.
    s.PreProcess = WithoutPreProcessScale({});
    s.FileFormat = aJob.OutputFormat;
    s.TargetFolder = aJob.TargetPath;
    s.Resample = aJob.TargetRate > 0 && aJob.TargetRate != aJob.SourceRate;
    s.ResampleFrequency = aJob.TargetRate;
    s.ResampleBits = aJob.Bits;
    s.ResampleStereo = aJob.Stereo;
    s.FromTrack = s.TrackStartNr;
    s.ToTrack = s.TrackStartNr + int(aJob.Tracks.size()) - 1;
    if (!aFormats.empty())
        plan.Format = aFormats[size_t(aJob.OutputFormat) < aFormats.size() ? size_t(aJob.OutputFormat) : 0];

    const TTrackProcessorChain chain = BatchJobChain(aJob.Template, aSettings.Chain);
    for (const auto& data : aJob.Tracks) {
        TTrackProcessorTrack& track = plan.Tracks.Append(aSettings, nullptr);
        track.OutputFileName = data->OutputName;
        track.ID3v1->Assign(data->ID3v1);
        track.ID3v1->SetEnabled(!track.ID3v1->IsEmpty());
        track.ID3v2->Assign(data->ID3v2);
        track.ID3v2->SetEnabled(!track.ID3v2->IsEmpty());
        track.Start = data->Start;
        track.Stop = data->Stop;
        track.Filters = chain;
        if (!track.Options.UseFilters)
            continue;
        for (const TTrackProcessorChainEntry& entry : chain)
            if (!entry.FilterName.empty() && !plan.FilterRuns.contains({entry.FilterName, entry.UserProfile}))
                plan.FilterRuns.emplace(std::pair(entry.FilterName, entry.UserProfile),
                                        aFilters(entry, aJob.SourceRate, aJob.Stereo));
    }
    plan.Cfg = aCfg;
    plan.Texts = aTexts;
    plan.FileName = aJob.FileName;
    plan.Samples = std::move(aJob.Samples);
    plan.NumFrames = aJob.NumFrames;
    plan.SourceRate = aJob.SourceRate;
    plan.SpeedCorrectionRate = aJob.SpeedCorrectionRate;
    plan.Bits = aJob.Bits;
    plan.Stereo = aJob.Stereo;
    plan.SpeedStore = {aJob.TempFiles, aJob.TempFileLimit, aCfg.WindowsWriteCache, aJob.TempPath};
    plan.StampLocale = QLocale::system();
    return plan;
}

namespace {

// A store's error box as a log line and reason: it tells which file and which disk, where the
// store closing under the run does not.
std::string StoreErrorReason(const TUnattendedStoreErrors& aErrors)
{
    std::string text;
    for (const char c : aErrors.FirstError())
        if (c != '\n')
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    return text;
}

// A track's start or log line, held until the tracks before it have ended.
struct TBatchJobItem {
    enum class TKind { Track, Log, LogFile };
    TKind Kind = TKind::Log;
    std::string Text;
    std::string LogFile;
};

}   // namespace

struct TBatchJobRun::TShared {
    TShared(TBatchJobPlan& aPlan, const std::atomic<bool>& aCancel, TBatchJobEvents aEvents)
        : Plan(aPlan), Cancel(aCancel), Events(std::move(aEvents)), tracks(size_t(aPlan.Tracks.Count()))
    {
    }
    ~TShared()
    {
        // The runner of the first and last lines reads the document: it goes first.
        FileRunner.reset();
        FreeWav(Document);
    }

    // A track's progress (Track below 0: the job's own) as the job's percentage; false once the
    // job is cancelled or, for a track, an earlier one failed.
    class TSink final : public TProgressSink {
    public:
        TSink(TShared& aRun, int aTrack) : run(aRun), track(aTrack) {}
        bool Report(const TTaskProgress& aProgress) override
        {
            run.Progress(track, aProgress.Percent);
            return run.GoesOn(track);
        }

    private:
        TShared& run;
        int track;
    };

    struct TTrackState {
        std::vector<TBatchJobItem> Held;
        int Percent = 0;
        double Weight = 1;
        bool Ended = false;
        TTaskResult Result = TTaskResult::Done();
    };

    bool GoesOn(int aTrack) const
    {
        return !Cancel.load(std::memory_order_relaxed) && aTrack < StopFrom.load(std::memory_order_relaxed);
    }

    // Track below 0: the job's own step, the speed correction.
    void Progress(int aTrack, int aPercent)
    {
        const std::lock_guard guard(lock);
        int& percent = aTrack < 0 ? ownPercent : tracks[size_t(aTrack)].Percent;
        percent = std::max(percent, std::clamp(aPercent, 0, 100));
        Show();
    }

    // Each part of the job weighs as its steps times its frames: the speed correction one step
    // over the file, a track its own steps over its range.
    void Weigh(const TTrackProcessorRunner& aRunner, bool aSpeedCorrection)
    {
        const std::lock_guard guard(lock);
        ownWeight = aSpeedCorrection ? double(std::max<int64_t>(Plan.NumFrames, 1)) : 0.0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const TTrackProcessorTrack& track = *Plan.Tracks.Track(int(i) + 1);
            tracks[i].Weight = double(std::max<int64_t>(track.Stop - track.Start + 1, 1)) *
                               double(std::max(aRunner.TrackSteps(int(i) + 1), 1));
        }
    }

    // The job's percentage over all its parts, never going back: the window's total follows it.
    void Show()
    {
        double done = ownWeight * ownPercent, total = ownWeight;
        for (const TTrackState& t : tracks) {
            done += t.Weight * t.Percent;
            total += t.Weight;
        }
        // Rounded down, so that 100 comes only once every part has ended.
        const int percent = total > 0 ? int(done / total + 1e-9) : 100;
        if (percent > shown && Events.OnProgress) {
            shown = percent;
            Events.OnProgress(shown);
        }
    }

    // Track below 0: a line of the job's own, which comes while no track runs.
    void Add(int aTrack, TBatchJobItem aItem)
    {
        const std::lock_guard guard(lock);
        if (aTrack < 0 || aTrack == released)
            Raise(aTrack, aItem);
        else
            tracks[size_t(aTrack)].Held.push_back(std::move(aItem));
    }

    void Raise(int aTrack, const TBatchJobItem& aItem) const
    {
        switch (aItem.Kind) {
        case TBatchJobItem::TKind::Track:
            if (Events.OnTrack)
                Events.OnTrack(aTrack);
            break;
        case TBatchJobItem::TKind::Log:
            if (Events.OnLog)
                Events.OnLog(aItem.Text);
            break;
        case TBatchJobItem::TKind::LogFile:
            if (Events.OnLogFileLine)
                Events.OnLogFileLine(aItem.LogFile, aItem.Text);
            else
                AppendTrackProcessorLog(aItem.LogFile, aItem.Text);
            break;
        }
    }

    void EndTrack(int aTrack, const TTaskResult& aResult)
    {
        if (aResult == TTaskOutcome::Failed) {
            int from = StopFrom.load();
            while (aTrack + 1 < from && !StopFrom.compare_exchange_weak(from, aTrack + 1)) {
            }
        }
        const std::lock_guard guard(lock);
        TTrackState& ended = tracks[size_t(aTrack)];
        ended.Result = aResult;
        ended.Ended = true;
        // A track that stopped short stays where it got to: the gauges of a cancelled or failed
        // job never show it done.
        if (aResult == TTaskOutcome::Done)
            ended.Percent = 100;
        while (size_t(released) < tracks.size() && tracks[size_t(released)].Ended) {
            ++released;
            if (size_t(released) == tracks.size())
                break;
            for (const TBatchJobItem& item : tracks[size_t(released)].Held)
                Raise(released, item);
            tracks[size_t(released)].Held.clear();
        }
        Show();
    }

    TTaskResult Result(int aTrack)
    {
        const std::lock_guard guard(lock);
        return tracks[size_t(aTrack)].Result;
    }

    // A runner over the job's document whose events go to Track (below 0: the job's own lines).
    std::unique_ptr<TTrackProcessorRunner> MakeRunner(int aTrack, TProgressSink& aSink)
    {
        TTrackProcessorRunner::TEvents events;
        events.OnLog = [this, aTrack](const std::string& aText) {
            Add(aTrack, {TBatchJobItem::TKind::Log, aText, {}});
        };
        events.OnLogFileLine = [this, aTrack](const std::string& aLogFile, const std::string& aLine) {
            Add(aTrack, {TBatchJobItem::TKind::LogFile, aLine, aLogFile});
        };
        events.OnTrack = [this, aTrack](int) { Add(aTrack, {TBatchJobItem::TKind::Track, {}, {}}); };
        events.Progress = &aSink;
        events.Filter = [this](const TTrackProcessorChainEntry& aEntry, TWav& aJob, TProgressSink& aStepSink,
                               const TTrackProcessorRunner::TTextEvent& aLogTrackStatus) {
            const TBatchFilterRun& run = Plan.FilterRuns.at({aEntry.FilterName, aEntry.UserProfile});
            if (!run.Engine) {
                aLogTrackStatus(Plan.Texts.GetText("FilterNotFound") + " " + aEntry.FilterName +
                                (run.Why.empty() ? "" : ": " + run.Why));
                return TTaskResult::Done();
            }
            aLogTrackStatus(run.LogName);
            TFilterRun filterRun(*aJob.Store, {0, aJob.NumSamples - 1}, {aJob.Stereo, {true, true}}, aStepSink);
            TTaskResult result = run.Engine(filterRun);
            aJob.Store->Flush();
            if (result == TTaskOutcome::Done)
                result = filterRun.Result();
            return result;
        };
        auto runner = std::make_unique<TTrackProcessorRunner>(Plan.Settings, Plan.Tracks, Plan.Format, Plan.Cfg,
                                                              Plan.Texts, &Document, std::move(events));
        runner->DoInverseRiaa = runner->DoSpeedCorrection = runner->DoEqualization = false;
        runner->AppendLogFile = true;
        runner->DocumentLock = &documentLock;
        runner->StampLocale = Plan.StampLocale;
        return runner;
    }

    TBatchJobPlan& Plan;
    const std::atomic<bool>& Cancel;
    const TBatchJobEvents Events;
    TWav Document;
    // Writes the job's first and last lines.
    std::unique_ptr<TTrackProcessorRunner> FileRunner;
    TSink FileSink{*this, -1};
    // The tracks from this one on stop: the one before failed.
    std::atomic<int> StopFrom{INT_MAX};

private:
    std::mutex documentLock;
    // Guards the tracks' states and raises the events one at a time, in their order.
    std::mutex lock;
    std::vector<TTrackState> tracks;
    int released = 0;   // the tracks before it have ended and told everything
    int shown = -1;
    int ownPercent = 0;
    double ownWeight = 0;
};

TBatchJobRun::TBatchJobRun(TBatchJobPlan& aPlan, const std::atomic<bool>& aCancel, TBatchJobEvents aEvents)
    : shared(std::make_unique<TShared>(aPlan, aCancel, std::move(aEvents)))
{
}

TBatchJobRun::~TBatchJobRun() = default;

int TBatchJobRun::TrackCount() const { return shared->Plan.Tracks.Count(); }

TTaskResult TBatchJobRun::Begin()
{
    TShared& run = *shared;
    TBatchJobPlan& plan = run.Plan;
    const auto log = [&run](const std::string& aText) {
        if (run.Events.OnLog)
            run.Events.OnLog(aText);
    };
    if (!plan.Samples || !plan.Samples->Opened()) {
        const std::string reason = plan.Texts.GetText("LogTxtErrLoadFile") + " " + plan.FileName;
        log(reason);
        return TTaskResult::Failed(reason);
    }
    // The loader of a damaged file delivers only the part it could read: its tracks would be
    // written cut short as if the file were whole.
    if (const TWavLoad* loader = plan.Samples->Loader(); loader && !loader->ErrorText().empty()) {
        const std::string reason =
            plan.Texts.GetText("ErrSourceDamaged") + " \"" + plan.FileName + "\": " + loader->ErrorText();
        log(reason);
        return TTaskResult::Failed(reason);
    }
    int64_t length = plan.Samples->Loader() ? plan.Samples->Loader()->NumSamples() : plan.NumFrames;
    const bool speedCorrection = plan.SpeedCorrectionRate > 0 && plan.SpeedCorrectionRate != plan.SourceRate;
    run.FileRunner = run.MakeRunner(-1, run.FileSink);
    run.Weigh(*run.FileRunner, speedCorrection);
    if (speedCorrection) {
        if (run.Events.OnSpeedCorrection)
            run.Events.OnSpeedCorrection();
        // No box comes up on a worker, which the window thread may be waiting for.
        const TUnattendedStoreErrors storeErrors;
        if (TTaskResult result = CorrectSpeed(plan, length, run.FileSink); result != TTaskOutcome::Done) {
            if (result == TTaskOutcome::Failed && !storeErrors.FirstError().empty())
                result = TTaskResult::Failed(StoreErrorReason(storeErrors));
            if (result == TTaskOutcome::Failed)
                log(result.Reason());
            return result;
        }
    }
    InitWav(nullptr, run.Document, plan.FileName, plan.SourceRate, plan.Bits, plan.Stereo, plan.Format.FileType,
            plan.Format.FileFormat, true);
    run.Document.Store = std::move(plan.Samples);
    run.Document.NumSamples = length;
    return run.FileRunner->StartRun();
}

void TBatchJobRun::RunTrack(int aIndex)
{
    TShared& run = *shared;
    TTaskResult result = TTaskResult::Cancelled();
    if (run.GoesOn(aIndex)) {
        // No box comes up on a worker, which the window thread may be waiting for.
        const TUnattendedStoreErrors storeErrors;
        TShared::TSink sink(run, aIndex);
        const auto runner = run.MakeRunner(aIndex, sink);
        result = runner->RunTrack(aIndex + 1);
        if (result == TTaskOutcome::Failed && !storeErrors.FirstError().empty()) {
            result = TTaskResult::Failed(StoreErrorReason(storeErrors));
            runner->AddLogLine(result.Reason());
        }
    }
    run.EndTrack(aIndex, result);
}

TTaskResult TBatchJobRun::End()
{
    TShared& run = *shared;
    TTaskResult result = TTaskResult::Done();
    for (int i = 0; i < TrackCount() && result == TTaskOutcome::Done; ++i)
        result = run.Result(i);
    return run.FileRunner->EndRun(result);
}

TTaskResult RunBatchJobPlan(TBatchJobPlan& aPlan, const std::atomic<bool>& aCancel, const TBatchJobEvents& aEvents)
{
    TBatchJobRun run(aPlan, aCancel, aEvents);
    if (TTaskResult begun = run.Begin(); begun != TTaskOutcome::Done)
        return begun;
    for (int i = 0; i < run.TrackCount(); ++i)
        run.RunTrack(i);
    return run.End();
}
