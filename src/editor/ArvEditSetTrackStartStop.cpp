/*
 * Asks whether a track boundary set inside an existing track should move that track's edge or
 * split it. AskTrackInsideChoice builds the dialog, picks the start or stop texts, preselects the
 * first option, places the window and runs it modally, then turns the checked button into the
 * result. The dialog itself only holds the buttons and their numbering, 0 to 2 with -1 for none.
 */
#include "editor/ArvEditSetTrackStartStop.h"

#include "controls/NamedComponent.h"
#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"
#include "editor/ArvEditorUtils.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

TArvEditSetTrackStartStopForm::TArvEditSetTrackStartStopForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvEditSetTrackStartStopForm"));
    setWindowTitle(QStringLiteral("Track Start / Stop"));
    auto* layout = new QVBoxLayout(this);
    RadioButton1 = NamedComponent(new QRadioButton(this), "RadioButton1");
    RadioButton2 = NamedComponent(new QRadioButton(this), "RadioButton2");
    RadioButton3 = NamedComponent(new QRadioButton(this), "RadioButton3");
    RadioButton3->hide();
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3})
        layout->addWidget(b);
    // This row is created without a parent; addLayout below hands it to the main layout, while the
    // widgets belong to the dialog.
    auto* buttons = new QHBoxLayout;
    Button1 = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "Button1");
    Button2 = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "Button2");
    Button1->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    Texts = new TTxtRscAdapter(this, "arveditsettrackstartstop.txr");
}

// Texts are looked up by key in the adapter made at the end of the constructor. Only the caption
// and the first option differ between start and stop; the split option is shared.
void TArvEditSetTrackStartStopForm::SetForm(const char* aCaption, const char* aMove)
{
    setWindowTitle(Texts->Text(aCaption));
    RadioButton1->setText(Texts->Text(aMove));
    RadioButton2->setText(Texts->Text("rbSplitExistingTrack"));
    RadioButton3->hide();
}

void TArvEditSetTrackStartStopForm::SetStartForm() { SetForm("capSetTrackStart", "rbMoveExistingTrackStart"); }

void TArvEditSetTrackStartStopForm::SetStopForm() { SetForm("capSetTrackStop", "rbMoveExistingTrackStop"); }

int TArvEditSetTrackStartStopForm::GetChoice() const
{
    if (RadioButton1->isChecked())
        return 0;
    if (RadioButton2->isChecked())
        return 1;
    return RadioButton3->isChecked() ? 2 : -1;
}

void TArvEditSetTrackStartStopForm::SetChoice(int aChoice)
{
    // Out-of-range values are pulled in, so 7 checks the third button and -5 becomes -1, which
    // matches no index and leaves all three unchecked.
    const int choice = std::clamp(aChoice, -1, 2);
    QRadioButton* const buttons[] = {RadioButton1, RadioButton2, RadioButton3};
    // Exclusive buttons cannot all be unchecked; the group rule is lifted while they are set.
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(i == choice);
        buttons[i]->setAutoExclusive(true);
    }
}

void TArvEditSetTrackStartStopForm::PlaceAt(const QPoint& aScreenPoint)
{
    // The size must be settled before placement, so call this after the texts are set, as they
    // determine how wide the window gets.
    adjustSize();
    PlaceWindowOnScreen(*this, aScreenPoint);
}

TTrackInsideChoice AskTrackInsideChoice(QWidget& aOwner, bool aStop, const QPoint& aScreenPoint)
{
    TArvEditSetTrackStartStopForm dialog(&aOwner);
    // The dialog takes over the owner's stay-on-top state, as it could otherwise open behind an
    // owner that is kept on top. Changing a window flag hides a visible window, so this is done
    // before exec.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, aOwner.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    if (aStop)
        dialog.SetStopForm();
    else
        dialog.SetStartForm();
    dialog.SetChoice(0);
    dialog.PlaceAt(aScreenPoint);
    // Cancel, Escape and the close button all end here, whichever option is checked.
    if (dialog.exec() != QDialog::Accepted)
        return TTrackInsideChoice::Cancel;
    switch (dialog.GetChoice()) {
    case 0:
        return TTrackInsideChoice::MoveBoundary;
    case 1:
        return TTrackInsideChoice::Split;
    // Covers -1 and also 2, the hidden third button, which has no outcome of its own here.
    default:
        return TTrackInsideChoice::Cancel;
    }
}
