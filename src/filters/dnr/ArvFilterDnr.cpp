/*
 * Presents degree, trigger level, attack time and decay time and runs the DNR engine with them.
 * The controls hold the current settings; the engine member gets them, with the sample rate, just
 * before a run. That member lives as long as the window and carries its followed level from one
 * run to the next, while MakeEngine works on a copy and leaves it alone.
 */
#include "filters/dnr/ArvFilterDnr.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"

#include <QSignalBlocker>

#include <cmath>

TDNRFilter::TDNRFilter(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("DNRFilter"));
    setWindowTitle(QStringLiteral("#Caption"));
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    sedFiltergrad = MakeFilterSpinEdit(CfgPanel, "sedFiltergrad", 1, 20);
    AddValueRow(rows, "#Degree", sedFiltergrad, "");
    sedTriggerLevel = MakeFilterSpinEditTenths(CfgPanel, "sedTriggerLevel", 0.1, 50.0);
    AddValueRow(rows, "#TriggerLevel", sedTriggerLevel, "%");
    sedAttackTime = MakeFilterSpinEdit(CfgPanel, "sedAttackTime", 0, 50);
    AddValueRow(rows, "#AttackTime", sedAttackTime, "ms");
    sedDecayTime = MakeFilterSpinEdit(CfgPanel, "sedDecayTime", 10, 1000, 10);
    AddValueRow(rows, "#ReleaseTime", sedDecayTime, "ms");
    const TCfgPanelFoot foot = FinishValueRowsPanel(rows, [this] { SettingsChanged(); });
    CfgBtnOk = foot.Buttons.Ok;
    CfgBtnCancel = foot.Buttons.Cancel;
    AddToInfoPanel(CfgPanel);

    auto* texts = new TTxtRscAdapter(this, "arvfilterdnr.txr");
    engine.SetProcessingText(texts->GetText("Processing"));
    // Comes last, because LoadSettings writes to all four edits.
    LoadProfile();
}

void TDNRFilter::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TDNRSettings s = ReadDNRSettings(aIni, aSection);
    // The edits stay silent until the function returns, so loading does not pass for changes by
    // the user.
    const QSignalBlocker b1(sedFiltergrad), b2(sedTriggerLevel), b3(sedAttackTime), b4(sedDecayTime);
    sedFiltergrad->SetValue(s.Degree);
    // Stored as a fraction, shown as a percentage: 0.025 appears as 2.5, and SettingsFromControls
    // turns it back as 25 / 1000.
    sedTriggerLevel->SetValue(s.TriggerLevel * 100);
    sedAttackTime->SetValue(s.AttackTime);
    sedDecayTime->SetValue(s.DecayTime);
}

TDNRSettings TDNRFilter::SettingsFromControls() const
{
    TDNRSettings s;
    s.Degree = sedFiltergrad->Value();
    // The edit shows one decimal of a percentage: whole thousandths.
    s.TriggerLevel = std::lrint(sedTriggerLevel->Value() * 10) / 1000.0;
    s.AttackTime = sedAttackTime->Value();
    s.DecayTime = sedDecayTime->Value();
    return s;
}

void TDNRFilter::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteDNRSettings(aIni, aSection, SettingsFromControls());
}

bool TDNRFilter::Configure() { return ConfigureWith(CfgPanel); }

bool TDNRFilter::Execute()
{
    engine.SetSampleRate(SampleRate());
    engine.SetSettings(SettingsFromControls());
    // Runs on the member itself, not on a copy, so the next run begins at the level this one ends
    // with.
    return ExecuteRun([this](TFilterRun& aRun) { return engine.Run(aRun); });
}

TFilterEngine TDNRFilter::MakeEngine() const
{
    // The copy starts where the window's next run would: the followed level goes on from its last.
    TDNRFilterEngine prototype = engine;
    // Rate and settings are set anew, because the member still holds those of its last Execute and
    // the controls may have changed since.
    prototype.SetSampleRate(SampleRate());
    prototype.SetSettings(SettingsFromControls());
    return CopyingFilterEngine(std::move(prototype));
}
