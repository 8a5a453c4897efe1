/*
 * Runs a noise reduction in two passes: Execute has the engine extract a noise profile, may wait
 * while the user looks at it, and then reduces the noise. The controls hold the full settings;
 * SettingsFromControls collects them when a run, a save or a separate engine needs them, and just
 * the transform size and sample rate reach the engine earlier. Two flags carry the user's answer
 * from the Apply buttons to the waiting run. InfoPaintBoxPaint draws the engine's profile and
 * mask. The controls must exist before SetSampleRate or LoadProfile is called, as both work on
 * them.
 */
#include "filters/fftnoise/ArvFilterFFTNoise.h"

#include "filters/base/ArvFilterCfgManager.h"
#include "filters/base/ArvFilterFormPanels.h"
#include "foundation/ArvUtils.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Execute gives the picture this fixed height for the run, whatever height it had before.
constexpr int ProfilePictureHeight = 128;
constexpr int TopMargin = 17;   // y of 0 dB in the profile picture

QCheckBox* MakeBox(QWidget* aParent, const char* aName, const char* aCaption)
{
    return NamedComponent(new QCheckBox(QString::fromLatin1(aCaption), aParent), aName);
}

QLabel* CaptionLabel(QWidget* aParent, const char* aCaption)
{
    return new QLabel(QString::fromLatin1(aCaption), aParent);
}

// Rounds to the nearest Hz, because a value such as 21.9 is not exact in binary and cutting could
// lose 1 Hz; 21.9 gives 21900.
int KHzToHz(double aKHz) { return int(std::lrint(aKHz * 1000)); }

}   // namespace

