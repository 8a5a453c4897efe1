#pragma once
// The track processor's run over its tracks: each track's frames (a range of the document, or a
// whole source file) go into a job store, through pre-processing, start scale, filter chain, final
// scale and resampling, and are saved under the track's target name with its tags, every step
// written to the log. The window drives it on the window thread, a batch job on its own; both
// only feed it settings, tracks, the output format and a few callbacks.
#include "audiofiles/MP3ID3TagKeeper.h"
#include "platform/TaskProgress.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QLocale>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TTxtRscAbstract;
class TTrackProcessorTracks;
class TWavLoad;
struct TCfg;
struct TTrackProcessorChainEntry;
struct TTrackProcessorSettings;
struct TTrackProcessorTrack;

// One track's frames while they are processed.
struct TProcessJob {
    TProcessJob() = default;
    ~TProcessJob() { FreeWav(Wav); }
    TProcessJob(const TProcessJob&) = delete;
    TProcessJob& operator=(const TProcessJob&) = delete;

    TWav Wav;
    bool SameFile = false;   // the target is the source file itself
    bool CopyOnly = false;
    bool TagsOnly = false;
    // A volume scale measured but not yet applied to the store's frames: the resampling, which
    // reads every frame next, applies it to them as it goes.
    std::function<void(std::span<TStereoSample> aFrames)> PendingScale;
};

// The format a resampling run writes.
struct TTrackResampleTarget {
    int32_t Frequency = 44100;
    int32_t Bits = 16;
    bool Stereo = true;
};

// Adds Line to the log file LogFile; lines of runners on several threads go in whole.
void AppendTrackProcessorLog(const std::string& aLogFile, const std::string& aLine);

class TTrackProcessorRunner {
public:
    using TTextEvent = std::function<void(const std::string& aText)>;
    using TLogFileEvent = std::function<void(const std::string& aLogFile, const std::string& aLine)>;
    // One pre-processing step over the job's whole store (the speed correction replaces it).
    using TPreProcessStepEvent = std::function<TTaskResult(TPreProcessStep aStep, TWav& aJob, TProgressSink& aSink)>;
    // One run of one chain entry over the job's whole store. It logs the filter it runs through
    // LogTrackStatus; a name that makes no filter is logged and Done.
    using TFilterStepEvent = std::function<TTaskResult(const TTrackProcessorChainEntry& aEntry, TWav& aJob,
                                                       TProgressSink& aSink, const TTextEvent& aLogTrackStatus)>;

    struct TEvents {
        // A finished log line (date, time and text), for the status memo.
        TTextEvent OnLog;
        // Set: the lines bound for the log file go here, for a caller that writes the lines of
        // several runners in an order of its own; unset, the runner writes them itself.
        TLogFileEvent OnLogFileLine;
        // The label over the pages: the track's status and the step's percentage.
        TTextEvent OnStatus;
        // The track (1..Count) whose turn it is; outside FileMode its range is Start..Stop.
        std::function<void(int aNumber)> OnTrack;
        // The run's overall progress in Percent; false stops the run.
        TProgressSink* Progress = nullptr;
        TPreProcessStepEvent PreProcess;
        TFilterStepEvent Filter;
    };

    // Document is the one the tracks are ranges of (none in FileMode). Everything given is
    // borrowed for the runner's life.
    TTrackProcessorRunner(const TTrackProcessorSettings& aSettings, const TTrackProcessorTracks& aTracks,
                          const TTrackOutputFormat& aFormat, const TCfg& aCfg, const TTxtRscAbstract& aTexts,
                          TWav* aDocument, TEvents aEvents);

    // The switches of a run, from the settings; a batch job may change them before Run.
    bool DoInverseRiaa = false;
    bool DoSpeedCorrection = false;
    bool DoEqualization = false;
    bool DoResample = false;
    TTrackResampleTarget ResampleTarget;
    // The log file is not started anew: the jobs of a batch add their lines to it one after
    // another, also from several threads at once.
    bool AppendLogFile = false;
    // Held while the runner reads the document, when other runners read it at the same time:
    // a store and its loader serve one reader at a time.
    std::mutex* DocumentLock = nullptr;
    // The locale of the log lines' date and time; unset, the system's, which only the window
    // thread may ask Qt for: a runner on another thread is given it.
    std::optional<QLocale> StampLocale;

