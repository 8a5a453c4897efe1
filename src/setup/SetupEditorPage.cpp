/*
 * Lets the user edit the undo depth, redo, cursor snapping, some switches and the editor colours.
 * Fill shows the settings copy, and the handlers write each change back to it; the undo handlers
 * wait for loaded, the plain switches merely write back the value just shown. Zero snapping and
 * the time grid exclude each other, so ticking the one may clear the other after a question.
 * Colours take a separate path: the colour dialog replaces the page's record, and WriteOnOk saves
 * it.
 */
#include "setup/SetupEditorPage.h"

#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/SetupAudioValues.h"
#include "setup/TimeGridConflict.h"
#include "waveview/ArvEditorColorSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An index into UndoDepths, not a depth; it has to follow when entries are inserted before it.
constexpr int DesignedUndoItem = 3;   // 10x

}   // namespace

TSetupEditorPage::TSetupEditorPage(TCfg& aCopy, QWidget* aParent) : QWidget(aParent), cfg(aCopy)
{
    setObjectName(QStringLiteral("TabAudioEditor"));
    LoadEditorColors(colors);
    auto* column = new QVBoxLayout(this);

    auto* grpEditorOptions =
        NamedComponent(new QGroupBox(QStringLiteral("#EditorUndoSettings"), this), "grpEditorOptions");
    auto* undo = new QHBoxLayout(grpEditorOptions);
    cbUndo = NamedComponent(new QCheckBox(QStringLiteral("#CanUndo"), grpEditorOptions), "cbUndo");
    connect(cbUndo, &QCheckBox::toggled, this, &TSetupEditorPage::cbUndoClick);
    NumUndoPanel = NamedComponent(new QWidget(grpEditorOptions), "NumUndoPanel");
    auto* depth = new QHBoxLayout(NumUndoPanel);
    depth->setContentsMargins(0, 0, 0, 0);
    coboxUndo = NamedComponent(new QComboBox(NumUndoPanel), "coboxUndo");
    for (int steps : UndoDepths)
        coboxUndo->addItem(QStringLiteral("%1x").arg(steps));
    coboxUndo->setCurrentIndex(DesignedUndoItem);
    connect(coboxUndo, &QComboBox::currentIndexChanged, this, &TSetupEditorPage::coboxUndoChange);
    cbRedo = NamedComponent(new QCheckBox(QStringLiteral("#CanRedo"), NumUndoPanel), "cbRedo");
    // Needs no check of loaded: when Fill ticks the box, the value written is the one just read
    // from the copy.
    connect(cbRedo, &QCheckBox::toggled, this, [this](bool aOn) { cfg.Redo = aOn; });
    depth->addWidget(coboxUndo);
    depth->addWidget(cbRedo);
    undo->addWidget(cbUndo);
    undo->addWidget(NumUndoPanel);
    undo->addStretch();
    column->addWidget(grpEditorOptions);

    auto* grpEditorColors =
        NamedComponent(new QGroupBox(QStringLiteral("#EditorColorSettings"), this), "grpEditorColors");
    auto* colorRow = new QHBoxLayout(grpEditorColors);
    BtnEditorColors = NamedComponent(new QPushButton(QStringLiteral("#Colors"), grpEditorColors), "BtnEditorColors");
    connect(BtnEditorColors, &QPushButton::clicked, this, &TSetupEditorPage::BtnEditorColorsClick);
    colorRow->addWidget(BtnEditorColors);
    colorRow->addStretch();
    column->addWidget(grpEditorColors);

    auto* grpEditorSwitches =
        NamedComponent(new QGroupBox(QStringLiteral("#EditorOptions"), this), "grpEditorSwitches");
    auto* switches = new QVBoxLayout(grpEditorSwitches);
    // The inner handler outlives this constructor and therefore copies aField; the references of
    // the outer lambda are used only while the page is being built.
    const auto addFlag = [&](const char* aName, bool TCfg::*aField) {
        auto* box =
            NamedComponent(new QCheckBox(QLatin1Char('#') + QString::fromLatin1(aName), grpEditorSwitches), aName);
        connect(box, &QCheckBox::toggled, this, [this, aField](bool aOn) { cfg.*aField = aOn; });
        switches->addWidget(box);
        return box;
    };
    cbExtraEditorHints = addFlag("cbExtraEditorHints", &TCfg::ExtraEditorHints);
    cbSnapCursorToZero =
        NamedComponent(new QCheckBox(QStringLiteral("#cbSnapCursorToZero"), grpEditorSwitches), "cbSnapCursorToZero");
    connect(cbSnapCursorToZero, &QCheckBox::toggled, this, &TSetupEditorPage::cbSnapCursorToZeroClick);
    switches->addWidget(cbSnapCursorToZero);
    cbWorkrangeMenu = addFlag("cbWorkrangeMenu", &TCfg::WorkRangeContextMenu);
    column->addWidget(grpEditorSwitches);
    column->addStretch();

    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

void TSetupEditorPage::Fill()
{
    loaded = false;
    // With undo off the list keeps its entry, so that switching undo on again offers that depth.
    // Negative stored depths become 0.
    if (cfg.Undo > 0)
        coboxUndo->setCurrentIndex(UndoItem(cfg.Undo));
    cfg.Undo = std::max(cfg.Undo, 0);
    cbUndo->setChecked(cfg.Undo > 0);
    // cbUndoClick returns early while loaded is false, so the panel has to be shown or hidden
    // here.
    NumUndoPanel->setVisible(cbUndo->isChecked());
    cbRedo->setChecked(cfg.Redo);
    cbExtraEditorHints->setChecked(cfg.ExtraEditorHints);
    ShowZeroSnap();
    cbWorkrangeMenu->setChecked(cfg.WorkRangeContextMenu);
    loaded = true;
}

void TSetupEditorPage::WriteOnOk()
{
    // The conditions are tested in order: unchanged colours or a read-only configuration end the
    // test before anything is written, and no message appears.
    if (colorsChanged && !ReadOnlyConfig() && !SaveEditorColors(colors))
        ShowSettingsNotWritten(this, window()->windowTitle(), ConfigFileName());
}

void TSetupEditorPage::showEvent(QShowEvent* aEvent)
{
    ShowZeroSnap();
    QWidget::showEvent(aEvent);
}

void TSetupEditorPage::ShowZeroSnap()
{
    // The click handler does not look at loaded; without the blocker, ticking the box here could
    // ask the time grid question.
    const QSignalBlocker quiet(cbSnapCursorToZero);
    cbSnapCursorToZero->setChecked(cfg.ZeroSnapCursor);
}

// Depth 0 in the copy means undo is off; the list itself is left alone.
void TSetupEditorPage::cbUndoClick(bool aChecked)
{
    if (!loaded)
        return;
    NumUndoPanel->setVisible(aChecked);
    if (!aChecked) {
        cfg.Undo = 0;
        return;
    }
    if (coboxUndo->currentIndex() < 0) {
        const QSignalBlocker quiet(coboxUndo);
        coboxUndo->setCurrentIndex(DesignedUndoItem);
    }
    // Called directly because the list has not changed and sends no signal of its own.
    coboxUndoChange(coboxUndo->currentIndex());
}

void TSetupEditorPage::coboxUndoChange(int aItem)
{
    if (loaded)
        cfg.Undo = UndoDepthOfItem(aItem);
}

void TSetupEditorPage::BtnEditorColorsClick()
{
    TWavEditorColorSetup dialog(this);
    dialog.SetColors(colors);
    // Cancelling leaves the page's record and colorsChanged as they were; an accepted dialog
    // counts as a change even with equal colours.
    if (dialog.exec() != QDialog::Accepted)
        return;
    colors = dialog.Colors();
    colorsChanged = true;
}

void TSetupEditorPage::cbSnapCursorToZeroClick(bool aChecked)
{
    // Only ticking can conflict. After a yes the grid is set to 0 and snapping is stored below;
    // any other answer leaves the grid as it is.
    if (aChecked && cfg.TimeGrid > 0) {
        if (AskTimeGridConflict(cbSnapCursorToZero, *texts, "QueryDisableTimeGrid") != QMessageBox::Yes) {
            // Unticking comes back here and stores the switch off.
            cbSnapCursorToZero->setChecked(false);
            return;
        }
        cfg.TimeGrid = 0;
    }
    cfg.ZeroSnapCursor = aChecked;
}