// The order matters: panels first, then the texts that go into them and the engine, then the rate
// and the presets, and the profile last.
TFFTNoiseFilterForm::TFFTNoiseFilterForm(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("FFTNoiseFilterForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    BuildCfgPanel();
    BuildInteractivePanel();

    Texts = new TTxtRscAdapter(this, "arvfilterfftnoise.txr");
    AutoText = Texts->Text("Auto");
    // Replaces the placeholder that BuildCfgPanel put in before the texts were loaded; the item
    // must stay at index 0.
    coBoxFFTSize->setItemText(0, AutoText);
    engine.SetTexts({Texts->GetText("ProgressVolume"), Texts->GetText("ProgressRandom"),
                     Texts->GetText("ProgressOptimize"), Texts->GetText("ProgressNoise"),
                     Texts->GetText("ProgressProfile"), Texts->GetText("ProgressExtract"),
                     Texts->GetText("ProgressReduce"), Texts->GetText("channel")});
    // A virtual call from the base constructor would not reach this class, so the rate is handed
    // to the engine here. It needs the size box and its label, which ApplyFFTSize uses.
    SetSampleRate(SampleRate());

    for (const TFFTNoisePreset& preset : FFTNoisePresets) {
        // The preset is added under its translated name and then filled one key at a time through
        // the index it got.
        const int i = AddPreset(Texts->GetText(preset.Key));
        for (const auto& [key, value] : preset.Values)
            SetPresetValue(i, key, value);
    }
    LoadProfile();
}

// Each line of the grid takes its number from row, through the line helper or with row++ on its
// last widget. A line that does not advance row would share its cells with the next one.
void TFFTNoiseFilterForm::BuildCfgPanel()
{
    CfgPanel = NamedComponent(new QWidget, "CfgPanel");
    auto* grid = new QGridLayout(CfgPanel);
    grid->setContentsMargins(4, 4, 4, 4);
    int row = 0;
    // The value and the extra widget may be null, which leaves their cells empty.
    auto line = [&](QWidget* aFirst, QWidget* aValue, QWidget* aExtra = nullptr) {
        grid->addWidget(aFirst, row, 0);
        if (aValue)
            grid->addWidget(aValue, row, 1);
        if (aExtra)
            grid->addWidget(aExtra, row, 2);
        ++row;
    };

    ReductionFactorTrackBar = NamedComponent(new TVclxHTrackBar(CfgPanel), "ReductionFactorTrackBar");
    // The bar and the spin edit beside it copy their values into each other, so their ranges must
    // stay equal.
    ReductionFactorTrackBar->SetMin(50);
    ReductionFactorTrackBar->SetMax(150);
    ReductionFactorTrackBar->setMinimumSize(160, 26);
    ReductionFactorTrackBar->setToolTip(QStringLiteral("#HintReductionFactorTrackBar"));
    sedReductionFactor = MakeFilterSpinEdit(CfgPanel, "sedReductionFactor", 50, 150);
    sedReductionFactor->setToolTip(QStringLiteral("#HintReductionFactorTrackBar"));
    grid->addWidget(CaptionLabel(CfgPanel, "#itmReductionFactor"), row++, 0, 1, 3);
    auto* reduction = new QHBoxLayout;
    reduction->addWidget(ReductionFactorTrackBar, 1);
    reduction->addWidget(sedReductionFactor);
    reduction->addWidget(CaptionLabel(CfgPanel, "%"));
    grid->addLayout(reduction, row++, 0, 1, 3);

    coBoxFFTSize = NamedComponent(new QComboBox(CfgPanel), "coBoxFFTSize");
    // Item 0 is the automatic choice and item i + 1 stands for FFTNoiseSizes[i]. LoadSettings,
    // SettingsFromControls and ApplyFFTSize count on this offset.
    coBoxFFTSize->addItem(QStringLiteral("Auto"));
    for (const int size : FFTNoiseSizes)
        coBoxFFTSize->addItem(QString::number(size));
    coBoxFFTSize->setToolTip(QStringLiteral("#HintFFTSize"));
    FFTAutoLabel = NamedComponent(new QLabel(CfgPanel), "FFTAutoLabel");
    line(CaptionLabel(CfgPanel, "#itmFFTSize"), coBoxFFTSize, FFTAutoLabel);

    sedAvgNoiseProfile = MakeFilterSpinEdit(CfgPanel, "sedAvgNoiseProfile", 0, 30);
    line(CaptionLabel(CfgPanel, "#itmAvgProfile"), sedAvgNoiseProfile);

    // The two ranges are shifted by 0.1 so that the gap the change handlers keep fits at both
    // ends: 21.9 with 22.0, and 0.0 with 0.1.
    sedProfileLoFrequency = MakeFilterSpinEditTenths(CfgPanel, "sedProfileLoFrequency", 0.0, 21.9);
    sedProfileHiFrequency = MakeFilterSpinEditTenths(CfgPanel, "sedProfileHiFrequency", 0.1, 22.0);
    for (QWidget* w : {static_cast<QWidget*>(sedProfileLoFrequency), static_cast<QWidget*>(sedProfileHiFrequency)})
        w->setToolTip(QStringLiteral("#HintProfileLoHiFrequency"));
    line(CaptionLabel(CfgPanel, "#itmProfileFrequency"), sedProfileLoFrequency, sedProfileHiFrequency);

    cbInterpolateLoFrequency = MakeBox(CfgPanel, "cbInterpolateLoFrequency", "#cbInterpolateLoFrequency");
    sedInterpolationFrequency = MakeFilterSpinEditTenths(CfgPanel, "sedInterpolationFrequency", 0.5, 8.0);
    line(cbInterpolateLoFrequency, sedInterpolationFrequency);
    cbNoChangeLoFrequency = MakeBox(CfgPanel, "cbNoChangeLoFrequency", "#cbNoChangeLoFrequency");
    sedNoChangeLoFrequency = MakeFilterSpinEditTenths(CfgPanel, "sedNoChangeLoFrequency", 0.1, 5.0);
    line(cbNoChangeLoFrequency, sedNoChangeLoFrequency);

    sedMinNoise = MakeFilterSpinEdit(CfgPanel, "sedMinNoise", -150, -80, 5);
    line(CaptionLabel(CfgPanel, "#itmMinNoise"), sedMinNoise);
    cbNoiseLimit = MakeBox(CfgPanel, "cbNoiseLimit", "#itmNoiseClip");
    sedNoiseLimit = MakeFilterSpinEdit(CfgPanel, "sedNoiseLimit", -90, -5, 5);
    line(cbNoiseLimit, sedNoiseLimit);
    cbDynamicFloor = MakeBox(CfgPanel, "cbDynamicFloor", "#itmFloorDynamics");
    sedDynamicFloor = MakeFilterSpinEdit(CfgPanel, "sedDynamicFloor", 0, 40);
    line(cbDynamicFloor, sedDynamicFloor);
    cbLowPass = MakeBox(CfgPanel, "cbLowPass", "#itmLowPass");
    sedLowpass = MakeFilterSpinEdit(CfgPanel, "sedLowpass", 0, 24);
    line(cbLowPass, sedLowpass);

    cbNotch = MakeBox(CfgPanel, "cbNotch", "#NotchFilter");
    // The panel is shown and hidden as a whole with its box, where the plain values above are just
    // enabled and disabled.
    NotchPanel = NamedComponent(new QWidget(CfgPanel), "NotchPanel");
    auto* notch = new QHBoxLayout(NotchPanel);
    notch->setContentsMargins(0, 0, 0, 0);
    sedNotchLoFrequency = MakeFilterSpinEdit(NotchPanel, "sedNotchLoFrequency", 10, 150);
    sedNotchHiFrequency = MakeFilterSpinEdit(NotchPanel, "sedNotchHiFrequency", 10, 150);
    BtnNotch50 = MakeFilterButton(NotchPanel, "BtnNotch50", "&50 Hz");
    BtnNotch60 = MakeFilterButton(NotchPanel, "BtnNotch60", "&60 Hz");
    notch->addWidget(CaptionLabel(NotchPanel, "#itmNotchFrequency"));
    for (QWidget* w : std::initializer_list<QWidget*>{sedNotchLoFrequency, sedNotchHiFrequency, BtnNotch50, BtnNotch60})
        notch->addWidget(w);
    grid->addWidget(cbNotch, row, 0);
    grid->addWidget(NotchPanel, row++, 1, 1, 2);
    cbRumpel = MakeBox(CfgPanel, "cbRumpel", "#RumpelFilter");
    RumpelPanel = NamedComponent(new QWidget(CfgPanel), "RumpelPanel");
    auto* rumble = new QHBoxLayout(RumpelPanel);
    rumble->setContentsMargins(0, 0, 0, 0);
    sedRumpelLoFrequency = MakeFilterSpinEdit(RumpelPanel, "sedRumpelLoFrequency", 10, 150);
    rumble->addWidget(CaptionLabel(RumpelPanel, "#itmRumpelFrequency"));
    rumble->addWidget(sedRumpelLoFrequency);
    rumble->addStretch();
    grid->addWidget(cbRumpel, row, 0);
    grid->addWidget(RumpelPanel, row++, 1, 1, 2);

    cbExtractNoise = MakeBox(CfgPanel, "cbExtractNoise", "#cbExtractNoise");
    grid->addWidget(cbExtractNoise, row++, 0, 1, 3);
    cbQuery = MakeBox(CfgPanel, "cbQuery", "#cbQuery");
    grid->addWidget(cbQuery, row++, 0, 1, 3);

    const TUserProfileControls profile = MakeUserProfilePanel(CfgPanel, "userProfilePanel");
    userProfilePanel = profile.Panel;
    coBoxUserCfg = profile.Combo;
    BtnUserCfgSave = profile.Save;
    BtnUserCfgDelete = profile.Delete;
    grid->addWidget(userProfilePanel, row++, 0, 1, 3);

    const TCfgButtonRow buttons = MakeCfgButtonRow(CfgPanel, "BtnDefault");
    BtnDefault = buttons.Default;
    CfgBtnOk = buttons.Ok;
    CfgBtnCancel = buttons.Cancel;
    grid->addLayout(buttons.Row, row++, 0, 1, 3);
    CfgPanel->hide();
    AddToInfoPanel(CfgPanel);

    // For controls whose change has no effect on another control: the value is read when it is
    // needed, so marking the settings is enough.
    const auto changed = [this] { SettingsChanged(); };
    connect(ReductionFactorTrackBar, &TVclxHTrackBar::OnChange, this,
            &TFFTNoiseFilterForm::ReductionFactorTrackBarChange);
    connect(sedReductionFactor, &TVclxCustomSpinEdit::OnChange, this, &TFFTNoiseFilterForm::sedReductionFactorChange);
    connect(coBoxFFTSize, &QComboBox::currentIndexChanged, this, &TFFTNoiseFilterForm::coBoxFFTSizeChange);
    // clicked does not come from setChecked, so LoadSettings has to call these three handlers
    // itself.
    connect(cbNoChangeLoFrequency, &QCheckBox::clicked, this, &TFFTNoiseFilterForm::cbNoChangeLoFrequencyClick);
    connect(cbInterpolateLoFrequency, &QCheckBox::clicked, this, &TFFTNoiseFilterForm::cbInterpolateLoFrequencyClick);
    connect(cbExtractNoise, &QCheckBox::clicked, this, &TFFTNoiseFilterForm::cbExtractNoiseClick);
    connect(sedProfileLoFrequency, &TVclxCustomSpinEdit::OnChange, this,
            &TFFTNoiseFilterForm::sedProfileLoFrequencyChange);
    connect(sedProfileHiFrequency, &TVclxCustomSpinEdit::OnChange, this,
            &TFFTNoiseFilterForm::sedProfileHiFrequencyChange);
    // A ticked box enables its value, or shows its panel.
    const std::pair<QCheckBox*, QWidget*> enables[] = {
        {cbNoiseLimit, sedNoiseLimit}, {cbLowPass, sedLowpass}, {cbDynamicFloor, sedDynamicFloor}};
    // The captures copy the pointers, because box and value refer to elements of the local array,
    // which is gone when a click arrives.
    for (const auto& [box, value] : enables)
        connect(box, &QCheckBox::clicked, this, [this, box = box, value = value] {
            SettingsChanged();
            value->setEnabled(box->isChecked());
        });
    for (const auto& [box, panel] : {std::pair<QCheckBox*, QWidget*>{cbNotch, NotchPanel}, {cbRumpel, RumpelPanel}})
        connect(box, &QCheckBox::clicked, this, [this, box = box, panel = panel] {
            SettingsChanged();
            panel->setVisible(box->isChecked());
        });
    connect(cbQuery, &QCheckBox::clicked, this, changed);
    // The reduction factor and the two profile frequencies are left out, since each of them has a
    // handler that also adjusts its partner.
    const std::initializer_list<TVclxCustomSpinEdit*> settingEdits = {sedAvgNoiseProfile,
                                                                      sedInterpolationFrequency,
                                                                      sedNoChangeLoFrequency,
                                                                      sedMinNoise,
                                                                      sedNoiseLimit,
                                                                      sedDynamicFloor,
                                                                      sedLowpass,
                                                                      sedNotchLoFrequency,
                                                                      sedNotchHiFrequency,
                                                                      sedRumpelLoFrequency};
    for (TVclxCustomSpinEdit* e : settingEdits)
        connect(e, &TVclxCustomSpinEdit::OnChange, this, changed);
    // Sets both ends of the band, 3 Hz to each side of the mains frequency: 50 gives 47 to 53.
    // SetQuickSettings uses the same width.
    const auto notchButton = [this](int lo, int hi) {
        sedNotchLoFrequency->SetValue(lo);
        sedNotchHiFrequency->SetValue(hi);
    };
    connect(BtnNotch50, &QPushButton::clicked, this, [notchButton] { notchButton(47, 53); });
    connect(BtnNotch60, &QPushButton::clicked, this, [notchButton] { notchButton(57, 63); });
    connect(BtnDefault, &QPushButton::clicked, this, [this] { LoadDefaults(); });
}

// The panel stays hidden except while WaitForApply waits for one of its two buttons.
void TFFTNoiseFilterForm::BuildInteractivePanel()
{
    InteractivePanel = NamedComponent(new QWidget(DesktopPanel), "InteractivePanel");
    auto* row = new QHBoxLayout(InteractivePanel);
    row->setContentsMargins(4, 2, 4, 4);
    row->addStretch();
    BtnApply = MakeFilterButton(InteractivePanel, "BtnApply", "#ApplyRegion");
    BtnApplyAll = MakeFilterButton(InteractivePanel, "BtnApplyAll", "#ApplyAll");
    row->addWidget(BtnApply);
    row->addWidget(BtnApplyAll);
    DesktopPanel->layout()->addWidget(InteractivePanel);
    InteractivePanel->hide();
    connect(BtnApply, &QPushButton::clicked, this, [this] {
        // The flag must be set before Answered, because the wait looks at the flags to see whether
        // it may end.
        ApplyRegionPressed = true;
        Answered();
    });
    connect(BtnApplyAll, &QPushButton::clicked, this, &TFFTNoiseFilterForm::BtnApplyAllClick);
}

// Fills the controls and then runs the handlers that setChecked does not trigger. A new setting
// has to be added both here and in SettingsFromControls, or it is lost on the next save.
void TFFTNoiseFilterForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TFFTNoiseSettings s = ReadFFTNoiseSettings(aIni, aSection, GetVersionNumber());
    ReductionFactorTrackBar->SetPos(s.ReductionFactor);
    // Called directly, so that the spin edit takes the value even if the bar already stood there.
    ReductionFactorTrackBarChange();
    const auto size = std::ranges::find(FFTNoiseSizes, s.Size);
    // A size that is not in the list falls back to item 0, the automatic choice; the first size in
    // the list gives index 1.
    coBoxFFTSize->setCurrentIndex(size == FFTNoiseSizes.end() ? 0 : int(size - FFTNoiseSizes.begin()) + 1);
    sedAvgNoiseProfile->SetValue(s.AvgNoiseProfile);
    sedLowpass->SetValue(s.Lowpass);
    cbLowPass->setChecked(s.LowpassEnabled);
    sedLowpass->setEnabled(s.LowpassEnabled);
    cbNoiseLimit->setChecked(s.NoiseLimitEnabled);
    sedNoiseLimit->SetValue(s.NoiseLimit);
    sedNoiseLimit->setEnabled(s.NoiseLimitEnabled);
    sedMinNoise->SetValue(s.NoiseMinimum);
    cbDynamicFloor->setChecked(s.DynamicFloorEnabled);
    sedDynamicFloor->SetValue(s.DynamicFloor);
    sedDynamicFloor->setEnabled(s.DynamicFloorEnabled);
    cbNotch->setChecked(s.Notch);
    NotchPanel->setVisible(s.Notch);
    sedNotchLoFrequency->SetValue(s.NotchLoFrequency);
    sedNotchHiFrequency->SetValue(s.NotchHiFrequency);
    cbRumpel->setChecked(s.Rumbling);
    RumpelPanel->setVisible(s.Rumbling);
    sedRumpelLoFrequency->SetValue(s.RumblingFrequency);
    cbNoChangeLoFrequency->setChecked(s.NoChangeLoFrequencyEnabled);
    sedNoChangeLoFrequency->SetValue(s.NoChangeLoFrequency / 1000.0);
    cbInterpolateLoFrequency->setChecked(s.InterpolateLoFrequency);
    sedInterpolationFrequency->SetValue(s.InterpolationFrequency / 1000.0);
    // Low before high: a low value of 8.0 may push an old high of 5.0 up to 8.1, and the next line
    // then sets the high value that was stored.
    sedProfileLoFrequency->SetValue(s.ProfileLoFrequency / 1000.0);
    sedProfileHiFrequency->SetValue(s.ProfileHiFrequency / 1000.0);
    cbExtractNoise->setChecked(s.ExtractNoise);
    cbQuery->setChecked(s.Query);
    // Setting the index sends no signal when it stays the same, so the size is applied here in any
    // case.
    coBoxFFTSizeChange();
    cbNoChangeLoFrequencyClick();
    cbInterpolateLoFrequencyClick();
    // Last on purpose: with extraction on, it unticks the notch and rumble boxes that were set
    // above and hides their panels.
    cbExtractNoiseClick();
}

