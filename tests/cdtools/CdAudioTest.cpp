// The drive as an audio player, on the simulated drive: the MMC commands it sends and the
// results its calls give back, failures included.
#include "platform/CdAudio.h"

#include "cdtools/AspiNTScsi.h"
#include "support/CDPlayerClock.h"
#include "support/SimulatedCDDrive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CdAudioOnDrive : public testing::Test {
protected:
    void SetUp() override { SetPlayerDisc(drive, {0, 1500}, 6000); }
    // The last command block of the log with this operation code.
    std::vector<uint8_t> LastOf(uint8_t aOpcode) const
    {
        for (auto c = drive.Log().rbegin(); c != drive.Log().rend(); ++c)
            if ((*c)[0] == aOpcode)
                return *c;
        return {};
    }

    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    TCDPlayerClock clock{drive};   // the drive's clock; no player
    TCdAudio audio{GetAspiPlatform().Open};
};

TEST_F(CdAudioOnDrive, PlaysFromTheSeekToTheEndOfTheDiscInMsfAddresses)
{
    ASSERT_TRUE(audio.Open("/dev/sr0"));
    EXPECT_TRUE(audio.MediaPresent());
    EXPECT_EQ(audio.Length(), 80000);
    EXPECT_EQ(audio.TrackLength(1), 20000);
    EXPECT_EQ(audio.TrackLength(2), 60000);
    EXPECT_EQ(audio.TrackLength(3), 0);
    EXPECT_EQ(audio.Position(), 0);
    EXPECT_TRUE(audio.Seek(10000));
    EXPECT_TRUE(audio.Play());
    // Sector 750 is 00:12:00 with the two seconds before sector 0; the lead-out 6000 is 01:22:00.
    EXPECT_EQ(LastOf(0x47), (std::vector<uint8_t>{0x47, 0, 0, 0, 12, 0, 1, 22, 0, 0}));
    clock.Advance(2000);
    EXPECT_EQ(audio.Position(), 12000);
    EXPECT_TRUE(audio.Pause());
    EXPECT_EQ(LastOf(0x4B)[8], 0);
    clock.Advance(5000);
    EXPECT_EQ(audio.Position(), 12000);
    EXPECT_TRUE(audio.Resume());
    EXPECT_EQ(LastOf(0x4B)[8], 1);
    EXPECT_FALSE(audio.Resume()) << "only a pause resumes";
    clock.Advance(1000);
    EXPECT_TRUE(audio.Stop());
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::None);
    clock.Advance(1000);
    EXPECT_EQ(audio.Position(), 13000) << "the position stays where the play stopped";
    // A seek beyond the disc ends at its end, and a play there reaches it at once.
    EXPECT_TRUE(audio.Seek(100000));
    EXPECT_EQ(audio.Position(), 80000);
}

TEST_F(CdAudioOnDrive, FailuresComeBackAsResults)
{
    EXPECT_EQ(audio.Position(), 0) << "closed";
    EXPECT_FALSE(audio.Play());
    EXPECT_FALSE(audio.Open("/dev/sr7"));
    drive.OpenErrno = EACCES;
    EXPECT_FALSE(audio.Open("/dev/sr0"));
    drive.OpenErrno = 0;
    ASSERT_TRUE(audio.Open("/dev/sr0"));
    // A changed disc is told once and the command asked again.
    drive.InjectNext(TSimulatedCDDrive::TFault::UnitAttention);
    EXPECT_TRUE(audio.MediaPresent());
    EXPECT_TRUE(audio.SetDoor(true));
    EXPECT_TRUE(drive.TrayOpen);
    EXPECT_FALSE(audio.MediaPresent());
    EXPECT_FALSE(audio.Play());
    EXPECT_TRUE(audio.SetDoor(false));
    EXPECT_TRUE(audio.MediaPresent());
    drive.RemoveDisc();
    EXPECT_FALSE(audio.MediaPresent());
    EXPECT_EQ(audio.TrackLength(1), 0);
}

}   // namespace
