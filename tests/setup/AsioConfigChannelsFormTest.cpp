/*
 * Drives the channel form against real JACK servers by clicking its boxes and OK, and compares the
 * outcome with the ports jack_lsp lists and the names the channel mapper reads back. One fixture
 * uses the server named in the environment, the other starts its own with a fixed number of ports.
 * Both swap the server lister and the mapper's path, which outlive a single test, before any form
 * is set up, and TearDown puts them back. Setup takes an index into the lister's names and a flag
 * that is true for the capture side.
 */
#include "devices/AsioChannelMapper.h"
#include "foundation/ArvCfgDevices.h"
#include "platform/LowLatencyClient.h"
#include "setup/AsioConfigChannelsForm.h"
#include "support/JackTestServer.h"
#include "support/Patience.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Initialising the constant is what makes the registration run, before the first test starts; the
// value itself is not read here.
const bool asioConfigChannelsFormKeys = RegisterTxrKeys("arvasioconfigchannelsform.txr", {"WriteFails"});
const bool asioConfigChannelsFormWindow =
    RegisterTxrWindow("TAsioConfigChannelsForm", [] { return std::make_unique<TAsioConfigChannelsForm>(nullptr); });

// The form on the test server's playback ports, with the mapping in a folder of the test's own.
class AsioConfigChannels : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once, so server stays empty, and TearDown takes that as the sign
        // that nothing was swapped.
        if (const std::string why = JackServerMissing(); !why.empty())
            GTEST_SKIP() << why;
        server = std::getenv("JACK_DEFAULT_SERVER");
        // The list holds this one name, so index 0 is the test server and index 1 already lies
        // outside the list.
        previousLister = SetLowLatencyServerLister([s = server] { return std::vector<std::string>{s}; });
        // The old path has to be read before it is replaced, and both swaps must come before
        // form.Setup, which looks up the server and any stored pair.
        previousPath = AsioChannelMapper().Path();
        AsioChannelMapper().SetPath(dir.File(TAsioChannelMapper::FileName));
        form.Setup(0, false);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skip in SetUp; without this check an empty lister
        // and an empty path would be put in place.
        if (server.empty())
            return;
        SetLowLatencyServerLister(previousLister);
        AsioChannelMapper().SetPath(previousPath);
    }
    // Asks the jack_lsp tool rather than the form's own client, which gives the tests an
    // independent list. The tool's order is kept, so element i is compared with channel i.
    std::vector<std::string> ToolPorts(const std::string& aPrefix) const
    {
        std::vector<std::string> ports;
        std::istringstream lines(RunJackLsp({"-s", server}).Out);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(aPrefix))
                ports.push_back(line);
        return ports;
    }
    void Click(int aChannel, bool aRight) { form.ChannelBox(aChannel, aRight)->click(); }

    // The members are destroyed after TearDown in reverse order: the form goes first and the
    // folder with the mapping last.
    TTempDir dir;
    std::string server, previousPath;
    TLowLatencyServerLister previousLister;
    TAsioConfigChannelsForm form;
};

TEST_F(AsioConfigChannels, ListsTheServersPortsWithLeftAndRightPreset)
{
    const std::vector<std::string> ports = ToolPorts("system:playback_");
    ASSERT_EQ(form.Channels(), int(ports.size()));
    // The preset pair is channel 0 on the left and channel 1 on the right, so the checks below
    // need two ports.
    ASSERT_GE(form.Channels(), 2);
    std::vector<std::string> shown;
    // Labels that show no port name are passed over, so only the row captions are counted.
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (std::find(ports.begin(), ports.end(), label->text().toStdString()) != ports.end())
            shown.push_back(label->text().toStdString());
    EXPECT_EQ(shown.size(), ports.size());
    EXPECT_EQ(form.windowTitle().toStdString(), server);
    // The box names are built from two digits for the column and two for the channel: cb0101 is
    // the right box of channel 1, cb0001 the left box of channel 1.
    EXPECT_TRUE(form.findChild<QCheckBox*>("cb0000")->isChecked());
    EXPECT_TRUE(form.findChild<QCheckBox*>("cb0101")->isChecked());
    EXPECT_FALSE(form.findChild<QCheckBox*>("cb0001")->isChecked());
    EXPECT_EQ(form.ChosenLeft(), 0);
    EXPECT_EQ(form.ChosenRight(), 1);
    EXPECT_TRUE(form.BtnOk->isEnabled());
    // The buttons sit one row below the last row.
    EXPECT_EQ(form.BtnOk->y(), form.ChannelBox(form.Channels() - 1, false)->y() + 2 * 18);
}

