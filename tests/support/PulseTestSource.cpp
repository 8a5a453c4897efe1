/*
 * Loads a sine source through pactl in the constructor and keeps the module number it prints,
 * which the destructor needs to unload it.
 */
#include "support/PulseTestSource.h"

#include "support/SoundTestServers.h"
#include "support/Tools.h"

TPulseTestSource::TPulseTestSource(const std::string& aPrefix) : name(UniqueName(aPrefix))
{
    const TToolResult r =
        RunTool("pactl", {"load-module", "module-sine-source", "source_name=" + name, "rate=44100", "frequency=440"});
    if (r.ExitCode == 0)
        module = r.Out.substr(0, r.Out.find_first_of("\r\n"));
    else
        why = "pactl cannot load a sine source: " + r.Err;
}

TPulseTestSource::~TPulseTestSource()
{
    // Empty after a failed load, when there is nothing to remove.
    if (!module.empty())
        RunTool("pactl", {"unload-module", module});
}
