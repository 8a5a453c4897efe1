#pragma once
// The reverb as a filter over a range of a document.
#include "effects/effectfilter/ArvEffectFilterForm.h"

class TArvReverbFilterForm final : public TArvEffectFilterForm {
    Q_OBJECT
public:
    explicit TArvReverbFilterForm(QWidget* aOwner = nullptr);

protected:
    std::unique_ptr<TEffectProcessorForm> MakeEffectWindow() override;
};
