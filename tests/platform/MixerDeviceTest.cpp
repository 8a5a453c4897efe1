#include "platform/MixerDevice.h"

#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ExpectClosed(const TMixerDevice& aMixer)
{
    EXPECT_FALSE(aMixer.IsOpen());
    EXPECT_TRUE(aMixer.Destinations().empty());
    EXPECT_EQ(aMixer.DestinationPlayIndex(), -1);
    EXPECT_EQ(aMixer.DestinationRecordIndex(), -1);
}

TEST(MixerDevice, EveryCardOpensWithDestinationsInRange)
{
    const std::vector<TSoundDevice> cards = ListMixerDevices();
    if (cards.empty())
        GTEST_SKIP() << "this machine has no sound card";
    for (int nr = 0; nr < int(cards.size()); ++nr) {
        TMixerDevice mixer;
        mixer.SetDevNr(nr);
        ASSERT_TRUE(mixer.OpenMixer()) << cards[std::size_t(nr)].Name << ": " << mixer.Why();
        const int count = int(mixer.Destinations().size());
        for (const int index : {mixer.DestinationPlayIndex(), mixer.DestinationRecordIndex()})
            EXPECT_TRUE(index >= -1 && index < count) << cards[std::size_t(nr)].Name;
        mixer.CloseMixer();
        ExpectClosed(mixer);
    }
}

TEST(MixerDevice, MissingMixerFailsCleanly)
{
    const int cards = int(ListMixerDevices().size());
    for (const int nr : {-1, cards, cards + 1000}) {
        TMixerDevice mixer;
        mixer.SetDevNr(nr);
        EXPECT_FALSE(mixer.OpenMixer()) << nr;
        EXPECT_FALSE(mixer.Why().empty());
        ExpectClosed(mixer);
    }
    TMixerDevice mixer;
    EXPECT_FALSE(mixer.OpenControl("hw:CARD=ArvNoSuchCard"));
    EXPECT_FALSE(mixer.Why().empty());
    ExpectClosed(mixer);
}

// Why the sound server's control device cannot be opened here; empty when it can.
std::string ServerControlMissing()
{
    if (std::string why = PulseServerMissing(); !why.empty())
        return why;
    if (!HaveTool("amixer") || RunTool("amixer", {"-D", "pulse"}).ExitCode != 0)
        return "the sound system's plug-in for the sound server is not installed (libasound2-plugins)";
    return {};
}

// The sound server's control device stands in for a card: a real mixer with one output
// and one capture control, on every machine that runs the test server.
TEST(MixerDevice, SoundServerControlGivesItsPlaybackAndRecordingDestinations)
{
    if (const std::string why = ServerControlMissing(); !why.empty())
        GTEST_SKIP() << why;

    TMixerDevice mixer;
    mixer.SetDevNr(3);
    ASSERT_TRUE(mixer.OpenControl("pulse")) << mixer.Why();
    ASSERT_TRUE(mixer.IsOpen());
    mixer.SetDevNr(5);
    EXPECT_EQ(mixer.DevNr(), 3) << "the device number is fixed while open";
    const auto& destinations = mixer.Destinations();
    ASSERT_GE(mixer.DestinationPlayIndex(), 0);
    ASSERT_GE(mixer.DestinationRecordIndex(), 0);
    EXPECT_EQ(destinations[std::size_t(mixer.DestinationPlayIndex())], "Master");
    EXPECT_EQ(destinations[std::size_t(mixer.DestinationRecordIndex())], "Capture");

    TMixerDevice moved = std::move(mixer);
    EXPECT_TRUE(moved.IsOpen());
    moved.CloseMixer();
    ExpectClosed(moved);
}

// A listing already taken is what the device number counts in: the entry it names opens under
// that entry's name, and a number beyond it finds nothing, whatever the system lists now.
TEST(MixerDevice, OpensFromTheListingGiven)
{
    if (const std::string why = ServerControlMissing(); !why.empty())
        GTEST_SKIP() << why;
    const std::vector<TSoundDevice> listing{{"hw:CARD=ArvNoSuchCard", "Gone"}, {"pulse", "Listed earlier"}};

    TMixerDevice mixer;
    mixer.SetDevNr(1);
    ASSERT_TRUE(mixer.OpenMixer(listing)) << mixer.Why();
    EXPECT_EQ(mixer.ProductName(), "Listed earlier");
    EXPECT_GE(mixer.DestinationPlayIndex(), 0);
    mixer.CloseMixer();

    for (const int nr : {0, 2}) {
        mixer.SetDevNr(nr);
        EXPECT_FALSE(mixer.OpenMixer(listing)) << nr;
        EXPECT_FALSE(mixer.Why().empty()) << nr;
        ExpectClosed(mixer);
    }
}

}   // namespace
