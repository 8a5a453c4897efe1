#include "support/PulseTestSink.h"

#include "support/SoundTestServers.h"
#include "support/Tools.h"

TPulseTestSink::TPulseTestSink(const std::string& aPrefix) : name(UniqueName(aPrefix))
{
    const TToolResult r = RunTool(
        "pactl", {"load-module", "module-null-sink", "sink_name=" + name, "rate=44100", "format=s16le", "channels=2"});
    if (r.ExitCode == 0)
        module = r.Out.substr(0, r.Out.find_first_of("\r\n"));
    else
        why = "pactl cannot load a null sink: " + r.Err;
}

TPulseTestSink::~TPulseTestSink()
{
    if (!module.empty())
        RunTool("pactl", {"unload-module", module});
}
