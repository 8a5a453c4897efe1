#pragma once
// The batch zoom view: a floating window of the batch track editor that shows one source file
// of the batch zoomed, with its track ranges, lets the user drag track starts and stops, and
// works with a track assistant of its own (start, stop, split, delete, clear, pick). The track
// list it holds is the file's tracks: the editor and the batch element read and write it
// directly and call Repaint afterwards. Window thread only; every read of the file goes through
// the file's loader lock.
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoomTracks.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QString>
#include <QWidget>

#include <array>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QMouseEvent;
class QTimer;
class TArvEditorTrackAssistentForm;
class TPaintBox;
class TTrackProcessorBatchCfg;
class TTrackProcessorBatchWaveFormData;
class TTrackProcessorBatchWaveFormZoomLoader;
class TTxtRscAbstract;
class TVclxHTrackBar;
class TVclxToolBarButton;
class TWavTmp;
class TWavTmpPeaksMan;

class TTrackProcessorBatchWaveFormZoom : public QWidget {
    Q_OBJECT
public:
    // Places of the view and of its assistant, in the configuration's ini file.
    static constexpr const char* ZoomKey = "Zoom";
    static constexpr const char* AssiKey = "Assi";
    static constexpr int TimeBarMax = 1000;
    static constexpr int PeakInterval = 100;   // ms
    static constexpr int PeakBudget = 90;      // ms of each tick

    explicit TTrackProcessorBatchWaveFormZoom(QWidget* aOwner = nullptr);
    ~TTrackProcessorBatchWaveFormZoom() override;

    using TNotifyEvent = std::function<void(TTrackProcessorBatchWaveFormZoom& aSender)>;
    using TIndexEvent = std::function<void(TTrackProcessorBatchWaveFormZoom& aSender, int aIndex)>;
    TNotifyEvent OnClosed;
    std::function<void(TTrackProcessorBatchWaveFormZoom& aSender, bool& aAllow)> OnEditRequest;
    TNotifyEvent OnTracksChanged;
    TIndexEvent OnCurrentTrackChanged;
    TIndexEvent OnDeleteTrack;
    TNotifyEvent OnClearTracks;

    // Translates the window and binds it to a file: its rate and frame count, the configuration's
    // colours and time grid, and a sample store on the file's loader (opened again only for
    // another loader). Both must outlive the view or the next Init.
    void Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg, TTrackProcessorBatchWaveFormData& aData);

    // The file's tracks, (start, stop) in frames, ascending and not overlapping.
    TWavTmpPeaksTrackList& Tracks();
    const TWavTmpPeaksTrackList& Tracks() const;
    // Paints the view and fills the assistant again, after a change of the track list from outside.
    void Repaint();

    int FirstTrackNumber() const { return firstTrackNumber; }
    // Labels and assistant lines count from N.
    void SetFirstTrackNumber(int aNumber);
    int64_t Cursor() const;
    // Moves the cursor, the page centred on it when asked, else by the following mode; a new
    // track under the cursor is selected in the assistant and reported.
    void SetCursor(int64_t aFrame, bool aCentre);
    int CurrentTrack() const { return currentTrack; }
    // The largest zoom whose page holds First .. Last; the zoom bar follows.
    void ZoomToRange(int64_t aFirst, int64_t aLast);
    int64_t ViewStart() const;
    int64_t ViewStop() const;
    // While playing, the page follows the cursor: centred when the centre button is down, else
    // by pages.
    void SetFollowCursor(bool aOn);
    bool FollowCursor() const { return following; }
    // One assistant line per track (number, start, length in ms at the speed ratio), the
    // current track selected, and the scan's uncovered tail below them.
    void RefreshAssistant();
    // The end of the file that a scan left in no track (none: no such end); the assistant shows
    // it until a track reaches into it.
    void SetScanTail(TTrackSplit::TFrameRange aTail);
    // The scan's tail while no track reaches into it; none otherwise.
    TTrackSplit::TFrameRange UncoveredTail() const;
    double SpeedRatio() const { return speedRatio; }
    // The time scale and the assistant's times run at Rate × Ratio.
    void SetSpeedRatio(double aRatio);
    // Moves the view and its assistant together.
    void MoveBy(int aDx, int aDy);

    int Rate() const { return rate; }
    int64_t FrameCount() const;
    TArvEditorTrackAssistentForm& Assistant() const { return *assistant; }

    QWidget* ControlPanel;
    TVclxToolBarButton* BtnZoomOutFull;
    TVclxToolBarButton* BtnZoomOut;
    TVclxToolBarButton* BtnZoomIn;
    TVclxHTrackBar* TimeTrackBar;
    TVclxHTrackBar* ZoomTrackBar;
    TVclxToolBarButton* BtnCenterCursor;
    TPaintBox* TimePaintBox;
    TPaintBox* WavePaintBox;
    QWidget* HintPanel;
    QLabel* HintImage;
    QLabel* HintLabel;
    QTimer* PeakTimer;

signals:
    // Asks the owner to set the play position to Frame (a click beside the markers, a track
    // picked in the assistant). Delivered after the event that caused it, as a posted message.
    void PositionRequested(qint64 aFrame);
    // A marker moved under the mouse; posted.
    void MarkerMoved();
    // A marker drag ended; posted.
    void MarkerDragEnded();

protected:
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    enum class TDragEdge { None, Start, Stop };

    void BuildControlBar();
    void ApplyColors();
    void OpenStore();
    TZoomTimeGrid Grid() const;
    int64_t FrameAtX(int aX) const;
    int64_t SnappedFrameAtX(int aX) const;
    void SetZoomLevel(int aLevel);
    void ZoomBy(int aSteps);
    void UpdateTimeBar();
    void UpdateZoomBar();
    void TimeTrackBarChange();
    void BtnCenterCursorClick();
    void PeakTimerTick();
    void UpdateCurrentTrack();
    void SetAssistantLine(int aIndex);
    void ShowUncoveredTail();
    void AssistantAction(int aAction, int aTrack);
    bool EditAllowed();
    void TracksEdited(const TZoomTrackEdit& aEdit);
    void WaveMouseDown(QMouseEvent* aEvent);
    void WaveMouseMove(QMouseEvent* aEvent);
    void WaveMouseUp();
    void ShowHint(TDragEdge aEdge, const QPoint& aMouse);
    void TimeMouseMove(QMouseEvent* aEvent);
    void Post(void (TTrackProcessorBatchWaveFormZoom::*aSignal)());
    void PostPosition(int64_t aFrame);
    void PlaceFromIni(QWidget& aWindow, const char* aKey);
    void SavePlaces();

    TWavTmpPeaksMan* man;
    TArvEditorTrackAssistentForm* assistant;
    std::unique_ptr<TWavTmp> store;
    std::unique_ptr<TTrackProcessorBatchWaveFormZoomLoader> storeLoader;
    TTrackProcessorBatchCfg* cfg = nullptr;
    TTrackProcessorBatchWaveFormData* data = nullptr;
    int rate = 44100;
    double speedRatio = 1.0;
    int firstTrackNumber = 1;
    int currentTrack = -1;
    bool following = false;
    TDragEdge dragEdge = TDragEdge::None;
    int dragIndex = -1;
    bool dragging = false;
    int timeDragX = -1;
    int64_t lastViewStart = -1, lastViewStop = -1;
    TTrackSplit::TFrameRange scanTail;
    std::array<QString, 2> hintTexts = {QStringLiteral("TrackStartMove"), QStringLiteral("TrackStopMove")};
};
