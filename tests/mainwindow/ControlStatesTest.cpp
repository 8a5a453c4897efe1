/*
 * Table-driven checks of ComputeControlStates, which turns a set of TControlTerms into the enabled
 * or disabled state of each main window control. Each case starts from Idle, changes the terms
 * under test and compares the result, so the idle row is the baseline for reading the others. The
 * first test covers ten controls over eleven situations; the second follows controls that depend
 * on further terms. No window or sound device is created, as terms go in and states come out.
 */
#include "mainwindow/ControlStates.h"

#include <gtest/gtest.h>

namespace {

// The terms of a window with a document loaded and nothing running.
TControlTerms Idle()
{
    // Terms not set here keep the defaults of TControlTerms, so a changed default shifts the
    // expectations of both tests.
    TControlTerms t;
    t.HasSamples = true;
    t.PlaybackAvailable = true;
    return t;
}

}   // namespace

TEST(ControlStates, EachStateEnablesWhatItAllows)
{
    struct TCase {
        const char* name;
        TControlTerms terms;
        // play, seek, rewind, open files, settings, play into file, speeds, edit, record, save as
        bool play, seek, rewind, open, setup, playFile, speeds, edit, record, saveAs;
    };
    // The ten flags are plain bools filled by position, so two swapped columns still compile; keep
    // them in the order of the struct. Playing is the only row where speeds is true.
    TCase cases[] = {
        {"idle", Idle(), true, true, true, true, true, true, false, true, true, true},
        {"playing",
         [] {
             auto t = Idle();
             t.Playing = true;
             return t;
         }(),
         true, true, true, false, false, false, true, false, false, false},
        {"seek button held",
         [] {
             auto t = Idle();
             t.Seeking = true;
             return t;
         }(),
         false, true, false, false, false, false, false, false, false, false},
        {"recording",
         [] {
             auto t = Idle();
             t.InputStarted = true;
             return t;
         }(),
         false, false, false, false, false, false, false, false, true, false},
        {"empty document",
         [] {
             auto t = Idle();
             t.HasSamples = false;
             return t;
         }(),
         false, false, false, true, true, false, false, true, true, false},
        {"no playback device",
         [] {
             // Without a playback device Record is off as well, while SaveAs stays on because the
             // samples are still there.
             auto t = Idle();
             t.PlaybackAvailable = false;
             return t;
         }(),
         false, false, false, true, true, false, false, true, false, true},
        {"long operation",
         [] {
             auto t = Idle();
             t.Enable = false;
             return t;
         }(),
         false, false, false, false, false, false, false, false, false, false},
        {"song list",
         [] {
             auto t = Idle();
             t.SongListMode = t.SongListOpen = true;
             return t;
         }(),
         true, true, true, false, true, true, false, false, true, false},
        {"song list without songs",
         [] {
             // Only the mode is set here, not SongListOpen. Against the empty document row,
             // RewindEnd turns on and FileOpen turns off.
             auto t = Idle();
             t.SongListMode = true;
             t.HasSamples = false;
             return t;
         }(),
         false, false, true, false, true, false, false, true, true, false},
        {"stream arriving",
         [] {
             // Edit is the only one of the ten that differs from idle.
             auto t = Idle();
             t.Streaming = true;
             return t;
         }(),
         true, true, true, true, true, true, false, false, true, true},
        {"track processor",
         [] {
             auto t = Idle();
             t.TrackProcessorOpen = true;
             return t;
         }(),
         true, true, true, false, false, true, false, false, false, true},
    };
    for (const TCase& c : cases) {
        const TControlStates s = ComputeControlStates(c.terms);
        // EXPECT rather than ASSERT lets one run report every wrong control of every row, with the
        // row's name in the message.
        EXPECT_EQ(s.Play, c.play) << c.name;
        EXPECT_EQ(s.Seek, c.seek) << c.name;
        EXPECT_EQ(s.RewindEnd, c.rewind) << c.name;
        EXPECT_EQ(s.FileOpen, c.open) << c.name;
        EXPECT_EQ(s.Setup, c.setup) << c.name;
        EXPECT_EQ(s.PlayFile, c.playFile) << c.name;
        EXPECT_EQ(s.PlaySpeeds, c.speeds) << c.name;
        EXPECT_EQ(s.Edit, c.edit) << c.name;
        EXPECT_EQ(s.Record, c.record) << c.name;
        EXPECT_EQ(s.SaveAs, c.saveAs) << c.name;
    }
}

// Terms build up within a block, so each expectation depends on the assignments above it;
// assigning Idle() again starts the next block afresh.
TEST(ControlStates, SavingAndMonitoringFollowTheirOwnTerms)
{
    TControlTerms t = Idle();
    EXPECT_FALSE(ComputeControlStates(t).Save) << "nothing to save";
    t.Savable = true;
    EXPECT_TRUE(ComputeControlStates(t).Save);
    // Savable is still true, so the open song list alone turns Save off.
    t.SongListOpen = true;
    EXPECT_FALSE(ComputeControlStates(t).Save);

    t = Idle();
    // InputStarted is true in both halves of this block; RecordLevel is what tells monitoring from
    // recording.
    t.InputStarted = t.RecordLevel = true;
    EXPECT_TRUE(ComputeControlStates(t).RecordLevelButton) << "monitoring can be switched off again";
    t.RecordLevel = false;
    EXPECT_FALSE(ComputeControlStates(t).RecordLevelButton) << "not while recording";

    t = Idle();
    t.InputStarted = t.DockedTools = true;
    EXPECT_FALSE(ComputeControlStates(t).ExtraDisplay);
    EXPECT_FALSE(ComputeControlStates(t).Disco);
    // The input still runs with the tools docked; adding RecordLevel is enough to bring
    // ExtraDisplay back.
    t.RecordLevel = true;
    EXPECT_TRUE(ComputeControlStates(t).ExtraDisplay);

    t = Idle();
    t.MasterSpeedAt100 = false;
    EXPECT_TRUE(ComputeControlStates(t).MasterSpeedTranspose);
    // The speed is still away from 100 here, so SpeedFactorOne alone decides the change from true
    // to false.
    t.SpeedFactorOne = false;
    EXPECT_FALSE(ComputeControlStates(t).MasterSpeedTranspose) << "not while cueing";
}
