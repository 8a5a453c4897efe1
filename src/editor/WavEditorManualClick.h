#pragma once
// The editor's manual click repair: the tool-bar toggle that opens and closes the repair window,
// the status line that guides the user while it is down, and the repair of the selection that
// the window's Repair runs. It works on the window it belongs to.
#include <QPointer>

#include <cstdint>

class TEditorFrame;
class TWavEditorManualClickRepairForm;

class TWavEditorManualClick {
public:
    explicit TWavEditorManualClick(TEditorFrame& aEditor);

    // BtnManualClick's handler: down opens the window, up closes it.
    void BtnManualClickClick();
    // The selection (at least two frames) is short enough for a repair by hand.
    bool ManualRepairRangeOk() const;
    // The manual-repair status line; false, showing nothing, while the button is up.
    bool ShowStatus();
    // An open window's Repair and channels follow the button's state.
    void FollowControls(bool aButtonEnabled);

private:
    void ManualRepairClosed();
    void RunManualRepair();
    int64_t SelectionLength() const;

    TEditorFrame& editor;
    QPointer<TWavEditorManualClickRepairForm> form;   // a child of the editor, freed with it
};
