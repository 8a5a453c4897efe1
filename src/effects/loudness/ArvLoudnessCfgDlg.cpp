/*
 * Builds the loudness controls on one panel and keeps them in step with a TArvLoudness object in
 * both directions. SetData fills the controls from the object; a change by the user goes through
 * Write, which stores it in the object and then emits OnChanged. The loading flag keeps the two
 * directions apart: while the controls are being filled, their signals get as far as Write and
 * stop there. The panel can be destroyed along with another window, so the public setters test
 * mainPanel before they touch a control on it.
 */
#include "effects/loudness/ArvLoudnessCfgDlg.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEditDouble.h"
#include "effects/loudness/ArvLoudness.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr double QuietestVolume = 0.00001;   // -100 dB, the bottom of the dB scale

// A group box holding two exclusive choices, one under the other.
QGroupBox* MakeChoiceGroup(QWidget* aParent, const char* aName, const char* aTitle, QRadioButton*& aFirst,
                           const char* aFirstName, QRadioButton*& aSecond, const char* aSecondName)
{
    // Qt makes radio buttons with the same parent exclusive, so both buttons need the group box as
    // their parent. A box per pair keeps a choice in one pair from clearing the other.
    auto* group = NamedComponent(new QGroupBox(QString::fromLatin1(aTitle), aParent), aName);
    auto* column = new QVBoxLayout(group);
    aFirst = NamedComponent(new QRadioButton(QLatin1Char('#') + QString::fromLatin1(aFirstName), group), aFirstName);
    aSecond = NamedComponent(new QRadioButton(QLatin1Char('#') + QString::fromLatin1(aSecondName), group), aSecondName);
    column->addWidget(aFirst);
    column->addWidget(aSecond);
    return group;
}
}   // namespace

