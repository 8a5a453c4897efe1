#include "foundation/ArvCfgWindowSystem.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<const TCfgWindowSystem*> installed{nullptr};
}

void SetCfgWindowSystem(const TCfgWindowSystem* system) { installed = system; }

bool AskWarningYesNo(const std::string& caption, const std::string& message)
{
    if (const TCfgWindowSystem* system = installed)
        return system->AskWarningYesNo(caption, message);
    std::fprintf(stderr, "%s: %s (no window to ask; answered No)\n", caption.c_str(), message.c_str());
    return false;
}

std::optional<TWorkAreaSize> ScreenWorkArea()
{
    if (const TCfgWindowSystem* system = installed)
        return system->ScreenWorkArea();
    return std::nullopt;
}