TFFTNoiseSettings TFFTNoiseFilterForm::SettingsFromControls() const
{
    TFFTNoiseSettings s;
    s.ReductionFactor = ReductionFactorTrackBar->Pos();
    // Index 0, and also -1 for no selection, gives 0, which stands for the automatic choice; index
    // 1 gives the first size.
    s.Size = coBoxFFTSize->currentIndex() > 0 ? FFTNoiseSizes[size_t(coBoxFFTSize->currentIndex() - 1)] : 0;
    s.AvgNoiseProfile = sedAvgNoiseProfile->Value();
    s.Lowpass = sedLowpass->Value();
    s.LowpassEnabled = cbLowPass->isChecked();
    s.NoiseLimitEnabled = cbNoiseLimit->isChecked();
    s.NoiseLimit = sedNoiseLimit->Value();
    s.NoiseMinimum = sedMinNoise->Value();
    s.DynamicFloorEnabled = cbDynamicFloor->isChecked();
    s.DynamicFloor = sedDynamicFloor->Value();
    s.Notch = cbNotch->isChecked();
    s.NotchLoFrequency = sedNotchLoFrequency->Value();
    s.NotchHiFrequency = sedNotchHiFrequency->Value();
    s.Rumbling = cbRumpel->isChecked();
    s.RumblingFrequency = sedRumpelLoFrequency->Value();
    s.NoChangeLoFrequencyEnabled = cbNoChangeLoFrequency->isChecked();
    // The field shows kHz and the settings hold whole Hz: 0.5 becomes 500.
    s.NoChangeLoFrequency = KHzToHz(sedNoChangeLoFrequency->Value());
    s.InterpolateLoFrequency = cbInterpolateLoFrequency->isChecked();
    s.InterpolationFrequency = KHzToHz(sedInterpolationFrequency->Value());
    s.ProfileLoFrequency = KHzToHz(sedProfileLoFrequency->Value());
    s.ProfileHiFrequency = KHzToHz(sedProfileHiFrequency->Value());
    s.ExtractNoise = cbExtractNoise->isChecked();
    s.Query = cbQuery->isChecked();
    return s;
}

void TFFTNoiseFilterForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteFFTNoiseSettings(aIni, aSection, SettingsFromControls(), GetVersionNumber());
}

void TFFTNoiseFilterForm::SetSampleRate(int32_t aValue)
{
    TFilterForm::SetSampleRate(aValue);
    // The engine needs the rate before ApplyFFTSize runs, because the label shows the size the
    // engine then reports.
    engine.SetSampleRate(aValue);
    // The rate only moves what Auto chooses: the profile in use stays the user's choice.
    ApplyFFTSize();
}

void TFFTNoiseFilterForm::ReductionFactorTrackBarChange()
{
    SettingsChanged();
    // Each control guards the other against the echo of its own change.
    if (sedReductionFactor->property("Tag").toInt() != 0)
        return;
    // While the mark is set, the change that SetValue causes in the spin edit stops at the check
    // in sedReductionFactorChange and does not move the bar again.
    ReductionFactorTrackBar->setProperty("Tag", 1);
    sedReductionFactor->SetValue(ReductionFactorTrackBar->Pos());
    ReductionFactorTrackBar->setProperty("Tag", 0);
}

void TFFTNoiseFilterForm::sedReductionFactorChange()
{
    SettingsChanged();
    // A Tag that was never set reads as 0, so the guard needs no start value.
    if (ReductionFactorTrackBar->property("Tag").toInt() != 0)
        return;
    sedReductionFactor->setProperty("Tag", 1);
    ReductionFactorTrackBar->SetPos(sedReductionFactor->Value());
    sedReductionFactor->setProperty("Tag", 0);
}

