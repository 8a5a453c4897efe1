/*
 * Waits half a second on the object's thread, then plays one file; a stop request can end either
 * step.
 */
#include "mainwindow/WelcomeSound.h"

#include "devices/ArvEndSignal.h"

#include <chrono>

using namespace std::chrono_literals;

TWelcomeSound::TWelcomeSound(std::string aFileName, int aDevice)
    : fileName(std::move(aFileName)), device(aDevice), thread([this](const std::stop_token& s) { Execute(s); })
{
}

void TWelcomeSound::Execute(const std::stop_token& aStop)
{
    // Its destructor sets the flag on both ways out of Execute.
    struct TFinish {
        std::atomic<bool>& Flag;
        ~TFinish() { Flag = true; }
    } finish{finished};
    if (!SleepUnlessStopped(aStop, 500ms))
        return;
    PlaySoundFile(fileName, device, aStop);
}
