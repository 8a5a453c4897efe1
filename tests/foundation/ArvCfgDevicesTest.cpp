/*
 * Checks how audio devices are listed, named, found and remembered in the settings, for PCM
 * devices (driver mode 0), the sound server (1) and low-latency servers (2). Most tests write
 * settings, load them and compare the resulting index with the device list. A stored name takes
 * precedence over a stored index, so a device is found again after the list has shifted. The lists
 * are cached between loads, so a test that changes the devices within one driver mode must refresh
 * or reset the cache before it looks again.
 */
#include "foundation/ArvCfgDevices.h"

#include "foundation/ArvCfgKeys.h"
#include "foundation/CacheIniFile.h"
#include "foundation/Txtrsc.h"
#include "platform/LowLatencyServers.h"
#include "platform/SoundServerDevices.h"
#include "SettingsFileFixture.h"
#include "support/SoundTestServers.h"
#include "support/ScopedEnv.h"
#include "support/Tools.h"

#include <unistd.h>

#include <optional>

namespace {

TCfg Loaded()
{
    TCfg cfg;
    LoadConfig(cfg);
    return cfg;
}

// Writes index and name straight to the settings, bypassing SaveConfig, so that a test can store a
// pair that disagrees with the current list.
void StoreDevice(const std::string& aSection, int aIndex, const std::string& aName)
{
    TCacheIniFile ini(ConfigFileName());
    ini.WriteInteger(aSection, "Device", aIndex);
    ini.WriteString(aSection, "DeviceStr", aName);
}

// Puts another lister of the low-latency servers in place for the lifetime of the object.
class TServerListerScope {
public:
    // Setting a lister hands back the one it replaces, which is kept for the destructor. The
    // lambda holds its own copy of the names, so it doesn't depend on the constructor's argument.
    explicit TServerListerScope(std::vector<std::string> aServers)
        : previous(SetLowLatencyServerLister([aServers] { return aServers; }))
    {
    }
    ~TServerListerScope() { SetLowLatencyServerLister(previous); }

private:
    // Scopes that overlap must end in reverse order, or an older lister would be put back too
    // early.
    TLowLatencyServerLister previous;
};

using TPcmNames = TSettingsFileTest;

TEST_F(TPcmNames, ListBeginsWithTheWaveMapper)
{
    // The language is stored first so that the listing uses the same text as the resource lookup
    // below.
    StoreAppLanguage(1);
    const std::string waveMapper = TTxtRsc(1, GetProgramFolder() + "arvgeneral.txr").GetText("WaveMapper");
    // The stale entry shows that a listing replaces what the vector held instead of appending to
    // it.
    std::vector<std::string> recording{"stale"}, playback;
    int recordingCount = -1, playbackCount = -1;
    ListAudioDevices(0, &recording, &playback, &recordingCount, &playbackCount);
    // The system's default is the wave mapper's entry (-1) only, not listed again.
    const std::vector<std::string> expected = {waveMapper, "Arv First", "Arv Second"};
    EXPECT_EQ(playback, expected);
    EXPECT_EQ(recording, expected);
    // The counts leave out the wave mapper: three entries in the list, but two devices.
    EXPECT_EQ(playbackCount, 2);
    EXPECT_EQ(recordingCount, 2);
    // Outputs the caller doesn't want may be null.
    ListAudioDevices(0, nullptr, nullptr, nullptr, &playbackCount);
    EXPECT_EQ(playbackCount, 2);
}

TEST_F(TPcmNames, NamesAndLookups)
{
    EXPECT_EQ(GetPlaybackDeviceName(-1, 0), "default");
    EXPECT_EQ(GetRecordDeviceName(-1, 0), "default");
    EXPECT_EQ(GetPlaybackDeviceName(1, 0), "Arv Second");
    EXPECT_EQ(GetRecordDeviceName(0, 0), "Arv First");
    // Indexes past either end, and an unknown driver mode, give an empty name.
    EXPECT_EQ(GetPlaybackDeviceName(2, 0), "");
    EXPECT_EQ(GetPlaybackDeviceName(-2, 0), "");
    EXPECT_EQ(GetPlaybackDeviceName(0, 7), "");
    // PCM names match regardless of letter case and surrounding blanks.
    EXPECT_EQ(FindPlaybackDevice("  arv SECOND ", 0), 1);
    EXPECT_EQ(FindRecordDevice("ARV FIRST", 0), 0);
    // -1 stands both for the default device and for a name that isn't found, so a lookup alone
    // can't tell them apart.
    EXPECT_EQ(FindPlaybackDevice("default", 0), -1);
    EXPECT_EQ(FindPlaybackDevice("   ", 0), -1);
    EXPECT_EQ(FindPlaybackDevice("Arv Third", 0), -1);
}

TEST_F(TPcmNames, DeviceIsFoundByNameAfterItMoved)
{
    TCfg cfg = Loaded();
    cfg.PlaybackDevice = 1;
    cfg.RecorderDevice = 0;
    ASSERT_TRUE(SaveConfig(cfg));
    // Saving stores the device's name next to its index, which is what later lets it be found at
    // another position.
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Playback", "DeviceStr", ""), "Arv Second");

    // "Arv First" goes: "Arv Second" moves from 1 to 0, and the recorder loses its device.
    alsa.Use("pcm.!default { type null }\n"
             "pcm.arv_second { type null hint { show on description \"Arv Second\" } }\n");
    StoreDevice("Playback", 1, " arv second  ");
    StoreDevice("Recorder", 3, "Arv First");
    // Without this the load would still resolve the names against the old list of two devices.
    RefreshAudioDevices();
    const TCfg read = Loaded();
    // The name matches at 0 and overrides the stored index 1.
    EXPECT_EQ(read.PlaybackDevice, 0);
    EXPECT_EQ(read.RecorderDevice, 0);   // the stored index lies beyond the list
    EXPECT_EQ(DeviceListCache().PlaybackCount, 1);
}

TEST_F(TPcmNames, SystemDefaultReadsBackAsTheDefault)
{
    TCfg cfg = Loaded();
    cfg.PlaybackDevice = -1;
    cfg.RecorderDevice = -1;
    ASSERT_TRUE(SaveConfig(cfg));
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Playback", "DeviceStr", ""), "default");
    RefreshAudioDevices();
    const TCfg read = Loaded();
    EXPECT_EQ(read.PlaybackDevice, -1);
    EXPECT_EQ(read.RecorderDevice, -1);
}

// A fresh install has no device stored: it plays and records through the system's default, not
// through whatever the sound system happens to list first.
TEST_F(TPcmNames, NothingStoredMeansTheSystemDefault)
{
    const TCfg read = Loaded();
    EXPECT_EQ(read.PlaybackDevice, -1);
    EXPECT_EQ(read.RecorderDevice, -1);
}

// Listing asks the sound system (or the sound server, over new connections) each time, so the
// lists are kept from one settings load to the next and listed anew only when asked.
TEST_F(TPcmNames, DeviceListsAreKeptUntilRefreshed)
{
    // No device has this name yet, so the load falls back on the stored index 0, which is within
    // the list.
    StoreDevice("Playback", 0, "Arv Third");
    EXPECT_EQ(Loaded().PlaybackDevice, 0);
    alsa.Use(TwoTestPcms() + "pcm.arv_third { type null hint { show on description \"Arv Third\" } }\n");

    EXPECT_EQ(Loaded().PlaybackDevice, 0);   // the same lists: "Arv Third" is not known yet
    EXPECT_EQ(DeviceListCache().PlaybackCount, 2);
    EXPECT_EQ(GetPlaybackDeviceName(2, 0), "");

    RefreshAudioDevices();
    // Once the list is renewed, the stored name matches at 2 and wins over the stored index 0.
    EXPECT_EQ(Loaded().PlaybackDevice, 2);
    EXPECT_EQ(DeviceListCache().PlaybackCount, 3);
    EXPECT_EQ(GetPlaybackDeviceName(2, 0), "Arv Third");
}

TEST_F(TPcmNames, CacheFollowsTheDriverMode)
{
    // Must stay alive to the end of the test, since the last load also needs servers that answer
    // in order to remain in mode 2.
    const TServerListerScope servers({"one", "two"});
    TCfg cfg = Loaded();
    EXPECT_TRUE(DeviceListCache().Listed);
    EXPECT_EQ(DeviceListCache().DriverMode, 0);
    EXPECT_EQ(DeviceListCache().PlaybackCount, 2);
    cfg.DriverMode = 2;
    cfg.PlaybackDevice = 1;
    ASSERT_TRUE(SaveConfig(cfg));
    // Saving under another driver mode lists the devices anew without an explicit refresh.
    EXPECT_EQ(DeviceListCache().DriverMode, 2);
    EXPECT_EQ(DeviceListCache().PlaybackCount, 2);
    // Both modes have two devices, so the count proves little; the stored name shows that the new
    // list was used.
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Playback", "DeviceStr", ""), "two");
    const TCfg read = Loaded();
    EXPECT_EQ(read.DriverMode, 2);
    EXPECT_EQ(read.PlaybackDevice, 1);
}

TEST_F(TPcmNames, MixerLookups)
{
    EXPECT_EQ(GetMixerDestinationIndex(-1, false), -1);
    EXPECT_EQ(GetMixerDeviceName(-1), "");
    EXPECT_EQ(FindMixerDevice("no such mixer"), -1);
    const std::string first = GetMixerDeviceName(0);
    if (first.empty())
        GTEST_SKIP() << "this machine has no sound card with a mixer";
    EXPECT_EQ(FindMixerDevice(first), 0);
    std::string other = first;
    // Swaps the case of ASCII letters, which lie 32 apart: 'a' (97) becomes 'A' (65). A name
    // without letters stays the same, and the check below is then left out.
    for (char& c : other)
        c = c >= 'a' && c <= 'z' ? char(c - 32) : c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    if (other != first) {
        EXPECT_NE(FindMixerDevice(other), 0);   // letter case counts
    }
}

// A null sink of the test's own on the sound server, unloaded again with the object.
class TTestSink {
public:
    // The process id keeps the sinks of test runs going on at the same time apart. The same text
    // serves as sink name and as description.
    explicit TTestSink(const std::string& aName) : description(aName + "_" + std::to_string(getpid()))
    {
        const TToolResult r = RunTool("pactl", {"load-module", "module-null-sink", "sink_name=" + description,
                                                "sink_properties=device.description=" + description});
        // pactl prints the new module's number, and the line end is cut off so that the number can
        // be passed back for unloading. On failure the member stays empty, which Loaded() reports.
        if (r.ExitCode == 0)
            module = r.Out.substr(0, r.Out.find_first_of("\r\n"));
    }
    ~TTestSink() { Unload(); }
    void Unload()
    {
        if (!module.empty())
            RunTool("pactl", {"unload-module", module});
        // Clearing the number makes a second call harmless: a test may unload early and the
        // destructor then does nothing.
        module.clear();
    }
    bool Loaded() const { return !module.empty(); }
    const std::string description;

private:
    std::string module;
};

using TSoundServerNames = TSettingsFileTest;

TEST_F(TSoundServerNames, SinkIsFoundByNameAfterItMoved)
{
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    // The order matters: the sink loaded first is to be listed ahead of the other, so that
    // removing it shifts the second one.
    TTestSink before("ArvBefore"), ours("ArvOurs");
    ASSERT_TRUE(before.Loaded() && ours.Loaded());
    WriteSettings("[Audio]\nDriverMode=1\n");
    TCfg cfg = Loaded();
    ASSERT_EQ(cfg.DriverMode, 1);
    const int stored = FindPlaybackDevice(ours.description, 1);
    // Index 0 would leave no room for the device to move down.
    ASSERT_GT(stored, 0);
    ASSERT_TRUE(SetPlaybackDevice(cfg, stored));
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Playback", "DeviceStr", ""), ours.description);

    before.Unload();
    // Drops the cached list, which still contains the unloaded sink.
    ResetDeviceListCache();
    const int moved = FindPlaybackDevice(ours.description, 1);
    ASSERT_GE(moved, 0);
    // If the index had stayed the same, the last check would pass even without a lookup by name.
    ASSERT_NE(moved, stored);
    EXPECT_EQ(Loaded().PlaybackDevice, moved);
}

TEST_F(TSoundServerNames, FallsBackToPcmDevicesWhenNoServerAnswers)
{
    const TTempDir dir;
    // Points to a socket inside a fresh temporary directory, where nothing listens.
    const TScopedEnv server("PULSE_SERVER", ("unix:" + dir.File("no-server")).c_str());
    // Done after the address has changed and before the load, so that the load can't rely on an
    // earlier connection.
    UnbindSoundServer();
    WriteSettings("[Audio]\nDriverMode=1\n[Playback]\nDevice=-1\n");
    const TCfg cfg = Loaded();
    EXPECT_EQ(cfg.DriverMode, 0);
    EXPECT_EQ(cfg.PlaybackDevice, -1);
    // These are the two PCM devices of the test setup, so the list was made for the mode fallen
    // back to.
    EXPECT_EQ(DeviceListCache().PlaybackCount, 2);
}

using TLowLatencyNames = TSettingsFileTest;

TEST_F(TLowLatencyNames, ServerIsTheDevice)
{
    const std::vector<std::string> servers = ListLowLatencyServers();
    if (servers.empty())
        GTEST_SKIP() << "no JACK server answers (scripts/test starts a private one)";
    WriteSettings("[Audio]\nDriverMode=2\n");
    TCfg cfg = Loaded();
    ASSERT_EQ(cfg.DriverMode, 2);
    EXPECT_EQ(GetPlaybackDeviceName(0, 2), servers.front());
    EXPECT_EQ(GetRecordDeviceName(0, 2), servers.front());
    ASSERT_TRUE(SetPlaybackDevice(cfg, 0));
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Playback", "DeviceStr", ""), servers.front());
    // In this mode a server's name serves as the device name, so it leads back to the index it
    // came from.
    EXPECT_EQ(FindPlaybackDevice(servers.front(), 2), 0);
    EXPECT_EQ(FindPlaybackDevice(" " + servers.front(), 2), -1);   // only the PCM names are trimmed
}

TEST_F(TLowLatencyNames, FallsBackToPcmDevicesWhenNoServerAnswers)
{
    // The test script's own server answers whenever it runs, so a machine without any is
    // stood in for unless this one really has none.
    std::optional<TServerListerScope> noServer;
    // The optional lets the replacement be made conditionally and still last until the test ends.
    if (!ListLowLatencyServers().empty())
        noServer.emplace(std::vector<std::string>{});
    WriteSettings("[Audio]\nDriverMode=2\n[Recorder]\nDevice=1\n");
    const TCfg cfg = Loaded();
    EXPECT_EQ(cfg.DriverMode, 0);
    // Index 1 was stored without a name and is valid among the two PCM devices, so it survives the
    // change of mode.
    EXPECT_EQ(cfg.RecorderDevice, 1);
    EXPECT_TRUE(LowLatencyServerList().empty());
}

}   // namespace
