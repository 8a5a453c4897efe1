#include "effects/reverb/ArvFilterReverb.h"

#include "effects/reverb/ArvReverbProcessor.h"

TArvReverbFilterForm::TArvReverbFilterForm(QWidget* aOwner)
    : TArvEffectFilterForm(aOwner, "ArvReverbFilterForm", "#ReverbFilter", "Reverb", "arvfilterreverb.txr", true)
{
}

std::unique_ptr<TEffectProcessorForm> TArvReverbFilterForm::MakeEffectWindow()
{
    return std::make_unique<TReverbProcessorForm>(this);
}

std::unique_ptr<TEffectEngine> TArvReverbFilterForm::MakeEffectEngine() const { return std::make_unique<TReverbProcessor>(); }
