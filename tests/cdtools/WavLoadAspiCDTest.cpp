/*
 * Runs the CD audio loader against simulated drives whose discs hold known bytes, and against the
 * machine's own drive if it has one. A test sets up a simulated machine, opens a TWavLoadAspiCD
 * with a caption such as "CD1 name", and compares the delivered frames with the disc image or with
 * what cd-info, cd-paranoia and sox make of the same image. Caching and retries are judged by the
 * drive's log, which counts the read commands (0xBE) it received. Where a machine is simulated it
 * is declared before the loader, so it is there when the loader looks for drives and outlives it.
 */
#include "cdtools/WavLoadAspiCD.h"

#include "cdtools/AspiNTScsi.h"
#include "support/SimulatedCDDrive.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// The disc of these tests: sox-made sound cut into three tracks of odd lengths.
const std::vector<int32_t> CdLoaderStarts{0, 377, 1000};
// The tracks are 377, 623 and 613 sectors long. None is a multiple of the 27 sectors the loader
// reads at once, so track ends fall inside a read.
constexpr int32_t CdLoaderLeadOut = 1613;

const std::vector<uint8_t>& CdLoaderImage()
{
    // Built on the first call and shared by all later ones. An empty result would be kept too, so
    // the check for sox has to come before the first call.
    static const std::vector<uint8_t> image = SoxDiscImage(CdLoaderLeadOut);
    return image;
}

std::vector<TSimulatedCDDrive::TTrack> CdLoaderTracks()
{
    std::vector<TSimulatedCDDrive::TTrack> t;
    for (const int32_t s : CdLoaderStarts)
        t.push_back({s});
    return t;
}

// Frames From..From+Count of the loader as 16-bit little-endian bytes, as a drive delivers them.
std::vector<uint8_t> CdLoaderBytes(TWavLoadAspiCD& aLoader, int64_t aFrom, int64_t aCount)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    // Moves the position of the caller's loader, so a test that cares about the position must set
    // it again afterwards.
    aLoader.SetPosition(aFrom);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a short read
    // the test fails, but aCount * 4 bytes are still returned.
    EXPECT_EQ(aLoader.ReadSamples(frames.data(), aCount), aCount);
    std::vector<uint8_t> bytes;
    bytes.reserve(frames.size() * 4);
    for (const TStereoSample& f : frames)
        for (const float v : {f.Left, f.Right}) {
            // Undoes the scaling to floats: 0.5 gives 16384. The step through int16_t to uint16_t
            // keeps the two's complement pattern for the byte split, so -2 becomes 0xFFFE and is
            // stored as FE FF.
            const auto s = uint16_t(int16_t(std::lrint(v * 32768.0f)));
            bytes.push_back(uint8_t(s));
            bytes.push_back(uint8_t(s >> 8));
        }
    return bytes;
}

std::vector<uint8_t> CdLoaderSlice(int64_t aFirstSector, int64_t aSectors)
{
    // An audio sector has 2352 bytes, which is 588 stereo frames of 4 bytes. CdLoaderSlice(27, 27)
    // therefore covers bytes 63504 up to, but not including, 127008.
    const auto from = CdLoaderImage().begin() + std::ptrdiff_t(aFirstSector * 2352);
    return {from, from + std::ptrdiff_t(aSectors * 2352)};
}

// One drive holding the three-track disc, made afresh for each test. The slot is handed over only
// in SetUp, so a derived fixture can still change it in its constructor.
class CdLoader : public testing::Test {
protected:
    void SetUp() override
    {
        // Has to stand first: a skip in SetUp also keeps the test body from running, and the image
        // below cannot be made without sox.
        ARV_SKIP_UNLESS_TOOLS("sox");
        ASSERT_FALSE(CdLoaderImage().empty());
        drive = &machine.Add(slot);
        drive->SetDisc(CdLoaderImage(), CdLoaderTracks());
    }
    TSimulatedCDMachine machine;
    TSimulatedCDMachine::TSlot slot;
    TSimulatedCDDrive* drive = nullptr;
};

