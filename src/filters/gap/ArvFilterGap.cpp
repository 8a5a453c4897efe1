/*
 * Connects two spin edits, the detection limit and the smallest gap width, to the gap engine. The
 * controls hold the current settings: loading writes to them, while saving and both ways of
 * running read them back through SettingsFromControls.
 */
#include "filters/gap/ArvFilterGap.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"

#include <QSignalBlocker>

TGapFilterForm::TGapFilterForm(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("GapFilterForm"));
    setWindowTitle(QStringLiteral("#GapFilterFormCaption"));
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    sedGapLimit = MakeFilterSpinEdit(CfgPanel, "sedGapLimit", -80, -40);
    AddValueRow(rows, "#GapDetectLimit", sedGapLimit, "dB");
    sedGapWidth = MakeFilterSpinEdit(CfgPanel, "sedGapWidth", 1, 100);
    AddValueRow(rows, "#MinGapWidth", sedGapWidth, "#TenthMs");
    const TCfgPanelFoot foot = FinishValueRowsPanel(rows, [this] { SettingsChanged(); });
    CfgBtnOk = foot.Buttons.Ok;
    CfgBtnCancel = foot.Buttons.Cancel;
    AddToInfoPanel(CfgPanel);

    auto* texts = new TTxtRscAdapter(this, "arvfiltergap.txr");
    engine.SetTexts({texts->GetText("processing1"), texts->GetText("processing2")});
    // Comes last because LoadSettings writes to the spin edits, which must exist by then.
    LoadProfile();
}

void TGapFilterForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TGapFilterSettings s = ReadGapFilterSettings(aIni, aSection);
    // The blockers keep the spin edits from signalling a change while stored values are filled in.
    const QSignalBlocker b1(sedGapLimit), b2(sedGapWidth);
    sedGapLimit->SetValue(s.DetectLimit);
    sedGapWidth->SetValue(s.MinGapWidth);
}

TGapFilterSettings TGapFilterForm::SettingsFromControls() const { return {sedGapLimit->Value(), sedGapWidth->Value()}; }

void TGapFilterForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteGapFilterSettings(aIni, aSection, SettingsFromControls());
}

bool TGapFilterForm::Configure() { return ConfigureWith(CfgPanel); }

// Rate and settings are handed over just before the run, so the engine need not follow each edit.
bool TGapFilterForm::Execute()
{
    engine.SetSampleRate(SampleRate());
    engine.SetSettings(SettingsFromControls());
    return ExecuteRun([this](TFilterRun& aRun) { return engine.Run(aRun); });
}

TFilterEngine TGapFilterForm::MakeEngine() const
{
    // Works on a copy, so this const method leaves the window's own engine alone and later edits
    // do not reach the engine it returns. The texts set in the constructor are copied along.
    TGapFilterEngine prototype = engine;
    prototype.SetSampleRate(SampleRate());
    prototype.SetSettings(SettingsFromControls());
    return CopyingFilterEngine(std::move(prototype));
}
