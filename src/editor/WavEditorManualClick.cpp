/*
 * Ties a small repair window to a toolbar button and runs the click repair on the selected frames
 * of the document. The pointer to the window is the shared state: it is set while the window is
 * open, cleared when it closes, and tested before use by the methods that can be reached without
 * it. The window stays open beside the editor, so its repair button has to be matched again to the
 * selection and the channels as these change.
 */
#include "editor/WavEditorManualClick.h"

#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditorManualClickRepair.h"
#include "editor/ArvEditorManualClickRepairRun.h"
#include "editor/EditorFrame.h"
#include "editor/WavEditorComponents.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QLabel>

TWavEditorManualClick::TWavEditorManualClick(TEditorFrame& aEditor) : editor(aEditor) {}

// The button's new state is compared with whether the window exists; when the two already agree,
// nothing is opened or closed.
void TWavEditorManualClick::BtnManualClickClick()
{
    const bool down = editor.Ui().BtnManualClick->Down();
    if (form && !down) {
        // Closing leads through OnCloseNotify to ManualRepairClosed, which clears the pointer. A
        // pointer still set afterwards means that the window refused.
        form->close();
        // A window that is still repairing stays, and so does the button.
        if (form)
            editor.Ui().BtnManualClick->SetDown(true);
    } else if (!form && down) {
        form = new TWavEditorManualClickRepairForm(&editor.Window());
        form->OnCloseNotify = [this](TWavEditorManualClickRepairForm&) { ManualRepairClosed(); };
        form->OnRepairClick = [this](TWavEditorManualClickRepairForm&) { RunManualRepair(); };
        form->SetChannelEnabled(1, editor.Document().Stereo);
        form->SetRepairEnabled(editor.HasSelection() && ManualRepairRangeOk());
        const TIniFile ini(ConfigFileName());
        form->SetRepairPops(ini.ReadBool(EditorSection, "ClickRepairPop", form->RepairPops()));
        // Placed below the button first, so that x() and y() can serve as defaults when no
        // position is stored.
        form->PlaceBelow(*editor.Ui().BtnManualClick);
        PlaceWindowOnScreen(*form, {ini.ReadInteger(EditorSection, "ClickRepairX", form->x()),
                                    ini.ReadInteger(EditorSection, "ClickRepairY", form->y())});
        form->show();
    }
    editor.ShowStatus({}, 0);
    // The track processor's scan may be of the frames a repair is about to change.
    editor.DocumentChanged();
}

// The values are read before the pointer is cleared. The window is deleted later, not at once,
// because this call comes from its own close notification.
void TWavEditorManualClick::ManualRepairClosed()
{
    WriteEditorBool("ClickRepairPop", form->RepairPops());
    WriteEditorInt("ClickRepairX", form->x());
    WriteEditorInt("ClickRepairY", form->y());
    form->deleteLater();
    form = nullptr;
    editor.Ui().BtnManualClick->SetDown(false);
    editor.ShowStatus({}, 0);
}

// Both ends count, so 500 to 599 is 100 frames. Callers check HasSelection first.
int64_t TWavEditorManualClick::SelectionLength() const
{
    int64_t start = 0, stop = 0;
    editor.GetSelection(start, stop);
    return stop - start + 1;
}

bool TWavEditorManualClick::ManualRepairRangeOk() const
{
    // The leading :: reaches the free function; without it the name would find this method, which
    // takes no arguments.
    return ::ManualRepairRangeOk(SelectionLength(), editor.Document().Frequency);
}

// True means the status line has been written here; false leaves it untouched, as the window is
// not open or the button is up.
bool TWavEditorManualClick::ShowStatus()
{
    if (!form || !editor.Ui().BtnManualClick->Down())
        return false;
    const TTxtRscAdapter& texts = form->Texts();
    QString status;
    if (!editor.HasSelection()) {
        status = texts.Text("ManualClickRepair");
        form->SetErrorText(texts.Text("lblManualClickNothingSelected"));
        form->SetRepairEnabled(false);
    } else if (ManualRepairRangeOk()) {
        status = texts.Text("ManualClickRepair") + "   N= " + QString::number(SelectionLength()) + " " +
                 editor.Texts().Text("Samples");
        form->SetErrorText({});
        form->SetRepairEnabled(editor.Ui().BtnManualClick->isEnabled());
    } else {
        status = texts.Text("errManualClickTooMuchSamples");
        form->SetErrorText(texts.Text("lblManualClickTooMuchPoints"));
        form->SetRepairEnabled(false);
    }
    editor.Ui().StatusTextPanel->setText(status);
    return true;
}

void TWavEditorManualClick::FollowControls(bool aButtonEnabled)
{
    if (!form)
        return;
    form->SetRepairEnabled(aButtonEnabled && editor.HasSelection() && ManualRepairRangeOk());
    form->SetChannelEnabled(1, editor.Document().Stereo);
}

void TWavEditorManualClick::RunManualRepair()
{
    // Repair is offered only for a short selection; a longer one would fill the repairer's
    // buffer with the whole of it.
    if (!form || !editor.HasSelection() || !ManualRepairRangeOk())
        return;
    int64_t start = 0, stop = 0;
    editor.GetSelection(start, stop);
    const TManualRepairChoice choice{{form->IsChannelChecked(0), form->IsChannelChecked(1)}, form->RepairPops()};
    const TManualRepairOutcome outcome = RunManualClickRepair(editor.Document(), start, stop, choice, [&] {
        // With undo off this answers true without storing anything; otherwise it passes on whether
        // the range could be saved.
        return editor.Config().Undo <= 0 || editor.SaveRangeForUndo(start, stop);
    });
    // Depends on the passes made, not on the result, so a run that failed after a pass still
    // reports the changed document.
    if (outcome.Passes > 0)
        editor.DocumentChanged();
    if (outcome.Result == TTaskOutcome::Failed)
        editor.ShowFailure(outcome.Result.Reason());
    editor.WaveView().RedrawWave();
    editor.UpdateControls(true);
    editor.ShowStatus({}, 0);
}
