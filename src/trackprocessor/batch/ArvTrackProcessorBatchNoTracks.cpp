/*
 * Asks by radio buttons how the tracks are to be found and shows only the further controls that
 * the chosen answer needs. One table drives it: a button's id is its row in Choices, so the
 * checked id leads both to the controls to show and to the scan mode reported. Continue stays
 * disabled until a first choice is clicked; pressing it just calls OnContinue, and the answers are
 * read through the getters.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchLayout.h"
#include "controls/VclxSpinEdit.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace {

// What each choice stands for and which of the further controls it needs.
struct TNoTracksChoice {
    const char* Name;
    TBatchScanMode Mode;
    bool NeedsNumber;
    bool NeedsFailMode;
};
// The order must match the members array in the constructor, which pairs row i with the i-th
// button and gives that button the id i.
constexpr std::array<TNoTracksChoice, 4> Choices{{
    {"rbNumTracksUnknownUseTrackScan", bsmScanAnyNumber, false, false},
    {"rbNumTracksFixedUseTrackScan", bsmScanFixedNumber, true, true},
    {"rbNumTracksFixedUseTrackByHand", bsmFixedNumberByHand, true, false},
    {"rbNumTracks1", bsmOneTrack, false, false},
}};

// Serves as the button's id in failModes, so ScanFailMode returns it unchanged.
constexpr int FailSetOneTrack = 1;

// The name is used twice: as the object name and, behind a "#", as the caption that Setup has
// translated.
QRadioButton* Choice(QWidget* aParent, const char* aName)
{
    return NamedComponent(new QRadioButton(QStringLiteral("#") + QLatin1String(aName), aParent), aName);
}

}   // namespace

TTrackProcessorBatchNoTracksForm::TTrackProcessorBatchNoTracksForm(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("TrackProcessorBatchNoTracksForm"));
    InfoLabel = NamedComponent(new QLabel(QStringLiteral("#NoTracksInfoText"), this), "InfoLabel");
    InfoLabel->setWordWrap(true);
    InfoLabel->setToolTip(QStringLiteral("#NoTracksInfoHint"));
    choices = new QButtonGroup(this);
    std::array<QRadioButton**, 4> members{&rbNumTracksUnknownUseTrackScan, &rbNumTracksFixedUseTrackScan,
                                          &rbNumTracksFixedUseTrackByHand, &rbNumTracks1};
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel);
    for (size_t i = 0; i < Choices.size(); ++i) {
        *members[i] = Choice(this, Choices[i].Name);
        choices->addButton(*members[i], int(i));
        layout->addWidget(*members[i]);
    }
    lblNumTracks = NamedComponent(new QLabel(QStringLiteral("#Tracks"), this), "lblNumTracks");
    sedNumTracks = NamedComponent(new TVclxSpinEdit(this), "sedNumTracks");
    sedNumTracks->SetMinValue(1);
    sedNumTracks->SetMaxValue(99);
    sedNumTracks->setMaxLength(2);
    sedNumTracks->SetValue(1);
    auto* number = new QHBoxLayout;
    number->addWidget(lblNumTracks);
    number->addWidget(sedNumTracks);
    number->addStretch();
    layout->addLayout(number);

    rgTrackScanFailMode =
        NamedComponent(new QGroupBox(QStringLiteral("#rgTrackScanFailMode"), this), "rgTrackScanFailMode");
    failModes = new QButtonGroup(this);
    rbTrackScanFailApplyNumTracks = Choice(rgTrackScanFailMode, "rbTrackScanFailApplyNumTracks");
    rbTrackScanFailSetNumTrack1 = Choice(rgTrackScanFailMode, "rbTrackScanFailSetNumTrack1");
    failModes->addButton(rbTrackScanFailApplyNumTracks, 0);
    failModes->addButton(rbTrackScanFailSetNumTrack1, FailSetOneTrack);
    // One of the two is checked from the start, so ScanFailMode does not give the -1 of a group
    // without a checked button.
    rbTrackScanFailSetNumTrack1->setChecked(true);
    auto* failLayout = new QVBoxLayout(rgTrackScanFailMode);
    failLayout->addWidget(rbTrackScanFailApplyNumTracks);
    failLayout->addWidget(rbTrackScanFailSetNumTrack1);
    layout->addWidget(rgTrackScanFailMode);

    BtnContinue = NamedComponent(new QPushButton(QStringLiteral("#Continue"), this), "BtnContinue");
    BtnContinue->setEnabled(false);
    layout->addLayout(ButtonRow({BtnContinue}));
    layout->addStretch();

    lblNumTracks->hide();
    sedNumTracks->hide();
    rgTrackScanFailMode->hide();
    // idClicked follows clicks only. Checking a button from code with setChecked leaves the
    // further controls and BtnContinue as they were.
    connect(choices, &QButtonGroup::idClicked, this, &TTrackProcessorBatchNoTracksForm::ChoiceClick);
    connect(BtnContinue, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a press without a handler does nothing.
        if (OnContinue)
            OnContinue();
    });
}

void TTrackProcessorBatchNoTracksForm::Setup(const TTxtRscAbstract& aTexts) { TranslateComponent(aTexts, this, true); }

void TTrackProcessorBatchNoTracksForm::ChoiceClick()
{
    // Reached only through a click on one of the choices, so a button is checked and its id is a
    // valid row.
    const TNoTracksChoice& choice = Choices[size_t(choices->checkedId())];
    // A number entered for an earlier choice must not outlive it: after 12 for a fixed scan, a
    // click on rbNumTracks1 sets the hidden box back to 1, and NumTracks gives 1.
    if (!choice.NeedsNumber)
        sedNumTracks->SetValue(1);
    lblNumTracks->setVisible(choice.NeedsNumber);
    sedNumTracks->setVisible(choice.NeedsNumber);
    rgTrackScanFailMode->setVisible(choice.NeedsFailMode);
    BtnContinue->setEnabled(true);
}

TBatchScanMode TTrackProcessorBatchNoTracksForm::ScanMode() const
{
    const int id = choices->checkedId();
    // The id is -1 while nothing is checked and must not reach the table as an index. Id 3 gives
    // bsmOneTrack, which has the same value as bsmScanDone, so the mode alone does not tell those
    // two apart.
    return id < 0 ? bsmNone : Choices[size_t(id)].Mode;
}

int TTrackProcessorBatchNoTracksForm::NumTracks() const { return sedNumTracks->Value(); }

int TTrackProcessorBatchNoTracksForm::ScanFailMode() const { return failModes->checkedId(); }