// A choice by the user counts as a change of the settings, which is why SetSampleRate calls
// ApplyFFTSize directly and not this handler.
void TFFTNoiseFilterForm::coBoxFFTSizeChange()
{
    SettingsChanged();
    ApplyFFTSize();
}

void TFFTNoiseFilterForm::ApplyFFTSize()
{
    // Starts from the engine's own settings and replaces just the size; the other controls reach
    // the engine when Execute begins.
    TFFTNoiseSettings s = engine.Settings();
    s.Size = coBoxFFTSize->currentIndex() > 0 ? FFTNoiseSizes[size_t(coBoxFFTSize->currentIndex() - 1)] : 0;
    engine.SetSettings(s);
    // The size is asked for after SetSettings, so the label shows what the engine now uses: 2048
    // appears as ( 2048 ). With a size picked by hand the label is empty.
    FFTAutoLabel->setText(s.Size == 0 ? QStringLiteral("( %1 )").arg(engine.MdctSize()) : QString());
}

void TFFTNoiseFilterForm::cbNoChangeLoFrequencyClick()
{
    SettingsChanged();
    sedNoChangeLoFrequency->setEnabled(cbNoChangeLoFrequency->isChecked());
}

void TFFTNoiseFilterForm::cbInterpolateLoFrequencyClick()
{
    SettingsChanged();
    sedInterpolationFrequency->setEnabled(cbInterpolateLoFrequency->isChecked());
}

