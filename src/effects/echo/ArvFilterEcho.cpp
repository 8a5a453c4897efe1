#include "effects/echo/ArvFilterEcho.h"

#include "effects/echo/ArvEchoProcessor.h"

TArvEchoFilterForm::TArvEchoFilterForm(QWidget* aOwner)
    : TArvEffectFilterForm(aOwner, "ArvEchoFilterForm", "#EchoFilter", "EchoProcessor", "arvfilterecho.txr", false,
                           [] { return std::unique_ptr<TEffectEngine>(std::make_unique<TEchoProcessor>()); })
{
}

std::unique_ptr<TEffectProcessorForm> TArvEchoFilterForm::MakeEffectWindow()
{
    return std::make_unique<TEchoProcessorForm>(this);
}
