/*
 * Switches one settings panel between a modal dialog and a live window; configMode is true only
 * while Configure runs, and OK, Cancel and the close notice act here only while it is false.
 */
#include "effects/EffectPanelForm.h"

#include <QCloseEvent>

void TEffectPanelForm::SetPanel(QWidget& aCfgPanel, QWidget& aBtnMinimize)
{
    panel = &aCfgPanel;
    minimize = &aBtnMinimize;
}

bool TEffectPanelForm::Configure()
{
    // Set before the window shows, as showEvent picks the face through LiveWindow.
    configMode = true;
    SetFormPosition(TFormPosition::ScreenCenter);
    const bool ok = ConfigureWith(panel);
    SetFormPosition(live ? TFormPosition::Designed : TFormPosition::ProgressArea);
    configMode = false;
    return ok;
}

void TEffectPanelForm::PanelOkClick()
{
    if (!configMode)
        KeepAndPutAside();
}

void TEffectPanelForm::PanelCancelClick()
{
    if (!configMode)
        close();
}

void TEffectPanelForm::showEvent(QShowEvent* aEvent)
{
    TFilterForm::showEvent(aEvent);
    ShowFace(LiveWindow(), *panel, *minimize);
}

void TEffectPanelForm::closeEvent(QCloseEvent* aEvent)
{
    TFilterForm::closeEvent(aEvent);
    if (LiveWindow())
        TellLiveClosed(*aEvent);
}
