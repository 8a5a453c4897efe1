/*
 * Builds the pre-processing set-up dialog and keeps its Settings copy in step with the controls.
 * ConfigurePreProcess hands the form its plug-in maker and settings, has LoadControls fill the
 * controls, runs the dialog and takes the copy back only after OK. The handlers show or hide what
 * depends on a control and, unless loading is set, store its value. The list of curves comes from
 * the plug-in and is fetched when equalisation is switched on and the list is still empty.
 * ConfigureRiaaPlugin opens the same dialog for the RIAA plug-in.
 */
#include "editor/ArvEditorPreProcessConfig.h"

#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace {

constexpr int MaxDropDownLines = 35;

TVclxHTrackBar* LevelBar(QWidget* aParent, const char* aName)
{
    auto* bar = NamedComponent(new TVclxHTrackBar(aParent), aName);
    // Both level bars share this range, in whole decibels.
    bar->SetMin(-30);
    bar->SetMax(0);
    bar->setMinimumWidth(160);
    return bar;
}

QString Db(int aValue) { return QString::number(aValue) + " dB"; }

}   // namespace

TWavEditorPreProcessConfigForm::TWavEditorPreProcessConfigForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName("WavEditorPreProcessConfigForm");
    setWindowTitle("#Caption");
    auto* column = new QVBoxLayout(this);
    PluginNotInstalledLabel = NamedComponent(new QLabel(this), "PluginNotInstalledLabel");
    PluginNotInstalledLabel->setWordWrap(true);
    PluginNotInstalledLabel->hide();
    column->addWidget(PluginNotInstalledLabel);
    const auto group = [this, column](const char* aName, const char* aCaption) {
        auto* box = NamedComponent(new QGroupBox(aCaption, this), aName);
        column->addWidget(box);
        return box;
    };
    const auto check = [](QWidget* aParent, const char* aName, const char* aCaption) {
        return NamedComponent(new QCheckBox(aCaption, aParent), aName);
    };

    QGroupBox* riaa = group("GroupInverseRIAA", "#InverseRIAA");
    auto* riaaRow = new QHBoxLayout(riaa);
    cbInverseRIAA = check(riaa, "cbInverseRIAA", "#cbInverseRIAA");
    InverseRIAAvolumeTrackBar = LevelBar(riaa, "InverseRIAAvolumeTrackBar");
    InverseRIAAvolumeLabel = NamedComponent(new QLabel("-15 dB", riaa), "InverseRIAAvolumeLabel");
    riaaRow->addWidget(cbInverseRIAA, 1);
    riaaRow->addWidget(InverseRIAAvolumeTrackBar);
    riaaRow->addWidget(InverseRIAAvolumeLabel);

    QGroupBox* resample = group("GroupResample", "#Resample");
    auto* resampleRow = new QHBoxLayout(resample);
    cbResample = check(resample, "cbResample", "#cbResample");
    cbxResample = NamedComponent(new QComboBox(resample), "cbxResample");
    // Item 0 is the free percentage and the speed pairs follow from 1. The index is stored as
    // ResampleIndex and cbResampleClick tests for 0, so a new item in front would change the
    // meaning of stored settings.
    cbxResample->addItem("#Percent");
    for (const char* item : SpeedPairTexts)
        cbxResample->addItem(item);
    sedResamplePercent = NamedComponent(new TVclxSpinEditDouble(resample), "sedResamplePercent");
    // Two decimals match the stored form, which counts hundredths of a percent: 78.26 is kept as
    // 7826.
    sedResamplePercent->SetCommaDigits(2);
    sedResamplePercent->SetMinValue(20.0);
    sedResamplePercent->SetMaxValue(500.0);
    sedResamplePercent->SetValue(100.0);
    ResamplePercentLabel = NamedComponent(new QLabel("%", resample), "ResamplePercentLabel");
    resampleRow->addWidget(cbResample, 1);
    resampleRow->addWidget(cbxResample);
    resampleRow->addWidget(sedResamplePercent);
    resampleRow->addWidget(ResamplePercentLabel);

    QGroupBox* equalization = group("GroupEqualization", "#Equalization");
    auto* eqGrid = new QGridLayout(equalization);
    cbEqualization = check(equalization, "cbEqualization", "#cbEqualization");
    cbxEqualization = NamedComponent(new QComboBox(equalization), "cbxEqualization");
    EqualizationVolumeTrackBar = LevelBar(equalization, "EqualizationVolumeTrackBar");
    EqualizationVolumeLabel = NamedComponent(new QLabel("-15 dB", equalization), "EqualizationVolumeLabel");
    cbRumbleFilter = check(equalization, "cbRumbleFilter", "#RumbleFilter");
    EqualizationInfo = NamedComponent(new QPlainTextEdit(equalization), "EqualizationInfo");
    EqualizationInfo->setReadOnly(true);
    EqualizationInfo->setMaximumHeight(EqualizationInfo->fontMetrics().height() * 4);
    eqGrid->addWidget(cbEqualization, 0, 0);
    eqGrid->addWidget(cbxEqualization, 0, 1);
    eqGrid->addWidget(EqualizationVolumeTrackBar, 0, 2);
    eqGrid->addWidget(EqualizationVolumeLabel, 0, 3);
    eqGrid->addWidget(cbRumbleFilter, 1, 1);
    eqGrid->addWidget(EqualizationInfo, 2, 0, 1, 4);

    QGroupBox* scale = group("GroupVolumeScale", "#VolumeScale");
    auto* scaleRow = new QHBoxLayout(scale);
    cbVolumeScale = check(scale, "cbVolumeScale", "#cbVolumeScale");
    sedVolumeScale = NamedComponent(new TVclxSpinEdit(scale), "sedVolumeScale");
    sedVolumeScale->SetMinValue(1);
    sedVolumeScale->SetMaxValue(100);
    sedVolumeScale->SetValue(90);
    VolumeScaleLabel = NamedComponent(new QLabel("%", scale), "VolumeScaleLabel");
    scaleRow->addWidget(cbVolumeScale, 1);
    scaleRow->addWidget(sedVolumeScale);
    scaleRow->addWidget(VolumeScaleLabel);

    auto* buttons = new QHBoxLayout;
    BtnOk = NamedComponent(new QPushButton("#Ok", this), "BtnOk");
    BtnCancel = NamedComponent(new QPushButton("#Cancel", this), "BtnCancel");
    BtnOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    column->addLayout(buttons);

    // Both buttons merely end the dialog; ConfigurePreProcess decides what becomes of Settings.
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // toggled also fires when code changes a box, unlike clicked, so the handlers below run during
    // LoadControls too and have to look at loading.
    connect(cbInverseRIAA, &QCheckBox::toggled, this, &TWavEditorPreProcessConfigForm::cbInverseRIAAClick);
    connect(InverseRIAAvolumeTrackBar, &TVclxHTrackBar::OnChange, this,
            &TWavEditorPreProcessConfigForm::InverseRIAAvolumeTrackBarChange);
    connect(cbResample, &QCheckBox::toggled, this, &TWavEditorPreProcessConfigForm::cbResampleClick);
    // The box and the list share a handler, because the percentage field shows only when the box
    // is ticked and item 0 is chosen.
    connect(cbxResample, &QComboBox::currentIndexChanged, this, &TWavEditorPreProcessConfigForm::cbResampleClick);
    connect(sedResamplePercent, &TVclxSpinEditDouble::OnChange, this,
            &TWavEditorPreProcessConfigForm::sedResamplePercentChange);
    connect(cbEqualization, &QCheckBox::toggled, this, &TWavEditorPreProcessConfigForm::cbEqualizationClick);
    connect(cbxEqualization, &QComboBox::currentIndexChanged, this,
            &TWavEditorPreProcessConfigForm::cbxEqualizationChange);
    connect(EqualizationVolumeTrackBar, &TVclxHTrackBar::OnChange, this,
            &TWavEditorPreProcessConfigForm::EqualizationVolumeTrackBarChange);
    connect(cbRumbleFilter, &QCheckBox::toggled, this, [this](bool aOn) {
        if (!loading)
            Settings.EqualizationRumbleFilter = aOn;
    });
    connect(cbVolumeScale, &QCheckBox::toggled, this, &TWavEditorPreProcessConfigForm::cbVolumeScaleClick);
    connect(sedVolumeScale, &TVclxSpinEdit::OnChange, this, [this] {
        if (!loading)
            Settings.AutoScalePercent = sedVolumeScale->Value();
    });

    texts = new TTxtRscAdapter(this, "arveditorpreprocessconfig.txr");
    TranslateComponent(*texts, this, true);
    // The boxes start unticked and have sent no signal, so the handlers are called by hand to hide
    // the controls that depend on them.
    cbInverseRIAAClick();
    cbResampleClick();
    cbEqualizationClick();
    cbVolumeScaleClick();
}

