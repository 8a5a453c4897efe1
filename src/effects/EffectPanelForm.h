#pragma once
// The window of an effect whose settings are one panel, as the filter over a range and as the
// live window: the modal settings at the screen's centre, the live look, OK, Cancel and the
// notice to the owner when the live window closes.
#include "filters/base/ArvFilterLiveForm.h"

class TEffectPanelForm : public TFilterLiveForm {
    Q_OBJECT
public:
    using TFilterLiveForm::TFilterLiveForm;

    bool Configure() override;
    bool Live() const { return live; }

protected:
    // The settings panel and its minimise button, once the window has built them.
    void SetPanel(QWidget& aCfgPanel, QWidget& aBtnMinimize);
    // OK and Cancel of the panel; while the modal settings are open their results close it.
    void PanelOkClick();
    void PanelCancelClick();
    bool LiveWindow() const { return live && !configMode; }
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

    bool live = false;

private:
    QWidget* panel = nullptr;
    QWidget* minimize = nullptr;
    bool configMode = false;
};
