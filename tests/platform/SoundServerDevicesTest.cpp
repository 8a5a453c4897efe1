/*
 * Tests the listing of a PulseAudio server's sinks and sources, and the binding to that server.
 * One group runs against a live server and is skipped without one; it loads sinks of its own and
 * compares the lists with what it loaded or with what pactl reports. The other group points
 * PULSE_SERVER at sockets that give no answer and expects empty lists and a failed binding.
 */
#include "platform/SoundServerDevices.h"

#include "support/PulseTestSink.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using TSoundServerDevicesDevices = std::vector<TSoundDevice>;

constexpr auto SoundServerDevicesPatient = 10s;   // time enough for the server on a busy machine

// Gives the position and not the device, because the renumbering test compares places in the list;
// empty when no device has that Id.
std::optional<std::size_t> IndexOf(const TSoundServerDevicesDevices& aDevices, const std::string& id)
{
    const auto found =
        std::find_if(aDevices.begin(), aDevices.end(), [&](const TSoundDevice& d) { return d.Id == id; });
    return found == aDevices.end() ? std::nullopt : std::optional<std::size_t>(found - aDevices.begin());
}

// pactl ends its output with a line break, so "arv_null\n" would never equal the Id "arv_null".
// Only the end is trimmed.
std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

class SoundServerDevices : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(SoundServerDevices, ServerDefaultsComeFirstAndMonitorsAreSources)
{
    // The expected defaults come from pactl, a source independent of the code under test.
    const std::string defaultSink = Trimmed(RunTool("pactl", {"get-default-sink"}).Out);
    const std::string defaultSource = Trimmed(RunTool("pactl", {"get-default-source"}).Out);
    const TSoundServerDevicesDevices sinks =
        ListSoundServerDevices(TSoundDirection::Playback, SoundServerDevicesPatient);
    const TSoundServerDevicesDevices sources =
        ListSoundServerDevices(TSoundDirection::Capture, SoundServerDevicesPatient);
    ASSERT_FALSE(sinks.empty());
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sinks.front().Id, defaultSink);
    EXPECT_EQ(sources.front().Id, defaultSource);
    // The test script's null sink, and what it plays as a source to record from.
    EXPECT_TRUE(IndexOf(sinks, "arv_null"));
    EXPECT_TRUE(IndexOf(sources, "arv_null.monitor"));
    // The general listing, asked for the sound server kind, must put the same default first.
    EXPECT_EQ(ListSoundDevices(TWavIOFactoryType::SoundServer, TSoundDirection::Playback).front().Id, defaultSink);
}

TEST_F(SoundServerDevices, NamedSinkIsFoundAgainByNameAfterItsIndexChanged)
{
    // Makes the descriptions unique to this run, so that sinks loaded by other tests can't be
    // mistaken for these when looked up by description.
    const std::string tag = UniqueName("arvt");
    TPulseTestSink first("arvt_first", tag + "_First"), second("arvt_second", tag + "_Second");
    ASSERT_TRUE(first.Loaded() && second.Loaded()) << first.Why() << second.Why();
    const TSoundServerDevicesDevices before =
        ListSoundServerDevices(TSoundDirection::Playback, SoundServerDevicesPatient);
    const auto firstBefore = IndexOf(before, first.Name()), secondBefore = IndexOf(before, second.Name());
    ASSERT_TRUE(firstBefore && secondBefore);
    EXPECT_EQ(before[*secondBefore].Name, tag + "_Second");   // the description, not the sink's name

    // Changes the server's numbering while name and description stay. If the first stood at place
    // 1 and the second at 2, the first must now come after the second.
    first.Unload();   // coming back, it is numbered after the second
    first.Load();
    ASSERT_TRUE(first.Loaded()) << first.Why();
    const TSoundServerDevicesDevices after =
        ListSoundServerDevices(TSoundDirection::Playback, SoundServerDevicesPatient);
    const auto firstAfter = IndexOf(after, first.Name()), secondAfter = IndexOf(after, second.Name());
    ASSERT_TRUE(firstAfter && secondAfter);
    // Other tests add and remove sinks meanwhile, so the order of the two tells the change.
    ASSERT_TRUE(*firstBefore<*secondBefore&& * firstAfter> * secondAfter) << "nothing was renumbered";
    // Looks each sink up by the description it had before the reload, and expects the Id to be the
    // sink's name still. An Id made from the server's index would fail here for the reloaded sink.
    for (const auto& [sink, was] : {std::pair{&first, *firstBefore}, std::pair{&second, *secondBefore}}) {
        const auto found =
            std::find_if(after.begin(), after.end(), [&](const TSoundDevice& d) { return d.Name == before[was].Name; });
        ASSERT_NE(found, after.end()) << before[was].Name << " is gone";
        EXPECT_EQ(found->Id, sink->Name());
    }
}

