#pragma once
// Creates the output and input devices of a device kind.
#include "devices/WavInp.h"
#include "devices/WavOut.h"
#include "platform/WavIOFactoryType.h"

#include <memory>

// Devices come back closed and stopped, with the defaults of TWavIO; the caller owns them.
// Callable from any thread.
class TWavIOFactory {
public:
    TWavIOFactoryType Typ = TWavIOFactoryType::Pcm;

    static std::unique_ptr<TWavOut> CreateOutput(TWavIOFactoryType aKind);
    static std::unique_ptr<TWavInp> CreateInput(TWavIOFactoryType aKind);
    std::unique_ptr<TWavOut> CreateOutput() const { return CreateOutput(Typ); }
    std::unique_ptr<TWavInp> CreateInput() const { return CreateInput(Typ); }
};