// Extraction excludes the notch and rumble filters. Turning it off enables their boxes again but
// does not bring back their ticks.
void TFFTNoiseFilterForm::cbExtractNoiseClick()
{
    SettingsChanged();
    const bool extracting = cbExtractNoise->isChecked();
    cbRumpel->setEnabled(!extracting);
    cbNotch->setEnabled(!extracting);
    if (extracting) {
        cbRumpel->setChecked(false);
        cbNotch->setChecked(false);
        // Hidden by hand, because setChecked sends no clicked and the boxes' own handlers do not
        // run.
        RumpelPanel->hide();
        NotchPanel->hide();
    }
}

void TFFTNoiseFilterForm::sedProfileLoFrequencyChange()
{
    SettingsChanged();
    // Keeps the high end at least 0.1 kHz above the low one: with both at 5.0, the high value
    // becomes 5.1.
    if (sedProfileHiFrequency->Value() < sedProfileLoFrequency->Value() + 0.1)
        sedProfileHiFrequency->SetValue(sedProfileLoFrequency->Value() + 0.1);
}

void TFFTNoiseFilterForm::sedProfileHiFrequencyChange()
{
    SettingsChanged();
    // The mirror case: lowering the high end to 3.0 under a low end of 4.0 pulls the low end down
    // to 2.9.
    if (sedProfileLoFrequency->Value() > sedProfileHiFrequency->Value() - 0.1)
        sedProfileLoFrequency->SetValue(sedProfileHiFrequency->Value() - 0.1);
}

bool TFFTNoiseFilterForm::Configure()
{
    // The Apply buttons belong to a run, so they must not show in the settings dialog.
    InteractivePanel->hide();
    return ConfigureWith(CfgPanel);
}

void TFFTNoiseFilterForm::SetQuickSettings(int aRumbleHz, int aNotchHz)
{
    // The settings not named here come from the profile, so it is loaded before the boxes are
    // changed.
    LoadProfile();
    // Like a click on the boxes: the settings no longer are the profile just loaded.
    SettingsChanged();
    // Zero or less turns the filter off.
    cbRumpel->setChecked(aRumbleHz > 0);
    RumpelPanel->setVisible(aRumbleHz > 0);
    // A value above 254 still ticks the box but leaves the frequency that the profile gave.
    if (aRumbleHz >= 1 && aRumbleHz <= 254)
        sedRumpelLoFrequency->SetValue(aRumbleHz);
    cbNotch->setChecked(aNotchHz > 0);
    NotchPanel->setVisible(aNotchHz > 0);
    if (aNotchHz > 0) {
        sedNotchLoFrequency->SetValue(aNotchHz - 3);
        sedNotchHiFrequency->SetValue(aNotchHz + 3);
    }
    // Saved at once, so the quick choice is also there when the profile is next loaded.
    SaveProfile();
}

