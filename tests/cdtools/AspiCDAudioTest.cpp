/*
 * Runs the drive list and the commands of its drives against simulated hardware, checking both
 * what the caller gets back and which command blocks reached the drive. A test first builds a
 * CdDriveRig, sets up how the drive should behave, and then creates the drive list, which finds
 * the simulated nodes through either the generic driver or the native layer. The choice of layer
 * is reached through free functions and not through the list, so it is shared state that a test
 * can change under an existing list. Faults are queued on the simulated drive and used up by the
 * commands that follow, while its log counts commands by their first byte.
 */
#include "cdtools/AspiCDAudio.h"

#include "cdtools/AspiNTScsi.h"
#include "support/SimulatedCDDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

// The pattern makes a misplaced sector visible. Sector 0 starts with 0, 7, 14; sector 1 starts at
// i = 2352, where 16464 + 1 gives 81 modulo 256. Each sector is thus shifted by 81 from the one
// before, and as 81 is odd, no two of the 100 sectors used here are equal.
std::vector<uint8_t> CdDriveImage(int32_t aSectors)
{
    std::vector<uint8_t> image(size_t(aSectors) * 2352);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + i / 2352);
    return image;
}

// One machine with one or two simulated drives, as the kernel would list them.
struct CdDriveRig {
    explicit CdDriveRig(bool aGeneric = true, bool aTwo = false) : Machine(aGeneric)
    {
        First = &Machine.Add({"sr0", "sg3", "2:0:1:0", 64, 5});
        // Two tracks starting at sectors 0 and 40 on a disc of 100 sectors, so a table of contents
        // has three entries, the lead-out at 100 being the last.
        First->SetDisc(CdDriveImage(100), {{0}, {40}});
        if (aTwo) {
            // Added second but with the lower address, so a list that kept the order of adding
            // would be told apart from one sorted by address.
            Second = &Machine.Add({"sr1", "sg0", "0:0:0:0", 512, 5});
            Second->Vendor = "OTHER";
            Second->Product = "WRITER 52X";
        }
    }
    TSimulatedCDMachine Machine;
    TSimulatedCDDrive* First = nullptr;
    TSimulatedCDDrive* Second = nullptr;
};

TEST(CdDriveList, ListsTheDrivesOfTheGenericDriverInAddressOrder)
{
    CdDriveRig rig(true, true);
    EXPECT_FALSE(IsAspiNativeNT());
    EXPECT_EQ(GetAspiLayerName(), (rig.Machine.SysfsRoot() / "class" / "scsi_generic").string());
    TAspiCDDrives drives;
    ASSERT_EQ(drives.Count(), 2);
    EXPECT_EQ(drives.VendorNames(0), "OTHER");
    EXPECT_EQ(drives.ProductNames(0), "WRITER 52X");
    EXPECT_EQ(drives.VendorNames(1), "ARVSIM");
    EXPECT_EQ(drives.ProductNames(1), "CD-SIM 2352");
    // Adapters are numbered over the (host, channel) pairs of the drives and the first one.
    EXPECT_EQ(drives.Addresses(0), AspiMakeAddress(0, 0, 0));
    // The drives sit on the (host, channel) pairs (0, 0) and (2, 0), which become adapters 0 and
    // 1: host number 2 is not carried over. The address 2:0:1:0 therefore turns into adapter 1,
    // target 1, LUN 0.
    EXPECT_EQ(drives.Addresses(1), AspiMakeAddress(1, 1, 0));
    EXPECT_EQ(rig.Machine.OpenedNodes, (std::vector<std::string>{"/dev/sg0", "/dev/sg3"}));
    EXPECT_EQ(drives.Drives(1).MaxTransferBytes(), 64 * 1024);
}

TEST(CdDriveList, FallsBackToTheDrivesOwnNodesAndAnswersInquiryFromTheProbe)
{
    CdDriveRig rig(false);
    EXPECT_EQ(GetAspiLayerName(), "native");
    EXPECT_TRUE(IsAspiNativeNT());
    TAspiCDDrives drives;
    ASSERT_EQ(drives.Count(), 1);
    EXPECT_EQ(drives.ProductNames(0), "CD-SIM 2352");
    EXPECT_EQ(rig.Machine.OpenedNodes, std::vector<std::string>{"/dev/sr0"});
    EXPECT_EQ(rig.First->Count(0x12), 1) << "only the probe's INQUIRY reaches the drive";
    // Byte 4 of the command block is the number of bytes asked for, here the 36 of a standard
    // INQUIRY reply.
    EXPECT_EQ(rig.First->Log().front()[4], 36);
}

TEST(CdDriveList, NativeLayerLeavesOutADriveThatCannotBeOpened)
{
    CdDriveRig rig(false);
    rig.First->OpenErrno = EACCES;
    EXPECT_EQ(TAspiCDDrives().Count(), 0);
}

