/*
 * Compares the panel with a running JACK server: its name, rate, period and ports. The test finds
 * the server named by the environment in the program's list, passes its index to Setup and checks
 * the labels and lists against the output of the JACK tools. A second panel gets an index beyond
 * the list.
 */
#include "setup/LowLatencyServerPanel.h"

#include "foundation/ArvCfgDevices.h"
#include "support/SoundTestServers.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// The panel shows the test server's own figures and the ports its tools list; a server beyond
// the list is said, and its channels cannot be assigned.
TEST(LowLatencyServerPanel, ShowsTheServersRatePeriodAndPorts)
{
    if (const std::string why = JackServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    ASSERT_NE(name, nullptr);
    const std::vector<std::string>& servers = LowLatencyServerList();
    const auto ours = std::find(servers.begin(), servers.end(), std::string(name));
    ASSERT_NE(ours, servers.end());
    const TToolResult ports = RunJackLsp({"-p"});
    TLowLatencyServerPanel panel;
    panel.Setup(int(ours - servers.begin()));
    EXPECT_EQ(panel.ServerNameLabel->text().toStdString(), *ours);
    EXPECT_TRUE(panel.SampleRateLabel->text().endsWith(" Hz"));
    // The label reads like "48000 Hz"; the part before the first space is the number. toInt gives
    // 0 for text that is no number, which fails the bound as well.
    EXPECT_GE(panel.SampleRateLabel->text().section(' ', 0, 0).toInt(), 8000)
        << panel.SampleRateLabel->text().toStdString();
    EXPECT_GT(panel.PeriodLabel->text().section(' ', 0, 0).toInt(), 0) << panel.PeriodLabel->text().toStdString();
    ASSERT_GT(panel.OutputPortList->count(), 0);
    ASSERT_GT(panel.InputPortList->count(), 0);
    for (const QListWidget* list : {panel.OutputPortList, panel.InputPortList})
        EXPECT_NE(ports.Out.find(list->item(0)->text().toStdString()), std::string::npos) << ports.Out;
    EXPECT_TRUE(panel.BtnOutputChannels->isEnabled());

    TLowLatencyServerPanel missing;
    // Three past the list's size is an index no server has, however many are found.
    missing.Setup(int(servers.size()) + 3);
    EXPECT_FALSE(missing.SampleRateLabel->text().isEmpty());
    EXPECT_FALSE(missing.BtnInputChannels->isEnabled());
    EXPECT_EQ(missing.OutputPortList->count(), 0);
}
