// The track processor's commands of the main window: its tool button, its Tools entry and the
// pop-up menu they share, which start a new track processor on an empty document through the
// start-method forms or open the current editor's.
#include "mainwindow/MainForm.h"

#include "controls/DrawingRoutines.h"
#include "controls/MenuStylerXP.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "mainwindow/MenuItems.h"
#include "trackprocessor/ArvTrackProcessorWelcome.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace {

constexpr int GlyphSize = 18;
constexpr int ButtonWidth = 21;   // no wider than its glyph

// A recording cut into three tracks: blocks of sound between cut lines.
QImage TracksGlyph()
{
    return PaintedGlyph(GlyphSize, [](QPainter& aPainter) {
        constexpr int Tracks = 3, Width = GlyphSize / Tracks;
        for (int i = 0; i < Tracks; ++i) {
            const int left = i * Width, height = GlyphSize / 2 - 2 + (i % 2) * 3;
            aPainter.drawRect(left + 2, (GlyphSize - height) / 2, Width - 4, height);
            if (i > 0)
                aPainter.drawLine(left, 1, left, GlyphSize - 2);
        }
    });
}

}   // namespace

void TMainForm::BuildTrackProcessorCommands(QHBoxLayout* aBar, QMenu* aTools)
{
    btnTrackProcessor = new TVclxToolBarButton(toolBarPanel);
    btnTrackProcessor->setObjectName("BtnTrackProcessor");
    btnTrackProcessor->SetGlyph(TracksGlyph());
    // It takes the bar's spare room only: the window keeps the smallest width it had without it.
    btnTrackProcessor->setMaximumWidth(ButtonWidth);
    btnTrackProcessor->setSizePolicy(QSizePolicy::Ignored, btnTrackProcessor->sizePolicy().verticalPolicy());
    btnTrackProcessor->setToolTip("#HintBtnTrackProcessor");
    aBar->insertWidget(aBar->indexOf(btnEdit) + 1, btnTrackProcessor);
    connect(btnTrackProcessor, &QAbstractButton::clicked, this, &TMainForm::BtnTrackProcessorClick);

    // The pop-up menu and, in editor mode, the Tools entry hold the same two commands.
    const auto addCommands = [this](QMenu* aMenu, const char* aNew, const char* aEdit) {
        connect(AddItem(aMenu, aNew, "MnuTrkProNew"), &QAction::triggered, this, &TMainForm::MnuTrkProNewClick);
        connect(AddItem(aMenu, aEdit, "MnuTrkProEdit"), &QAction::triggered, this, &TMainForm::MnuTrkProEditClick);
    };
    // Pop-up menus without a title of their own.
    trackProcessorPopupMenu = new QMenu(this);
    trackProcessorPopupMenu->setObjectName("TrackProcessorPopupMenu");
    addCommands(trackProcessorPopupMenu, "MnuTrkProNew", "MnuTrkProEdit");
    mnuToolsTrackProcessor = AddItem(aTools, "MnuToolsTrackProcessor", "MnuToolsTrackProcessor");
    connect(mnuToolsTrackProcessor, &QAction::triggered, this, &TMainForm::BtnTrackProcessorClick);
    mnuToolsTrackProcessorItems = new QMenu(this);
    mnuToolsTrackProcessorItems->setObjectName("MnuToolsTrackProcessorItems");
    addCommands(mnuToolsTrackProcessorItems, "MnuToolsTrkProNew", "MnuToolsTrkProEdit");
}

void TMainForm::UpdateTrackProcessorCommands(bool aButton, bool aMenu)
{
    btnTrackProcessor->setEnabled(aButton);
    mnuToolsTrackProcessor->setEnabled(aMenu);
    QMenu* items = documents.Slots().EditorMode ? mnuToolsTrackProcessorItems : nullptr;
    if (mnuToolsTrackProcessor->menu() != items) {
        mnuToolsTrackProcessor->setMenu(items);
        if (items && menuStyler)
            menuStyler->StyleMenu(items);
    }
}

void TMainForm::BtnTrackProcessorClick()
{
    if (documents.Slots().EditorMode || documents.Slots().NewDocumentPending)
        trackProcessorPopupMenu->popup(btnTrackProcessor->mapToGlobal(QPoint(0, btnTrackProcessor->height())));
    else
        MnuTrkProNewClick();
    UpdateInfoTexts();
}

void TMainForm::MnuTrkProNewClick()
{
    const std::optional<int> method =
        ChooseStartMethod([this](TTrackProcessorWelcomeKind aKind) { return AskTrackProcessorWelcome(aKind, this); });
    if (!method)
        return;
    documents.BtnNewClick();
    if (!documents.Slots().EditorMode && !documents.Slots().NewDocumentPending)
        return;
    documents.SetEditorMode(true);
    if (TWavEditor* editor = documents.SlotEditor(documents.Slots().Current); editor && !editor->TrackProcessorOpen())
        editor->StartTrackProcessor(*method);
    UpdateInfoTexts();
}

void TMainForm::MnuTrkProEditClick()
{
    if (TWavEditor* editor = documents.SlotEditor(documents.Slots().Current); editor && !editor->TrackProcessorOpen())
        editor->StartTrackProcessor(0);
    UpdateInfoTexts();
}