TEST(CdDriveList, ADriveWithoutInquiryIsUnknown)
{
    CdDriveRig rig;
    rig.First->InquiryFails = true;
    TAspiCDDrives drives;
    ASSERT_EQ(drives.Count(), 1);
    EXPECT_EQ(drives.VendorNames(0), "UNKNOWN");
    EXPECT_EQ(drives.ProductNames(0), "");
}

TEST(CdDriveList, SwitchingTheLayerUnbindsOnlyOnAChange)
{
    CdDriveRig rig;
    ASSERT_TRUE(AspiAvailable());
    // The generic layer is already in use, so this must change nothing. The INQUIRY count serves
    // as the witness: it is still 0 after the drives are counted, and becomes 1 once the native
    // layer has really been bound and has probed the drive.
    SetAspiNativeNT(false);
    EXPECT_EQ(AspiLayerDriveCount(), 1);
    EXPECT_EQ(rig.First->Count(0x12), 0);
    SetAspiNativeNT(true);
    EXPECT_EQ(GetAspiLayerName(), "native");
    EXPECT_EQ(rig.First->Count(0x12), 1);
}

// The MODE SENSE form found for drives that take only some of the four forms.
struct TProbeCase {
    const char* Name;
    uint8_t Forms;
    TAspiDriveAddress Bits;
};

class CdDriveProbe : public testing::TestWithParam<TProbeCase> {};

TEST_P(CdDriveProbe, FindsTheFormTheDriveTakes)
{
    CdDriveRig rig;
    // Set before the list is created, so that probing already meets a drive with these limits.
    rig.First->ModeSenseForms = GetParam().Forms;
    TAspiCDDrives drives;
    ASSERT_EQ(drives.Count(), 1);
    EXPECT_EQ(drives.Addresses(0) & 3, GetParam().Bits);
    // A drive that takes no form ends with the same two bits as one that takes just the last form,
    // so the buffer size is what tells the two apart: 0 against 1024.
    if (GetParam().Forms)
        EXPECT_EQ(drives.Drives(0).GetBufferSize(), 1024);
    else
        EXPECT_EQ(drives.Drives(0).GetBufferSize(), 0);
}

// The generator gives each case its own readable test name; googletest wants such names unique and
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Table, CdDriveProbe,
                         testing::Values(TProbeCase{"All", 0x0F, 0}, TProbeCase{"SixByteWithDbd", 0x02, AspiModeSense6},
                                         TProbeCase{"TenByteWithoutDbd", 0x04, AspiNoDbd},
                                         TProbeCase{"SixByteWithoutDbd", 0x08, AspiNoDbd | AspiModeSense6},
                                         TProbeCase{"None", 0x00, AspiNoDbd | AspiModeSense6}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CdDriveCommands, ReadTocOfTheDisc)
{
    CdDriveRig rig;
    TAspiCDDrives drives;
    TAspiCDTOCData toc;
    drives.Drives(0).ReadTOC(toc);
    ASSERT_EQ(toc.EntryCount, 3);
    EXPECT_EQ(toc.Entries[1].StartSector, 40u);
    EXPECT_EQ(toc.Entries[2].StartSector, 100u);
    EXPECT_EQ(toc.Entries[2].Track, TocLeadOutTrack);
    rig.First->RemoveDisc();
    // The same structure is passed again with three entries still in it, so a count of 0 shows
    // that a failed read clears the old result.
    drives.Drives(0).ReadTOC(toc);
    EXPECT_EQ(toc.EntryCount, 0);
    EXPECT_EQ(drives.Drives(0).LastError(), AspiNotReady);
}

TEST(CdDriveCommands, ABufferTooSmallSendsNothing)
{
    CdDriveRig rig;
    TAspiCDDrives drives;
    TAspiCDDrive& d = drives.Drives(0);
    // Three sectors need 7056 bytes and this holds 7055. The request is refused as a whole, with
    // no attempt to read the two sectors that would fit, and a count of zero sectors is refused in
    // the same way.
    std::vector<uint8_t> buffer(3 * 2352 - 1);
    EXPECT_FALSE(d.ReadCDDA(0, 3, buffer));
    EXPECT_EQ(d.LastError(), AspiBadParameter);
    EXPECT_FALSE(d.ReadCDDA(0, 0, buffer));
    EXPECT_EQ(d.LastError(), AspiBadParameter);
    EXPECT_EQ(rig.First->Count(0xBE), 0);
}

// A read that fails once in the named way; the drive stays usable and the next read delivers.
// What the failed read leaves in the buffer is the disc's or silence, never what the buffer held.
struct TFailedReadCase {
    const char* Name;
    TSimulatedCDDrive::TFault Fault;
    TAspiResult Expected;
};

class CdDriveFailedRead : public testing::TestWithParam<TFailedReadCase> {};

