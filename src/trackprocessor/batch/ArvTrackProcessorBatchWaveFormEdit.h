#pragma once
// The batch track editor: the strip of transport controls inside a batch element's panel that
// plays its source file (play and stop, previous and next track, one-second steps with fast
// seeking while held, the position as "MM:SS.mmm", a click on which lets the user type a time),
// and opens the file's zoom view with the scan form that find and edit its tracks. While it is
// shown, space toggles playing and Ctrl+T the time entry anywhere in the program, except where
// those keys type text.
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditPosition.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QToolButton;
class TMyPlayThread;
class TTrackProcessorBatchCfg;
class TTrackProcessorBatchScanForm;
class TTrackProcessorBatchWaveFormData;
class TTrackProcessorBatchWaveFormZoom;
class TTxtRscAbstract;

class TTrackProcessorBatchWaveFormEditor : public QWidget {
    Q_OBJECT
public:
    explicit TTrackProcessorBatchWaveFormEditor(QWidget* aParent);
    ~TTrackProcessorBatchWaveFormEditor() override;

    // Translates the strip and takes the file's rate and length from the data object's loader
    // (44100 and ten seconds when there is none); the zoom view and the scan form, when they
    // exist, take the file too. Both must outlive the editor or the next Init.
    void Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg, TTrackProcessorBatchWaveFormData& aData);

    // The zoom view, created on first need, 20 seconds around the position when it was hidden.
    void ShowZoom();
    // Shows the zoom view and the scan form, unless a scan runs.
    void OpenScanWindows();
    // With a file: opens the scan windows and scans the file for its tracks.
    void StartScan();
    bool Scanning() const;
    // Stops playing and stops a scan completely.
    void StopAll();
    // Stops playing and hides the zoom view, the scan form and the editor.
    void HideAll();
    // Jumps there; playback goes on from there when it runs.
    void SetPosition(int64_t aFrame);
    int64_t Position() const { return position; }
    bool Playing() const { return bool(player); }
    void SetFirstTrackNumber(int aNumber);
    // Chooses the track and jumps to its start; an index beyond the list chooses none and jumps
    // to the file's start.
    void SelectTrack(int aIndex);
    int TrackCount() const { return int(Tracks().size()); }
    void DeleteTrack(int aIndex);
    void ClearTracks();
    // Playback runs this much faster than recorded (a speed correction of the file).
    void SetSpeedRatio(double aRatio);
    double SpeedRatio() const { return speedRatio; }
    // Shows or hides the scan and zoom button; hiding it hides the two windows too.
    void SetScanButtonVisible(bool aOn);
    // Moves the zoom view (with its track assistant) and the scan form.
    void MoveBy(int aDx, int aDy);
    // Places the zoom view, its track assistant and the scan form around the window the editor
    // sits in.
    void DefaultLayout();
    int32_t Rate() const { return rate; }
    int64_t Frames() const { return frames; }

    // The file's tracks, ascending and not overlapping; read and written by the batch element,
    // which calls RepaintTracks afterwards. The zoom view holds them once it exists.
    TWavTmpPeaksTrackList& Tracks();
    const TWavTmpPeaksTrackList& Tracks() const;
    void RepaintTracks();
    // The end of the file the last accepted scan left in no track, while no track reaches into
    // it; none otherwise. The zoom view's track assistant shows it too.
    TTrackSplit::TFrameRange UncoveredTail() const;
    TTrackProcessorBatchWaveFormZoom* Zoom() const { return zoom; }
    TTrackProcessorBatchScanForm* ScanForm() const { return scanForm; }

    // Events for the batch element, all on the window thread.
    std::function<void()> OnPositionChanged;
    std::function<void()> OnTracksChanged;
    std::function<void(bool& aAllow)> OnEditRequest;
    // The user changed the tracks (a marker dropped, a track set, deleted or found).
    std::function<void()> OnTracksEdited;
    std::function<void(int aPercent)> OnScanProgress;
    std::function<void()> OnScanStart;
    std::function<void()> OnScanEnd;
    std::function<void(bool& aAllow)> OnScanRequest;
    // A scan found Count tracks; Accept false puts the tracks of before back.
    std::function<void(int aCount, bool& aAccept)> OnScanResult;
    std::function<void()> OnTrackCountChanged;
    std::function<void(int aIndex)> OnCurrentTrackChanged;
    std::function<void(int aIndex)> OnDeleteTrack;
    std::function<void()> OnClearTracks;
    // "#HintBtnDefaultLayout": the receiver asks, then calls DefaultLayout.
    std::function<void()> OnDefaultLayout;

    // Components, named as in the layout.
    QToolButton* BtnPrev;
    QToolButton* BtnBackward;
    QToolButton* BtnPlay;
    QToolButton* BtnForward;
    QToolButton* BtnNext;
    QLabel* lblTime;
    QLineEdit* edTime;
    QToolButton* BtnTimeSet;
    QToolButton* BtnTrackScanZoom;
    QToolButton* BtnDefaultLayout;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;

private:
    QString Text(const char* aKey) const;
    // The position becomes Frame (kept within the file), the zoom view's cursor follows (centred
    // when asked and not playing) and the time label shows it.
    void UpdatePosition(int64_t aFrame, bool aCentre);
    // As UpdatePosition; a running playback goes on from there.
    void Jump(int64_t aFrame, bool aCentre);
    void StartPlaying();
    void StopPlaying();
    // Stops playing and lets the play button up.
    void ReleasePlay();
    void TogglePlay();
    void BtnPlayClick();
    void PositionTimerTick();
    void SeekPressed(int aDirection);
    void SeekTimerTick();
    void SeekReleased();
    void ToggleTimeEntry();
    void ShowTimeEntry();
    void HideTimeEntry();
    void BtnTimeSetClick();
    // The key rules of the program-wide hook; true swallows the event.
    bool FilterApplicationKey(QObject* aReceiver, QEvent* aEvent);
    // The time entry takes digits, ":" and "." only, and Enter sets the time.
    bool FilterTimeEntryKey(QEvent* aEvent);
    void Hook(bool aOn);
    void HideWindows();

    void CreateZoom();
    void CreateScanForm();
    void BtnTrackScanZoomClick();
    void ShowScanForm();
    void ZoomTracksChanged();
    void ScanStarted();
    void ScanTrack(int aIndex, int64_t aStart, int64_t aStop);
    void ScanFinished();
    void ScanCancelled();
    // Repaints, fires OnTracksChanged and refills the track assistant.
    void TracksReplaced();

    const TTxtRscAbstract* texts = nullptr;
    TTrackProcessorBatchCfg* cfg = nullptr;
    TTrackProcessorBatchWaveFormData* data = nullptr;
    int32_t rate = 44100;
    int64_t frames = 441000;
    int64_t position = 0;
    double speedRatio = 1.0;
    int firstTrackNumber = 1;
    int chosenTrack = -1;
    // The tracks until the zoom view exists.
    TWavTmpPeaksTrackList tracks;
    // The tracks of before, while a scan runs.
    TWavTmpPeaksTrackList tracksBeforeScan;
    int lastTrackCount = 0;
    TTrackProcessorBatchWaveFormZoom* zoom = nullptr;   // owned as a child window
    TTrackProcessorBatchScanForm* scanForm = nullptr;   // owned as a child window
    std::unique_ptr<TMyPlayThread> player;
    QTimer positionTimer;
    QTimer seekTimer;
    TSeekHold seek;
    bool hooked = false;
};
