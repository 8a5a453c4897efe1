/*
 * Turns the values of a few spin edits into ranges of MDCT bins and hands them to an engine that
 * clears those bins. The panel is built in stages: the base constructor opens it, the derived
 * constructor adds its rows, and FinishCfgPanel closes it and creates the text adapter.
 * LoadProfile comes last, when the controls exist. For a run the base class asks the derived one
 * for MdctSize and Bins, so both windows share one path.
 */
#include "filters/rumble/ArvFilterRumble.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"

#include <QGridLayout>

TBinClearFilterForm::TBinClearFilterForm(QWidget* aOwner, const char* aName, const char* aCaption, const char* aTxrFile)
    : TFilterForm(aOwner), CfgRows(MakeValueRowsPanel("CfgPanel")), txrFile(aTxrFile)
{
    setObjectName(QString::fromLatin1(aName));
    setWindowTitle(QString::fromLatin1(aCaption));
    CfgPanel = CfgRows.Panel;
}

void TBinClearFilterForm::FinishCfgPanel()
{
    Foot = FinishValueRowsPanel(CfgRows, [this] { SettingsChanged(); });
    NamedComponent(Foot.Buttons.Ok, "BtnCfgOk");
    NamedComponent(Foot.Buttons.Cancel, "BtnCfgCancel");
    AddToInfoPanel(CfgPanel);
    // Translates the window, which is complete now.
    Texts = new TTxtRscAdapter(this, txrFile);
}

bool TBinClearFilterForm::Execute() { return ExecuteRun(MakeEngine()); }

TFilterEngine TBinClearFilterForm::MakeEngine() const
{
    // The bins are worked out from the controls at this moment, so later edits do not reach an
    // engine already made. Texts is null until FinishCfgPanel has run.
    return ClearBinsEngine(MdctSize(), Bins(), Texts->GetText("Processing"));
}

TRumpelFilter::TRumpelFilter(QWidget* aOwner)
    : TBinClearFilterForm(aOwner, "RumpelFilter", "#RumpelFilter", "arvfilterrumpel.txr")
{
    sedLoFrequency = MakeFilterSpinEdit(CfgPanel, "sedLoFrequency", 5, 300);
    AddValueRow(CfgRows, "#LoFrequency", sedLoFrequency, "Hz");
    FinishCfgPanel();
    LoadProfile();
}

void TRumpelFilter::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    sedLoFrequency->SetValue(ReadRumbleSettings(aIni, aSection).Frequency);
}

void TRumpelFilter::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteRumbleSettings(aIni, aSection, {sedLoFrequency->Value()});
}

std::vector<TBinRange> TRumpelFilter::Bins() const
{
    // The same frequency falls into another bin at another sample rate, so the range is computed
    // for each engine and not stored.
    return {RumbleBins(sedLoFrequency->Value(), SampleRate(), RumbleMdctSize)};
}

TNotchFilter::TNotchFilter(QWidget* aOwner)
    : TBinClearFilterForm(aOwner, "NotchFilter", "#NotchFilter", "arvfilternotch.txr")
{
    sedLoFrequency = MakeFilterSpinEdit(CfgPanel, "sedLoFrequency", 10, 150);
    sedHiFrequency = MakeFilterSpinEdit(CfgPanel, "sedHiFrequency", 10, 150);
    sedHarmonics = MakeFilterSpinEdit(CfgPanel, "sedHarmonics", 0, 99);
    Btn50 = MakeFilterButton(CfgPanel, "Btn50", "&50 Hz");
    Btn60 = MakeFilterButton(CfgPanel, "Btn60", "&60 Hz");
    CfgRows.Grid->addWidget(Btn50, AddValueRow(CfgRows, "#LoFrequency", sedLoFrequency, "Hz").Row, 3);
    CfgRows.Grid->addWidget(Btn60, AddValueRow(CfgRows, "#HiFrequency", sedHiFrequency, "Hz").Row, 3);
    AddValueRow(CfgRows, "#Harmonics", sedHarmonics, "");
    FinishCfgPanel();
    // Connected after FinishCfgPanel because the handler uses the OK button, which that call
    // stores in Foot.
    connect(sedLoFrequency, &TVclxCustomSpinEdit::OnChange, this, &TNotchFilter::sedFrequencyChange);
    connect(sedHiFrequency, &TVclxCustomSpinEdit::OnChange, this, &TNotchFilter::sedFrequencyChange);
    connect(Btn50, &QPushButton::clicked, this, [this] { SetBand(45, 55); });
    connect(Btn60, &QPushButton::clicked, this, [this] { SetBand(55, 65); });
    LoadProfile();
}

// OK needs a band of some width: 45 and 55 enable it, 50 and 50 disable it.
void TNotchFilter::sedFrequencyChange()
{
    // The change itself is marked by the panel, before this runs.
    Foot.Buttons.Ok->setEnabled(sedLoFrequency->Value() < sedHiFrequency->Value());
}

// The closing check judges the pair once both edits hold their new values. Going from 20 and 30 to
// 55 and 65, the state in between is 55 and 30, which would not pass.
void TNotchFilter::SetBand(int aLo, int aHi)
{
    SettingsChanged();
    sedLoFrequency->SetValue(aLo);
    sedHiFrequency->SetValue(aHi);
    sedFrequencyChange();
}

void TNotchFilter::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TNotchSettings s = ReadNotchSettings(aIni, aSection);
    sedLoFrequency->SetValue(s.LoFrequency);
    sedHiFrequency->SetValue(s.HiFrequency);
    sedHarmonics->SetValue(s.Harmonics);
}

TNotchSettings TNotchFilter::SettingsFromControls() const
{
    return {sedLoFrequency->Value(), sedHiFrequency->Value(), sedHarmonics->Value()};
}

void TNotchFilter::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteNotchSettings(aIni, aSection, SettingsFromControls());
}

std::vector<TBinRange> TNotchFilter::Bins() const
{
    // The size must equal what MdctSize returns, since a bin number stands for a frequency only at
    // a given transform size.
    return NotchBins(SettingsFromControls(), SampleRate(), NotchMdctSize);
}