TEST_F(CdLoader, TocEqualsWhatTheOutsideToolReadsFromTheImage)
{
    ARV_SKIP_UNLESS_TOOLS("cd-info");
    TTempDir dir;
    WriteCueBin(dir.File("disc.cue"), CdLoaderImage(), CdLoaderStarts);
    const TToolResult info = RunTool("cd-info", {"--no-cddb", "-i", dir.File("disc.cue")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    // Its track list: "  1: 00:02:00  000000 audio ...", the lead-out as "170: ... leadout".
    std::vector<int64_t> starts;
    std::istringstream lines(info.Out);
    for (std::string line; std::getline(lines, line);) {
        int number = 0;
        char msf[16] = {};
        long lsn = 0;
        char kind[16] = {};
        // All four fields must match, which drops headings and other lines. The third one is the
        // sector counted from the start of the first track, so 00:02:00 stands beside sector 0. A
        // width of 15 leaves room for the terminating zero in the 16-byte buffers.
        if (std::sscanf(line.c_str(), " %d: %15s %ld %15s", &number, msf, &lsn, kind) == 4 &&
            (std::string(kind) == "audio" || std::string(kind) == "leadout"))
            starts.push_back(lsn);
    }
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1 anything")) << loader.ErrorText();
    std::vector<int64_t> ours;
    // The table has one entry more than there are tracks, the lead-out, so the expected list is 0,
    // 377, 1000, 1613.
    for (int32_t i = 0; i < loader.TOC().EntryCount; ++i)
        ours.push_back(loader.TOC().Entries[size_t(i)].StartSector);
    EXPECT_EQ(ours, starts);
    EXPECT_EQ(loader.GetTrackCount(), 3);
    EXPECT_EQ(loader.NumSamples(), int64_t(CdLoaderLeadOut) * 588);
}

TEST_F(CdLoader, EveryTrackEqualsTheOutsideReaderAndTheSoxCutBitForBit)
{
    ARV_SKIP_UNLESS_TOOLS("cd-paranoia");
    TTempDir dir;
    WriteCueBin(dir.File("disc.cue"), CdLoaderImage(), CdLoaderStarts);
    WriteFileBytes(dir.File("disc.raw"), std::string(CdLoaderImage().begin(), CdLoaderImage().end()));
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1 ARVSIM CD-SIM 2352"));
    // 27 sectors are 63504 bytes, the most that fit into 64 KiB. 27 such blocks hold 729 sectors,
    // the most whole blocks within ten seconds of 750 sectors.
    EXPECT_EQ(loader.SectorsPerRead(), 27);
    EXPECT_EQ(loader.MaxCacheBlocks(), 27);
    for (int track = 0; track < loader.GetTrackCount(); ++track) {
        const TAspiCDTrackInfo info = loader.GetTrackInfo(track);
        const std::vector<uint8_t> ours = CdLoaderBytes(loader, info.StartFrame, info.FrameCount);
        const std::string out = dir.File("track.raw");
        // With -r the tool writes headerless little-endian samples, the same layout as
        // CdLoaderBytes. It counts tracks from 1, the loader from 0.
        const TToolResult peer =
            RunTool("cd-paranoia", {"-Z", "-r", "-d", dir.File("disc.cue"), std::to_string(track + 1), out});
        ASSERT_EQ(peer.ExitCode, 0) << peer.Err;
        const std::string theirs = ReadFileBytes(out);
        EXPECT_TRUE(ours == std::vector<uint8_t>(theirs.begin(), theirs.end())) << "track " << track + 1;
        // This overwrites the file of the other tool, whose content is already in theirs. The
        // suffix s makes sox count frames instead of seconds; track 2 starts at 377 * 588 =
        // 221676s.
        const TToolResult cut =
            RunTool("sox", {"-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-L",
                            dir.File("disc.raw"), "-t", "raw", "-L", out, "trim", std::to_string(info.StartFrame) + "s",
                            std::to_string(info.FrameCount) + "s"});
        ASSERT_EQ(cut.ExitCode, 0) << cut.Err;
        const std::string trimmed = ReadFileBytes(out);
        EXPECT_TRUE(ours == std::vector<uint8_t>(trimmed.begin(), trimmed.end())) << "track " << track + 1;
    }
}

TEST_F(CdLoader, MediumErrorSilencesOnlyTheUnreadableSectorsAndIsAskedForAgain)
{
    // Both bounds are included, so sectors 400, 401 and 402 fail. A read of 27 sectors that meets
    // them also covers good neighbours, and those must still arrive intact.
    drive->InjectRead(400, 402, TSimulatedCDDrive::TFault::MediumError);
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1"));
    const std::vector<uint8_t> all = CdLoaderBytes(loader, 0, loader.NumSamples());
    std::vector<uint8_t> expected = CdLoaderImage();
    std::fill(expected.begin() + 400 * 2352, expected.begin() + 403 * 2352, uint8_t(0));
    EXPECT_TRUE(all == expected);
    EXPECT_EQ(std::count(all.begin() + 400 * 2352, all.begin() + 403 * 2352, 0), 3 * 2352) << "1,764 frames silent";
    EXPECT_EQ(loader.ReadErrorSectors(), 3);
    // The block of the bad sectors is not kept: reading it again asks the drive.
    drive->ClearLog();
    CdLoaderBytes(loader, 401 * 588, 10);
    // Only a lower bound, because the loader may need several commands to work its way round the
    // bad sectors.
    EXPECT_GT(drive->Count(0xBE), 0);
    drive->ClearLog();
    CdLoaderBytes(loader, 300 * 588, 10);
    // The full read ended at sector 1612 and at most 729 sectors are kept, so sector 300 has long
    // been evicted. One command brings its block back.
    EXPECT_EQ(drive->Count(0xBE), 1) << "ten seconds are cached, but not 300 sectors back";
}

TEST_F(CdLoader, AReadThatFailsOnceIsRetriedAndNotCachedAsSilence)
{
    drive->InjectRead(30, 30, TSimulatedCDDrive::TFault::FailOnce);
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1"));
    EXPECT_TRUE(CdLoaderBytes(loader, 27 * 588, 27 * 588) == CdLoaderSlice(27, 27));
    EXPECT_EQ(loader.ReadErrorSectors(), 0);
    // The failed command and its repetition. The log was not cleared after Open, so this also
    // shows that opening reads no audio.
    EXPECT_EQ(drive->Count(0xBE), 2);
}

class CdLoaderOnePerRead : public CdLoader {
protected:
    // Set in the constructor because SetUp passes the slot to the machine right afterwards.
    CdLoaderOnePerRead() { slot.MaxSectorsKb = 2; }   // less than a sector: one per command
};

TEST_F(CdLoaderOnePerRead, The751stBlockEvictsTheOldest)
{
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1"));
    EXPECT_EQ(loader.SectorsPerRead(), 1);
    EXPECT_EQ(loader.MaxCacheBlocks(), 750);
    CdLoaderBytes(loader, 0, 751 * 588);
    EXPECT_EQ(drive->Count(0xBE), 751);
    drive->ClearLog();
    // Sector 1 must be asked for before sector 0. Loading sector 0 again evicts another block, and
    // sector 1 would then be the oldest.
    EXPECT_TRUE(CdLoaderBytes(loader, 588, 588) == CdLoaderSlice(1, 1));
    EXPECT_EQ(drive->Count(0xBE), 0) << "sector 1 is still cached";
    EXPECT_TRUE(CdLoaderBytes(loader, 0, 588) == CdLoaderSlice(0, 1));
    EXPECT_EQ(drive->Count(0xBE), 1) << "sector 0 was the oldest";
}

TEST_F(CdLoader, EveryPositionReadsFromThere)
{
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1"));
    CdLoaderBytes(loader, 0, 100);
    // A step back inside the first sector, a start three frames into a sector, a far jump ahead
    // and a return to the beginning. 1000 frames are more than a sector, so each read also crosses
    // a sector boundary.
    for (const int64_t frame : {int64_t(50), int64_t(27 * 588 + 3), int64_t(1500 * 588 + 17), int64_t(5)}) {
        const std::vector<uint8_t> got = CdLoaderBytes(loader, frame, 1000);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), CdLoaderImage().begin() + std::ptrdiff_t(frame * 4))) << frame;
    }
    loader.SetSector(2);
    EXPECT_EQ(loader.GetPosition(), 2 * 588);
    loader.SetPosition(loader.NumSamples());
    TStereoSample f;
    // At the end of the disc a read delivers no frames.
    EXPECT_EQ(loader.ReadSamples(&f, 1), 0);
}

