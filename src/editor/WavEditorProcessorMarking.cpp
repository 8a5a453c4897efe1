// The user's marking on the docked track processor's tracks. The processor owns the track list:
// every change the user makes on the view goes to it, and the view's marks are drawn from it.
#include "editor/WavEditorProcessorMarking.h"

#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditSetTrackStartStop.h"
#include "editor/EditorFrame.h"
#include "editor/TrackMarkRules.h"
#include "editor/WavEditorComponents.h"
#include "editor/WavEditorTrackMode.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessor.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "waveview/WavSubEditor.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopedValueRollback>

// The processor's tracks as the list the mark rules change. A new track is one of the
// processor's own, so that the options, chains and song information stay with their tracks.
class TWavEditorProcessorMarking::TProcessorMarks final : public TTrackMarkList {
public:
    // Members are initialised in declaration order, so Rules receives *this while processor is
    // still unbound. No list method may be called until this constructor has finished.
    TProcessorMarks(TEditorFrame& aEditor, TTrackProcessorForm& aProcessor)
        : Rules(*this, {aEditor.Document().Frequency, aEditor.Document().NumSamples, aEditor.Config().TimeGrid, true}),
          processor(aProcessor)
    {
    }
    TTrackMarkRules Rules;

    int32_t Count() const override { return processor.TrackCount(); }
    void SetCount(int32_t aCount) override { processor.SetTrackCount(aCount); }
    // The index goes to the processor unchanged, so rules and processor must number tracks alike;
    // RefreshTrackAssistant counts them from 1 to TrackCount().
    TTrackMark Get(int32_t aIndex) const override
    {
        TTrackMark mark;
        processor.GetTrackRange(aIndex, mark.Start, mark.Stop);
        return mark;
    }
    void Set(int32_t aIndex, TTrackMark aMark) override { processor.SetTrackRange(aIndex, aMark.Start, aMark.Stop); }
    void Insert(int32_t aPlace) override { processor.InsertTrack(aPlace); }

private:
    TTrackProcessorForm& processor;
};

TWavEditorProcessorMarking::TWavEditorProcessorMarking(TEditorFrame& aEditor, TWavEditorTrackMode& aExpress,
                                                       TProcessorMarkingHost& aHost)
    : editor(aEditor), express(aExpress), host(aHost)
{
}

TWavEditorProcessorMarking::~TWavEditorProcessorMarking() = default;

void TWavEditorProcessorMarking::BuildControls()
{
    editor.Ui().MnuBackToTrackProcessor = editor.Ui().TrackAssiPopupMenu->addAction("#MnuBackToTrackProcessor");
    editor.Ui().MnuBackToTrackProcessor->setObjectName("MnuBackToTrackProcessor");
    editor.Ui().MnuBackToTrackProcessor->setVisible(false);
    // The window is the context object, so this connection ends with the window and not with this
    // object. The captured this must stay valid for as long as the action can fire.
    QObject::connect(editor.Ui().MnuBackToTrackProcessor, &QAction::triggered, &editor.Window(),
                     [this] { MnuBackToTrackProcessorClick(); });
    QObject::connect(editor.Ui().BtnTrackAssi, &QAbstractButton::clicked, &editor.Window(),
                     [this] { BtnTrackAssiClick(); });
}

void TWavEditorProcessorMarking::MnuBackToTrackProcessorClick()
{
    editor.GoToPage(TEditorPage::TrkPro);
    CloseTrackAssistant();
}

