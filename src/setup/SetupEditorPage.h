#pragma once
// The settings dialog's editor page: the undo depth and redo, the editor colours and the
// editor's options. The switches write into the dialog's settings copy at once; the colours,
// which the settings record does not hold, are edited on a record of the page's own and
// written when the dialog is confirmed.
#include "waveview/ArvEditorColor.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class TTxtRscAdapter;
struct TCfg;

class TSetupEditorPage : public QWidget {
    Q_OBJECT
public:
    // Copy: the dialog's settings copy, alive as long as the page. The colours are read now.
    TSetupEditorPage(TCfg& aCopy, QWidget* aParent);

    // Every control from the copy; the handlers ignore what the filling changes.
    void Fill();
    // Writes the colours when they were changed; a failure is said.
    void WriteOnOk();
    bool EditorColorsChanged() const { return colorsChanged; }
    const TWavEditorColors& EditorColors() const { return colors; }

    QCheckBox* cbUndo;
    QWidget* NumUndoPanel;
    QComboBox* coboxUndo;
    QCheckBox* cbRedo;
    QPushButton* BtnEditorColors;
    QCheckBox* cbExtraEditorHints;
    QCheckBox* cbSnapCursorToZero;
    QCheckBox* cbWorkrangeMenu;

protected:
    // Snapping may have been switched off on the audio option page, whose time grid excludes it.
    void showEvent(QShowEvent* aEvent) override;

private:
    void cbUndoClick(bool aChecked);
    void coboxUndoChange(int aItem);
    void BtnEditorColorsClick();
    void cbSnapCursorToZeroClick(bool aChecked);
    void ShowZeroSnap();

    TCfg& cfg;
    TTxtRscAdapter* texts;
    TWavEditorColors colors;
    bool colorsChanged = false;
    bool loaded = false;
};