    // Number: 1..Count.
    std::string TargetFile(int aNumber) const;
    // The run's track numbers (counted from the first track number) whose target exists, as
    // "3, 5-7, 9"; empty when none does.
    std::string ExistingTargets() const;
    // Some track of the run has a non-empty tag.
    bool AnyTags() const;
    // Failed, with a reason naming them, when two tracks of the run share a target or (tracks
    // being ranges) a target is the document's own source file, which the store still reads.
    TTaskResult CheckTargets() const;

    // From..To of the settings. Done: every track saved. Cancelled: stopped by the progress sink
    // or Cancel. Failed: a step failed with the reason (which is logged). Tracks saved before
    // stay either way.
    TTaskResult Run();
    // Run cut in three, for callers that run the tracks of one document on several runners at
    // once. StartRun writes the run's first line and checks the targets (Failed: logged, and
    // the run is over); EndRun writes its last line after the tracks, Result being theirs.
    TTaskResult StartRun();
    TTaskResult EndRun(const TTaskResult& aResult);
    // Only track Number (1..Count), as Run runs it; the progress counts that track's steps.
    // Cancelled also when a cancel came in as its last step finished.
    TTaskResult RunTrack(int aNumber);
    // Stops the run at its next progress report.
    void Cancel() { cancelRequested = true; }
    bool CancelRequested() const { return cancelRequested; }

    int StepsTotal() const { return stepsTotal; }
    // The steps track Number (1..Count) takes with the run's switches; 0 for no track.
    int TrackSteps(int aNumber) const;
    int StepsDone() const { return stepsDone; }
    // round((StepsDone + StepPercent / 100) / StepsTotal * 100).
    int OverallPercent(int aStepPercent) const;
    // Some track was scaled or filtered.
    bool SamplesChanged() const { return samplesChanged; }
    // "Aurivestra.log" in the settings' save folder; empty without one.
    std::string LogFileName() const;
    // A dated line to the status memo and, with the log-file box on, to the log file.
    void AddLogLine(const std::string& aText);

private:
    class TStepSink;

    std::string Text(const char* aKey) const;
    const TTrackProcessorTrack& Track(int aNumber) const;
    void StartLogFile();
    void LogTrackStatus(const std::string& aText);
    TTaskResult Fail(const std::string& aKey, const std::string& aDetail);
    void CountSteps(int aFrom, int aTo);
    TTaskResult ProcessTrack(int aNumber);

    TTaskResult ProcessRangeTrack();
    TTaskResult ProcessFileTrack();
    TTaskResult ProcessJob(TProcessJob& aJob);
    TTaskResult PreprocessJob(TProcessJob& aJob);
    TTaskResult StartVolumeJob(TProcessJob& aJob);
    TTaskResult FilterChainJob(TProcessJob& aJob);
    TTaskResult FinalVolumeJob(TProcessJob& aJob);
    TTaskResult ResampleStepJob(TProcessJob& aJob);

    // A zeroed job in Source's rate, channels and at least 16 bits, with an empty open store.
    TTaskResult NewJob(TProcessJob& aJob, const TWav& aSource);
    TTaskResult CopyRangeToJob(TProcessJob& aJob, int64_t aFirst, int64_t aLast);
    TTaskResult LoadFileToJob(TProcessJob& aJob, TWavLoad& aLoader, const TWav& aSource);
    // With LeaveToResampling the frames are only measured, and the scale left in the job.
    TTaskResult ScaleVolume(TProcessJob& aJob, const std::string& aCaption, bool aSync, int aVolumePercent,
                            bool aLeaveToResampling);
    TTaskResult ResampleJob(TProcessJob& aJob);
    TTaskResult SaveTrackJob(TProcessJob& aJob);
    TTaskResult SaveFileJob(TProcessJob& aJob, int32_t aFileType, int32_t aFileFormat);
    TTaskResult SaveJob(TProcessJob& aJob, int32_t aFileType, int32_t aFileFormat);

    // File mode without processing.
    TTaskResult Backup(const std::string& aFile);
    TTaskResult WriteTagsInPlace(const std::string& aFile, int32_t aFileType);
    TTaskResult CopyWithNewTags(const std::string& aFile, int32_t aFileType);

    const TTrackProcessorSettings& settings;
    const TTrackProcessorTracks& tracks;
    const TTrackOutputFormat& format;
    const TCfg& cfg;
    const TTxtRscAbstract& texts;
    TWav* document;
    TEvents events;
    TMP3ID3TagKeeper tagKeeper;

    int current = 0;   // the track in work, 1..Count
    bool atLeast16Bits = true;
    bool cancelRequested = false;
    bool samplesChanged = false;
    bool logToFile = false;
    int stepsTotal = 0;
    int stepsDone = 0;
};
