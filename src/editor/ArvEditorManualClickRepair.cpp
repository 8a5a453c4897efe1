/*
 * Builds the tool window and drives one repair as a chain of queued calls. The button's handler
 * sets repairRunning, the first step shows the wait cursor and disables the button, the second
 * calls OnRepairClick, and the third undoes the first and clears the flag. That flag is the state
 * the methods share: while it is set, closeEvent refuses and the setters for the button and the
 * check boxes do nothing. The audio work belongs to whoever sets OnRepairClick, which receives the
 * form and can read the choices from it.
 */
#include "editor/ArvEditorManualClickRepair.h"

#include "controls/NamedComponent.h"
#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "editor/ArvEditorUtils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

TWavEditorManualClickRepairForm::TWavEditorManualClickRepairForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("WavEditorManualClickRepairForm"));
    setWindowTitle(QStringLiteral("#ManualClickRepair"));
    auto* column = new QVBoxLayout(this);
    ErrorLabel = NamedComponent(new QLabel(this), "ErrorLabel");
    ErrorLabel->setAlignment(Qt::AlignCenter);
    ErrorLabel->setWordWrap(true);
    cbLeft = NamedComponent(new QCheckBox(QStringLiteral("#LeftChannel"), this), "cbLeft");
    cbRight = NamedComponent(new QCheckBox(QStringLiteral("#RightChannel"), this), "cbRight");
    cbPop = NamedComponent(new QCheckBox(QStringLiteral("#RepairPops"), this), "cbPop");
    BtnRepair = NamedComponent(new TVclxButton(this), "BtnRepair");
    BtnRepair->setText(QStringLiteral("#Repair"));
    cbLeft->setChecked(true);
    cbRight->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(ErrorLabel), static_cast<QWidget*>(cbLeft), static_cast<QWidget*>(cbRight),
                       static_cast<QWidget*>(cbPop)})
        column->addWidget(w);
    column->addWidget(BtnRepair);
    connect(BtnRepair, &QAbstractButton::clicked, this, &TWavEditorManualClickRepairForm::BtnRepairClick);

    texts = new TTxtRscAdapter(this, "ArvEditorManualClickRepair.txr");
    // Runs once all children exist, and before the width is measured, because the minimum width
    // depends on the title as it then stands.
    TranslateComponent(*texts, this, true);
    // A wrapped text takes as little width as it can get: the window is as wide as its title
    // (beside the title bar's buttons) and lines of some forty characters need.
    const QFontMetrics metrics(font());
    // With a title 150 pixels wide, a font height of 16 and an average character of 7, this is
    // max(150 + 96, 280) = 280.
    setMinimumWidth(
        std::max(metrics.horizontalAdvance(windowTitle()) + 6 * metrics.height(), 40 * metrics.averageCharWidth()));
}

void TWavEditorManualClickRepairForm::PlaceBelow(const QWidget& aButton)
{
    // The size has to be settled first, since the placement must know how much room the window
    // takes.
    adjustSize();
    PlaceWindowOnScreen(*this, aButton.mapToGlobal(QPoint(0, aButton.height())));
}

void TWavEditorManualClickRepairForm::SetRepairEnabled(bool aOn)
{
    if (!repairRunning)
        BtnRepair->setEnabled(aOn);
}

QCheckBox* TWavEditorManualClickRepairForm::ChannelBox(int aChannel) const
{
    // Any channel but 0 and 1 gives null, which both callers test for.
    return aChannel == 0 ? cbLeft : aChannel == 1 ? cbRight : nullptr;
}

void TWavEditorManualClickRepairForm::SetChannelEnabled(int aChannel, bool aOn)
{
    if (QCheckBox* box = ChannelBox(aChannel); box && !repairRunning)
        box->setEnabled(aOn);
}

void TWavEditorManualClickRepairForm::SetRepairPops(bool aOn)
{
    if (!repairRunning)
        cbPop->setChecked(aOn);
}

bool TWavEditorManualClickRepairForm::IsChannelChecked(int aChannel) const
{
    const QCheckBox* box = ChannelBox(aChannel);
    return box && box->isChecked();
}

bool TWavEditorManualClickRepairForm::RepairPops() const { return cbPop->isChecked(); }

void TWavEditorManualClickRepairForm::SetErrorText(const QString& aText)
{
    ErrorLabel->setText(aText);
    adjustSize();
}

void TWavEditorManualClickRepairForm::closeEvent(QCloseEvent* aEvent)
{
    if (repairRunning) {
        aEvent->ignore();
        return;
    }
    // The notification comes after the base handler, so it is raised only for a close that was let
    // through.
    QWidget::closeEvent(aEvent);
    if (OnCloseNotify)
        OnCloseNotify(*this);
}

// Each step returns to the event loop first, so that the wait cursor and the disabled button
// show before the repair holds the window thread.
void TWavEditorManualClickRepairForm::BtnRepairClick()
{
    // Set before the first step is queued, so that a close arriving between the click and that
    // step is refused already.
    repairRunning = true;
    QMetaObject::invokeMethod(this, &TWavEditorManualClickRepairForm::RepairStep1, Qt::QueuedConnection);
}

void TWavEditorManualClickRepairForm::RepairStep1()
{
    savedCursor = cursor();
    setCursor(Qt::WaitCursor);
    BtnRepair->setEnabled(false);
    QMetaObject::invokeMethod(this, &TWavEditorManualClickRepairForm::RepairStep2, Qt::QueuedConnection);
}

void TWavEditorManualClickRepairForm::RepairStep2()
{
    // The callback runs to its end before the last step is queued; without one the button still
    // comes back.
    if (OnRepairClick)
        OnRepairClick(*this);
    QMetaObject::invokeMethod(this, &TWavEditorManualClickRepairForm::RepairStep3, Qt::QueuedConnection);
}

void TWavEditorManualClickRepairForm::RepairStep3()
{
    setCursor(savedCursor);
    // Enabled before it is given the focus, as a disabled widget cannot take it.
    BtnRepair->setEnabled(true);
    BtnRepair->setFocus();
    repairRunning = false;
}
