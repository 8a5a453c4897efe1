#include "filters/base/ArvFilterLiveForm.h"

#include <QCloseEvent>

void TFilterLiveForm::ShowLiveFace(QWidget& aCfgPanel, QWidget& aBtnMinimize)
{
    ProgressBarPanel->hide();
    InfoPaintBox->hide();
    aCfgPanel.show();
    aBtnMinimize.setVisible(bool(OnLiveHide));
    adjustSize();
}

void TFilterLiveForm::KeepAndPutAside()
{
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
