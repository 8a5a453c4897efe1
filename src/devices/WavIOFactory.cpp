#include "devices/WavIOFactory.h"

#include "devices/WavInpASIO.h"
#include "devices/WavInpDX.h"
#include "devices/WavInpMM.h"
#include "devices/WavOutASIO.h"
#include "devices/WavOutDX.h"
#include "devices/WavOutMM.h"

// The sound server's client library is linked in, so its devices need nothing loaded first;
// a device that cannot reach a server fails to open with the reason.
std::unique_ptr<TWavOut> TWavIOFactory::CreateOutput(TWavIOFactoryType aKind)
{
    switch (aKind) {
    case TWavIOFactoryType::SoundServer:
        return std::make_unique<TWavOutDX>();
    case TWavIOFactoryType::LowLatency:
        return std::make_unique<TWavOutASIO>();
    case TWavIOFactoryType::Pcm:
        break;
    }
    return std::make_unique<TWavOutMM>();
}

std::unique_ptr<TWavInp> TWavIOFactory::CreateInput(TWavIOFactoryType aKind)
{
    switch (aKind) {
    case TWavIOFactoryType::SoundServer:
        return std::make_unique<TWavInpDX>();
    case TWavIOFactoryType::LowLatency:
        return std::make_unique<TWavInpASIO>();
    case TWavIOFactoryType::Pcm:
        break;
    }
    return std::make_unique<TWavInpMM>();
}
