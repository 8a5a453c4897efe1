/*
 * Checks two pure helpers that need no sound system: one makes the names in a device list
 * distinct, the other turns a stored number into a factory type. The naming cases come from a
 * table of lists and the names expected from them.
 */
#include "platform/SoundDevice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using TDevices = std::vector<TSoundDevice>;

struct UniqueNamesCase {
    const char* Name;
    TDevices Listed;
    std::vector<std::string> Expected;
};

void PrintTo(const UniqueNamesCase& c, std::ostream* os) { *os << c.Name; }   // names the row in test lists

class UniqueDeviceNames : public testing::TestWithParam<UniqueNamesCase> {};

TEST_P(UniqueDeviceNames, ReadableWhereUniqueAndTellApartWhereNot)
{
    // A copy, because the call changes the list in place and the untouched row is needed for
    // comparison.
    TDevices devices = GetParam().Listed;
    MakeDeviceNamesUnique(devices);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // Only names may change: each device must keep its Id and its place in the list.
        EXPECT_EQ(devices[i].Id, GetParam().Listed[i].Id);
        names.push_back(devices[i].Name);
    }
    EXPECT_EQ(names, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UniqueDeviceNames,
    testing::Values(
        UniqueNamesCase{"UniqueNamesStay", {{"a", "Speakers"}, {"b", "Headset"}}, {"Speakers", "Headset"}},
        UniqueNamesCase{"SharedNamesGetTheirIds",
                        {{"a", "Null Output"}, {"b", "Headset"}, {"c", "Null Output"}},
                        {"Null Output (a)", "Headset", "Null Output (c)"}},
        UniqueNamesCase{
            "LetterCaseDoesNotTellApart", {{"a", "USB Audio"}, {"b", "usb audio"}}, {"USB Audio (a)", "usb audio (b)"}},
        UniqueNamesCase{"NoDescriptionGivesTheId", {{"hw:CARD=X", ""}, {"null", "Discard"}}, {"hw:CARD=X", "Discard"}},
        UniqueNamesCase{"EmptyList", {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WavIOFactoryType, OnlyTheThreeStoredKindsAreKinds)
{
    EXPECT_EQ(WavIOFactoryTypeFromInt(0), TWavIOFactoryType::Pcm);
    EXPECT_EQ(WavIOFactoryTypeFromInt(1), TWavIOFactoryType::SoundServer);
    EXPECT_EQ(WavIOFactoryTypeFromInt(2), TWavIOFactoryType::LowLatency);
    // -1 and 3 lie just outside the valid range 0 to 2; such a value must give an empty result,
    // not a default kind.
    for (const int stored : {-1, 3, 255})
        EXPECT_FALSE(WavIOFactoryTypeFromInt(stored)) << stored;
}

}   // namespace
