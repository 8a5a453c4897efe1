/*
 * Checks the listing of optical drives against a simulated sysfs tree, and the opening of SCSI
 * nodes against real paths that have no drive behind them. Neither test needs an optical drive in
 * the machine.
 */
#include "platform/OpticalDrives.h"
#include "platform/ScsiPassThrough.h"

#include "support/SimulatedCDDrive.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(OpticalDrives, ListsTheDrivesOfTheSysfsTreeInAddressOrder)
{
    TSimulatedCDMachine machine;
    // Added first but expected second: address 3:0:2:0 sorts after 1:1:0:0, so the order of adding
    // does not decide.
    machine.Add({"sr1", "", "3:0:2:0", 120, 5});
    machine.Add({"sr0", "sg4", "1:1:0:0", 512, 5});
    const std::vector<TOpticalDrive> drives = ListOpticalDrives(machine.SysfsRoot().string());
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].BlockNode, "/dev/sr0");
    EXPECT_EQ(drives[0].GenericNode, "/dev/sg4");
    EXPECT_EQ(drives[0].Vendor, "ARVSIM");
    EXPECT_EQ(drives[0].Model, "CD-SIM 2352");
    EXPECT_EQ(std::vector<int>({drives[0].Host, drives[0].Channel, drives[0].Target, drives[0].Lun}),
              std::vector<int>({1, 1, 0, 0}));
    // The tree gives the limit in KiB and the listing in bytes: 512 becomes 524288.
    EXPECT_EQ(drives[0].MaxTransferBytes, 512 * 1024);
    EXPECT_EQ(drives[1].BlockNode, "/dev/sr1");
    EXPECT_EQ(drives[1].GenericNode, "") << "no generic node for this one";
    EXPECT_EQ(drives[1].Target, 2);
    EXPECT_EQ(drives[1].MaxTransferBytes, 120 * 1024);
    EXPECT_TRUE(ListOpticalDrives("/nonexistent").empty());
}

TEST(ScsiPassThrough, OpensReadOnlyAndReportsWhatTheKernelRefuses)
{
    int err = 0;
    EXPECT_EQ(OpenScsiPassThrough("/nonexistent/sg9", err), nullptr);
    EXPECT_EQ(err, ENOENT);
    // The null device opens like any file, so the failure shows only when a command is executed,
    // as ENOTTY in the reply.
    const auto node = OpenScsiPassThrough("/dev/null", err);
    ASSERT_NE(node, nullptr) << err;
    const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t data[36];
    const TScsiReply reply = node->Execute({cdb, TScsiDirection::In, data, 1000});
    EXPECT_EQ(reply.Errno, ENOTTY) << "no SCSI device behind it";
}

}   // namespace