// Left and Right are compared only when OkEnabled is true; in the other cases they merely describe
// the state, with -1 for a side without a choice.
struct ClickCase {
    const char* Name;
    std::vector<std::pair<int, bool>> Clicks;   // channel, right column
    int Left, Right;
    bool OkEnabled;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.Name; }

class AsioConfigChannelsClicks : public AsioConfigChannels, public testing::WithParamInterface<ClickCase> {};

TEST_P(AsioConfigChannelsClicks, KeepOneBoxPerColumnAndAllowOnlyTwoDifferentChannels)
{
    // The clicks start from the preset 0/1. For Swapped, the left box of channel 1 takes the left
    // tick from channel 0, which gives 1/1, and the right box of channel 0 then makes it 1/0, the
    // first state with two different channels.
    for (const auto& [channel, isRight] : GetParam().Clicks)
        Click(channel, isRight);
    for (const bool isRight : {false, true}) {
        int ticked = 0;
        for (int i = 0; i < form.Channels(); ++i)
            ticked += form.ChannelBox(i, isRight)->isChecked();
        // At most one and not exactly one, because clicking a ticked box leaves its column empty,
        // as in OnlyLeftUnticked.
        EXPECT_LE(ticked, 1);
    }
    if (GetParam().OkEnabled) {
        EXPECT_EQ(form.ChosenLeft(), GetParam().Left);
        EXPECT_EQ(form.ChosenRight(), GetParam().Right);
    }
    EXPECT_EQ(form.BtnOk->isEnabled(), GetParam().OkEnabled);
}

INSTANTIATE_TEST_SUITE_P(Table, AsioConfigChannelsClicks,
                         testing::Values(ClickCase{"LeftOnTheRowOfTheRight", {{1, false}}, -1, -1, false},
                                         ClickCase{"OnlyLeftUnticked", {{0, false}}, -1, 1, false},
                                         ClickCase{"Swapped", {{1, false}, {0, true}}, 1, 0, true},
                                         ClickCase{"RightUntickedAndTickedAgain", {{1, true}, {1, true}}, 0, 1, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AsioConfigChannels, OkStoresOnlyAChangedPair)
{
    form.BtnOk->click();
    EXPECT_FALSE(std::filesystem::exists(AsioChannelMapper().Path())) << "nothing changed, nothing written";

    // Nothing was stored by the first form, so this one starts from the preset 0/1 again and the
    // two clicks swap it.
    TAsioConfigChannelsForm again;
    again.Setup(0, false);
    again.ChannelBox(1, false)->click();
    again.ChannelBox(0, true)->click();
    again.BtnOk->click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    const std::vector<std::string> ports = ToolPorts("system:playback_");
    ASSERT_GE(ports.size(), 2u);
    EXPECT_EQ(AsioChannelMapper().ReadOutput(server, 0), ports[1]) << "stored by the port's name";
    EXPECT_EQ(AsioChannelMapper().ReadOutput(server, 1), ports[0]);
    EXPECT_EQ(AsioChannelMapper().ReadInput(server, 0), "") << "the other side stays as it was";

    // A new form has to find the channels again from the stored port names; without them it would
    // show the preset 0/1.
    TAsioConfigChannelsForm reopened;
    reopened.Setup(0, false);
    EXPECT_EQ(reopened.ChosenLeft(), 1);
    EXPECT_EQ(reopened.ChosenRight(), 0);
}

TEST_F(AsioConfigChannels, AServerOutsideTheListGivesNoRowsAndNoOk)
{
    TAsioConfigChannelsForm beyond;
    beyond.Setup(1, true);
    EXPECT_EQ(beyond.Channels(), 0);
    EXPECT_TRUE(beyond.findChildren<QCheckBox*>().empty());
    EXPECT_FALSE(beyond.BtnOk->isEnabled());
}

// The form on a server of the test's own with eight playback ports and a single capture port.
class AsioConfigChannelsManyAndOne : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("jackd", "jack_lsp");
        jackd = std::make_unique<TJackTestServer>("arvt-form", std::vector<std::string>{"-P", "8", "-C", "1"});
        ASSERT_TRUE(jackd->Started());
        // A server that started but does not answer is put down to the machine, so the test is
        // skipped and does not fail.
        if (!jackd->Answers())
            GTEST_SKIP() << "a JACK server of our own did not come up here: " << jackd->Output();
        previousLister = SetLowLatencyServerLister([s = jackd->Name()] { return std::vector<std::string>{s}; });
        previousPath = AsioChannelMapper().Path();
        AsioChannelMapper().SetPath(dir.File(TAsioChannelMapper::FileName));
    }
    void TearDown() override
    {
        // Covers both skips in SetUp: without the tools jackd is still null, and a server that
        // never answered left before the lister and the path were swapped.
        if (!jackd || !jackd->Answers())
            return;
        // A client that a frozen server took in late is closed before the server ends: closed
        // while its server goes away, the server's library can leave a lock of the C library
        // held, and the process never ends.
        EXPECT_TRUE(AwaitClientWorkers(std::chrono::milliseconds(PatienceMs)));
        SetLowLatencyServerLister(previousLister);
        AsioChannelMapper().SetPath(previousPath);
    }

    TTempDir dir;
    std::unique_ptr<TJackTestServer> jackd;
    std::string previousPath;
    TLowLatencyServerLister previousLister;
};

