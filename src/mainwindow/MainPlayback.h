#pragma once
// The main window's playback: the play engine on the current document with the configured device,
// the transport buttons, the Run menu's entries and the position bar and time panels, the level
// meter, playing into a file, and the live plug-ins of the list. Its concerns live in files of
// their own: starting and stopping (MainPlayback), the transport (MainTransport), the meter
// (MainMeters), playing into a file (MainPlayToFile) and the plug-in list's part (MainPlugins).

#include "dsp/StereoSample.h"
#include "mainwindow/LivePlayChain.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QHBoxLayout;
class QLabel;
class QTimer;
class QWidget;
struct TCfg;
class TEffectsForm;
class TMainDisplays;
class TMainDocuments;
class TMainRecorder;
class TMainSongList;
class TMainSpeed;
class TMainWindowLink;
class TPlayEngine;
class TProgressBarForm;
class TVclxAudioLevelVolumePanel;
class TVclxHTrackBar;
class TVclxToolBarButton;
class TWavEditor;
class TWavOut;
class TWavOutFile;
class TWavSave;
struct TWav;

class TMainPlayback : public QObject {
    Q_OBJECT
public:
    // Documents: where the played document, its editor and its loader come from.
    TMainPlayback(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TCfg& aCfg);
    ~TMainPlayback() override;

    // The transport buttons, the position bar and the time panels, in this order in Bar.
    void BuildTransport(QHBoxLayout* aBar, QWidget* aPanel);
    // The play entries of the Run menu.
    struct TRunMenu {
        QAction* Play;
        QAction* PlayBackward;
        QAction* Stop;
        QAction* PlayEndlessLoop;
        QAction* PlayFile;
    };
    void ConnectRunMenu(const TRunMenu& aItems);
    // The device that plays, and the meter that shows its level.
    void SetOutput(std::unique_ptr<TWavOut> aOutput);
    TWavOut* Output() const { return output.get(); }
    void SetLevelMeter(TVclxAudioLevelVolumePanel* aMeter) { audioLevelVolumePanel = aMeter; }
    // The display windows and the mini spectrum, fed with what plays.
    void SetDisplays(TMainDisplays* aDisplays) { displays = aDisplays; }
    // The master speed and pitch that playback applies.
    void SetMasterSpeed(TMainSpeed* aSpeed) { masterSpeed = aSpeed; }
    // While its window is open the song list takes over the end of a song and the rewind and end
    // buttons.
    void SetSongList(TMainSongList* aSongList) { songList = aSongList; }
    // The generator window follows the document the chain is bound to.
    std::function<void(const TWav&)> BindGenerator;
    // Called after the views have followed the play position, at their pace: work that keeps up
    // with playback goes there instead of waking the window thread by a timer of its own.
    std::function<void()> PositionFollowed;

    bool Playing() const;
    bool Seeking() const;
    bool SpeedFactorOne() const;
    int SpeedFactor() const;
    bool Backward() const;
    // The running playback's cue speed changes from the current position on.
    void SetSpeedFactor(int aFactor);
    int64_t PlayTimeMs() const { return playTime; }
    // Playback holds where a stream ran dry: the device plays silence until more has come.
    bool WaitingForStream() const;
    int64_t TotalTimeMs() const { return totalTime; }
    // The current document's length becomes the total time; its position the play time.
    void TakeDocumentLength();
    void SetPlayTime(int64_t aMs) { playTime = aMs; }
    // Playback of the current document (started through a posted message, so the caller's event
    // ends first), its stop, and the stop of everything that runs.
    void PostPlay(bool aBackward, int aSpeedFactor);
    // Playback starts again the way it ran last.
    void PostPlayAgain();
    void StopPlayback();
    void StopAll();
    // A recording or monitoring is stopped by StopAll too.
    void SetRecorder(TMainRecorder* aRecorder) { recorder = aRecorder; }
    // While recording, Stop stands in Play's place; the recorded time is the total time.
    void ShowRecordingTransport(bool aRecording);
    void SetTotalTime(int64_t aMs) { totalTime = aMs; }
    // The process priority: [Default] Priority while nothing plays, PriorityAudio while it does.
    void ApplyPriority(int aPriority);
    void WmStartPlayback(bool aBackward, int aSpeedFactor);
    void WmPlaybackEnd(bool aRewind);
    // The command-line files play one after the other, and the program closes after the last.
    void SetAutoClose(bool aAutoClose) { autoClose = aAutoClose; }

