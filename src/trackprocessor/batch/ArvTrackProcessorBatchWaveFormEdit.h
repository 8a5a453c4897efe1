#pragma once
// The batch track editor: the strip of transport controls inside a batch element's panel that
// plays its source file (play and stop, previous and next track, one-second steps with fast
// seeking while held, the position as "MM:SS.mmm", a click on which lets the user type a time).
// While it is shown, space toggles playing and Ctrl+T the time entry anywhere in the program,
// except where those keys type text.
#include "waveview/WavTmpPeaksPaint.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditPosition.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TMyPlayThread;
class TTrackProcessorBatchCfg;
class TTrackProcessorBatchWaveFormData;
class TTxtRscAbstract;

class TTrackProcessorBatchWaveFormEditor : public QWidget {
    Q_OBJECT
public:
    explicit TTrackProcessorBatchWaveFormEditor(QWidget* aParent);
    ~TTrackProcessorBatchWaveFormEditor() override;

    // Translates the strip and takes the file's rate and length from the data object's loader
    // (44100 and ten seconds when there is none). Both must outlive the editor or the next Init.
    void Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg, TTrackProcessorBatchWaveFormData& aData);

    // Stops playing.
    void StopAll();
    // Stops playing and hides the editor.
    void HideAll();
    // Jumps there; playback goes on from there when it runs.
    void SetPosition(int64_t aFrame);
    int64_t Position() const { return position; }
    bool Playing() const { return bool(player); }
    // Playback runs this much faster than recorded (a speed correction of the file).
    void SetSpeedRatio(double aRatio);
    double SpeedRatio() const { return speedRatio; }
    int32_t Rate() const { return rate; }
    int64_t Frames() const { return frames; }

    // The file's tracks, ascending and not overlapping; read and written by the batch element.
    TWavTmpPeaksTrackList& Tracks() { return tracks; }

    std::function<void()> OnPositionChanged;

    // Components, named as in the layout.
    QToolButton* BtnPrev;
    QToolButton* BtnBackward;
    QToolButton* BtnPlay;
    QToolButton* BtnForward;
    QToolButton* BtnNext;
    QLabel* lblTime;
    QLineEdit* edTime;
    QToolButton* BtnTimeSet;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;

private:
    QString Text(const char* aKey) const;
    // The position becomes Frame (kept within the file) and the time label shows it.
    void UpdatePosition(int64_t aFrame);
    // As UpdatePosition; a running playback goes on from there.
    void Jump(int64_t aFrame);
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

    const TTxtRscAbstract* texts = nullptr;
    TTrackProcessorBatchCfg* cfg = nullptr;
    TTrackProcessorBatchWaveFormData* data = nullptr;
    int32_t rate = 44100;
    int64_t frames = 441000;
    int64_t position = 0;
    double speedRatio = 1.0;
    TWavTmpPeaksTrackList tracks;
    std::unique_ptr<TMyPlayThread> player;
    QTimer positionTimer;
    QTimer seekTimer;
    TSeekHold seek;
    bool hooked = false;
};