TArvLoudnessConfigDialog::TArvLoudnessConfigDialog(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("ArvLoudnessConfigDialog"));
    FormLayout = new QGridLayout(this);
    mainPanel = NamedComponent(new QWidget(this), "LoudnessPanel");
    FormLayout->addWidget(mainPanel, 0, 0);
    auto* grid = new QGridLayout(mainPanel);

    rgVolScaleMode = MakeChoiceGroup(mainPanel, "rgVolScaleMode", "#rgVolScaleMode", rbScalePeak, "rbScalePeak",
                                     rbScaleMean, "rbScaleMean");
    rgVolScaleLoudness = MakeChoiceGroup(mainPanel, "rgVolScaleLoudness", "#rgVolScaleLoudness", rbScaleLevel,
                                         "rbScaleLevel", rbScaleHuman, "rbScaleHuman");
    grid->addWidget(rgVolScaleMode, 0, 0);
    grid->addWidget(rgVolScaleLoudness, 0, 1);

    grpVolume = NamedComponent(new QGroupBox(QStringLiteral("#Volume"), mainPanel), "grpVolume");
    auto* volume = new QGridLayout(grpVolume);
    rbScale = NamedComponent(new QRadioButton(QStringLiteral("#rbScale"), grpVolume), "rbScale");
    sedVolume = NamedComponent(new TVclxSpinEditDouble(grpVolume), "sedVolume");
    sedVolume->SetCommaDigits(1);
    sedVolume->SetIncrement(1.0);
    sedVolume->setFixedWidth(80);
    lblVolumeMode = NamedComponent(new QLabel(grpVolume), "lblVolumeMode");
    rbSyncLR = NamedComponent(new QRadioButton(QStringLiteral("#rbSyncLR"), grpVolume), "rbSyncLR");
    volume->addWidget(rbScale, 0, 0);
    volume->addWidget(sedVolume, 0, 1);
    volume->addWidget(lblVolumeMode, 0, 2);
    volume->setColumnStretch(3, 1);
    volume->addWidget(rbSyncLR, 1, 0, 1, 4);
    grid->addWidget(grpVolume, 1, 0, 1, 2);

    cbMaintainRatio =
        NamedComponent(new QCheckBox(QStringLiteral("#cbMaintainStereoRatio"), mainPanel), "cbMaintainRatio");
    cbClipProtection =
        NamedComponent(new QCheckBox(QStringLiteral("#cbClipProtection"), mainPanel), "cbClipProtection");
    grid->addWidget(cbMaintainRatio, 2, 0, 1, 2);
    grid->addWidget(cbClipProtection, 3, 0, 1, 2);

    // Only the checked side of each pair reports, so one click is one change.
    auto onChoice = [this](QRadioButton* aButton, auto aWrite) {
        connect(aButton, &QRadioButton::toggled, this, [this, aWrite](bool aChecked) {
            if (aChecked)
                Write(aWrite);
        });
    };
    onChoice(rbScalePeak, [](TArvLoudness& d) { d.SetPeakMode(TArvLoudnessPeakMode::pmMax); });
    onChoice(rbScaleMean, [](TArvLoudness& d) { d.SetPeakMode(TArvLoudnessPeakMode::pmAvg); });
    onChoice(rbScaleLevel, [](TArvLoudness& d) { d.SetHumanMode(false); });
    onChoice(rbScaleHuman, [](TArvLoudness& d) { d.SetHumanMode(true); });
    onChoice(rbScale, [this](TArvLoudness& d) {
        // This runs inside Write and therefore not while loading, which is why FillControls has to
        // call ShowScaleMode itself.
        ShowScaleMode(true);
        d.SetScaleMode(TArvLoudnessScaleMode::smScale);
    });
    onChoice(rbSyncLR, [this](TArvLoudness& d) {
        ShowScaleMode(false);
        d.SetScaleMode(TArvLoudnessScaleMode::smSync);
    });
    // A check box has no partner to report for it, so both of its states are written, unlike those
    // of the radio buttons.
    connect(cbMaintainRatio, &QCheckBox::toggled, this,
            [this](bool aOn) { Write([aOn](TArvLoudness& d) { d.SetMaintainStereoRatio(aOn); }); });
    connect(cbClipProtection, &QCheckBox::toggled, this,
            [this](bool aOn) { Write([aOn](TArvLoudness& d) { d.SetClippingProtection(aOn); }); });
    connect(sedVolume, &TVclxSpinEditDouble::OnChange, this, &TArvLoudnessConfigDialog::sedVolumeChange);

    // Comes after the controls because it translates the captions that exist by now; the panel
    // then takes its size from the final texts.
    Texts = new TTxtRscAdapter(this, "arvloudnessconfigdialog.txr");
    mainPanel->adjustSize();
}

// The QPointer is null if the panel has already died with another window, and the delete then does
// nothing. A panel still inside the dialog leaves its parent as it is deleted, so the QWidget
// destructor does not delete it again.
TArvLoudnessConfigDialog::~TArvLoudnessConfigDialog()
{
    // A panel moved into another window would outlive the dialog that drives it.
    delete mainPanel.data();
}

void TArvLoudnessConfigDialog::SetData(TArvLoudness* aValue)
{
    // The same object again leaves the controls untouched, so UpdateControls passes through
    // nullptr to get beyond this test.
    if (aValue == data)
        return;
    // After nullptr the controls keep their last values, but Write ignores them until another
    // object is set.
    data = aValue;
    if (data && mainPanel)
        FillControls();
}

void TArvLoudnessConfigDialog::UpdateControls()
{
    TArvLoudness* const shown = data;
    SetData(nullptr);
    SetData(shown);
}

void TArvLoudnessConfigDialog::SetEnabled(bool aValue)
{
    enabled = aValue;
    // A panel moved to another window no longer inherits the enabled state of the dialog, so it is
    // set on both.
    setEnabled(aValue);
    if (mainPanel)
        mainPanel->setEnabled(aValue);
}

void TArvLoudnessConfigDialog::SetAllowChangeScaleMode(bool aValue)
{
    if (aValue == allowChangeScaleMode)
        return;
    allowChangeScaleMode = aValue;
    if (mainPanel)
        UpdateScaleModeEnabling();
}

