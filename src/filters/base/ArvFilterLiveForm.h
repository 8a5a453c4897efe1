#pragma once
// A filter window that also runs live: the rate, the channels, the device's buffer length and
// the profile the live face passes on are the filter window's own.
#include "filters/base/ArvFilterForm.h"
#include "filters/base/LiveEffect.h"

class TFilterLiveForm : public TFilterForm, public TLiveEffect {
public:
    explicit TFilterLiveForm(QWidget* aOwner) : TFilterForm(aOwner) {}

    void SetSampleRate(int32_t aValue) override { TFilterForm::SetSampleRate(aValue); }
    void SetStereo(bool aValue) override { TFilterForm::SetStereo(aValue); }
    void SetBufferLength(int32_t aFrames) override { TFilterForm::SetBufferLength(aFrames); }
    using TFilterForm::LoadProfile;
    void LoadProfile(const std::string& aName) override
    {
        if (!aName.empty())
            SetProfileName(aName);
        TFilterForm::LoadProfile();
    }
};
