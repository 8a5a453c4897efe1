#pragma once
// A filter window that also has a live face: it shows beside playback and recording, its set-up
// is the filter's own settings dialog, and the profile it loads is the filter window's.
#include "filters/base/ArvFilterForm.h"
#include "filters/base/LiveEffect.h"

class QCloseEvent;

class TFilterLiveForm : public TFilterForm, public TLiveEditor {
public:
    explicit TFilterLiveForm(QWidget* aOwner) : TFilterForm(aOwner) {}

    QWidget& Window() override { return *this; }
    TLiveEditor* LiveEditor() override { return this; }
    bool ShowSetup() override
    {
        Configure();
        return true;
    }
    using TFilterForm::LoadProfile;
    void LoadProfile(const std::string& aName) override
    {
        if (!aName.empty())
            SetProfileName(aName);
        TFilterForm::LoadProfile();
    }

protected:
    // Shows the window where its owner placed it.
    void ShowPlacedAt(int aLeft, int aTop);
    // The look of the shown window. Live: the settings panel alone, with the minimise button
    // while the owner listens for it; otherwise the minimise button is hidden.
    void ShowFace(bool aLive, QWidget& aCfgPanel, QWidget& aBtnMinimize);
    // OK of the live window: keeps the settings and asks the owner to put the window aside, or
    // closes it when no owner asks.
    void KeepAndPutAside();
    // The owner hears of a close that went through.
    void TellLiveClosed(const QCloseEvent& aEvent);
};
