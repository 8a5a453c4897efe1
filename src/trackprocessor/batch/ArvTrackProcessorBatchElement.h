#pragma once
// One source file of the batch wizard with everything the user sets up for it: the page the
// wizard shows while the file's list item is selected. It loads and describes the file, keeps its
// speed correction, output resampling, format, target folder and filter template, its tracks
// (how many, where each starts and stops, their names), the overview strip of the file and the
// track editor below it; it reads and writes its sections of the batch session file, scans the
// file in the first pass of a run and hands the file's job to the track processor in the second.
#include "trackprocessor/batch/ArvTrackProcessorBatchElementSettings.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElementTracks.h"
#include "platform/TaskProgress.h"
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "trackprocessor/batch/BatchElementJobSettings.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
struct TArvTrkProCDDBInfo;
struct TBatchElementSettings;
class TCopySongInfoDialog;
class TCustomIniFile;
class TCustomIniReader;
class TMemIniFile;
class TPaintBox;
class TTrackProcessorBatchCfg;
class TTrackProcessorBatchNoTracksForm;
class TTrackProcessorBatchTemplate;
class TTrackProcessorBatchTrack;
class TTrackProcessorBatchWaveFormEditor;
class TTrackProcessorBatchWaveFormThread;
class TTxtRscAbstract;
class TVclxSpinEdit;
class TWavLoad;

// The settings "#ApplySettingsToAllFiles" copies from one file to every other.
enum class TBatchApplySetting { Resample, TargetPath, Format, Template };

class TTrackProcessorBatchElement : public QWidget {
public:
    // What OnAction reports: the speed correction starts (Number 0), or the track processor
    // starts the track at index Number.
    enum TActionKind : int { akSpeedCorrection = 0, akTrack = 1 };

    explicit TTrackProcessorBatchElement(QWidget* aParent);
    ~TTrackProcessorBatchElement() override;

    // Keeps the texts and the configuration (both must outlive the element), translates the page
    // and loads FileName (empty: none) without keeping the file open.
    void Initialise(const TTxtRscAbstract& aTexts, const std::string& aFileName, int aSessionID,
                    TTrackProcessorBatchCfg& aCfg);

    bool ReloadFile();
    // Stops playing and scanning (with StopOverview the overview thread too) and releases the
    // loader.
    void StopActivity(bool aStopOverview);
    // The page is hidden or the wizard closes: the track editor's windows hide, playing stops.
    void HideActivity();

    // The element's sections of the session file (Ini), the tracks' sections included. Read only
    // on a fresh element.
    void ReadSession(const TCustomIniReader& aIni, int aSessionID);
    void WriteSession(TCustomIniFile& aIni);

    // Receives the element's own lines of the run log (its failures), without indentation.
    using TLogTarget = std::function<void(const std::string& aLine)>;
    // Pass 2: builds the file's job on the next turn of the event loop and hands it to the
    // configuration's OnProcessFile; OnProcessDone follows once the job is done, or at once when
    // it could not be built.
    void StartProcessing(TLogTarget aLog);
    // Cancels a running scan and the file's job (the configuration's OnAbort).
    void AbortProcessing();
    // How the last StartProcessing ended, read once OnProcessDone came: Done, Cancelled, or
    // Failed with the reason its log line gave.
    const TTaskResult& ProcessResult() const { return processResult; }
    // The wizard moved by Dx, Dy: the track editor's floating windows follow while the page shows.
    void MoveWindows(int aDx, int aDy);

    // Pass 1: scans the file for its tracks; OnScanDone follows, also at once when the file no
    // longer loads.
    void StartBatchScan();
    // One track over the whole file, set by hand.
    void SetSingleTrack();
    void DeleteTrack(int aIndex);

    // The file's settings as the page shows them, as its session section holds them.
    TBatchElementSettings Settings() const;
    // Copies one kind of setting of Source into this element ("#ApplySettingsToAllFiles").
    void ApplySettingFrom(const TTrackProcessorBatchElement& aSource, TBatchApplySetting aWhat);
    // The name of the chosen named template when the settings file no longer lists it (a run
    // would write unfiltered tracks); empty otherwise.
    std::string MissingTemplateName() const;

    int SessionID() const { return sessionID; }
    const std::string& FileName() const { return fileName; }
    bool FileLoadOk() const { return fileLoadOk; }
    // The file's format and length, or why it did not load.
    QString FileInfo() const;
    // The target folder, ending in a separator; an existing folder as its full path.
    std::string TargetPath() const;
    // "." and the output format's first word in lower case.
    std::string OutputExtension() const;
    TTrackProcessorBatchWaveFormData& WaveFormData() { return waveFormData; }
    bool ScanOk() const { return scanMode > 7; }
    bool ScanModeAdjusted() const { return scanMode > 0; }
    int ExpectedTracks() const { return expectedTracks; }
    // The last batch scan found no track; the tracks and the scan mode stayed as they were.
    bool ScanFoundNoTrack() const { return scanFoundNoTrack; }
    // The end of the file that the last scan left in no track, too short for a track of its own,
    // while no track reaches into it; none otherwise. The page says so until a track covers it.
    TTrackSplit::TFrameRange UncoveredTail() const;
    int NumTracks() const { return int(tracks.size()); }
    // How much faster the corrected file runs than recorded.
    double SpeedRatio() const { return speedRatio; }
    // The file's rate (44100 while none is loaded) and length in frames.
    int32_t FileRate() const { return fileRate; }
    int64_t FileFrames() const { return fileFrames; }
    // Track Index's form: its data holds start, stop and output name.
    const TTrackProcessorBatchTrack& Track(int aIndex) const { return *tracks[size_t(aIndex)]; }

