#pragma once
// What the batch wizard knows of the program: the track processor fills one configuration per
// wizard session from the settings and its own controls, so that the wizard and its views never
// read the settings record themselves. The job is one source file's hand-over to the track
// processor for processing: samples, tracks, filter template, output format and target folder.
#include "ArvTrackProcessorBatchTemplate.h"
#include "ArvTrackProcessorBatchTrackData.h"
#include "foundation/CacheIniFile.h"
#include "platform/TaskProgress.h"
#include "platform/WavIOFactoryType.h"
#include "waveview/ArvEditorColor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;
class TWavTmp;
class TTrackProcessorBatchCfgProcessParams;
struct TBatchJobPlan;

class TTrackProcessorBatchCfg {
public:
    // The ini file is the settings file, flushed every second while the event loop runs; the
    // section prefixes every ini section the wizard keeps.
    TTrackProcessorBatchCfg(const std::string& aSettingsFile, std::string aSection);
    TTrackProcessorBatchCfg(const TTrackProcessorBatchCfg&) = delete;
    TTrackProcessorBatchCfg& operator=(const TTrackProcessorBatchCfg&) = delete;

    TCacheIniFile IniFile;
    const std::string Section;
    TWavEditorColors Colors;
    QWidget* MainWindow = nullptr;
    int32_t PlaybackDevice = -1;   // -1: the default device
    TWavIOFactoryType DriverMode = TWavIOFactoryType::Pcm;
    bool EndSignal = false;
    const std::vector<std::string>* OutputFormats = nullptr;   // the track processor's
    std::string TempPath;
    int32_t TempFiles = 0;       // 0 memory, 1 temporary files, 2 files while memory is short
    int32_t TempFileLimit = 0;   // MB
    std::string LastAudioFolder;
    std::string LoadPath, SavePath, RecorderPath;
    std::string LastFolder;
    std::string SessionFileName;
    std::string OpenFilter;
    bool AutoPlay = false;
    int32_t TimeGrid = 0;   // steps per second, 0 none
    // How many files a run scans or processes at once: the receiver's worker threads. 1 is one
    // file after another.
    int32_t ParallelJobs = 1;

    // Sender is the element whose file is processed. The receiver takes the job and processes it
    // on a worker thread of its own, so that several files are processed at once; it raises the
    // job's events on the window thread with Sender as their context (dropped once Sender is
    // gone), OnDone last, and frees the job after OnDone.
    std::function<void(QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob)> OnProcessFile;
    std::function<void(QObject* aWizard)> OnBeforeStart;
    std::function<void(QObject* aWizard)> OnAfterLast;
    std::function<void(QObject* aElement)> OnAbort;
    // The track processor's plan of a job, made on the window thread. Given, the wizard is the
    // receiver: it takes OnProcessFile and OnAbort and runs the jobs on worker threads of its own,
    // as many at once as the machine has cores.
    std::function<TBatchJobPlan(TTrackProcessorBatchCfgProcessParams& aJob)> MakeJobPlan;
    // Raised once the wizard window has closed; the receiver frees the wizard and this
    // configuration, so the raiser must not touch either afterwards.
    std::function<void(QObject* aWizard)> OnClose;

    // Section + "." + aSuffix, the ini section of one of the wizard's records.
    std::string SubSection(const std::string& aSuffix) const { return Section + "." + aSuffix; }
};

// One source file's processing, handed from its element to the receiver of OnProcessFile.
class TTrackProcessorBatchCfgProcessParams {
public:
    TTrackProcessorBatchCfgProcessParams();
    ~TTrackProcessorBatchCfgProcessParams();
    TTrackProcessorBatchCfgProcessParams(const TTrackProcessorBatchCfgProcessParams&) = delete;
    TTrackProcessorBatchCfgProcessParams& operator=(const TTrackProcessorBatchCfgProcessParams&) = delete;

    TTrackProcessorBatchTemplate Template;   // one "(default)" entry: each track's own chain
    std::string FileName;
    // The source's frames, read from the file as they are needed through a loader of the job's
    // own, so that nothing of it is shared with the element's threads or another job.
    std::unique_ptr<TWavTmp> Samples;
    int64_t NumFrames = 0;    // informational; lengths come from Samples
    int32_t SourceRate = 0;   // Samples' rate, also after a speed correction
    // Not 0: before processing, the receiver resamples Samples from SourceRate to this rate into
    // a second store (as TempFiles says) that then counts as SourceRate, so the recording plays
    // at the corrected speed; the tracks' bounds, given in frames of the file, are scaled by
    // SpeedCorrectionRate / SourceRate to the nearest frame.
    int32_t SpeedCorrectionRate = 0;
    int32_t TargetRate = 0;   // equal to SourceRate: no resampling
    int32_t Bits = 16;
    bool Stereo = true;
    // One copy per track, bounds in frames of Samples.
    std::vector<std::unique_ptr<TTrackProcessorTrackData>> Tracks;
    std::string TargetPath;   // ends in a separator
    int32_t OutputFormat = 0;

    // The store settings for the speed correction's second store.
    std::string TempPath;
    int32_t TempFiles = 0;
    int32_t TempFileLimit = 0;

    std::function<void(int aPercent)> OnProgress;
    // The speed correction starts.
    std::function<void()> OnSpeedCorrection;
    std::function<void(int aTrackIndex)> OnTrack;
    std::function<void(const std::string& aText)> OnLog;
    // The last event: every track is done, or the job was cancelled or failed (the reason is
    // logged through OnLog before).
    std::function<void(const TTaskResult& aResult)> OnDone;
};
