/*
 * Checks the list of PCM devices for each direction, first for its own rules and then against the
 * output of the sound system's command-line tool. Both tests run once for playback and once for
 * capture, and both join the separately held default device to the list before comparing.
 */
#include "platform/PcmDevices.h"

#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <ostream>
#include <string>

namespace {

struct PcmCase {
    const char* Name;
    TSoundDirection Direction;
    const char* Lister;   // the sound system's own tool that lists the same direction
};

void PrintTo(const PcmCase& c, std::ostream* os) { *os << c.Name; }   // names the row in test lists

class PcmDeviceList : public testing::TestWithParam<PcmCase> {};

TEST_P(PcmDeviceList, DefaultApartDiscardingLastNamesUnique)
{
    const TPcmDeviceList list = ListPcmDevices(GetParam().Direction);
    EXPECT_EQ(list.Default.Id, "default");
    ASSERT_FALSE(list.Devices.empty());
    EXPECT_EQ(list.Devices.back().Id, "null");

    // The default is device -1 only: no index of the list names it again.
    std::vector<TSoundDevice> all = list.Devices;
    // With the default added, a list that named it again would give fewer distinct ids than
    // entries.
    all.push_back(list.Default);
    std::set<std::string> ids, names;
    for (const TSoundDevice& d : all) {
        EXPECT_FALSE(d.Name.empty()) << d.Id;
        ids.insert(d.Id);
        // Folded to lower case, so two names that differ only in case count as the same name.
        std::string folded = d.Name;
        std::transform(folded.begin(), folded.end(), folded.begin(), ::tolower);
        names.insert(folded);
    }
    EXPECT_EQ(ids.size(), all.size()) << "a device is listed twice";
    EXPECT_EQ(names.size(), all.size()) << "two devices share a name";
}

TEST_P(PcmDeviceList, ListsWhatTheSoundSystemsOwnToolLists)
{
    if (!HaveTool(GetParam().Lister))
        GTEST_SKIP() << GetParam().Lister << " is not installed (alsa-utils)";
    const TToolResult listed = RunTool(GetParam().Lister, {"-L"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
    std::set<std::string> expected{"default"};   // listed by the tool only when it works
    std::istringstream lines(listed.Out);
    // The tool prints each device id at the start of a line and its description on indented lines
    // below, so lines that are empty or begin with a space or tab are skipped.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != ' ' && line[0] != '\t')
            expected.insert(line);

    const TPcmDeviceList list = ListPcmDevices(GetParam().Direction);
    std::set<std::string> ids{list.Default.Id};
    for (const TSoundDevice& d : list.Devices)
        ids.insert(d.Id);
    // Compared as sets: a missing or an extra device fails, while the order does not matter.
    EXPECT_EQ(ids, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PcmDeviceList,
                         testing::Values(PcmCase{"Playback", TSoundDirection::Playback, "aplay"},
                                         PcmCase{"Capture", TSoundDirection::Capture, "arecord"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