void TWavEditorPreProcessConfigForm::LoadControls()
{
    // Setting a control fires its handler, which would write into Settings while s, a reference to
    // it, is still being read. Ticking cbResample, for example, would store the list's present
    // index 0 over a saved index 3 before the next line reads it.
    loading = true;
    Settings.Limit();
    const TPreProcessSettings& s = Settings;
    cbInverseRIAA->setChecked(s.iRIAA);
    InverseRIAAvolumeTrackBar->SetPos(s.iRIAAvolume);
    // Set directly as well, so that the text is right even if SetPos reports no change.
    InverseRIAAvolumeLabel->setText(Db(s.iRIAAvolume));
    cbResample->setChecked(s.Resample);
    // Kept in a member because showEvent selects the item again.
    resampleIndex = s.ResampleIndex;
    cbxResample->setCurrentIndex(resampleIndex);
    sedResamplePercent->SetValue(s.ResamplePercentX100 / 100.0);
    // When this ticks the box, cbEqualizationClick fills the list, so it must come before the
    // count is used. A stored type of 12 in a list of 10 curves falls back to 0, as does any type
    // while the list is empty.
    cbEqualization->setChecked(s.Equalization);
    equalizationIndex = s.EqualizationType < cbxEqualization->count() ? s.EqualizationType : 0;
    cbxEqualization->setCurrentIndex(equalizationIndex);
    EqualizationVolumeTrackBar->SetPos(s.EqualizationVolume);
    EqualizationVolumeLabel->setText(Db(s.EqualizationVolume));
    cbRumbleFilter->setChecked(s.EqualizationRumbleFilter);
    cbVolumeScale->setChecked(s.AutoScale);
    sedVolumeScale->SetValue(s.AutoScalePercent);
    loading = false;
    // Run once more with loading off, for boxes whose state did not change and which therefore
    // sent no signal. The resampling controls get the same from showEvent.
    cbInverseRIAAClick();
    cbEqualizationClick();
    cbVolumeScaleClick();
}

