/*
 * Presents the corner frequency of the DC offset filter and starts its runs. The spin edit is
 * where the window keeps the setting: LoadSettings fills it, and SaveSettings and MakeEngine read
 * it back through SettingsFromControls. Execute checks the channel choice first and then runs the
 * same engine that MakeEngine hands out.
 */
#include "filters/dcoffset/ArvFilterDCOffset.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"

#include <QSignalBlocker>

TDCOffsetFilter::TDCOffsetFilter(QWidget* aOwner) : TFilterForm(aOwner)
{
    setObjectName(QStringLiteral("DCOffsetFilter"));
    setWindowTitle(QStringLiteral("#DCOffsetFilter"));
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    sedFrequency = MakeFilterSpinEdit(CfgPanel, "sedFrequency", 5, 100, 5);
    AddValueRow(rows, "#Frequency", sedFrequency, "Hz");
    const TCfgPanelFoot foot = FinishValueRowsPanel(rows, [this] { SettingsChanged(); });
    BtnCfgOk = NamedComponent(foot.Buttons.Ok, "BtnCfgOk");
    BtnCfgCancel = NamedComponent(foot.Buttons.Cancel, "BtnCfgCancel");
    AddToInfoPanel(CfgPanel);

    auto* texts = new TTxtRscAdapter(this, "arvfilterdcoffset.txr");
    processingText = texts->GetText("Processing");
    // Comes last, since LoadSettings writes to sedFrequency.
    LoadProfile();
}

void TDCOffsetFilter::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TDCOffsetSettings s = ReadDCOffsetSettings(aIni, aSection);
    // Keeps the edit from signalling until the function returns, so a loaded value does not pass
    // for a change by the user.
    const QSignalBlocker block(sedFrequency);
    sedFrequency->SetValue(s.Frequency);
}

TDCOffsetSettings TDCOffsetFilter::SettingsFromControls() const { return {sedFrequency->Value()}; }

void TDCOffsetFilter::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteDCOffsetSettings(aIni, aSection, SettingsFromControls());
}

bool TDCOffsetFilter::Configure() { return ConfigureWith(CfgPanel); }

bool TDCOffsetFilter::Execute()
{
    SetModified(false);
    // An empty string means the channel choice is accepted. An unattended job gets no box, only
    // the failed result with the reason.
    if (std::string why = TDCOffsetEngine::RefusedChoice(Channels()); !why.empty()) {
        if (!Job.Unattended)
            ShowChannelSelectionError();
        return RunRefused(TTaskResult::Failed(std::move(why)));
    }
    return ExecuteRun(MakeEngine());
}

TFilterEngine TDCOffsetFilter::MakeEngine() const
{
    return DCOffsetFilterEngine(SettingsFromControls(), SampleRate(), processingText);
}
