#pragma once
// The main window's recording: the record, pause and record-level buttons and their Run-menu
// entries, the start of a recording into the current document or a file (with its questions and
// the start dialog), its stop and the loading of what was recorded, the record-level monitoring
// with its panel and the recorder filters' panel, and the recording view that draws a file
// recording as it grows. The frames themselves move in TRecordEngine. Its concerns live in files
// of their own: starting and stopping (MainRecord), monitoring and its panels (MainMonitor) and
// the recording view (MainRecordView).

#include "devices/ArvStreamerLink.h"
#include "dsp/StereoSample.h"
#include "recorder/RecordFilters.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TArvPlayBackLoop;
class TArvRecorderWizardForm;
enum class TArvRecorderWizardCommand;
struct TCfg;
class TMainDocuments;
class TMainPlayback;
class TMainWindowLink;
class TRecordEngine;
class TVclxAudioLevelVolumePanel;
class TVclxToolBarButton;
class TWavInp;
class TWavSave;
class TWavSubEditor;
class TWavTmp;

// The settings of the next recording: the defaults of the settings file, changed by a remote
// command or a scheduled recording.
struct TRecorderSettings {
    int32_t FileType = 1;   // 0 the document's store, 1 WAVE, 2 own container, 3 MP3, 8.. codec plug-ins
    int32_t FileFormat = 1;
    std::string BaseName;   // may hold a folder; empty: the configured recorder name
    int32_t Bitrate = 0;    // kbit/s; 0: the encoder's settings
    int32_t BitsPerSample = 16;
    int32_t Frequency = 0;   // 0: the settings' format
    bool Stereo = true;
    bool Remote = false;      // started by a remote command: the file is not loaded afterwards
    bool Scheduled = false;   // started by the scheduler: the same
};

// A recording into that file: the container chosen by its extension (".arv" the own container in
// the settings' format when they name that container, ".mp3" MP3, anything else WAVE PCM) and the
// name without the extension as the base name.
void SetRecordingFile(TRecorderSettings& aSettings, const std::string& aFileName, const TCfg& aCfg);

class TMainRecorder : public QObject {
    Q_OBJECT
public:
    TMainRecorder(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TMainPlayback& aPlayback, TCfg& aCfg);
    ~TMainRecorder() override;

    // The record, pause and record-level buttons, placed in Bar from Index on.
    void BuildButtons(QHBoxLayout* aBar, int aIndex, QWidget* aPanel);
    // The record-level panel and the recorder filters' panel float at the top of Area (the
    // document area below the tool bar); the recorded level also shows in Meter.
    void BuildPanels(QWidget* aArea, TVclxAudioLevelVolumePanel* aMeter);
    struct TRunMenu {
        QAction* Record;
        QAction* RecordLevel;
    };
    void ConnectRunMenu(const TRunMenu& aItems);
    // The input device of the settings' kind, in place of the one there was.
    void SetInput(std::unique_ptr<TWavInp> aInput);

