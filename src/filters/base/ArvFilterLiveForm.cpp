/*
 * Places a filter's live window, switches its look and passes hiding and closing on to the owner's
 * callbacks.
 */
#include "filters/base/ArvFilterLiveForm.h"

#include <QCloseEvent>

void TFilterLiveForm::ShowPlacedAt(int aLeft, int aTop)
{
    SetFormPosition(TFormPosition::Designed);
    move(aLeft, aTop);
    show();
}

void TFilterLiveForm::ShowFace(bool aLive, QWidget& aCfgPanel, QWidget& aBtnMinimize)
{
    if (!aLive) {
        aBtnMinimize.hide();
        return;
    }
    ProgressBarPanel->hide();
    InfoPaintBox->hide();
    aCfgPanel.show();
    aBtnMinimize.setVisible(bool(OnLiveHide));
    adjustSize();
}

void TFilterLiveForm::KeepAndPutAside()
{
    // The settings are saved first, because the owner's callback or the close may end the window's
    // use.
    SaveProfile();
    if (OnLiveHide)
        OnLiveHide();
    else
        close();
}

void TFilterLiveForm::TellLiveClosed(const QCloseEvent& aEvent)
{
    if (aEvent.isAccepted() && OnLiveClose)
        OnLiveClose();
}
