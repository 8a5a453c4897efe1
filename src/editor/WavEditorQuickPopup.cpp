// The volume tools of the wave view's tool bar: each runs its page button at once with the
// settings last used, or shows that button with its settings in a small pop-up below the tool.
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "controls/VclxToolBarButton.h"
#include "editor/EventHook.h"
#include "editor/WavEditor.h"
#include "effects/loudness/ArvLoudness.h"
#include "effects/loudness/ArvLoudnessCfgDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <initializer_list>
#include <utility>

namespace {

constexpr int CloseDelayMs = 50;

// The first column beyond the control, not its last one: x 24 and width 100 give 124. A control
// placed at Right() + 16 leaves 16 free columns between the two.
int Right(const QWidget* aControl) { return aControl->x() + aControl->width(); }
int Bottom(const QWidget* aControl) { return aControl->y() + aControl->height(); }

// Moves controls onto Parent, shown there.
void MoveOnto(QWidget* aParent, std::initializer_list<QWidget*> aControls)
{
    for (QWidget* w : aControls)
        if (w->parentWidget() != aParent) {
            // Qt hides a widget when its parent changes, so it must be shown again. A control
            // already on aParent is skipped and keeps its state.
            w->setParent(aParent);
            w->show();
        }
}

}   // namespace

// With quick mode on, the page's own button is clicked at once. Otherwise the tool works as a
// switch: while a pop-up is open, a click on a volume tool closes it and opens none.
void TWavEditor::VolumeToolClick(TVclxToolBarButton* aToolButton, QAbstractButton* aPageButton)
{
    // The scale mode has to be set before the page button is clicked or shown, and the dialog's
    // controls are brought in line with it.
    if (aToolButton == ui.BtnToolBarAutoScale || aToolButton == ui.BtnLRSync) {
        loudness->SetScaleMode(aToolButton == ui.BtnLRSync ? TArvLoudnessScaleMode::smSync
                                                        : TArvLoudnessScaleMode::smScale);
        loudnessDialog->UpdateControls();
    }
    if (volumeToolBarQuick)
        aPageButton->click();
    else if (quickPopup)
        CloseQuickPopup();
    else
        OpenQuickPopup(aToolButton, aPageButton);
}

// Builds the pop-up around the page's real controls, not copies, so their values and connections
// stay in use. While it is open the page lacks them; CloseQuickPopup has to bring them back.
void TWavEditor::OpenQuickPopup(QAbstractButton* aToolButton, QAbstractButton* aPageButton)
{
    CloseQuickPopup();
    auto* form = NamedComponent(new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
                                "QuickPopupForm");
    quickPopup = form;
    TEventHook::Install(form, [this](QEvent& aEvent) {
        if (aEvent.type() == QEvent::WindowDeactivate)
            CloseQuickPopupLater();
        return false;
    });
    auto* outer = new QFrame(form);
    outer->setFrameStyle(QFrame::Box | QFrame::Plain);
    outer->setLineWidth(1);
    auto* inner = new QWidget(outer);

    // Each branch places its controls and derives the size from the outermost ones. It must also
    // leave aPageButton in its final place, because the cancel button and the check box are
    // aligned to it afterwards.
    int width = 0, height = 0;
    if (aPageButton == ui.BtnAutoScale) {
        QWidget* panel = loudnessDialog->MainPanel();
        MoveOnto(inner, {panel, ui.BtnAutoScale});
        // The tool has already chosen the scale mode, so it cannot be changed in the pop-up.
        // CloseQuickPopup allows it again.
        loudnessDialog->SetAllowChangeScaleMode(false);
        ui.BtnAutoScale->move(HomeOf(ui.BtnAutoScale));
        width = Right(panel) + 16;
        height = HomeOf(ui.BtnAutoScale).y() + ui.BtnAutoScale->height() + 48;
    } else if (aPageButton == ui.BtnFadeIn || aPageButton == ui.BtnFadeOut) {
        const bool in = aPageButton == ui.BtnFadeIn;
        QWidget* edit = in ? static_cast<QWidget*>(ui.sedFadeIn) : ui.sedFadeOut;
        QWidget* unit = in ? ui.lblFadeInUnit : ui.lblFadeOutUnit;
        MoveOnto(inner, {ui.cbFadeLog, aPageButton, edit, unit});
        aPageButton->move(ui.cbFadeLog->x(), Bottom(ui.cbFadeLog) + 24);
        edit->move(Right(aPageButton) + 16, aPageButton->y() + 4);
        unit->move(Right(edit) + 2, edit->y() + 4);
        width = Right(unit) + 150;
        height = Bottom(aPageButton) + 48;
    } else {
        // Both silence tools start from this corner, and the other controls are placed relative to
        // the button. The two radio buttons serve both tools; only inserting needs the length
        // field as well.
        aPageButton->move(24, 24);
        if (aPageButton == ui.BtnSilence) {
            MoveOnto(inner, {ui.BtnSilence, ui.rbZeroSamples, ui.rb80dbNoise});
            ui.rbZeroSamples->move(Right(ui.BtnSilence) + 16, ui.BtnSilence->y());
            ui.rb80dbNoise->move(ui.rbZeroSamples->x(), Bottom(ui.BtnSilence) - ui.rb80dbNoise->height());
            height = Bottom(ui.BtnSilence) + 48;
        } else {
            MoveOnto(inner, {ui.BtnInsertSilence, ui.sedSilenceTime, ui.lblSilenceTimeUnit, ui.rbZeroSamples, ui.rb80dbNoise});
            ui.sedSilenceTime->move(Right(ui.BtnInsertSilence) + 16, ui.BtnInsertSilence->y() + 5);
            ui.lblSilenceTimeUnit->move(Right(ui.sedSilenceTime) + 2, ui.sedSilenceTime->y() + 4);
            ui.rbZeroSamples->move(Right(ui.BtnInsertSilence) + 16, Bottom(ui.BtnInsertSilence) + 4);
            ui.rb80dbNoise->move(ui.rbZeroSamples->x(), Bottom(ui.rbZeroSamples));
            height = Bottom(ui.rb80dbNoise) + 48;
        }
        width = Right(ui.rb80dbNoise) + 150;
    }

    auto* cancel = NamedComponent(new TVclxButton(inner), "BtnQuickCancel");
    cancel->setText(texts->Text("Cancel"));
    // Leaves 32 pixels to the right edge: in a pop-up 400 wide the button runs from 268 to 368.
    cancel->setGeometry(width - 100 - 32, aPageButton->y(), 100, aPageButton->height());
    connect(cancel, &QAbstractButton::clicked, this, &TWavEditor::CloseQuickPopupLater);
    auto* doNotShow = NamedComponent(new QCheckBox(texts->Text("DoNotShowAgainAndUseCurrentSettings"), inner),
                                     "cbDoNotShowAgain");
    // CloseQuickPopup finds this box by its object name and compares it with volumeToolBarQuick,
    // so the name and the starting state both matter.
    doNotShow->setChecked(volumeToolBarQuick);
    const int boxHeight = doNotShow->sizeHint().height();
    doNotShow->setGeometry(aPageButton->x(), height - boxHeight - 24, width - 4 - aPageButton->x(), boxHeight);

    form->resize(width, height);
    outer->setGeometry(0, 0, width, height);
    // One pixel in on each side, which keeps the outer frame's line visible.
    inner->setGeometry(1, 1, width - 2, height - 2);

    // Below the tool, or above it when the work area ends first; never beyond its right edge.
    const QRect area = aToolButton->screen()->availableGeometry();
    // QRect::bottom() and right() name the last pixel inside, hence the + 1. With a work area
    // ending at pixel 1039, a pop-up 200 high at y 900 would reach 1100, beyond 1040, and goes
    // above the tool.
    QPoint at = aToolButton->mapToGlobal(QPoint(0, aToolButton->height()));
    if (at.y() + height > area.bottom() + 1)
        at.setY(aToolButton->mapToGlobal(QPoint(0, 0)).y() - height);
    if (at.x() + width > area.right() + 1)
        at.setX(area.right() + 1 - width);
    form->move(at);
    form->show();
}

