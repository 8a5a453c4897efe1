// The CD player on the simulated drive, its timers and the drive's play on the test's clock.
#include "cdtools/CDPlayer.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/CDPlayerClock.h"
#include "support/SimulatedCDDrive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a CD player against a simulated drive and checks what the player reports beside what the
// drive was really told to do. The fixture loads a four-track disc and collects the player's
// callbacks in Tracks and Stops; a test then switches the player on, gives it commands and moves
// time with clock.Advance, which runs the player's timers and the drive's play together. Positions
// are in milliseconds and the disc's layout in sectors, 75 to the second. The disc has to be in
// the drive before the player is enabled, since SwitchOn expects its tracks at once.
constexpr uint8_t PlayAudioMsf = 0x47;
// Four tracks of 20 s each: 0, 1500, 3000 and 4500 sectors, the disc ending at 6000 (80 s).
const std::vector<int32_t> FourTracks = {0, 1500, 3000, 4500};
constexpr int32_t FourTracksEnd = 6000;

class CDPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        SetPlayerDisc(drive, FourTracks, FourTracksEnd);
        // The player takes the clock's address when it is built, so the clock can be told of the
        // player only afterwards, here.
        clock.Player = player.get();
        player->OnTrackChange = [this](int aTrack) { Tracks.push_back(aTrack); };
        player->OnStop = [this] { ++Stops; };
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the test runs on with
    // the failure already recorded.
    void SwitchOn()
    {
        player->SetDevNr(0);
        player->SetEnabled(true);
        ASSERT_TRUE(player->Enabled());
        ASSERT_EQ(player->TrackCount(), 4);
    }

    // The order of these members matters: drive refers into machine, clock is built on drive, and
    // player is given the address of clock. Destruction runs backwards, so the player goes before
    // the clock it uses.
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    TCDPlayerClock clock{drive};
    std::unique_ptr<TCDPlayer> player = std::make_unique<TCDPlayer>(TCDPlayerDrives{}, &clock);
    std::vector<int> Tracks;
    int Stops = 0;
};

TEST_F(CDPlayer, ReadsTheTrackTableOfTheDiscInTheChosenDrive)
{
    SwitchOn();
    EXPECT_EQ(player->TotalLength(), 80000);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(player->TrackLength(n), 20000);
        // Each start is expected 50 ms behind the time of its sector: track 2 begins at sector
        // 1500, which is 20000 ms, and is reported at 20050.
        EXPECT_EQ(player->TrackStart(n), 50 + (n - 1) * 20000);
    }
    EXPECT_EQ(player->Track(), 1);
    EXPECT_EQ(Tracks.back(), 1);
    // The drive number is the user's, kept in the settings for the next player.
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), "CDPlayer", "DefaultDrive", -1), 0);
    // This second player is never given a drive number, so its 0 can only come from the settings.
    EXPECT_EQ(TCDPlayer(TCDPlayerDrives{}, &clock).DevNr(), 0);
}

TEST_F(CDPlayer, ADriveThatIsNotThereLeavesThePlayerOff)
{
    player->SetDevNr(3);
    player->SetEnabled(true);
    EXPECT_FALSE(player->Enabled());
    EXPECT_EQ(player->Track(), 0);
    // A play asked of a player that stayed off must change nothing, and no play command may reach
    // the drive.
    player->SetPlay(true);
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(drive.Count(PlayAudioMsf), 0);
}

TEST_F(CDPlayer, ATrackCountsAsBegunOneAndAHalfSecondsBeforeItsStart)
{
    SwitchOn();
    struct TCase {
        int64_t BeforeTrack3;
        int Track;
    };
    // Track 3 starts at 40050, so it counts from 38550 on: 1400 before is 38650 and already track
    // 3, 1600 before is 38450 and still track 2. The negative value lies 5 s inside track 3.
    for (const TCase c : {TCase{1200, 3}, TCase{1400, 3}, TCase{1600, 2}, TCase{-5000, 3}}) {
        SCOPED_TRACE(c.BeforeTrack3);
        player->SetPosition(player->TrackStart(3) - c.BeforeTrack3);
        EXPECT_EQ(player->Track(), c.Track);
        EXPECT_EQ(Tracks.back(), c.Track);
    }
}

