#pragma once
// The editor's express track mode: the scan of the whole document for its pauses, the found
// tracks as the view's own marks, their editing in the express assistant, with the mouse, the
// view's buttons and the track menu, the preview of every track's beginning and end, and the
// split of the marked tracks into new documents. It works on the window it belongs to.
#include <QMessageBox>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

class TArvEditorTrackAssistentForm;
class QEventLoop;
class QWidget;
class TTrackSplit;
class TEditorFrame;
class TWavEditorTrackProcessor;
struct TTrackMarkEdit;

class TWavEditorTrackMode {
public:
    explicit TWavEditorTrackMode(TEditorFrame& aEditor) : editor(aEditor) {}
    TWavEditorTrackMode(const TWavEditorTrackMode&) = delete;
    TWavEditorTrackMode& operator=(const TWavEditorTrackMode&) = delete;
    // The track processor's mode, which takes the track menu and the mark buttons while it is
    // docked; given once by the window that holds both, before either is used.
    void PairWith(TWavEditorTrackProcessor& aProcessor) { processor = &aProcessor; }

    bool ExpressTrackMode = false;
    int32_t ExpressTrackCount = 0;

    // The scan settings' sheet on the Extra page, and the track menu of the view.
    void BuildTrackSplitPage();
    void BuildTrackAssiMenu();
    // The track menu at a screen point, whose Start and Stop items then act there.
    void PopUpMenu(const QPoint& aAt);
    // The view's cursor, mark and click events.
    void SelectTrackAtCursor();
    void MarkStartAtCursor();
    void MarkStopAtCursor();
    // A track start (Stop false) or stop at the cursor: on the docked track processor's list, else
    // on the express marks; the question inside a track comes up at the screen point.
    void SetTrackBoundary(bool aStop, const QPoint& aScreenPoint);
    // A selection the user changed with the mouse in express mode: the current track takes it,
    // between its neighbours and on the time grid.
    void ExpressSelectionChanged();
    // A position typed for the selection: on the time grid in express mode (a stop as the frame
    // before a grid point).
    int64_t SnapTypedPosition(int64_t aFrame, bool aStop) const;

    TArvEditorTrackAssistentForm* ExpressAssistant() const;
    // The middle of the editor's screen, where the view's mark buttons ask their question.
    QPoint ScreenCentre() const;
    // Plays the beginning and the end of every track in turn: Yes when all were played, Cancel
    // when stopped or nothing was there to play.
    QMessageBox::StandardButton PreviewTracks();
    void PreviewSkipForward();
    void PreviewSkipBack();
    bool IsPreviewingTracks() const { return PreviewingTracks; }

private:
    class TExpressMarks;

    void cbTriggerLevelAutoClick();
    void BtnTrackScanClick();
    void BtnTrackExpressWizardClick();
    void ShowExpressTracks();
    void ExpressAssistantAction(int aAction, int aTrack);
    // Yes when the split was started; No or Cancel otherwise.
    QMessageBox::StandardButton SplitExpressTracks();
    void TrackFound(int32_t aIndex, int64_t aStart, int64_t aStop);
    // Names the threshold the scan used, so the user knows what to change.
    void ReportNoTrackFound(const TTrackSplit& aSplit);
    void ExpressAssistantClosed();
    void ApplyExpressEdit(const TTrackMarkEdit& aEdit);
    void SetExpressBoundary(bool aStop, const QPoint& aScreenPoint);
    void SplitExpressTrack(int64_t aPosition);
    void DeleteExpressTrack();
    void ClearExpressTracks();
    // The window a question of the track mode belongs to, so that it comes up above it.
    QWidget& QuestionOwner() const;
    // The preview's waits: false once it is stopped or asked to skip.
    bool PreviewGoesOn() const;
    // Waits Ms, or until the preview is stopped or asked to skip, or Step (called every status
    // step with the time waited) answers false.
    void PreviewWait(int aMs, const std::function<bool(qint64 aElapsed)>& aStep);
    void PreviewPause(int aMs, const std::string& aCaption, double aPercent);
    void PreviewPart(int64_t aFrom, const std::string& aCaption, double aFromPercent, double aSpanPercent);

    TWavEditorTrackProcessor& Processor() const { return *processor; }

    TEditorFrame& editor;
    TWavEditorTrackProcessor* processor = nullptr;
    int32_t ExpressCurrentTrack = 0;   // 1-based; 0: none
    QPointer<TArvEditorTrackAssistentForm> expressAssistant;
    int trackScanTag = 0;   // 1: a scan runs; 2: the running scan or preview is asked to stop
    int64_t expressTailStart = -1, expressTailStop = -1;   // the scan's uncovered tail
    QPoint trackMenuPoint;
    bool PreviewingTracks = false;
    bool PreviewBackRequest = false, PreviewForwardRequest = false;
    QEventLoop* previewWait = nullptr;   // the wait a skip request ends at once
};
