/*
 * Describes the echo as a filter by pairing its engine with its window, which is not kept on top.
 */
#include "effects/echo/ArvFilterEcho.h"

#include "effects/echo/ArvEchoProcessor.h"
#include "effects/echo/EchoProcessor.h"

TEffectFilterKind EchoFilterKind()
{
    return EffectProcessorFilterKind<TEchoProcessor, TEchoProcessorForm>("ArvEchoFilterForm", "#EchoFilter",
                                                                         "EchoProcessor", "arvfilterecho.txr", false);
}