TEST_F(CdLoader, VolumeScalesBelowAlmostOneAndAClonePlaysFull)
{
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1"));
    const auto first = [&] {
        TStereoSample f;
        loader.SetPosition(1000);
        loader.ReadSample(f);
        return f.Left;
    };
    const float full = first();
    // A silent frame would satisfy every factor below and prove nothing.
    ASSERT_NE(full, 0.0f);
    struct TVolumeRow {
        float Set, Kept, Factor;
    };
    // 0.9995 is kept as set but leaves the samples unscaled. Negative values and NaN end as 0,
    // values above 1 as 1.
    for (const TVolumeRow r :
         {TVolumeRow{0.9995f, 0.9995f, 1.0f}, TVolumeRow{0.5f, 0.5f, 0.5f}, TVolumeRow{-3.0f, 0, 0},
          TVolumeRow{std::nanf(""), 0, 0}, TVolumeRow{7.0f, 1.0f, 1.0f}}) {
        loader.SetVolume(r.Set);
        EXPECT_EQ(loader.Volume(), r.Kept);
        EXPECT_EQ(first(), full * r.Factor) << r.Set;
    }
    loader.SetVolume(0.5f);
    const std::unique_ptr<TWavLoad> clone = loader.Clone();
    ASSERT_NE(clone, nullptr);
    TStereoSample f;
    clone->SetPosition(1000);
    clone->ReadSample(f);
    EXPECT_EQ(f.Left, full);
}