TEST_P(CdDriveFailedRead, ReportsLeavesNoStaleBytesAndTheNextReadWorks)
{
    CdDriveRig rig;
    TAspiCDDrives drives;
    TAspiCDDrive& d = drives.Drives(0);
    const std::vector<uint8_t> image = CdDriveImage(100);
    std::vector<uint8_t> buffer(2 * 2352, uint8_t(0xEE));   // an earlier read's bytes
    rig.First->InjectNext(GetParam().Fault);
    EXPECT_FALSE(d.ReadCDDA(10, 2, buffer));
    EXPECT_EQ(d.LastError(), GetParam().Expected);
    // Judged sector by sector, because a transfer that breaks off may leave the first sector
    // filled from the disc and the second silent. Leftover 0xEE bytes match neither.
    for (size_t s = 0; s < 2; ++s) {
        const auto sector = buffer.begin() + std::ptrdiff_t(s * 2352);
        const bool silent = std::all_of(sector, sector + 2352, [](uint8_t b) { return b == 0; });
        EXPECT_TRUE(silent || std::equal(sector, sector + 2352, image.begin() + std::ptrdiff_t((10 + s) * 2352)))
            << "sector " << s;
    }
    ASSERT_TRUE(d.ReadCDDA(10, 2, buffer));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), image.begin() + 10 * 2352));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CdDriveFailedRead,
    testing::Values(TFailedReadCase{"HostTimeout", TSimulatedCDDrive::TFault::HostTimeout, AspiTimedOut},
                    TFailedReadCase{"Busy", TSimulatedCDDrive::TFault::Busy, AspiTargetBusy},
                    TFailedReadCase{"ShortTransfer", TSimulatedCDDrive::TFault::ShortTransfer, AspiDataOverrun},
                    TFailedReadCase{"MediumError", TSimulatedCDDrive::TFault::FailOnce, AspiMediumError},
                    TFailedReadCase{"NotReady", TSimulatedCDDrive::TFault::NotReady, AspiNotReady}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CdDriveCommands, UnitAttentionOpensTheNodeAgainAndRetriesOnce)
{
    CdDriveRig rig;
    TAspiCDDrives drives;
    TAspiCDDrive& d = drives.Drives(0);
    std::vector<uint8_t> buffer(2352);
    // The node has been opened before this point, so the count is remembered and compared as a
    // difference. Clearing the log likewise makes the two READ CD commands below the failed one
    // and its repeat.
    const int opens = rig.First->Opens;
    rig.First->ClearLog();
    rig.First->InjectNext(TSimulatedCDDrive::TFault::UnitAttention);
    EXPECT_TRUE(d.ReadCDDA(5, 1, buffer));
    EXPECT_EQ(rig.First->Count(0xBE), 2);
    EXPECT_EQ(rig.First->Opens, opens + 1);
    // Twice in a row is reported: the retry is only once.
    rig.First->InjectNext(TSimulatedCDDrive::TFault::UnitAttention);
    // One fault is used up by the read and the other by its repeat, so there is no third attempt
    // and the caller sees the unit attention.
    rig.First->InjectNext(TSimulatedCDDrive::TFault::UnitAttention);
    EXPECT_FALSE(d.ReadCDDA(5, 1, buffer));
    EXPECT_EQ(d.LastError(), AspiUnitAttention);
}

TEST(CdDriveCommands, TrayCommandsAndTheRefusedLockRelease)
{
    CdDriveRig rig;
    {
        // The inner scope ends the list's life while the rig still exists, so the commands sent by
        // its destructor can be counted afterwards. The log is cleared as the last step inside for
        // the same reason.
        TAspiCDDrives drives;
        TAspiCDDrive& d = drives.Drives(0);
        d.EjectMedium(true);
        EXPECT_TRUE(rig.First->TrayOpen);
        EXPECT_EQ(rig.First->Log().back(), (std::vector<uint8_t>{0x1B, 1, 0, 0, 2, 0}));
        d.LoadMedium(false);
        EXPECT_FALSE(rig.First->TrayOpen);
        d.AllowMediumRemoval();
        EXPECT_EQ(d.LastError(), AspiOk) << "a read-only node may not send it; nothing was locked";
        EXPECT_EQ(d.Settings().SystemError, EPERM);
        rig.First->ClearLog();
    }
    EXPECT_EQ(rig.First->Count(0x1E), 1) << "the list lets every tray open as it goes";
}

TEST(CdDriveCommands, ANodeThatCannotBeOpenedKeepsTheSystemError)
{
    CdDriveRig rig;
    TAspiCDDrives drives;
    // The order matters: the list is built while the node can still be opened, then the layer is
    // let go, and only then is opening made to fail. ReadTOC has to open the node again and runs
    // into EACCES.
    SetAspiNativeNT(false);
    UnloadAspiLayer();
    rig.First->OpenErrno = EACCES;
    TAspiCDDrive& d = drives.Drives(0);
    TAspiCDTOCData toc;
    d.ReadTOC(toc);
    EXPECT_EQ(d.Settings().SystemError, EACCES);
    EXPECT_NE(d.LastError(), AspiOk);
}

}   // namespace