TEST_F(CDPlayer, PrevGoesToTheTrackStartAfterTwoSecondsElseToThePreviousTrack)
{
    SwitchOn();
    struct TCase {
        int64_t IntoTrack4;
        int Track;
    };
    // Each case goes back to track 4 first, because the one before it may have left the player on
    // track 3.
    for (const TCase c : {TCase{2500, 4}, TCase{1500, 3}}) {
        SCOPED_TRACE(c.IntoTrack4);
        player->SetTrack(4);
        player->SetTrackPosition(c.IntoTrack4);
        ASSERT_EQ(player->Track(), 4);
        player->PrevTrack();
        EXPECT_EQ(player->Track(), c.Track);
        EXPECT_LT(player->TrackPosition(), 100);
    }
    // Track 1 has none before it, so PrevTrack stays there instead of wrapping round to track 4.
    player->SetTrack(1);
    player->PrevTrack();
    EXPECT_EQ(player->Track(), 1);
    player->NextTrack();
    EXPECT_EQ(player->Track(), 2);
}

TEST_F(CDPlayer, ForwardHeldMovesOneSecondAtOnceThenEveryTickFromTheEleventhAndFiveFromTheThirtieth)
{
    SwitchOn();
    player->SetPosition(10000);   // a whole second: every step lands on a sector
    player->StartSeek(1);
    EXPECT_EQ(player->Position(), 11000);
    struct TCase {
        int Ticks;
        int64_t Position;
    };
    int ticks = 0;
    // Ticks are totals since StartSeek, so the loop advances by the difference. Ticks 11 to 29 are
    // 19 steps of 1 s, from 11000 to 30000; tick 30 is the first of 5 s and gives 35000.
    for (const TCase c :
         {TCase{1, 11000}, TCase{10, 11000}, TCase{11, 12000}, TCase{29, 30000}, TCase{30, 35000}, TCase{31, 40000}}) {
        SCOPED_TRACE(c.Ticks);
        clock.Advance(int64_t(c.Ticks - ticks) * TCDPlayer::SeekRepeatMs);
        ticks = c.Ticks;
        EXPECT_EQ(player->Position(), c.Position);
    }
    player->StopSeek();
    clock.Advance(1000);
    EXPECT_EQ(player->Position(), 40000);
    // Back moves the other way.
    player->StartSeek(-1);
    player->StopSeek();
    EXPECT_EQ(player->Position(), 39000);
}

TEST_F(CDPlayer, RapidSeeksWhilePlayingStartThePlayOnceASecondAfterTheLast)
{
    SwitchOn();
    player->SetPlay(true);
    ASSERT_TRUE(player->Play());
    clock.Advance(3000);
    drive.ClearLog();
    // Each seek starts the wait of one second anew. The seeks lie 300 ms apart, so the wait never
    // runs out between them and the drive gets no play command.
    for (const int64_t at : {30000, 40000, 50000}) {
        player->SetPosition(at);
        clock.Advance(300);
    }
    EXPECT_EQ(drive.Count(PlayAudioMsf), 0);
    EXPECT_NE(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
    // 300 ms have passed since the last seek; this brings it to 999, one short of the play, and
    // the next single millisecond starts it.
    clock.Advance(1000 - 300 - 1);
    EXPECT_EQ(drive.Count(PlayAudioMsf), 0);
    clock.Advance(1);
    EXPECT_EQ(drive.Count(PlayAudioMsf), 1);
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
    EXPECT_EQ(drive.AudioSector(), 50000 * 75 / 1000);
    clock.Advance(2000);
    EXPECT_EQ(player->Position(), 52000);
    EXPECT_EQ(player->Track(), 3);
}

TEST_F(CDPlayer, PauseHoldsThePlayAndReleasingItGoesOn)
{
    SwitchOn();
    player->SetPlay(true);
    clock.Advance(5000);
    player->SetPause(true);
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Paused);
    clock.Advance(4000);
    EXPECT_EQ(player->Position(), 5000);
    player->SetPause(false);
    clock.Advance(1000);
    EXPECT_EQ(player->Position(), 6000);
    EXPECT_TRUE(player->Play());
}

