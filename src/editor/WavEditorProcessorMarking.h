#pragma once
// The user's marking on the docked track processor's tracks, from the view, its track menu and
// the track assistant: each change reaches the processor's list and pages, and the view's marks
// and the assistant's lines follow the processor's tracks. It owns the track assistant.
#include <QPointer>

#include <cstdint>

class QPoint;
class TArvEditorTrackAssistentForm;
class TEditorFrame;
class TTrackProcessorForm;
class TWavEditorTrackMode;
struct TTrackMarkEdit;

// The track-processor mode as the marking sees it.
class TProcessorMarkingHost {
public:
    // The docked processor; none before it opens and after it closes.
    virtual TTrackProcessorForm* Processor() const = 0;
    // The editor is in track mode, its processor perhaps disabled.
    virtual bool InTrackMode() const = 0;
    // In track mode with the processor not disabled.
    virtual bool Open() const = 0;

protected:
    ~TProcessorMarkingHost() = default;
};

class TWavEditorProcessorMarking {
public:
    // The express track mode places the assistant's questions when the assistant is gone.
    TWavEditorProcessorMarking(TEditorFrame& aEditor, TWavEditorTrackMode& aExpress, TProcessorMarkingHost& aHost);
    ~TWavEditorProcessorMarking();
    TWavEditorProcessorMarking(const TWavEditorProcessorMarking&) = delete;
    TWavEditorProcessorMarking& operator=(const TWavEditorProcessorMarking&) = delete;

    // The assistant's tool-bar button and the track menu's way back to the processor.
    void BuildControls();

    // The view's marks and the track assistant's lines follow the processor's tracks.
    void RefreshTrackAssistant();
    // Shown when Forced or when its Auto box is ticked; the active window stays active.
    void ShowTrackAssistant(bool aForced);
    TArvEditorTrackAssistentForm* TrackAssistant() const;
    void CloseTrackAssistant();

    // The cursor, on the time grid, becomes a track's start (Stop false) or its stop; inside a
    // track the user chooses, at the screen point, between moving that boundary and a split.
    void SetProcessorBoundary(bool aStop, const QPoint& aScreenPoint);
    // The track strictly around the position becomes two.
    void SplitProcessorTrack(int64_t aPosition);
    void DeleteProcessorTrack();
    void ClearProcessorTracks();
    // The track under the cursor becomes the processor's current track and the selection.
    void SelectTrackAtCursor();
    // The track preview plays track Number: the processor and the track assistant show it as the
    // current one.
    void PreviewTrack(int aNumber);

    // The user marks on the view: a track the processor then selects is shown in the view as it
    // is zoomed, so the frame under the mouse stays where it was.
    bool UserMarking() const { return marking; }

private:
    class TProcessorMarks;

    void BtnTrackAssiClick();
    void MnuBackToTrackProcessorClick();
    void TrackAssistantAction(int aAction, int aTrack);
    // The processor's list may change: it is docked and neither scans nor runs.
    bool TracksEditable() const;
    void ApplyProcessorEdit(const TTrackMarkEdit& aEdit);
    TTrackProcessorForm* Processor() const { return host.Processor(); }

    TEditorFrame& editor;
    TWavEditorTrackMode& express;
    TProcessorMarkingHost& host;
    QPointer<TArvEditorTrackAssistentForm> trackAssistant;
    bool marking = false;
};