TEST_F(SoundServerDevices, SinksSharingADescriptionAreToldApart)
{
    // One description for both sinks forces the clash; their names still differ, and so can tell
    // them apart.
    const std::string tag = UniqueName("arvt");
    TPulseTestSink a("arvt_a", tag + "_Twin"), b("arvt_b", tag + "_Twin");
    ASSERT_TRUE(a.Loaded() && b.Loaded()) << a.Why() << b.Why();
    const TSoundServerDevicesDevices sinks =
        ListSoundServerDevices(TSoundDirection::Playback, SoundServerDevicesPatient);
    const TSoundServerDevicesDevices sources =
        ListSoundServerDevices(TSoundDirection::Capture, SoundServerDevicesPatient);
    for (const TPulseTestSink* sink : {&a, &b}) {
        const auto sinkAt = IndexOf(sinks, sink->Name());
        // A sink's monitor is listed as a source under the sink's name with ".monitor" added.
        const auto monitorAt = IndexOf(sources, sink->Name() + ".monitor");
        ASSERT_TRUE(sinkAt && monitorAt);
        // Both twins get their Id in brackets, not just the second one: sinks named x and y would
        // read "..._Twin (x)" and "..._Twin (y)".
        EXPECT_EQ(sinks[*sinkAt].Name, tag + "_Twin (" + sink->Name() + ")");
        EXPECT_EQ(sources[*monitorAt].Name, "Monitor of " + tag + "_Twin (" + sink->Name() + ".monitor)");
    }
}

TEST_F(SoundServerDevices, BindingHoldsUntilUnbound)
{
    ASSERT_TRUE(BindSoundServer());
    // Kept as a string of its own, since the pointer from getenv need not stay valid once setenv
    // replaces the value.
    const std::string server = std::getenv("PULSE_SERVER");
    const TTempDir dir;
    // Nothing listens at this path in the fresh folder, so any new attempt to connect must fail.
    // That makes the next call tell a kept binding from a new one.
    setenv("PULSE_SERVER", ("unix:" + dir.File("gone")).c_str(), 1);
    EXPECT_TRUE(BindSoundServer()) << "bound already: no second look";
    EXPECT_TRUE(UnbindSoundServer());
    EXPECT_FALSE(BindSoundServer()) << "unbound: the server is asked again";
    // The checks above are EXPECTs, which go on after a failure, so the real address is put back
    // even then.
    setenv("PULSE_SERVER", server.c_str(), 1);
    EXPECT_TRUE(BindSoundServer());
    // Leaves nothing bound, so that a later test doesn't find a binding already in place.
    EXPECT_TRUE(UnbindSoundServer());
}

// Servers that do not answer: nothing is listed, and no call waits past its time-out.
struct UnreachableCase {
    const char* Name;
    // Sets up the socket at the given path and hands over its ownership; a null result means that
    // there is no socket at all.
    std::function<std::unique_ptr<TSilentSocket>(const std::string& aPath)> Make;
};

void PrintTo(const UnreachableCase& c, std::ostream* os) { *os << c.Name; }   // names the row in test lists

// Not built on the fixture above, so these rows run even where no PulseAudio server is available.
class UnreachableSoundServer : public testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableSoundServer, IsUnusableAndListsNothing)
{
    const TTempDir dir;
    const std::string path = dir.File("native");
    // Held to the end of the test, so that the socket outlives every call below.
    const auto server = GetParam().Make(path);
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);

    EXPECT_FALSE(SoundServerAnswers(300ms));
    EXPECT_TRUE(ListSoundServerDevices(TSoundDirection::Playback, 300ms).empty());
    EXPECT_TRUE(ListSoundServerDevices(TSoundDirection::Capture, 300ms).empty());
    EXPECT_FALSE(BindSoundServer());
    // Unbinding must succeed even though the binding just failed.
    EXPECT_TRUE(UnbindSoundServer());
}

// The rows fail at different stages: no file to connect to, a socket file with no one listening,
// and a listener that stays silent. Only the last should have to run out the 300 ms.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreachableSoundServer,
    testing::Values(
        UnreachableCase{"NoSocket", [](const std::string&) { return std::unique_ptr<TSilentSocket>(); }},
        UnreachableCase{"DeadServerSocket",
                        [](const std::string& path) { return std::make_unique<TSilentSocket>(path, false); }},
        UnreachableCase{"ServerThatNeverAnswers",
                        [](const std::string& path) { return std::make_unique<TSilentSocket>(path, true); }}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