// Pushes the processor's list one way, first into the view and then into the assistant. Whoever
// changes the list has to call this afterwards, or both keep showing the old tracks.
void TWavEditorProcessorMarking::RefreshTrackAssistant()
{
    if (!Processor())
        return;
    TWavSubEditor& view = editor.WaveView();
    const int count = Processor()->TrackCount();
    view.SetTrackMarkCount(count);
    for (int i = 1; i <= count; ++i) {
        // A bound that GetTrackRange leaves unwritten reaches the view as -1.
        int64_t start = -1, stop = -1;
        Processor()->GetTrackRange(i, start, stop);
        view.SetTrackMark(i, start, stop);
    }
    view.RedrawWave();
    // The view's marks are redrawn even if no assistant was ever opened; only the lines below need
    // one.
    if (!trackAssistant)
        return;
    trackAssistant->SetTrackCount(count);
    // The lines are read back from the view, so this loop has to follow the one that sets the
    // view's marks.
    for (int i = 1; i <= count; ++i)
        trackAssistant->SetTrackLineOfFrames(i, view.GetTrackMark(i).Start, view.GetTrackMark(i).Stop,
                                             editor.Document().Frequency);
    trackAssistant->SelectTrack(Processor()->GetCurrentTrack());
}

void TWavEditorProcessorMarking::BtnTrackAssiClick()
{
    if (trackAssistant && trackAssistant->isVisible())
        trackAssistant->close();
    else
        ShowTrackAssistant(true);
}

// Creates the assistant on first use and refreshes it even when it is not shown, so a hidden one
// already holds the current lines.
void TWavEditorProcessorMarking::ShowTrackAssistant(bool aForced)
{
    if (!host.InTrackMode() || !Processor())
        return;
    // Showing the assistant can take the activation, so the active window is remembered first. It
    // is null when no window of the program is active, and QPointer also clears it if the window
    // is destroyed meanwhile; then nothing is reactivated.
    const QPointer<QWidget> foreground = QApplication::activeWindow();
    if (!trackAssistant) {
        // The editor's window is the parent and deletes the form. The QPointer then turns null,
        // which is why every use tests it first.
        trackAssistant = new TArvEditorTrackAssistentForm(&editor.Window());
        trackAssistant->OnTrackAction = [this](TArvEditorTrackAssistentForm&, int aAction, int aTrack) {
            TrackAssistantAction(aAction, aTrack);
        };
    }
    trackAssistant->KeepOnScreen();
    if (aForced || trackAssistant->IsAuto())
        trackAssistant->show();
    RefreshTrackAssistant();
    if (foreground)
        foreground->activateWindow();
}

TArvEditorTrackAssistentForm* TWavEditorProcessorMarking::TrackAssistant() const { return trackAssistant; }

void TWavEditorProcessorMarking::CloseTrackAssistant()
{
    if (trackAssistant && trackAssistant->isVisible())
        trackAssistant->close();
}

void TWavEditorProcessorMarking::TrackAssistantAction(int aAction, int aTrack)
{
    // Questions open just inside the assistant: with its corner at (200, 100) the point is (210,
    // 130). Without an assistant they go to the centre given by the express mode.
    const QPoint point =
        trackAssistant ? trackAssistant->geometry().topLeft() + QPoint(10, 30) : express.ScreenCentre();
    switch (aAction) {
    case TArvEditorTrackAssistentForm::ActStart:
        SetProcessorBoundary(false, point);
        break;
    case TArvEditorTrackAssistentForm::ActStop:
        SetProcessorBoundary(true, point);
        break;
    case TArvEditorTrackAssistentForm::ActSplit:
        SplitProcessorTrack(editor.WaveView().CursorFrame());
        break;
    case TArvEditorTrackAssistentForm::ActDelete:
        DeleteProcessorTrack();
        break;
    case TArvEditorTrackAssistentForm::ActClear:
        ClearProcessorTracks();
        break;
    case TArvEditorTrackAssistentForm::ActBack:
        MnuBackToTrackProcessorClick();
        break;
    case TArvEditorTrackAssistentForm::ActListClick:
        // The editing actions test TracksEditable themselves. A click in the list only needs a
        // processor, so it is passed on during a scan or a run too.
        if (Processor()) {
            const QScopedValueRollback<bool> keepZoom(marking, true);
            Processor()->SelectTrack(aTrack);
        }
        break;
    default:
        break;
    }
}

