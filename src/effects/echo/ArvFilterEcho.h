#pragma once
// The echo as a filter over a range of a document.
#include "effects/effectfilter/ArvEffectFilterForm.h"

class TArvEchoFilterForm final : public TArvEffectFilterForm {
    Q_OBJECT
public:
    explicit TArvEchoFilterForm(QWidget* aOwner = nullptr);

protected:
    std::unique_ptr<TEffectProcessorForm> MakeEffectWindow() override;
};