TEST(CdLoaderTracks, ADataTrackIsMarkedAndTheAudioBeforeItEndsBeforeTheSessionGap)
{
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    drive.SetDisc(std::vector<uint8_t>(size_t(12500) * 2352), {{0}, {500}, {12000, true}});
    TWavLoadAspiCD loader;
    ASSERT_TRUE(loader.Open("CD1"));
    ASSERT_EQ(loader.GetTrackCount(), 3);
    const TAspiCDTrackInfo first = loader.GetTrackInfo(0), second = loader.GetTrackInfo(1),
                           data = loader.GetTrackInfo(2);
    EXPECT_EQ(first.SectorCount, 500);
    EXPECT_FALSE(first.Data);
    EXPECT_EQ(second.StartFrame, 500 * 588);
    // The audio ends 11400 sectors before the data track, at sector 600, which leaves 100 sectors
    // for the track starting at 500.
    EXPECT_EQ(second.SectorCount, 12000 - 11400 - 500);
    EXPECT_EQ(second.FrameCount, second.SectorCount * 588);
    EXPECT_TRUE(data.Data);
    EXPECT_EQ(data.SectorCount, 500);
    // An index past the last track gives an empty entry.
    EXPECT_EQ(loader.GetTrackInfo(3).SectorCount, 0);
    EXPECT_EQ(loader.TOC().EntryCount, 4) << "the table keeps every entry for the disc id";
}

TEST(CdLoaderOpen, TheNameChoosesAmongSeveralDrives)
{
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& a = machine.Add({"sr0", "sg0", "0:0:0:0"});
    // a is still used after this call, so the machine must keep its drives at fixed addresses.
    TSimulatedCDDrive& b = machine.Add({"sr1", "sg1", "0:0:1:0"});
    a.Product = "FIRST DRIVE";
    b.Product = "SECOND DRIVE";
    // The different lengths reveal through NumSamples which drive was opened.
    a.SetDisc(std::vector<uint8_t>(100 * 2352), {{0}});
    b.SetDisc(std::vector<uint8_t>(200 * 2352), {{0}});
    TWavLoadAspiCD loader;
    ASSERT_EQ(loader.GetDriveCount(), 2);
    EXPECT_EQ(loader.GetDriveName(1), "ARVSIM SECOND DRIVE");
    // There is no third drive, so the name decides, whatever its case.
    ASSERT_TRUE(loader.Open("CD3 arvsim second drive"));
    EXPECT_EQ(loader.NumSamples(), 200 * 588);
    EXPECT_EQ(loader.FileName(), "CD3 arvsim second drive");
    loader.Close();
    // With several drives an unknown name opens none of them; a single drive is opened under any
    // name.
    EXPECT_FALSE(loader.Open("CD1 THIRD DRIVE"));
    EXPECT_FALSE(loader.ErrorText().empty());
    b.RemoveDisc();
    EXPECT_FALSE(loader.Open("CD1 SECOND DRIVE")) << "no disc, no length";
    loader.EjectDrive(0);
    EXPECT_TRUE(a.TrayOpen);
    loader.LoadDrive(0);
    EXPECT_FALSE(a.TrayOpen);
    // The other layer: the drives' own nodes, listed afresh.
    const auto before = std::ptrdiff_t(machine.OpenedNodes.size());
    // A setting of the class, not of this loader.
    TWavLoadAspiCD::SetASPINativeNTLib(true);
    EXPECT_TRUE(TWavLoadAspiCD::ASPINativeNTLib());
    EXPECT_EQ(TWavLoadAspiCD::GetAspiLayerName(), "native");
    ASSERT_TRUE(loader.Open("CD1 FIRST DRIVE"));
    // Only nodes opened since the switch are compared. Both drives appear, although the first one
    // was wanted, because listing opens each of them.
    EXPECT_EQ(std::vector<std::string>(machine.OpenedNodes.begin() + before, machine.OpenedNodes.end()),
              (std::vector<std::string>{"/dev/sr0", "/dev/sr1"}));
}

