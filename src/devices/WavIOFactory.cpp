#include "devices/WavIOFactory.h"

#include "devices/WavOutMM.h"

// Every kind plays through the system's PCM output until the other kinds exist.
std::unique_ptr<TWavOut> TWavIOFactory::CreateOutput(TWavIOFactoryType) { return std::make_unique<TWavOutMM>(); }

std::unique_ptr<TWavInp> TWavIOFactory::CreateInput(TWavIOFactoryType) { return nullptr; }