TEST_F(CDPlayer, ThePlayStopsAtTheEndOfTheDisc)
{
    SwitchOn();
    player->SetPosition(77000);
    player->SetPlay(true);
    clock.Advance(4000);
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(player->Track(), 4);
}

TEST_F(CDPlayer, ADiscWhoseFirstTrackStartsLatePlaysToItsEnd)
{
    // Replaces the disc of SetUp. SwitchOn cannot be used here, as it insists on four tracks.
    SetPlayerDisc(drive, {150, 1650}, 3150);   // two seconds before track 1, 40 s of tracks
    player->SetDevNr(0);
    player->SetEnabled(true);
    ASSERT_EQ(player->TotalLength(), 40000);
    player->SetPosition(39000);
    player->SetPlay(true);
    // The end of the disc, sector 3150, is at 42 s counted from sector 0. The first advance
    // reaches 40.8 s and plays on; the second reaches 42.6 s and must stop.
    clock.Advance(1800);   // 40.8 s: past the length, not past the disc's end
    EXPECT_TRUE(player->Play());
    EXPECT_EQ(Stops, 0);
    clock.Advance(1800);
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(Stops, 1);
}

TEST_F(CDPlayer, ADiscTakenOutWhilePlayingStopsThePlayerAndShowsTrackZero)
{
    SwitchOn();
    player->SetPlay(true);
    clock.Advance(3000);
    drive.RemoveDisc();
    // The player learns of the missing disc from its status timer, so one period of the playing
    // interval has to pass. Once stopped it polls at the idle interval, which the wait further
    // down uses.
    clock.Advance(TCDPlayer::StatusPlayingMs);
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Tracks.back(), 0);
    EXPECT_FALSE(player->Play());
    EXPECT_TRUE(player->Eject());
    EXPECT_EQ(player->TrackCount(), 0);
    // A disc put in again is found by the status timer.
    SetPlayerDisc(drive, {0, 3000}, 6000);
    clock.Advance(TCDPlayer::StatusIdleMs);
    EXPECT_EQ(player->TrackCount(), 2);
    EXPECT_EQ(Tracks.back(), 1);
}

TEST_F(CDPlayer, EjectOpensTheTrayAndClosingItFindsTheDiscAgain)
{
    SwitchOn();
    player->SetPlay(true);
    player->SetEject(true);
    EXPECT_TRUE(drive.TrayOpen);
    // No time has passed since SetEject: the stop and the change to track 0 come from the call
    // itself, not from the status timer.
    EXPECT_FALSE(player->Play());
    EXPECT_EQ(Tracks.back(), 0);
    clock.Advance(TCDPlayer::StatusIdleMs);
    EXPECT_EQ(player->TrackCount(), 0);
    player->SetEject(false);
    EXPECT_FALSE(drive.TrayOpen);
    clock.Advance(TCDPlayer::StatusIdleMs);
    EXPECT_EQ(player->TrackCount(), 4);
}

TEST_F(CDPlayer, SwitchedOffItClosesTheDriveAndAPauseDoesNotOutliveIt)
{
    SwitchOn();
    player->SetPlay(true);
    player->SetPause(true);
    player->SetEnabled(false);
    EXPECT_EQ(Tracks.back(), 0);
    EXPECT_FALSE(player->Pause());
    player->SetEnabled(true);
    // If the pause survived the switch-off, this play would not leave the drive playing.
    player->SetPlay(true);
    EXPECT_EQ(drive.Audio(), TSimulatedCDDrive::TAudio::Playing);
}

}   // namespace