void TWavEditorPreProcessConfigForm::showEvent(QShowEvent* aEvent)
{
    if (cbxResample->count() > 0)
        cbxResample->setCurrentIndex(resampleIndex);
    cbResampleClick();
    if (cbxEqualization->count() > 0)
        cbxEqualization->setCurrentIndex(equalizationIndex);
    // Called by hand because selecting the index that is already current sends no signal. It fills
    // in the description and, if the list has entries, stores the index shown, including a
    // fallback to 0 made by LoadControls.
    cbxEqualizationChange();
    QDialog::showEvent(aEvent);
}

void TWavEditorPreProcessConfigForm::SetValid(bool aValue)
{
    valid = aValue;
    // With OK disabled, the buttons leave only Cancel, which discards the changes.
    BtnOk->setEnabled(aValue);
    PluginNotInstalledLabel->setVisible(!aValue);
}

void TWavEditorPreProcessConfigForm::SetPluginNotInstalledText(const std::string& aText)
{
    QString text = QString::fromStdString(aText);
    // Blank lines are taken out for both kinds of line end, so two paragraphs follow each other
    // directly in the label.
    text.replace("\r\n\r\n", "\r\n");
    text.replace("\n\n", "\n");
    PluginNotInstalledLabel->setText(text);
}

void TWavEditorPreProcessConfigForm::cbInverseRIAAClick()
{
    const bool on = cbInverseRIAA->isChecked();
    InverseRIAAvolumeTrackBar->setVisible(on);
    InverseRIAAvolumeLabel->setVisible(on);
    if (!loading)
        Settings.iRIAA = on;
}