    // The track editor below the overview (none until the file has been loaded with its page
    // shown, a session read or a scan started), and its floating windows for the wizard's
    // stacking order (none when they do not exist).
    TTrackProcessorBatchWaveFormEditor* TrackEditor() const { return trackEditor; }
    QWidget* ZoomWindow() const;
    QWidget* ScanWindow() const;
    QWidget* AssistantWindow() const;

    // Events; Sender is this element. The wizard hooks OnDefaultLayout and OnApplyToAll; the run
    // window hooks the others for one pass and restores them afterwards.
    std::function<void(TTrackProcessorBatchElement* aSender)> OnDefaultLayout;
    std::function<void(TTrackProcessorBatchElement* aSender)> OnNumTracksCorrected;
    std::function<void(TTrackProcessorBatchElement* aSender)> OnScanDone;
    std::function<void(TTrackProcessorBatchElement* aSender)> OnProcessDone;
    std::function<void(TTrackProcessorBatchElement* aSender, int aKind, int aNumber)> OnAction;
    std::function<void(TTrackProcessorBatchElement* aSender, int aPercent)> OnProgress;
    std::function<void(TTrackProcessorBatchElement* aSender, const std::string& aText)> OnLog;
    // The user confirmed "#ApplySettingsToAllFiles": the wizard calls ApplySettingFrom (Sender,
    // What) on every other element.
    std::function<void(TTrackProcessorBatchElement* aSender, TBatchApplySetting aWhat)> OnApplyToAll;

    // The no-tracks page while the file has no tracks; none otherwise.
    TTrackProcessorBatchNoTracksForm* NoTracksPage() const { return noTracksPage; }

protected:
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    // Components, named as in the layout.
    QLabel* FileNameLabel;
    QLabel* FileInfoLabel;
    QLabel* NumTracksLabel;
    QLabel* lblUncoveredTail;
    QWidget* WaveFormPanel;
    TPaintBox* WaveFormPaintBox;
    QProgressBar* WaveFormGauge;
    QWidget* TrackScanPanel;
    QProgressBar* TrackScanGauge;
    QWidget* MainPanel;
    TVclxSpinEdit* sedFirstTrackNumber;
    QComboBox* coboxSpeed;
    QLabel* SpeedUserSourcePanel;
    QLabel* SpeedHzArrowLabel;
    TVclxSpinEdit* sedSpeedUserDestination;
    QLabel* SpeedHzLabel;
    QListWidget* TrackListBox;
    QWidget* TrackDetailsPanel;
    QLabel* TrackDetailsLabel;
    QLabel* TrackDetailsExLabel;
    QPushButton* BtnCopySongInfo;
    QPushButton* BtnSongInfoCDDB;
    QCheckBox* cbResample;
    QWidget* ResamplePanel;
    QComboBox* coBoxResampleFrequency;
    QComboBox* coboxResampleBits;
    QCheckBox* cbResampleStereo;
    QComboBox* coboxAudioFormat;
    QLineEdit* edTargetDir;
    QPushButton* BtnTargetDir;
    QComboBox* coboxFilterTemplate;
    QPushButton* BtnFilterTemplate;

    // Opens FileName when no loader is open and describes it; KeepOpen keeps the loader for the
    // threads that read it; Rebuild measures the overview again. The result is FileLoadOk.
    bool LoadFile(const std::string& aFileName, bool aKeepOpen, bool aRebuild);
    // Closes the loader unless the overview thread or a scan still reads it.
    void ReleaseLoader();
    // Adds or removes tracks at the end (asking first when a fixed number was expected).
    void SetNumTracks(int aCount);
    // -1 or an index beyond the list: no track is selected.
    void SelectTrack(int aIndex);
    bool Scanning() const;
    int FirstTrackNumber() const;
    QString Text(const char* aKey) const;
    void BuildLayout();
    void BuildMenus();
    void ShowFileInfo();
    // A Yes/No warning box; true for Yes.
    bool Question(const char* aCaptionKey, const QString& aMessage);