void TFFTNoiseFilterForm::BtnApplyAllClick()
{
    // The range end is inclusive: a document of 1000 frames is wholly selected with 0 to 999, and
    // then the handler need not be called.
    if ((Job.RangeStart != 0 || Job.RangeEnd != Job.DocumentLength - 1) && Job.OnSelectAll)
        Job.OnSelectAll(*this);
    // Set after the handler has run and before Answered, so the wait ends with the selection
    // already widened.
    ApplyAllPressed = true;
    Answered();
}

void TFFTNoiseFilterForm::ShowRangeTooShort()
{
    // The engine gives the least length in frames. The text gets it both as a count and as a time:
    // 44100 frames at 44100 Hz are 1000 ms.
    const int64_t frames = engine.MinimumFrames();
    QString text = Texts->Text("ErrRangeTooShort");
    text.replace(QStringLiteral("%d"), QString::number(frames));
    // The lower bound of 1 on the rate avoids a division by zero when no rate is set.
    text.replace(QStringLiteral("%s"), QString::fromStdString(FormatMinSecMs(
                                           std::llrint(double(frames) / std::max(SampleRate(), 1) * 1000.0))));
    QMessageBox::warning(this, windowTitle(), text);
}

void TFFTNoiseFilterForm::WaitForApply()
{
    InteractivePanel->show();
    // The picture is drawn lower while the buttons are visible, so it must be redrawn after each
    // change of the panel, here and at the end.
    InfoPaintBox->update();
    WaitForAnswer([this] { return ApplyRegionPressed || ApplyAllPressed; });
    InteractivePanel->hide();
    InfoPaintBox->update();
}

// Checks the range, extracts the profile, waits for an answer if asked to, and reduces the noise.
// After BeginRun each path leads through the same closing steps, so the callback is cleared and
// the height restored on failure and cancel too.
bool TFFTNoiseFilterForm::Execute()
{
    SetModified(false);
    engine.SetSampleRate(SampleRate());
    // This is where the full settings reach the engine; they must be in before RefusedRange judges
    // the range and the profile is extracted.
    engine.SetSettings(SettingsFromControls());
    const std::string refused = Job.Store ? engine.RefusedRange(Range()) : "no document to filter";
    if (!refused.empty()) {
        // A refusal without a word would look like a cancel.
        if (!Job.Unattended)
            ShowRangeTooShort();
        // Leaves before BeginRun and before the layout changes, so there is nothing to undo.
        return RunRefused(TTaskResult::Failed(refused));
    }

    const int savedHeight = height();
    CfgPanel->hide();
    InfoPaintBox->show();
    InfoPaintBox->setFixedHeight(ProfilePictureHeight);
    adjustSize();
    CenterOnProgressArea();
    SetProgressRange(0, 100);
    BeginRun();
    InteractivePanel->hide();
    // A press left over from an earlier run would make this one skip the wait.
    ApplyRegionPressed = ApplyAllPressed = false;
    // The callback holds this window, and it is cleared once both passes are over.
    engine.OnProgressRange = [this](int aLow, int aHigh) { SetProgressRange(aLow, aHigh); };

    TFilterRun extraction = MakeRun();
    TTaskResult result = engine.ExtractProfile(extraction);

    if (result == TTaskOutcome::Done) {
        InfoPaintBox->update();
        // Waits only in an attended run with the box ticked, and not if a button was already
        // pressed during the extraction.
        if (!Job.Unattended && cbQuery->isChecked() && !ApplyRegionPressed && !ApplyAllPressed)
            WaitForApply();
        // Only the caller's select-all handler can widen what it saved for undo; without one
        // the run keeps the range it was given.
        if (ApplyAllPressed && Job.OnSelectAll) {
            Job.RangeStart = 0;
            Job.RangeEnd = Job.DocumentLength - 1;
        }
        // Cancelled is the result unless the second pass runs, so a cancel during the wait ends
        // here with modified still false.
        result = TTaskResult::Cancelled();
        if (!Cancelled()) {
            // The second pass gets a run of its own, made after the range may have been widened.
            TFilterRun pass = MakeRun();
            result = engine.Reduce(pass);
            // Depends on what the pass wrote and not on its result, so a pass cancelled halfway
            // still marks the document.
            SetModified(pass.Wrote());
        }
    }
    engine.OnProgressRange = nullptr;
    SetProgressRange(0, 100);
    EndRun();
    resize(width(), savedHeight);
    return RunFinished(std::move(result));
}

