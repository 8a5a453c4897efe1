#pragma once
// What the batch wizard knows of the program: the track processor fills one configuration per
// wizard session from the settings and its own controls, so that the wizard and its views never
// read the settings record themselves. The job is one source file's hand-over to the track
// processor for processing: samples, tracks, filter template, output format and target folder.
#include "ArvTrackProcessorBatchTemplate.h"
#include "ArvTrackProcessorBatchTrackData.h"
#include "foundation/CacheIniFile.h"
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

    // Sender is the element whose file is processed; returns only when every track is done.
    std::function<void(QObject* aElement, TTrackProcessorBatchCfgProcessParams& aJob)> OnProcessFile;
    std::function<void(QObject* aWizard)> OnBeforeStart;
    std::function<void(QObject* aWizard)> OnAfterLast;
    std::function<void(QObject* aElement)> OnAbort;
    // Raised once the wizard window has closed; the receiver frees the wizard and this
    // configuration, so the raiser must not touch either afterwards.
    std::function<void(QObject* aWizard)> OnClose;

    // Section + "." + aSuffix, the ini section of one of the wizard's records.
    std::string SubSection(const std::string& aSuffix) const { return Section + "." + aSuffix; }
};

// One source file's processing: lives for one OnProcessFile call.
class TTrackProcessorBatchCfgProcessParams {
public:
    TTrackProcessorBatchTemplate Template;   // one "(default)" entry: each track's own chain
    std::string FileName;
    TWavTmp* Samples = nullptr;   // the element's, speed-corrected when asked
    int64_t NumFrames = 0;        // informational; lengths come from Samples
    int32_t SourceRate = 0;       // Samples' rate, also after a speed correction
    int32_t TargetRate = 0;       // equal to SourceRate: no resampling
    int32_t Bits = 16;
    bool Stereo = true;
    // One copy per track, bounds in frames of Samples.
    std::vector<std::unique_ptr<TTrackProcessorTrackData>> Tracks;
    std::string TargetPath;   // ends in a separator
    int32_t OutputFormat = 0;

    std::function<void(int aPercent)> OnProgress;
    std::function<void(int aTrackIndex)> OnTrack;
    std::function<void(const std::string& aText)> OnLog;
};
