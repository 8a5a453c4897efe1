#pragma once
// A filter window that also runs live: the rate, the channels, the device's buffer length and
// the profile the live face passes on are the filter window's own.
#include "filters/base/ArvFilterForm.h"
#include "filters/base/LiveEffect.h"

class QCloseEvent;

class TFilterLiveForm : public TFilterForm, public TLiveEffect {
public:
    explicit TFilterLiveForm(QWidget* aOwner) : TFilterForm(aOwner) {}

    void SetSampleRate(int32_t aValue) override { TFilterForm::SetSampleRate(aValue); }
    void SetStereo(bool aValue) override { TFilterForm::SetStereo(aValue); }
    void SetBufferLength(int32_t aFrames) override { TFilterForm::SetBufferLength(aFrames); }
    QWidget& Window() override { return *this; }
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