// Takes the settings from the controls, because the window's own engine gets the full set only
// when Execute starts.
TFilterEngine TFFTNoiseFilterForm::MakeEngine() const
{
    // Every call samples the blocks that the window's next run would have sampled when it was made.
    return FFTNoiseFilterEngine(SettingsFromControls(), SampleRate(), engine.Texts(), engine.Profiler().Generator());
}

void TFFTNoiseFilterForm::InfoPaintBoxPaint()
{
    // Halfway through a load the controls hold a mix of old and new values, so nothing is drawn
    // then.
    if (IsLoadingSettings() || !InfoPaintBox->isVisible())
        return;
    QPainter p(InfoPaintBox);
    p.fillRect(InfoPaintBox->rect(), palette().color(QPalette::Window));
    // Both tops are mapped to the window, so their difference is the room above the buttons; the
    // picture ends 10 pixels short of them, or at its own lower edge if that comes first.
    const int h = InteractivePanel->isVisible()
                      ? std::min(InfoPaintBox->height() - 1, InteractivePanel->mapTo(this, QPoint()).y() -
                                                                 InfoPaintBox->mapTo(this, QPoint()).y() - 10)
                      : InfoPaintBox->height() - 1;
    const int w = InfoPaintBox->width() - 1;
    const TFFTNoiseProfiler& profiler = engine.Profiler();
    const int n = engine.MdctSize();
    // Spreads the n bins evenly over the width: bin n / 2 lands in the middle.
    const auto x = [&](double aBin) { return aBin * w / n; };
    const auto y = [&](double v) {
        // Five decades fill the height below TopMargin. With h = 127, a value of 1 (0 dB) gives
        // 17, 0.1 (-20 dB) gives 39, and anything below 0.00001 (-100 dB) gives 127, which also
        // keeps zero away from the logarithm.
        return v < 0.00001 ? h : int(std::lrint(TopMargin - std::log10(v) * (h - TopMargin) / 5));
    };

    // The profiles: right in green under left in red.
    const auto profile = [&](int aChannel, const QColor& aColor) {
        p.setPen(aColor);
        for (int i = 0; i < n; ++i)
            p.drawPoint(QPointF(x(i), y(profiler.GetProfileValue(aChannel, i))));
    };
    if (Stereo())
        profile(1, Qt::green);
    profile(0, Qt::red);

    // The grid.
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    const QFontMetrics metrics(p.font());
    // The lines run from 0 to -100 dB, the same span that y covers, so the last one lies at the
    // bottom.
    for (int db = 0; db >= -100; db -= 20) {
        const int yy = y(std::pow(10.0, db / 20.0));
        p.drawLine(0, yy, w, yy);
        const QString label = QString::number(db) + QStringLiteral(" dB");
        p.drawText(w - metrics.horizontalAdvance(label) - 2, yy - 2, label);
    }
    // Wider steps at higher rates keep the labels apart: 8000 Hz gets a line each kHz, 22050 Hz
    // every 2 and 44100 Hz every 5.
    const int stepKHz = SampleRate() < 20000 ? 1 : SampleRate() < 40000 ? 2 : 5;
    const double nyq = SampleRate() / 2.0;
    // Stops at half the sample rate: 44100 Hz gives lines at 5, 10, 15 and 20 kHz. A rate of 0
    // draws none, so the division by nyq is not reached.
    for (int khz = stepKHz; khz * 1000 <= nyq; khz += stepKHz) {
        const double xx = khz * 1000 / nyq * w;
        p.drawLine(QPointF(xx, 0), QPointF(xx, h));
        p.drawText(QPointF(xx + 2, h - 2), QString::number(khz) + QStringLiteral(" kHz"));
    }

    // The noise limit.
    if (cbNoiseLimit->isChecked()) {
        p.setPen(QPen(Qt::blue, 1, Qt::SolidLine));
        // The limit is in dB and y wants a factor: -40 gives 0.01, which is 61 at h = 127.
        const int yy = y(std::pow(10.0, sedNoiseLimit->Value() / 20.0));
        p.drawLine(0, yy, w, yy);
    }

    // The frequency mask.
    QPolygonF mask;
    // Read up to bin n - 1, so the mask must hold at least MdctSize values. It shares the scale of
    // the profiles, and a factor of 1 lies on the 0 dB line.
    const std::span<const double> m = engine.FrequencyMask();
    for (int i = 0; i < n; ++i)
        mask << QPointF(x(i), y(m[size_t(i)]));
    p.setPen(QPen(QColor(128, 128, 0), 1, Qt::SolidLine));
    p.drawPolyline(mask);
}