void TWavEditor::CloseQuickPopupLater()
{
    // Not inside the pop-up's own event: it may be the one that is closing it.
    QTimer::singleShot(CloseDelayMs, this, &TWavEditor::CloseQuickPopup);
}

// Stores the check box, returns the borrowed controls to their pages and only then disposes of the
// window. Controls still on it would be deleted along with it, as Qt deletes a widget's children.
void TWavEditor::CloseQuickPopup()
{
    // A delayed close may arrive after another one has done the work, as the cancel button and a
    // lost activation can each start one.
    if (!quickPopup)
        return;
    // The box counts however the pop-up is closed, by its cancel button too. A change is written
    // to the settings and shown in the other check boxes for the same option.
    if (const auto* box = quickPopup->findChild<QCheckBox*>("cbDoNotShowAgain");
        box && box->isChecked() != volumeToolBarQuick) {
        volumeToolBarQuick = box->isChecked();
        WriteEditorBool("ShowVolumeInToolBarQuick", volumeToolBarQuick);
        for (QCheckBox* quick : ui.cbShowVolumeInToolBarQuick)
            quick->setChecked(volumeToolBarQuick);
    }
    QWidget* panel = loudnessDialog->MainPanel();
    if (panel->parentWidget() != ui.TabVolScale) {
        MoveOnto(ui.TabVolScale, {panel});
        panel->move(16, 8);
    }
    loudnessDialog->SetAllowChangeScaleMode(true);
    MoveOnto(ui.TabVolScale, {ui.BtnAutoScale});
    // The controls of every tool are listed, whichever pop-up was open; MoveOnto leaves those
    // already on their page alone.
    MoveOnto(ui.TabVolFade, {ui.cbFadeLog, ui.BtnFadeIn, ui.BtnFadeOut, ui.sedFadeIn, ui.sedFadeOut, ui.lblFadeInUnit, ui.lblFadeOutUnit});
    MoveOnto(ui.TabVolSilence,
             {ui.BtnSilence, ui.BtnInsertSilence, ui.sedSilenceTime, ui.lblSilenceTimeUnit, ui.rbZeroSamples, ui.rb80dbNoise});
    PlaceVolumeControlsHome();
    // Freed once the event that closes it is over: the click of one of its buttons may be it.
    quickPopup->hide();
    quickPopup->deleteLater();
    // Cleared at once although the widget lives on until its deferred deletion, so the next tool
    // click opens a new pop-up.
    quickPopup = nullptr;
}