// The gate in front of each change to the list: boundary, split, delete and clear. The null test
// has to come before the two state queries.
bool TWavEditorProcessorMarking::TracksEditable() const
{
    // A scan or a run works through the list as it stands.
    return host.Open() && Processor() && !Processor()->Processing() && !Processor()->Scanning();
}

// Brings selection, marks and controls in line with an edit the rules have already made. Callers
// must have passed TracksEditable, as Processor() is used here without a test.
void TWavEditorProcessorMarking::ApplyProcessorEdit(const TTrackMarkEdit& aEdit)
{
    if (aEdit.Changed) {
        // Held until the refresh and the control update are done; the rollback restores the former
        // value, so nested use cannot clear the flag too early.
        const QScopedValueRollback<bool> keepZoom(marking, true);
        // With track 3 current, an edit of track 3 without MakeCurrent moves the selection to its
        // new range. The same edit on track 2 leaves the selection alone and only the marks
        // change.
        if (aEdit.MakeCurrent)
            Processor()->SelectTrack(aEdit.Track);
        else if (aEdit.Track == Processor()->GetCurrentTrack())
            editor.SetSelection(aEdit.Range.Start, aEdit.Range.Stop, false);
        RefreshTrackAssistant();
        editor.UpdateControls(true);
    }
    editor.ShowStatus({}, 0);
}

void TWavEditorProcessorMarking::SetProcessorBoundary(bool aStop, const QPoint& aScreenPoint)
{
    if (!TracksEditable())
        return;
    // The assistant stays on top of the program's windows: a question below it would be hidden.
    QWidget& owner =
        trackAssistant && trackAssistant->isVisible() ? static_cast<QWidget&>(*trackAssistant) : editor.Window();
    // Handed to the rules as a callback, so the question appears only if they call it. It captures
    // locals by reference and must not be kept beyond this call.
    const auto choose = [&owner, aStop, &aScreenPoint] { return AskTrackInsideChoice(owner, aStop, aScreenPoint); };
    TProcessorMarks marks(editor, *Processor());
    const int64_t cursor = editor.WaveView().CursorFrame();
    ApplyProcessorEdit(aStop ? marks.Rules.SetStop(cursor, choose) : marks.Rules.SetStart(cursor, choose));
}

void TWavEditorProcessorMarking::SplitProcessorTrack(int64_t aPosition)
{
    if (!TracksEditable())
        return;
    TProcessorMarks marks(editor, *Processor());
    ApplyProcessorEdit(marks.Rules.Split(aPosition));
}

void TWavEditorProcessorMarking::DeleteProcessorTrack()
{
    if (!TracksEditable())
        return;
    // Goes straight to the processor without the mark rules, so there is no edit result to apply
    // and the refresh has to be called here.
    Processor()->DeleteTrack(Processor()->GetCurrentTrack());
    RefreshTrackAssistant();
}

void TWavEditorProcessorMarking::ClearProcessorTracks()
{
    if (!TracksEditable())
        return;
    Processor()->ClearTrackList();
    RefreshTrackAssistant();
}

// Selecting changes no mark, so this asks for Open() and the pressed button and not for
// TracksEditable.
void TWavEditorProcessorMarking::SelectTrackAtCursor()
{
    if (!host.Open() || !Processor() || !editor.Ui().BtnTrackMode->Down())
        return;
    const TProcessorMarks marks(editor, *Processor());
    // Track numbers start at 1; a result of 0 or less means no track was found, and the current
    // one stays selected.
    if (const int32_t track = marks.Rules.TrackAt(editor.WaveView().CursorFrame()); track > 0) {
        const QScopedValueRollback<bool> keepZoom(marking, true);
        Processor()->SelectTrack(track);
    }
}

void TWavEditorProcessorMarking::PreviewTrack(int aNumber)
{
    if (!Processor())
        return;
    // Set before SelectTrack, so that code reading UserMarking() during the selection already sees
    // it.
    const QScopedValueRollback<bool> keepZoom(marking, true);
    Processor()->SelectTrack(aNumber);
}