    bool IsRecording() const;
    bool IsMonitoring() const;
    bool Paused() const;
    // Stops a recording and monitoring (every transport command comes here first).
    void StopAll();
    // Run > Record level: monitoring on or off.
    void MnuRunRecordLevelClick();
    void EnableButtons(bool aRecordLevel, bool aRecord);
    void StopRecording();
    // The stop the engine or a remote asks for, run once the current event is done: with
    // ShutDown the computer is switched off after it.
    void WmStopRecording(bool aShutDown);
    void ResetRecorderSettings();
    TRecorderSettings& RecorderSettings() { return recorderSettings; }
    // Starts recording into the document or a file; Ask puts the questions the settings allow.
    // With Streamer the sound comes from the streamer program instead of the input device.
    // False when it did not start (the buttons are idle again, a failure was told).
    bool StartRecording(bool aAsk, std::unique_ptr<TArvStreamerCfg> aStreamer = nullptr);
    // BtnRecord's Tag above this records an internet stream.
    static constexpr int StreamTagAbove = 10;
    struct TStreamerMenu {
        QAction* RecordStream;     // Run menu
        QAction* FileStreamer;     // File menu: the same
        QAction* ToolsStreamer;    // starts or closes the streamer; checked while it runs
        QAction* RecordSettings;   // the recorder pages of the settings
    };
    void ConnectStreamerMenu(const TStreamerMenu& aItems);
    // The id of this instance's streamer: the hash of the current folder that the
    // single-instance check answers, so copies started from other folders have their own.
    static int StreamerInstanceId();
    // A new document for a recording nobody watches (remote, scheduled): a document with unsaved
    // changes is kept in its editor and the recording takes a free slot. A recording into a file
    // makes no editor document: with editors open it records in a slot without an editor, and
    // the editor's slot is current again when it stops.
    void NewUnattendedDocument();
    void NewDocumentWithoutEditor();
    // The start dialog on the settings, placed by Place from its size; true after Start, with
    // what it changed taken over and stored.
    bool RunStartDialog(const std::function<QPoint(QSize aSize)>& aPlace);
    // Record-level monitoring switched on or off, as its button does.
    void SetRecordLevel(bool aOn);
    // What a remote STATUS RECORD reads.
    int64_t RecordedFileSize() const;
    int64_t RecordedFrames() const;
    int64_t RecordedTimeMs() const;
    // Set before the computer is switched off: questions are answered without a box.
    bool ShuttingDown = false;
    // Switches the computer off; the window sets it to the platform's routine.
    std::function<void()> PowerOffComputer;
    // The mixer and the displays turn to the input while it runs (true) and back (false).
    std::function<void(bool aRecording)> FollowInput;
    // A recording has started: a CD that the CD player holds paused plays on.
    std::function<void()> ReleaseCDPause;
    // The mixer's own level wizard is refused while a recording starts or runs (false) and
    // offered again once none runs (true).
    std::function<void(bool aAllowed)> AllowMixerWizard;
    // The frames one feed of the open displays needs, and the feed itself at the input's rate;
    // Streamer tells that the input is the streamer's.
    std::function<int()> DisplayFeedFrames;
    std::function<void(std::span<const TStereoSample> aFrames, int aRate, bool aStereo, bool aStreamer)> FeedDisplays;

    // MainRecorderWizard: the recorder wizard below the record button, and what it asks for.
    void ShowRecorderWizard();
    void CloseRecorderWizard();
    TArvRecorderWizardForm* RecorderWizard() const;
    // The wizard, else the recording view, while it shows: both stay on top.
    const QWidget* KeptAboveWindow() const;
    void RecorderWizardCommand(TArvRecorderWizardCommand aCommand);
    // The mixer dialog at a place (null: its own), on the recording side's page or not.
    std::function<void(const QPoint* aAt, bool aRecordingPage)> ShowMixerDialog;
    // The spectrum window into a place of the document area (client coordinates), when it is
    // a document window.
    std::function<void(const QRect& aPlace)> PlaceSpectrum;

private:
    // MainRecord
    void BtnRecordClick();
    void BtnPauseClick();
    void MnuRunRecordClick();
    // The stream dialog and the start dialog stand below the record button, inside the screen.
    QPoint BelowRecordButton(QSize aSize) const;
    void PlaceBelowRecordButton(QDialog& aDialog) const;
    bool CreateRecordingFile(bool aAskCreate, bool aAskOverwrite);
    // A saver for the next split part, opened without questions.
    std::unique_ptr<TWavSave> OpenNextSplitFile(std::string& aWhy);
    // The saver of the recording's type and format, not yet opened; null with Why.
    std::unique_ptr<TWavSave> MakeRecordingSaver(std::string& aWhy) const;
    std::unique_ptr<TWavSave> OpenRecordingSaver(const std::string& aFileName, std::string& aWhy);
    void RestoreIdleButtons();
    // After a file recording in a slot of its own, the slot that was current before it is again.
    void ReturnToWorkSlot();
    void RecordFailed(const std::string& aReason);
    void ShowError(const QString& aText);
    bool QuestionsSilenced() const;
    void EngineFrames(std::span<const TStereoSample> aFrames, int64_t aTimeMs, bool aRead);
    // What each step of the engine peeks for the meters and the open displays.
    int PeekFrames() const;
    void EnginePlayTimeChanged(int64_t aTimeMs);
    void EngineNewSecond(int64_t aTimeMs);
    void EngineFramesWritten(std::span<const TStereoSample> aFrames);
    void UpdateEditorWhileRecording();
    // Runs the recorder filters of the settings over a block (the engine's chain).
    bool CreateRecordFilters(int aRate, bool aStereo);
    bool CheckPlaybackLoopDevice(bool aShowError, bool aForce);
    bool StartPlaybackLoop(int aRate, int aChannels);
    void StopPlaybackLoop();
    void SaveConfigWithNotice(bool aShow);
    // MainRecorderWizard
    void RecorderWizardClosed(TArvRecorderWizardForm& aWizard);
    void RecordFromWizard();
    // The free band of the document area above or below the wizard (client coordinates).
    QRect BesideRecorderWizard() const;
    void PlaceEditorBelowRecorderWizard();
    void PlaceSpectrumBelowRecorderWizard();
    // MainStreamer
    void MnuRunRecordStreamClick();
    void MnuToolsStreamerClick();
    void MnuRecordSettingsClick();
    // The stream dialog at the record button; none when cancelled.
    std::unique_ptr<TArvStreamerCfg> AskStreamURL();
    // The input becomes the streamer's, connected, given the address and asked to play.
    void UseStreamerInput();
    // Lets the streamer go and forgets the recording's streamer options.
    void EndStreamerInput();
    void ShowStreamerNotice();
    // MainMonitor
    void BtnRecordLevelClick();
    // Starts the engine's monitoring with the filters made and, when Loop, the monitoring loop.
    bool StartMonitoring(bool aLoop, std::string& aWhy);
    void ShowRecordLevelPanel(bool aShow);
    void ShowRecordFiltersPanel();
    void cbLoopRecordLevelClick();
    void BtnRecordFilterClick(int aSlot);
    // MainRecordView
    void CreateRecordView(int64_t aStartMs);
    void FeedRecordView(std::span<const TStereoSample> aFrames);
    void ScrollRecordView();
    void FreeRecordView();
    void PostFreeRecordView();