void TArvLoudnessConfigDialog::FillControls()
{
    loading = true;
    const bool stereo = data->Stereo();
    // A mono object is shown as scaling whatever mode it holds. Its stored mode stays as it is,
    // because loading blocks the write.
    const bool scale = !stereo || data->ScaleMode() == TArvLoudnessScaleMode::smScale;
    (scale ? rbScale : rbSyncLR)->setChecked(true);
    ShowScaleMode(scale);
    // Has to follow the choice of the radio button, since it reads which of the two is checked.
    UpdateScaleModeEnabling();
    (data->PeakMode() == TArvLoudnessPeakMode::pmAvg ? rbScaleMean : rbScalePeak)->setChecked(true);
    (data->HumanMode() ? rbScaleHuman : rbScaleLevel)->setChecked(true);
    cbMaintainRatio->setChecked(data->MaintainStereoRatio());
    cbClipProtection->setChecked(data->ClippingProtection());
    ShowVolume();
    loading = false;
}

void TArvLoudnessConfigDialog::ShowVolume()
{
    // Changing the limits or the value can fire OnChange, and the clamped or rounded number would
    // then be written back as the volume. The old flag is put back at the end, so a call from
    // FillControls does not end its loading early.
    const bool wasLoading = std::exchange(loading, true);
    if (data->VolumeMode() == TArvLoudnessVolumeMode::vmDB) {
        lblVolumeMode->setText(QStringLiteral("dB"));
        sedVolume->SetMaxValue(0);
        sedVolume->SetMinValue(-100);
        // A volume of 0.5 shows as about -6.0. Zero is raised to QuietestVolume and shows as -100,
        // where the logarithm alone would give minus infinity.
        sedVolume->SetValue(20 * std::log10(std::max(double(data->Volume()), QuietestVolume)));
    } else {
        lblVolumeMode->setText(QStringLiteral("%"));
        sedVolume->SetMaxValue(100);
        sedVolume->SetMinValue(1);
        // A volume of 0.005 would be 0.5 % and shows as 1, the lower limit; the object keeps
        // 0.005.
        sedVolume->SetValue(std::max(double(data->Volume()) * 100, 1.0));
    }
    loading = wasLoading;
}

void TArvLoudnessConfigDialog::ShowScaleMode(bool aScale)
{
    sedVolume->setVisible(aScale);
    lblVolumeMode->setVisible(aScale);
    cbMaintainRatio->setVisible(aScale && data && data->Stereo());
}

void TArvLoudnessConfigDialog::UpdateScaleModeEnabling()
{
    const bool stereo = data && data->Stereo();
    // The checked button stays enabled even when changes are not allowed, so the current mode
    // remains readable. For a mono object rbSyncLR is disabled in either case.
    rbScale->setEnabled(allowChangeScaleMode || rbScale->isChecked());
    rbSyncLR->setEnabled(stereo && (allowChangeScaleMode || rbSyncLR->isChecked()));
}

template <typename TWrite>
void TArvLoudnessConfigDialog::Write(TWrite aWrite)
{
    if (loading || !data)
        return;
    // The object is written before the signal goes out, so a listener that reads it finds the new
    // value.
    aWrite(*data);
    emit OnChanged();
}

void TArvLoudnessConfigDialog::sedVolumeChange()
{
    // A text that is no volume within the range (yet) changes nothing.
    if (!sedVolume->IsValueValid())
        return;
    const double value = sedVolume->Value();
    // Reverses the conversion in ShowVolume: -6 dB gives 10^(-0.3), about 0.501, and 50 % gives
    // 0.5. The test of data comes first because the box can change while no object is set.
    const bool db = data && data->VolumeMode() == TArvLoudnessVolumeMode::vmDB;
    Write([value, db](TArvLoudness& d) { d.SetVolume(float(db ? std::pow(10.0, value / 20) : value / 100)); });
}
