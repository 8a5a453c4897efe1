/*
 * Passes questions and screen queries on to the installed window system, and gives fixed answers
 * while none is installed.
 */
#include "foundation/ArvCfgWindowSystem.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<const TCfgWindowSystem*> installed{nullptr};
}

void SetCfgWindowSystem(const TCfgWindowSystem* aSystem) { installed = aSystem; }

bool AskWarningYesNo(const std::string& aCaption, const std::string& aMessage)
{
    // Loaded once, so a concurrent removal cannot null the pointer between test and call; the
    // object itself must outlive the call.
    if (const TCfgWindowSystem* system = installed)
        return system->AskWarningYesNo(aCaption, aMessage);
    std::fprintf(stderr, "%s: %s (no window to ask; answered No)\n", aCaption.c_str(), aMessage.c_str());
    return false;
}

std::optional<TWorkAreaSize> ScreenWorkArea()
{
    if (const TCfgWindowSystem* system = installed)
        return system->ScreenWorkArea();
    return std::nullopt;
}
