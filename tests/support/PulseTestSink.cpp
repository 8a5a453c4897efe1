/*
 * Loads and unloads a null sink through pactl. The module number pactl prints is the state the
 * rest hangs on: while it is kept, Load does nothing, and Unload needs it to name what to remove.
 */
#include "support/PulseTestSink.h"

#include "support/SoundTestServers.h"
#include "support/Tools.h"

TPulseTestSink::TPulseTestSink(const std::string& aPrefix, std::string aDescription)
    : name(UniqueName(aPrefix)), description(std::move(aDescription))
{
    Load();
}

TPulseTestSink::~TPulseTestSink() { Unload(); }

void TPulseTestSink::Load()
{
    if (Loaded())
        return;
    std::vector<std::string> args{"load-module", "module-null-sink", "sink_name=" + name,
                                  "rate=44100",  "format=s16le",     "channels=2"};
    if (!description.empty())
        args.push_back("sink_properties=device.description=" + description);
    const TToolResult r = RunTool("pactl", args);
    if (r.ExitCode == 0) {
        // pactl prints the number and a line end: "23\n" is kept as "23".
        module = r.Out.substr(0, r.Out.find_first_of("\r\n"));
        why.clear();
    } else {
        why = "pactl cannot load a null sink: " + r.Err;
    }
}

void TPulseTestSink::Unload()
{
    if (!module.empty())
        RunTool("pactl", {"unload-module", module});
    // Cleared so that the destructor does not unload a second time and Load can work again.
    module.clear();
}