void TWavEditorPreProcessConfigForm::InverseRIAAvolumeTrackBarChange()
{
    // The label follows the bar during loading too; only the stored value is guarded.
    InverseRIAAvolumeLabel->setText(Db(InverseRIAAvolumeTrackBar->Pos()));
    if (!loading)
        Settings.iRIAAvolume = InverseRIAAvolumeTrackBar->Pos();
}

void TWavEditorPreProcessConfigForm::cbResampleClick()
{
    const bool on = cbResample->isChecked();
    const bool percent = on && cbxResample->currentIndex() == 0;
    sedResamplePercent->setVisible(percent);
    ResamplePercentLabel->setVisible(percent);
    cbxResample->setVisible(on);
    // The visibility above is brought up to date even while loading; the settings below are not
    // touched then.
    if (loading)
        return;
    Settings.Resample = on;
    // An index of -1 means that nothing is selected, and the stored choice is then kept.
    if (cbxResample->currentIndex() >= 0)
        Settings.ResampleIndex = cbxResample->currentIndex();
}

void TWavEditorPreProcessConfigForm::sedResamplePercentChange()
{
    // Rounded rather than cut off: 78.26 * 100 may come out just below 7826 in floating point and
    // would then lose a hundredth.
    if (!loading)
        Settings.ResamplePercentX100 = int(std::lround(sedResamplePercent->Value() * 100));
}

void TWavEditorPreProcessConfigForm::cbEqualizationClick()
{
    const bool on = cbEqualization->isChecked();
    // Making the plug-in is put off until its curves are needed. A list that stayed empty is tried
    // again at the next tick, while a filled one is kept.
    if (on && cbxEqualization->count() == 0)
        FillEqualizationList();
    for (QWidget* w : std::initializer_list<QWidget*>{cbxEqualization, EqualizationVolumeTrackBar,
                                                      EqualizationVolumeLabel, EqualizationInfo, cbRumbleFilter})
        w->setVisible(on);
    if (!loading)
        Settings.Equalization = on;
}

void TWavEditorPreProcessConfigForm::cbxEqualizationChange()
{
    const int index = cbxEqualization->currentIndex();
    // Without a selection the description is cleared and the stored type stays as it is.
    EqualizationInfo->setPlainText(index >= 0 ? GetEqualizationId(index) : QString());
    if (!loading && index >= 0)
        Settings.EqualizationType = index;
}

void TWavEditorPreProcessConfigForm::EqualizationVolumeTrackBarChange()
{
    EqualizationVolumeLabel->setText(Db(EqualizationVolumeTrackBar->Pos()));
    if (!loading)
        Settings.EqualizationVolume = EqualizationVolumeTrackBar->Pos();
}

void TWavEditorPreProcessConfigForm::cbVolumeScaleClick()
{
    const bool on = cbVolumeScale->isChecked();
    sedVolumeScale->setVisible(on);
    VolumeScaleLabel->setVisible(on);
    if (!loading)
        Settings.AutoScale = on;
}