    // The controls' states (from ComputeControlStates): seek, play, rewind and end, play into a
    // file; and the check marks of the Run menu.
    void EnableTransport(bool aSeek, bool aPlay, bool aRewindEnd, bool aPlayFile);
    void UpdateRunMenuChecks();
    // The keys of the window: Space, Left and Right (held: cue), Home and End.
    void PlayOrStopKey();
    void SeekKey(bool aDown, bool aBackward);
    void RewindOrEndKey(bool aRewind);

    // The position bar, the time panel, the current editor's cursor (MoveEditor) and the meter;
    // the total time panel (empty without a document).
    void UpdatePositionDisplays(bool aMoveEditor, bool aWithMs);
    void ShowTotalTime(bool aShown, bool aWithMs);

    // Playback follows the current slot: its channels, rate and store; the channels are the
    // editor's choice.
    void BindSlotToPlayChain();
    void SetChannels(std::array<bool, 2> aChannels) { playbackChannelMask = aChannels; }
    void SetChannel(int aChannel, bool aSelected) { playbackChannelMask.at(size_t(aChannel)) = aSelected; }
    // The plug-in list and the effects rack follow the current slot's document, in stereo while
    // pseudo-stereo plays.
    void BindLiveEffects();
    void UpdateEffectsLength();
    // Playback that runs starts again, so a changed play chain is heard.
    void RestartPlaybackIfRunning();
    // A rack opened while playback runs takes the device's buffer length, and the blocks pass
    // through its effects from the next on.
    void JoinEffectsRack(TEffectsForm& aRack);
    // Playback runs through the list's plug-ins.
    bool PlaysThroughPlugins() const;
    // MainStreamPlayback: all of the stream being played has arrived; playback ends at its end.
    void StreamComplete();

private:
    // MainPlayback
    TWav& CurrentWav() const;
    TWavEditor* CurrentEditor() const;
    void PlayPositionChanged();
    void PlayDeviceFailed(const std::string& aReason);
    void PlayLiveChainFailed(const std::string& aReason);
    // The configured device would not open: which one, why, and where another is chosen.
    void ReportDeviceCannotOpen(const std::string& aReason);
    void SeekTimerTimer();
    // After a command-line file has played: the next one, or the end of the program.
    void PlayNextListedFile();
    // The played range: the whole document, until editors give their selection.
    std::pair<int64_t, int64_t> PlayRange();
    // Play time and slot position together.
    void SetPlayPosition(int64_t aMs, bool aMoveSlot);
    // MainTransport
    void BtnPlayClick();
    void BtnRewindClick();
    void BtnEndPosClick();
    void BtnBackwardClick();
    void BtnForwardClick();
    void SeekButtonDown(bool aBackward);
    void SeekButtonUp();
    void BtnLoopClick();
    // A file is played once: the loop stays off while it is written, and comes back after when
    // it was on (or was switched on meanwhile).
    void HoldLoopForFile();
    void MnuRunPlayClick(bool aBackward);
    void OnTimeTrackBarChange();
    void TimeTrackBarDragEnded();
    // MainPlayToFile: playback renders into a file chosen in the save dialog.
    void MnuRunPlayFileClick(bool aChecked);
    TWavOutFile* PlayToFile(int aRate, int aChannels);
    // Closes the file; with a reason (nothing was played, or not truly) it is removed and the
    // user is told.
    void EndPlayToFile(std::optional<std::string> aFailedWhy = std::nullopt);
    void ShowPlayToFileProgress();
    // A notice over the document area, below the tool bar and beside the master panel.
    void ShowNotice(QLabel* aNotice);
    void PlayOverloadChanged(bool aOverloaded);
    void BlinkOverloadNotice();
    // The document's store is what plays, and a storage error has closed it.
    bool PlayedStoreLost() const;
    void ShowPlayToFileError(const std::string& aFileName, const std::string& aWhy);
    // MainMeters
    void UpdateLevelMeters(bool aReset);
    TWavOut& PlayingDevice() const;
    void ResetMeterFeed();
    // MainPlugins: the "Pseudostereo" plug-in is switched on: it makes two channels of one.
    bool PseudoStereoChecked() const;
    // MainStreamPlayback: a stream that ran dry holds playback until enough of it is in.
    void BuildStreamWait();
    void StreamRanDry();
    void PlayWaitStreamTimerTimer();