// Two drives of one model: the number of a drive-list caption tells them apart; a caption
// whose name is not that drive's falls back to the product names.
TEST(CdLoaderOpen, TheCaptionsNumberChoosesBetweenTwoDrivesOfOneModel)
{
    TSimulatedCDMachine machine;
    machine.Add({"sr0", "sg0", "0:0:0:0"}).SetDisc(std::vector<uint8_t>(100 * 2352), {{0}});
    machine.Add({"sr1", "sg1", "0:0:1:0"}).SetDisc(std::vector<uint8_t>(200 * 2352), {{0}});
    TWavLoadAspiCD loader;
    ASSERT_EQ(loader.GetDriveName(0), loader.GetDriveName(1));
    const std::string model = loader.GetDriveName(1);
    // The number counts only if the rest of the caption is that drive's name; the case of the
    // prefix and a trailing blank do not matter. CD3 names no drive and "OTHER" spoils the name,
    // so both end at the first drive of the model.
    for (const auto& [name, sectors] : std::vector<std::pair<std::string, int64_t>>{{"CD2 " + model, 200},
                                                                                    {"CD1 " + model, 100},
                                                                                    {"cd2 " + model + " ", 200},
                                                                                    {"CD3 " + model, 100},
                                                                                    {"CD2 OTHER " + model, 100}}) {
        ASSERT_TRUE(loader.Open(name)) << name;
        EXPECT_EQ(loader.NumSamples(), sectors * 588) << name;
        EXPECT_EQ(loader.FileName(), name);
        loader.Close();
    }
}

TEST(CdLoaderOpen, OneDriveOpensUnderAnyNameAndNoneUnderNone)
{
    {
        // The inner block ends this machine before the empty one below is set up.
        TSimulatedCDMachine machine;
        machine.Add({}).SetDisc(std::vector<uint8_t>(10 * 2352), {{0}});
        TWavLoadAspiCD loader;
        EXPECT_TRUE(loader.Open("CD7 whatever"));
    }
    TSimulatedCDMachine empty;
    EXPECT_TRUE(TWavLoadAspiCD::AspiAvailable());
    EXPECT_FALSE(TWavLoadAspiCD::ASPINativeNTLib());
    TWavLoadAspiCD loader;
    EXPECT_EQ(loader.GetDriveCount(), 0);
    // A drive that does not exist gets a placeholder name with its index.
    EXPECT_EQ(loader.GetDriveName(0), "CDROM[0]");
    EXPECT_FALSE(loader.Open("CD1 anything"));
}

// A drive of this machine with an audio disc in it gets both comparisons too.
TEST(CdLoaderRealDrive, ReadsTheFirstTrackAsTheOutsideReaderDoes)
{
    if (!std::filesystem::exists("/sys/class/block/sr0"))
        GTEST_SKIP() << "this machine has no optical drive";
    ARV_SKIP_UNLESS_TOOLS("cd-paranoia", "cd-info");
    TWavLoadAspiCD loader;
    if (!loader.Open("CD1 sr0"))
        GTEST_SKIP() << "no readable audio disc in /dev/sr0: " << loader.ErrorText();
    const TToolResult info = RunTool("cd-info", {"--no-cddb", "-C", "/dev/sr0"});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    const TAspiCDTrackInfo first = loader.GetTrackInfo(0);
    char needle[32];
    // cd-info prints the start sector with six digits, so sector 0 is looked up as " 000000
    // audio".
    std::snprintf(needle, sizeof needle, " %06d audio", first.StartSector);
    EXPECT_NE(info.Out.find(needle), std::string::npos) << info.Out;
    TTempDir dir;
    const TToolResult peer = RunTool("cd-paranoia", {"-Z", "-r", "-d", "/dev/sr0", "1", dir.File("t.raw")}, 600000);
    ASSERT_EQ(peer.ExitCode, 0) << peer.Err;
    const std::string theirs = ReadFileBytes(dir.File("t.raw"));
    EXPECT_TRUE(CdLoaderBytes(loader, first.StartFrame, first.FrameCount) ==
                std::vector<uint8_t>(theirs.begin(), theirs.end()));
}

}   // namespace
