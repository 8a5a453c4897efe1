#include "trackprocessor/TrackProcessorBatchJob.h"

#include "effects/transposer/DocumentResample.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/TrackProcessorJob.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"

#include <cmath>

namespace {

// The progress of a step as the job's percentage; false once the job is cancelled.
class TBatchStepSink final : public TProgressSink {
public:
    TBatchStepSink(const std::atomic<bool>& aCancel, const std::function<void(int)>& aOnProgress)
        : cancel(aCancel), onProgress(aOnProgress)
    {
    }
    bool Report(const TTaskProgress& aProgress) override
    {
        // One event per percent: the window thread is told of every change and of nothing else.
        if (aProgress.Percent != shown && onProgress) {
            shown = aProgress.Percent;
            onProgress(shown);
        }
        return !cancel.load(std::memory_order_relaxed);
    }

private:
    const std::atomic<bool>& cancel;
    const std::function<void(int)>& onProgress;
    int shown = -1;
};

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
                               const std::vector<TTrackOutputFormat>& aFormats, const TCfg& aCfg,
                               const TTxtRsc& aTexts, const TBatchFilterFactory& aFilters)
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
    return plan;
}

TTaskResult RunBatchJobPlan(TBatchJobPlan& aPlan, const std::atomic<bool>& aCancel, const TBatchJobEvents& aEvents)
{
    const auto log = [&](const std::string& aText) {
        if (aEvents.OnLog)
            aEvents.OnLog(aText);
    };
    if (!aPlan.Samples || !aPlan.Samples->Opened()) {
        const std::string reason = aPlan.Texts.GetText("LogTxtErrLoadFile") + " " + aPlan.FileName;
        log(reason);
        return TTaskResult::Failed(reason);
    }
    TBatchStepSink sink(aCancel, aEvents.OnProgress);
    int64_t length = aPlan.Samples->Loader() ? aPlan.Samples->Loader()->NumSamples() : aPlan.NumFrames;
    if (aPlan.SpeedCorrectionRate > 0 && aPlan.SpeedCorrectionRate != aPlan.SourceRate) {
        if (aEvents.OnSpeedCorrection)
            aEvents.OnSpeedCorrection();
        if (TTaskResult result = CorrectSpeed(aPlan, length, sink); result != TTaskOutcome::Done) {
            if (result == TTaskOutcome::Failed)
                log(result.Reason());
            return result;
        }
    }

    TWav document;
    InitWav(nullptr, document, aPlan.FileName, aPlan.SourceRate, aPlan.Bits, aPlan.Stereo, aPlan.Format.FileType,
            aPlan.Format.FileFormat, true);
    document.Store = std::move(aPlan.Samples);
    document.NumSamples = length;

    TTrackProcessorRunner::TEvents events;
    events.OnLog = aEvents.OnLog;
    events.OnTrack = [&](int aNumber) {
        if (aEvents.OnTrack)
            aEvents.OnTrack(aNumber - 1);
    };
    events.Progress = &sink;
    events.Filter = [&aPlan](const TTrackProcessorChainEntry& aEntry, TWav& aJob, TProgressSink& aStepSink,
                             const TTrackProcessorRunner::TTextEvent& aLogTrackStatus) {
        const TBatchFilterRun& run = aPlan.FilterRuns.at({aEntry.FilterName, aEntry.UserProfile});
        if (!run.Engine) {
            aLogTrackStatus(aPlan.Texts.GetText("FilterNotFound") + " " + aEntry.FilterName +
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
    TTrackProcessorRunner runner(aPlan.Settings, aPlan.Tracks, aPlan.Format, aPlan.Cfg, aPlan.Texts, &document,
                                 std::move(events));
    runner.DoInverseRiaa = runner.DoSpeedCorrection = runner.DoEqualization = false;
    runner.AppendLogFile = true;
    const TTaskResult result = runner.Run();
    FreeWav(document);
    return result;
}