    TMainWindowLink& window;
    TMainDocuments& documents;
    TCfg& cfg;
    std::unique_ptr<TWavOut> output;
    TPlayEngine* playEngine;
    TMainRecorder* recorder = nullptr;

    TVclxToolBarButton* btnPlay = nullptr;
    TVclxToolBarButton* btnStop = nullptr;
    TVclxToolBarButton* btnRewind = nullptr;
    TVclxToolBarButton* btnBackward = nullptr;
    TVclxToolBarButton* btnForward = nullptr;
    TVclxToolBarButton* btnEndPos = nullptr;
    TVclxToolBarButton* btnLoop = nullptr;
    TVclxHTrackBar* timeTrackBar = nullptr;
    QLabel* timePanel = nullptr;
    QLabel* totalTimePanel = nullptr;
    QAction* mnuRunPlay = nullptr;
    QAction* mnuRunPlayBackward = nullptr;
    QAction* mnuRunPlayEndlessLoop = nullptr;
    QAction* mnuRunPlayFile = nullptr;
    TVclxAudioLevelVolumePanel* audioLevelVolumePanel = nullptr;
    TMainDisplays* displays = nullptr;
    TMainSpeed* masterSpeed = nullptr;
    TMainSongList* songList = nullptr;

    int64_t totalTime = 0;   // ms, of the current document
    int64_t playTime = 0;    // ms, the play position
    // The command-line files play one after the other and the program closes after the last.
    bool autoClose = false;
    // The channels playback plays: the editor's channel choice.
    std::array<bool, 2> playbackChannelMask{true, true};
    TLivePlayChain liveChain;       // what playback runs its blocks through
    int32_t playBufferFrames = 0;   // the running device's buffer, in frames
    bool pseudoStereo = false;      // a mono document plays on two channels
    std::string priorityFailure;    // why the priority could not be set last
    bool lastBackward = false;      // the direction and speed playback ran with last
    int lastSpeedFactor = 1;
    // Play into a file: the saver, the device in the sound card's place and the progress window.
    std::unique_ptr<TWavSave> playFileSaver;
    std::unique_ptr<TWavOutFile> playFileDevice;
    QPointer<TProgressBarForm> playFileProgress;
    int64_t playFileStartTime = 0;
    std::string playFileName;
    // 1 while playing into a file, 2 when the loop was held off for it and comes back after.
    int loopTag = 0;
    // The level meter takes the newest frames of the device about this many times a second.
    int64_t meterLastTime = 0;
    int meterDivisor = 50;
    std::vector<TStereoSample> meterBlock;
    // "Starting playback" until the device has played a little; the overload notice blinks.
    QLabel* startPlayInfoPanel = nullptr;
    QLabel* appOverloadInfoPanel = nullptr;
    QWidget* noticeAnchor = nullptr;   // the tool bar the notices sit below
    QTimer* overloadBlinkTimer = nullptr;
    bool overloadBlinkRed = false;
    QTimer* seekTimer = nullptr;
    int seekTick = 0;
    bool seekBackward = false, seekForward = false;
    bool seekCueing = false;   // the seek timer restarted playback; releasing the button stops it
    QTimer* dragEndTimer = nullptr;
    bool dragging = false, dragWasPlaying = false;
    QTimer* playWaitStreamTimer = nullptr;
    int64_t streamResumeFrame = -1;   // the next start begins at this frame of the stream
};