    TMainWindowLink& window;
    TMainDocuments& documents;
    TMainPlayback& playback;
    TCfg& cfg;
    TRecordEngine* engine;
    std::unique_ptr<TWavInp> input;
    TRecordFilters recordFilters;
    int workSlot = -1;   // current before an unattended file recording took a slot without an editor
    std::unique_ptr<TArvPlayBackLoop> playbackLoop;
    TRecorderSettings recorderSettings;
    std::unique_ptr<TWavSave> pendingSaver;         // made for the recording about to start, opened as it starts
    std::unique_ptr<TArvStreamerCfg> streamerCfg;   // while recording from the streamer
    QAction* mnuRunRecordStream = nullptr;
    QAction* mnuToolsStreamer = nullptr;
    int64_t lastScrollTime = 0, lastCursorTime = 0;

    TVclxToolBarButton* btnRecord = nullptr;
    TVclxToolBarButton* btnPause = nullptr;
    TVclxToolBarButton* btnRecordLevel = nullptr;
    QAction* mnuRunRecord = nullptr;
    QAction* mnuRunRecordLevel = nullptr;
    TVclxAudioLevelVolumePanel* masterMeter = nullptr;
    QWidget* recordLevelPanel = nullptr;
    TVclxAudioLevelVolumePanel* recordLevelMeter = nullptr;
    QCheckBox* cbLoopRecordLevel = nullptr;
    QWidget* recordFiltersPanel = nullptr;
    std::array<QPushButton*, TRecordFilters::SlotCount> btnRecordFilters{};
    QLabel* saveCfgInfoPanel = nullptr;
    QPointer<TArvRecorderWizardForm> recorderWizard;

    // The recording view: its own store at a 25th of the rate, two envelope points per 50 frames.
    QPointer<TWavSubEditor> recordView;
    std::unique_ptr<TWavTmp> recordViewStore;
    std::vector<TStereoSample> recordViewMoveBlock;
    TStereoSample viewMin{1.0f, 1.0f}, viewMax{-1.0f, -1.0f};
    int viewCounter = 0;
    int64_t viewWritePos = 0, viewOffset = 0;
    int64_t viewDrawnPos = 0;   // the points before it are drawn
    int viewRate = 0;
};
