#include "effects/echo/ArvFilterEcho.h"

#include "effects/echo/ArvEchoProcessor.h"

TArvEchoFilterForm::TArvEchoFilterForm(QWidget* aOwner)
    : TArvEffectFilterForm(aOwner, "ArvEchoFilterForm", "#EchoFilter", "EchoProcessor", "arvfilterecho.txr", false)
{
}

std::unique_ptr<TEffectProcessorForm> TArvEchoFilterForm::MakeEffectWindow()
{
    return std::make_unique<TEchoProcessorForm>(this);
}

std::unique_ptr<TEffectEngine> TArvEchoFilterForm::MakeEffectEngine() const { return std::make_unique<TEchoProcessor>(); }
