// The Edit menu's commands for the editor of the current document. A display window in front
// takes none of them, so they act only while that editor is the active document window.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "mainwindow/MainSongInfo.h"
#include "mainwindow/MenuItems.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>

namespace {

struct TEditForward {
    const char* Name;
    TVclxToolBarButton* TWavEditorComponents::*Button;   // the editor's button the entry presses and follows
    bool SeparatorAfter;
};

constexpr std::array<TEditForward, 7> EditForwards{{
    {"MnuEditUndo", &TWavEditorComponents::BtnUndo, false},
    {"MnuEditRedo", &TWavEditorComponents::BtnRedo, true},
    {"MnuEditCut", &TWavEditorComponents::BtnCut, false},
    {"MnuEditCopy", &TWavEditorComponents::BtnCopy, false},
    {"MnuEditPaste", &TWavEditorComponents::BtnPaste, false},
    {"MnuEditSpecialPaste", &TWavEditorComponents::BtnSpecialPaste, true},
    {"MnuEditSelectAll", &TWavEditorComponents::BtnSelectAll, false},
}};

}   // namespace

void TMainForm::BuildEditMenu(QMenu* aEdit)
{
    aEdit->addSeparator();
    for (size_t i = 0; i < EditForwards.size(); ++i) {
        const TEditForward& forward = EditForwards[i];
        // No keys of their own: the editor has them already.
        QAction* item = AddItem(aEdit, forward.Name, forward.Name);
        connect(item, &QAction::triggered, this, [this, button = forward.Button] {
            if (TWavEditor* editor = MenuEditor())
                editor->PressIfEnabled(editor->ui.*button);
        });
        editForwardItems[i] = item;
        if (forward.SeparatorAfter)
            aEdit->addSeparator();
    }
    aEdit->addSeparator();
    songInfo->AddEditItem(aEdit);
    connect(aEdit, &QMenu::aboutToShow, this, &TMainForm::UpdateEditMenu);
}

TWavEditor* TMainForm::MenuEditor()
{
    TWavEditor* editor = documents.SlotEditor(documents.Slots().Current);
    return editor && mdiClient->currentSubWindow() == editor ? editor : nullptr;
}

void TMainForm::UpdateEditMenu()
{
    const TWavEditor* editor = MenuEditor();
    for (size_t i = 0; i < EditForwards.size(); ++i)
        editForwardItems[i]->setEnabled(editor && (editor->ui.*EditForwards[i].Button)->isEnabled());
    songInfo->UpdateEditItem();
}