TEST_F(AsioConfigChannelsManyAndOne, EightOutputsOpenWithTheFirstTwoChosen)
{
    // The form is local to the test, so it is gone before TearDown waits for the clients.
    TAsioConfigChannelsForm form;
    form.Setup(0, false);
    ASSERT_EQ(form.Channels(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(form.ChannelBox(i, false)->isChecked(), i == 0) << "left box of channel " << i;
        EXPECT_EQ(form.ChannelBox(i, true)->isChecked(), i == 1) << "right box of channel " << i;
    }
    EXPECT_TRUE(form.findChild<QCheckBox*>("cb0107")) << "the right box of the last channel";
    EXPECT_EQ(form.ChosenLeft(), 0);
    EXPECT_EQ(form.ChosenRight(), 1);
    EXPECT_TRUE(form.BtnOk->isEnabled());
    EXPECT_EQ(form.BtnOk->y(), form.ChannelBox(7, false)->y() + 2 * 18);
}

// A frozen server gives no rows after a few seconds, and the form says why.
TEST_F(AsioConfigChannelsManyAndOne, AHungServerGivesNoRowsAndTheReason)
{
    jackd->Pause();
    TAsioConfigChannelsForm form;
    const auto began = std::chrono::steady_clock::now();
    form.Setup(0, false);
    // EXPECT lets the test go on when the limit is missed, so Resume is still reached and TearDown
    // finds a server that answers.
    EXPECT_LT(std::chrono::steady_clock::now() - began, TLowLatencyClient::CloseTimeout + std::chrono::seconds(3));
    jackd->Resume();
    EXPECT_EQ(form.Channels(), 0);
    EXPECT_FALSE(form.BtnOk->isEnabled());
    // The form is never shown, so isVisible would be false for its children in any case; isHidden
    // tells whether the label itself was hidden.
    EXPECT_FALSE(form.ReasonLabel->isHidden());
    EXPECT_TRUE(form.ReasonLabel->text().contains("does not answer")) << form.ReasonLabel->text().toStdString();
}

// One channel cannot carry both sides: whatever is ticked, OK stays disabled.
TEST_F(AsioConfigChannelsManyAndOne, ASingleInputNeverAllowsOk)
{
    TAsioConfigChannelsForm form;
    form.Setup(0, true);
    ASSERT_EQ(form.Channels(), 1);
    EXPECT_TRUE(form.ChannelBox(0, false)->isChecked());
    EXPECT_FALSE(form.ChannelBox(0, true)->isChecked()) << "the stored right channel is beyond the server's one";
    EXPECT_FALSE(form.BtnOk->isEnabled());
    // From left ticked alone the four clicks pass through both, right only, none and left only,
    // which covers every state the two boxes can have.
    for (const bool isRight : {true, false, true, false}) {
        form.ChannelBox(0, isRight)->click();
        EXPECT_FALSE(form.BtnOk->isEnabled())
            << "left " << form.ChannelBox(0, false)->isChecked() << ", right " << form.ChannelBox(0, true)->isChecked();
    }
}

}   // namespace
