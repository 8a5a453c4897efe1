/*
 * Offers the track processor through a tool button and a Tools entry, and starts it on the current
 * editor. Build must run before the other methods, which use the controls unchecked. The button's
 * click either opens the pop-up menu or goes straight to the command for a new track processor,
 * depending on the document state. That command asks for a start method, gets a new document,
 * switches to editor mode and then hands the method to the editor's track processor mode. Enable
 * also decides whether the Tools entry is a plain command or a submenu.
 */
#include "mainwindow/MainTrackProcessor.h"

#include "controls/DrawingRoutines.h"
#include "controls/MenuStylerXP.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainWindowLink.h"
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
    // With size 18 each track is 6 wide. The blocks start at x 2, 8 and 14 and are 7, 10 and 7
    // high, each centred vertically; the cut lines stand at x 6 and 12. The first track has no
    // line on its left.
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

// The window is the QObject parent, so it deletes this object if nothing else has done so before.
TMainTrackProcessor::TMainTrackProcessor(TMainWindowLink& aWindow, TMainDocuments& aDocuments)
    : QObject(&aWindow.Window()), window(aWindow), documents(aDocuments)
{
}

void TMainTrackProcessor::Build(QHBoxLayout* aBar, QWidget* aBeside, QMenu* aTools)
{
    btnTrackProcessor = new TVclxToolBarButton(aBeside->parentWidget());
    btnTrackProcessor->setObjectName("BtnTrackProcessor");
    btnTrackProcessor->SetGlyph(TracksGlyph());
    // It takes the bar's spare room only: the window keeps the smallest width it had without it.
    btnTrackProcessor->setMaximumWidth(ButtonWidth);
    btnTrackProcessor->setSizePolicy(QSizePolicy::Ignored, btnTrackProcessor->sizePolicy().verticalPolicy());
    btnTrackProcessor->setToolTip("#HintBtnTrackProcessor");
    // The neighbour must already be in the bar: indexOf gives -1 for a widget it does not hold,
    // and the button would then land at the front.
    aBar->insertWidget(aBar->indexOf(aBeside) + 1, btnTrackProcessor);
    connect(btnTrackProcessor, &QAbstractButton::clicked, this, &TMainTrackProcessor::BtnTrackProcessorClick);

    // The pop-up menu and, in editor mode, the Tools entry hold the same two commands.
    const auto addCommands = [this](QMenu* aMenu, const char* aNew, const char* aEdit) {
        // The first string differs between the two menus while the second is shared, so both lead
        // to the same handlers with the same wording.
        connect(AddItem(aMenu, aNew, "MnuTrkProNew"), &QAction::triggered, this,
                &TMainTrackProcessor::MnuTrkProNewClick);
        connect(AddItem(aMenu, aEdit, "MnuTrkProEdit"), &QAction::triggered, this,
                &TMainTrackProcessor::MnuTrkProEditClick);
    };
    // Pop-up menus without a title of their own.
    trackProcessorPopupMenu = new QMenu(&window.Window());
    trackProcessorPopupMenu->setObjectName("TrackProcessorPopupMenu");
    addCommands(trackProcessorPopupMenu, "MnuTrkProNew", "MnuTrkProEdit");
    mnuToolsTrackProcessor = AddItem(aTools, "MnuToolsTrackProcessor", "MnuToolsTrackProcessor");
    // This answers only while the entry has no submenu. Once Enable has attached one, choosing the
    // entry opens the submenu instead.
    connect(mnuToolsTrackProcessor, &QAction::triggered, this, &TMainTrackProcessor::BtnTrackProcessorClick);
    mnuToolsTrackProcessorItems = new QMenu(&window.Window());
    mnuToolsTrackProcessorItems->setObjectName("MnuToolsTrackProcessorItems");
    addCommands(mnuToolsTrackProcessorItems, "MnuToolsTrkProNew", "MnuToolsTrkProEdit");
}

QWidget* TMainTrackProcessor::Button() const { return btnTrackProcessor; }

void TMainTrackProcessor::Enable(bool aButton, bool aMenu)
{
    btnTrackProcessor->setEnabled(aButton);
    mnuToolsTrackProcessor->setEnabled(aMenu);
    QMenu* items = documents.Slots().EditorMode ? mnuToolsTrackProcessorItems : nullptr;
    // The submenu is exchanged only when the mode has changed, so repeated calls do not disturb
    // the menu. A null menu turns the entry back into a plain command. The styler, where there is
    // one, is applied each time the submenu is attached.
    if (mnuToolsTrackProcessor->menu() != items) {
        mnuToolsTrackProcessor->setMenu(items);
        if (items && window.MenuStyler())
            window.MenuStyler()->StyleMenu(items);
    }
}

void TMainTrackProcessor::BtnTrackProcessorClick()
{
    // popup returns at once, so the texts below are updated while the menu may still be open. The
    // menu's commands therefore update them again themselves.
    if (documents.Slots().EditorMode || documents.Slots().NewDocumentPending)
        trackProcessorPopupMenu->popup(btnTrackProcessor->mapToGlobal(QPoint(0, btnTrackProcessor->height())));
    else
        MnuTrkProNewClick();
    window.UpdateInfoTexts();
}

void TMainTrackProcessor::MnuTrkProNewClick()
{
    // The method is asked for before any document is touched, so cancelling, which gives no value,
    // leaves everything as it was.
    const std::optional<int> method = ChooseStartMethod(
        [this](TTrackProcessorWelcomeKind aKind) { return AskTrackProcessorWelcome(aKind, &window.Window()); });
    if (!method)
        return;
    documents.BtnNewClick();
    // After BtnNewClick, neither editor mode nor a pending new document means that there is
    // nothing to work on, so the command ends without switching the mode.
    if (!documents.Slots().EditorMode && !documents.Slots().NewDocumentPending)
        return;
    documents.SetEditorMode(true);
    // The editor is fetched only after the switch to editor mode, and there may still be none. A
    // track processor that is already open is not started a second time.
    if (TWavEditor* editor = documents.SlotEditor(documents.Slots().Current);
        editor && !editor->TrackProcessorMode().Open())
        editor->TrackProcessorMode().StartTrackProcessor(*method);
    window.UpdateInfoTexts();
}

// Works on the current editor as it is: no welcome form, no new document and no change of mode.
// The start method is fixed at 0. Without an editor, or with the track processor already open,
// only the texts are updated.
void TMainTrackProcessor::MnuTrkProEditClick()
{
    if (TWavEditor* editor = documents.SlotEditor(documents.Slots().Current);
        editor && !editor->TrackProcessorMode().Open())
        editor->TrackProcessorMode().StartTrackProcessor(0);
    window.UpdateInfoTexts();
}