    // Settings.
    void SpeedChange();
    void SpeedUserChange();
    void ApplySpeed(bool aShowTarget);
    void ResampleClick();
    void BtnTargetDirClick();
    void AskApplyToAll(TBatchApplySetting aWhat, QWidget* aBelow);
    void ListFilterTemplates();
    void FillTemplateBox(bool aChooseAgain);
    void FilterTemplateChange();
    void BtnFilterTemplateClick();
    void OpenTemplateForm(const std::string& aName, bool aNew);
    void DeleteNamedTemplate(const std::string& aName);
    void LoadNamedTemplate(const std::string& aName, TTrackProcessorBatchTemplate& aTemplate);
    void ApplyTemplate(TTrackProcessorBatchTemplate& aTemplate, const std::string& aValue);
    // The ini object and section that hold the template called Name: the element's own, a named
    // one of the settings file, or (Fresh) an empty one the caller owns; none for a bad number.
    struct TTemplateSection {
        TCustomIniFile* Ini = nullptr;
        std::string Section;
        std::unique_ptr<TMemIniFile> Fresh;
    };
    TTemplateSection TemplateIniSection(const std::string& aName, bool aAllocate);
    TMemIniFile& OwnTemplate();
    std::string ChosenTemplateValue() const;
    // The index of the trimmed text in the template box, in any letter case; -1 when missing.
    int FindText(const std::string& aText) const;

    // The job.
    // The page's settings for the job, read as they stand.
    TBatchElementJobSettings JobSettings();
    void StartProcessTimerTick();
    // The job ends Failed with Reason, which the log gets.
    void FailProcessing(const std::string& aReason);
    void FinishProcessing();
    void Log(const std::string& aLine);

    // Tracks.
    void RenumberTracks();
    void UpdateNoTracksPage();
    void NoTracksContinue(int aMode, int aFailMode, int aCount);
    void EnsureTrackEditor(bool aWithZoom);
    void HookTrackEditor();
    bool AskChangeNumTracks(int aCount);
    void CopyMarkers();
    void SpreadTracks(const std::vector<TBatchTrackSpan>& aSpans);
    void ScanFinished();
    void EditorDefaultLayout();
    void EditorEditRequest(bool& aAllow);
    void EditorScanRequest(bool& aAllow);
    void EditorScanResult(int aCount, bool& aAccept);
    void FirstTrackNumberChange();
    void BtnCopySongInfoClick();
    void BtnSongInfoCDDBClick();
    // Names the tracks from the identifier's chosen titles, from the identifier's start number
    // on, and places them by the titles' lengths when the user wants.
    void ApplyIdentification(const TArvTrkProCDDBInfo& aInfo, bool aGenerator);

    // Overview.
    void StartWaveFormThread();
    void StopWaveFormThread();
    void RepaintWaveFormTimerTick();
    void WaveFormCursorTimerTick();
    void PaintWaveForm();
    void EditorPositionChanged();
    void WaveFormClick(int aX);
    void RepaintOverview();
    void ShowUncoveredTail();

    const TTxtRscAbstract* texts = nullptr;
    TTrackProcessorBatchCfg* cfg = nullptr;
    int sessionID = 0;
    std::string fileName;
    bool fileLoadOk = false;
    // What is wrong with a damaged file that opened with the part it holds; empty when whole.
    std::string fileDamage;
    QString fileInfo;
    int32_t fileRate = 44100;
    int64_t fileFrames = 0;
    int32_t fileBits = 16;
    bool fileStereo = true;
    double speedRatio = 1.0;
    TBatchTemplateTexts templateTexts;
    QString nonameText;

    TTrackProcessorBatchWaveFormData waveFormData;
    std::unique_ptr<TWavLoad> loader;
    std::unique_ptr<TTrackProcessorBatchWaveFormThread> waveFormThread;
    bool waveFormComplete = false;
    int cursorColumn = 0;
    bool cursorShown = false;

    std::unique_ptr<TMemIniFile> ownTemplate;
    // The named template a session chose that the settings no longer list, until the user
    // chooses another: the box cannot show it, and a run must not pass it for "no filter".
    std::string missingSessionTemplate;
    std::vector<TBatchNamedTemplate> namedTemplates;

    std::vector<TTrackProcessorBatchTrack*> tracks;   // children of TrackDetailsPanel
    QWidget* noTrackInfoPanel = nullptr;
    TTrackProcessorBatchNoTracksForm* noTracksPage = nullptr;
    TTrackProcessorBatchWaveFormEditor* trackEditor = nullptr;
    TCopySongInfoDialog* copySongInfoDialog = nullptr;
    int scanMode = bsmNone;
    int failMode = 1;
    int expectedTracks = 0;
    bool batchScan = false;
    bool scanFoundNoTrack = false;
    int identifierStart = 1;
    bool identifierApplied = false;
    uint8_t identifierReplaceChar = 0;

    bool aborted = false;
    TLogTarget logTarget;
    TTaskResult processResult = TTaskResult::Done();
    bool firstShow = true;
    bool firstInitialisation = true;
    bool pageVisible = false;
    // The five boxes' indices, applied at the first show.
    int speedIndex = 0, resampleRateIndex = 6, resampleBitsIndex = 0, formatIndex = 0, templateIndex = 1;

    QTimer repaintWaveFormTimer;
    QTimer waveFormCursorTimer;
    QTimer startProcessTimer;
};
