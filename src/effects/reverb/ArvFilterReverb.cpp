#include "effects/reverb/ArvFilterReverb.h"

#include "effects/reverb/ArvReverbProcessor.h"

TArvReverbFilterForm::TArvReverbFilterForm(QWidget* aOwner)
    : TArvEffectFilterForm(aOwner, "ArvReverbFilterForm", "#ReverbFilter", "Reverb", "arvfilterreverb.txr", true,
                           [] { return std::unique_ptr<TEffectEngine>(std::make_unique<TReverbProcessor>()); })
{
}

std::unique_ptr<TEffectProcessorForm> TArvReverbFilterForm::MakeEffectWindow()
{
    return std::make_unique<TReverbProcessorForm>(this);
}
