/*
 * Writes a sound configuration that defines four mixers, one on a PulseAudio null sink and three
 * on the test plug-in, and puts it to use. The constructor stops at the first thing it lacks and
 * leaves the reason in missing, so a test must look at Missing before it uses the mixers. Changes
 * of the configuration are followed by a reset of the program's device lists.
 */
#include "support/MixerTestConfig.h"

#include "foundation/ArvCfgDevices.h"
#include "platform/MixerDevice.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

// stateFile asks alsa for its path, which works because alsa is declared first and so is built
// first.
TMixerTestConfig::TMixerTestConfig()
    : serverName(UniqueName("arvmixsrv")), linesName(UniqueName("arvmixlines")),
      switchesName(UniqueName("arvmixswitches")), captureName(UniqueName("arvmixcapture")),
      stateFile(alsa.File("lines.state"))
{
    if (missing = PulseServerMissing(); !missing.empty())
        return;
    if (!HaveTool("amixer")) {
        missing = "amixer is not installed";
        return;
    }
    // Sink() dereferences this pointer, which stays null when the constructor returned above.
    sink = std::make_unique<TPulseTestSink>("arvmixsink");
    if (!sink->Loaded()) {
        missing = sink->Why();
        return;
    }
    // Without the name hints the device list would not see controls that carry no hint.
    configText = "defaults.namehint.showall on\n"
                 "defaults.namehint.basic on\n"
                 "defaults.namehint.extended on\n"
                 "pcm.!default { type null }\n"
                 "ctl." +
                 serverName + " { type pulse sink \"" + sink->Name() + "\" source \"" + sink->Monitor() +
                 "\" }\n"
                 "ctl_type.arvtestmixer { lib \"" ARV_TEST_MIXER_PLUGIN "\" }\n"
                 "ctl." +
                 linesName + " { type arvtestmixer file \"" + stateFile +
                 "\" }\n"
                 "ctl." +
                 switchesName + " { type arvtestmixer file \"" + alsa.File("switches.state") +
                 "\" layout \"switches\" }\n"
                 "ctl." +
                 captureName + " { type arvtestmixer file \"" + alsa.File("capture.state") +
                 "\" layout \"capture\" }\n";
    alsa.Use(configText);
    // The program's device lists are read anew under this configuration, and again after it.
    ResetDeviceListCache();
    // Listing the server mixer's controls is the probe: a failure shows that its plug-in cannot be
    // used.
    if (const TToolResult r = Amixer(serverName, {}); r.ExitCode != 0)
        missing = "the sound system's plug-in for the sound server is not installed (libasound2-plugins): " + r.Err;
}

// This body runs while alsa still exists; its members are destroyed afterwards.
TMixerTestConfig::~TMixerTestConfig() { ResetDeviceListCache(); }

void TMixerTestConfig::Add(const std::string& aText)
{
    // The full text is kept and handed over again, so the mixers defined earlier stay in it.
    configText += aText;
    alsa.Use(configText);
    ResetDeviceListCache();
}

int TMixerTestConfig::DeviceNumber(const std::string& aId)
{
    const std::vector<TSoundDevice> mixers = ListMixerDevices();
    // The number is the position in the list, so it holds only as long as the list does not
    // change.
    for (std::size_t i = 0; i < mixers.size(); ++i)
        if (mixers[i].Id == aId)
            return int(i);
    return -1;
}

TToolResult TMixerTestConfig::Amixer(const std::string& aDevice, const std::vector<std::string>& aArgs)
{
    std::vector<std::string> args{"-D", aDevice};
    args.insert(args.end(), aArgs.begin(), aArgs.end());
    return RunTool("amixer", args);
}
