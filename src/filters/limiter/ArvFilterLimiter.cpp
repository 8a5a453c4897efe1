/*
 * Runs the limiter window both as a settings dialog and as a live window whose edits take effect
 * at once. Each change in the two spin edits goes through UpdateCurve, which updates the engine
 * and posts its settings to the live side. Limit and saturation together may not exceed 100
 * percent, which is kept by moving the limit's maximum.
 */
#include "filters/limiter/ArvFilterLimiter.h"

#include "filters/base/ArvFilterFormPanels.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>

TLimiterFilterForm::TLimiterFilterForm(QWidget* aOwner) : TFilterLiveForm(aOwner)
{
    setObjectName(QStringLiteral("LimiterFilterForm"));
    setWindowTitle(QStringLiteral("#LimiterFilterCaption"));
    TValueRowsPanel rows = MakeValueRowsPanel("CfgPanel");
    CfgPanel = rows.Panel;
    sedLimit = MakeFilterSpinEdit(CfgPanel, "sedLimit", 2, 100);
    AddValueRow(rows, "#Limit", sedLimit, "%");
    sedSaturation = MakeFilterSpinEdit(CfgPanel, "sedSaturation", 0, 25);
    AddValueRow(rows, "#Saturation", sedSaturation, "%");
    // No change handler is passed here, since the two spin edit handlers connected below call
    // SettingsChanged themselves.
    const TCfgPanelFoot foot = FinishValueRowsPanel(rows);
    BtnCfgOk = NamedComponent(foot.Buttons.Ok, "BtnCfgOk");
    BtnCfgCancel = NamedComponent(foot.Buttons.Cancel, "BtnCfgCancel");
    BtnMinimize = AddMinimizeButton(CfgPanel, foot.Buttons.Row);
    // Shown as designed: the live window is this panel.
    CfgPanel->show();
    AddToInfoPanel(CfgPanel);
    connect(sedLimit, &TVclxCustomSpinEdit::OnChange, this, &TLimiterFilterForm::sedLimitChange);
    connect(sedSaturation, &TVclxCustomSpinEdit::OnChange, this, &TLimiterFilterForm::sedSaturationChange);
    connect(BtnCfgOk, &QPushButton::clicked, this, &TLimiterFilterForm::BtnCfgOkClick);
    connect(BtnCfgCancel, &QPushButton::clicked, this, &TLimiterFilterForm::BtnCfgCancelClick);
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (OnLiveHide)
            OnLiveHide();
    });

    auto* texts = new TTxtRscAdapter(this, "arvfilterlimiter.txr");
    engine.SetProcessingText(texts->GetText("Processing"));
    LoadProfile();
}

void TLimiterFilterForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    ShowLiveSettings(ReadLimiterSettings(aIni, aSection));
}

// The maximum has to be set before the limit. Going from saturation 25 to 5 with a limit of 95,
// the old maximum of 75 would otherwise stand in the way.
void TLimiterFilterForm::ShowLiveSettings(const TLimiterSettings& aSettings)
{
    {
        const QSignalBlocker b1(sedLimit), b2(sedSaturation);
        sedSaturation->SetValue(aSettings.Saturation);
        sedLimit->SetMaxValue(100 - aSettings.Saturation);
        sedLimit->SetValue(aSettings.Limit);
    }
    // The blocked signals started no handler, so the engine and the live side are updated here,
    // once for both values.
    UpdateCurve();
}

TLimiterSettings TLimiterFilterForm::SettingsFromControls() const
{
    return {sedLimit->Value(), sedSaturation->Value()};
}

void TLimiterFilterForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteLimiterSettings(aIni, aSection, SettingsFromControls());
}

void TLimiterFilterForm::UpdateCurve()
{
    engine.SetSettings(SettingsFromControls());
    PostLive(engine.Settings());
}

void TLimiterFilterForm::sedLimitChange()
{
    SettingsChanged();
    UpdateCurve();
}

void TLimiterFilterForm::sedSaturationChange()
{
    SettingsChanged();
    // Lowering the maximum below the limit moves the limit, and its own handler runs.
    sedLimit->SetMaxValue(100 - sedSaturation->Value());
    // Still needed: with limit 60 and saturation 20 the maximum of 80 leaves the limit alone, and
    // its handler does not run.
    UpdateCurve();
}

// Swaps the progress display for the settings panel while the dialog is open, then puts back the
// display and the old size, which adjustSize has changed. The profile is saved only after OK.
bool TLimiterFilterForm::Configure()
{
    configuring = true;
    const QSize size = this->size();
    ProgressBarPanel->hide();
    ProgressBarPanel->setEnabled(false);
    InfoPaintBox->hide();
    CfgPanel->show();
    adjustSize();
    const bool ok = exec() == mrOk;
    if (ok)
        SaveProfile();
    CfgPanel->hide();
    InfoPaintBox->show();
    ProgressBarPanel->setEnabled(true);
    ProgressBarPanel->show();
    resize(size);
    configuring = false;
    return ok;
}

// The panel is hidden first because the constructor leaves it showing. The run itself uses a copy
// of the engine from MakeEngine.
bool TLimiterFilterForm::Execute()
{
    CfgPanel->hide();
    UpdateCurve();
    return ExecuteRun(MakeEngine());
}

TFilterEngine TLimiterFilterForm::MakeEngine() const
{
    TLimiterEngine prototype = engine;
    prototype.SetSettings(SettingsFromControls());
    return CopyingFilterEngine(std::move(prototype));
}

// The flag goes first, as showEvent chooses the window's face during the showing.
void TLimiterFilterForm::ShowRealTimeAt(int aLeft, int aTop)
{
    live = true;
    ShowPlacedAt(aLeft, aTop);
}

void TLimiterFilterForm::showEvent(QShowEvent* aEvent)
{
    TFilterForm::showEvent(aEvent);
    ShowFace(LiveWindow(), *CfgPanel, *BtnMinimize);
}

void TLimiterFilterForm::BtnCfgOkClick()
{
    if (LiveWindow())
        KeepAndPutAside();
}

// Closing leads through closeEvent, so the live side is told there and not here.
void TLimiterFilterForm::BtnCfgCancelClick()
{
    if (LiveWindow())
        close();
}

void TLimiterFilterForm::closeEvent(QCloseEvent* aEvent)
{
    TFilterForm::closeEvent(aEvent);
    if (LiveWindow())
        TellLiveClosed(*aEvent);
}