void TWavEditorPreProcessConfigForm::FillEqualizationList()
{
    // Clearing the list and adding its first item both move the current index. Unblocked, that
    // would call cbxEqualizationChange and overwrite the stored curve with 0. The signals come
    // back when the method ends.
    const QSignalBlocker quiet(cbxEqualization);
    cbxEqualization->clear();
    // The description travels as the item's data, where GetEqualizationId finds it.
    for (const TPreProcessCurve& curve : ListEqualizationCurves(MakePlugin))
        cbxEqualization->addItem(QString::fromStdString(curve.Name), QString::fromStdString(curve.Description));
    // The list opens to its full length up to 35 rows: 12 curves show 12 rows, 60 curves show 35
    // and scroll.
    cbxEqualization->setMaxVisibleItems(cbxEqualization->count() > MaxDropDownLines - 1 ? MaxDropDownLines
                                                                                        : cbxEqualization->count());
}

int TWavEditorPreProcessConfigForm::GetEqualizationCount() const { return cbxEqualization->count(); }

QString TWavEditorPreProcessConfigForm::GetEqualizationName(int aIndex) const
{
    return cbxEqualization->itemText(aIndex);
}

QString TWavEditorPreProcessConfigForm::GetEqualizationId(int aIndex) const
{
    // An index outside the list gives an invalid value and so an empty string.
    return cbxEqualization->itemData(aIndex).toString();
}

bool ConfigurePreProcess(QWidget* aOwner, TWavEditorPreProcess& aPreProcess)
{
    TWavEditorPreProcessConfigForm form(aOwner);
    // The maker has to be in place before LoadControls, which may already fill the list of curves.
    form.MakePlugin = aPreProcess.MakePlugin;
    form.SetValid(aPreProcess.Valid);
    form.SetPluginNotInstalledText(aPreProcess.PluginNotInstalledText);
    form.Settings = aPreProcess.Settings;
    form.LoadControls();
    // A cancelled dialog leaves aPreProcess untouched, since the form worked on its own copy.
    if (form.exec() != QDialog::Accepted)
        return false;
    aPreProcess.Settings = form.Settings;
    // A failed write is shown to the user but still returns true: the new settings are already in
    // aPreProcess.
    if (!aPreProcess.SaveSettings())
        ShowSettingsNotWritten(aOwner, form.windowTitle(), ConfigFileName());
    return true;
}

std::string RiaaPluginProblemText(const TTxtRscAbstract& aEditorTexts, bool aFound, bool aUsable,
                                  const std::string& aVersion)
{
    // A missing plug-in is reported before its version is considered. An empty result means there
    // is no problem to show.
    if (!aFound)
        return aEditorTexts.GetText("msgRiaaPluginRequired");
    if (!aUsable)
        return aEditorTexts.GetText("RiaaPluginWrongVersion") + " " + aVersion + "\n" +
               aEditorTexts.GetText("msgRiaaPluginWrongVersion");
    return {};
}

bool ConfigureRiaaPlugin(QWidget* aOwner, const TPluginFilterForm& aPlugin, const std::string& aPath)
{
    // The stem drops folder and extension, so "plugins/aurivestra_riaa.dll" matches. False tells
    // the caller that no dialog was opened here, either because it is another plug-in or because
    // this one has a set-up of its own.
    if (std::filesystem::path(aPath).stem() != RiaaPluginName || aPlugin.Engine().HasSetup())
        return false;
    TWavEditorPreProcess preProcess;
    const std::string version = RiaaVersionText(aPlugin.GetVersionText(), aPlugin.GetShortName());
    preProcess.Valid = RiaaVersionUsable(version);
    const TTxtRsc editorTexts(GetAppLanguage(), GetProgramFolder() + "arveditor.txr");
    // The plug-in is at hand, so aFound is true and only its version can be at fault.
    preProcess.PluginNotInstalledText = RiaaPluginProblemText(editorTexts, true, preProcess.Valid, version);
    preProcess.LoadSettings();
    // The answer is not used: the function returns true once the dialog has been shown, even if
    // the user cancelled it.
    ConfigurePreProcess(aOwner, preProcess);
    return true;
}
