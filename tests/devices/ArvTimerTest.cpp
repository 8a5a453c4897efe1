#include "devices/ArvTimer.h"

#include "foundation/ArvCfg.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// 2026-12-14 is a Monday.
TDateTime Monday(int aHour, int aMinute, int aSecond, int aMs = 0)
{
    return EncodeDateTime(2026, 12, 14, aHour, aMinute, aSecond, aMs);
}

// A scheduler on a clock of the test's own, loaded from a file of the test, writing down what
// it tells its listener.
struct TSchedulerRig {
    explicit TSchedulerRig(const std::string& aEntries, TDateTime aLoadedAt, int aLead = 30) : clock(aLoadedAt)
    {
        file = dir.File("timer.lst");
        WriteFileBytes(file, "[Config]\nEnabled=1\nDefaultExt=mp3\nPrefix=rec\nStreamerPreliminary=" +
                                 std::to_string(aLead) + "\n" + aEntries);
        timer.OnStartTimer = [this](const TArvTimerNotifyInfo& aInfo) { log += "start " + aInfo.FileName + ";"; };
        timer.OnStopTimer = [this](const TArvTimerNotifyInfo& aInfo) { log += "stop " + aInfo.FileName + ";"; };
        timer.ShowError = [this](const std::string& aCaption, const std::string&) { log += "box " + aCaption + ";"; };
        timer.LoadFromFile(file, false);
    }
    void PollAt(TDateTime aMoment)
    {
        clock = aMoment;
        timer.PollTimerTimer();
    }

    // The boxes are compared in English.
    bool english = (StoreAppLanguage(1), true);
    TTempDir dir;
    std::string file;
    TDateTime clock;
    std::string log;
    TArvTimer timer{[this] { return clock; }};
};

std::string OnceEntry(const char* aName, TDateTime aStart, TDateTime aStop, const char* aUrl = "")
{
    return std::string("[") + aName + "]\nEnabled=1\nType=0\nStart=" + DateTimeText(aStart) +
           "\nStop=" + DateTimeText(aStop) + "\nFileName=" + aName + "\n" +
           (*aUrl ? std::string("URL=") + aUrl + "\n" : "");
}

std::string RepeatEntry(const char* aName, int aType, const char* aStart, const char* aStop)
{
    return std::string("[") + aName + "]\nEnabled=1\nType=" + std::to_string(aType) + "\nStart=" + aStart +
           "\nStop=" + aStop + "\nFileName=" + aName + "\n";
}

struct TPollCase {
    const char* Name;
    std::string Entries;
    TDateTime LoadedAt;
    std::vector<TDateTime> Polls;
    std::string Expected;
};

class SchedulerPolls : public testing::TestWithParam<TPollCase> {};

}   // namespace

TEST_P(SchedulerPolls, TellStartsAndStopsAtTheirMoments)
{
    const TPollCase& c = GetParam();
    TSchedulerRig rig(c.Entries, c.LoadedAt);
    for (const TDateTime moment : c.Polls)
        rig.PollAt(moment);
    EXPECT_EQ(rig.log, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SchedulerPolls,
    testing::Values(TPollCase{"LoadedAfterItsStartNeverStarts",
                              OnceEntry("late", Monday(10, 0, 0), Monday(11, 0, 0)),
                              Monday(10, 5, 0),
                              {Monday(10, 5, 1), Monday(10, 30, 0), Monday(11, 0, 1)},
                              ""},
                    TPollCase{"WeeklyFiresOnceAtItsFirstPoll",
                              RepeatEntry("weekly", 2, "09:00:00", "10:00:00"),
                              Monday(8, 59, 59),
                              {Monday(8, 59, 59, 650), Monday(9, 0, 0, 400), Monday(9, 0, 1, 150),
                               Monday(10, 0, 0, 100), Monday(10, 30, 0)},
                              "start weekly.mp3;stop weekly.mp3;"},
                    TPollCase{"StreamStartsByItsLeadButIsNamedByItsStart",
                              OnceEntry("(time)", Monday(20, 0, 0), Monday(21, 0, 0), "http://radio.example/live"),
                              Monday(19, 0, 0),
                              {Monday(19, 59, 29), Monday(19, 59, 30, 200)},
                              "start 20-00-00.mp3;"},
                    TPollCase{"AnotherEntryFallingDueStopsThenStarts",
                              RepeatEntry("first", 8, "08:00:00", "09:00:00") +
                                  RepeatEntry("second", 8, "08:30:00", "09:30:00"),
                              Monday(7, 0, 0),
                              {Monday(8, 0, 0, 500), Monday(8, 30, 0, 500), Monday(9, 30, 0, 500)},
                              "start first.mp3;stop first.mp3;start second.mp3;stop second.mp3;"},
                    TPollCase{"DailyOverMidnightRunsIntoTheNextDay",
                              RepeatEntry("night", 8, "23:00:00", "01:00:00"),
                              Monday(22, 0, 0),
                              {Monday(23, 0, 0, 500), Monday(23, 59, 0), Monday(23, 59, 0) + 1.0 / 24 + 0.001},
                              "start night.mp3;stop night.mp3;"},
                    TPollCase{"AWindowSleptThroughIsNotBegun",
                              OnceEntry("missed", Monday(10, 0, 0), Monday(10, 10, 0)),
                              Monday(9, 0, 0),
                              {Monday(10, 20, 0)},
                              ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Scheduler, EmptyOrMissingListsNeverPoll)
{
    const TTempDir dir;
    TArvTimer timer([] { return Monday(9, 0, 0); });
    EXPECT_EQ(timer.NextIndex(), 0);
    timer.LoadFromFile(dir.File("timer.lst"), true);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.NextIndex(), 0);
    WriteFileBytes(dir.File("timer.lst"), "[Config]\nEnabled=1\n");
    timer.LoadFromFile({}, false);
    EXPECT_FALSE(timer.Enabled());
}

TEST(Scheduler, ChecksNameTimesAndOverlapsOfEnabledEntries)
{
    struct TCase {
        const char* Name;
        std::string Entries;
        std::string Box;   // empty: accepted
    };
    const std::string once = OnceEntry("a", Monday(10, 0, 0), Monday(11, 0, 0));
    for (const TCase& c :
         {TCase{"overlapping once", once + OnceEntry("b", Monday(10, 30, 0), Monday(11, 30, 0)),
                "Error Timer 1 + Timer 2"},
          TCase{"identical once", once + OnceEntry("b", Monday(10, 0, 0), Monday(11, 0, 0)), "Error Timer 1 + Timer 2"},
          TCase{"touching once", once + OnceEntry("b", Monday(11, 0, 0), Monday(12, 0, 0)), ""},
          TCase{"once against another weekday", once + RepeatEntry("w", 4, "10:30:00", "10:45:00"),
                "Error Timer 2 + Timer 1"},
          TCase{"two dailies",
                RepeatEntry("d1", 8, "08:00:00", "09:00:00") + RepeatEntry("d2", 8, "08:30:00", "09:30:00"), ""},
          TCase{"stop before start", OnceEntry("a", Monday(11, 0, 0), Monday(10, 0, 0)), "Error Timer 1"},
          TCase{"bad name", RepeatEntry("a:b", 8, "08:00:00", "09:00:00"), "Error Timer 1"}}) {
        TSchedulerRig rig(c.Entries, Monday(7, 0, 0));
        rig.log.clear();
        EXPECT_EQ(rig.timer.CheckEntries(true), c.Box.empty()) << c.Name;
        EXPECT_EQ(rig.log, c.Box.empty() ? "" : "box " + c.Box + ";") << c.Name;
    }
}

TEST(Scheduler, OpeningTheEditorStopsTheRecordingAndCancelReadsTheFileAgain)
{
    TSchedulerRig rig(RepeatEntry("weekly", 2, "09:00:00", "10:00:00"), Monday(8, 0, 0));
    rig.PollAt(Monday(9, 0, 0, 400));
    rig.timer.RunEditor = [&rig](TArvTimerEditRequest& aRequest) {
        rig.log += "editor;";
        aRequest.List->Clear();
        return false;
    };
    EXPECT_FALSE(rig.timer.Edit());
    EXPECT_EQ(rig.log, "start weekly.mp3;stop weekly.mp3;editor;");
    EXPECT_EQ(rig.timer.Count(), 1);
    EXPECT_TRUE(rig.timer.Enabled());
}

TEST(Scheduler, AnEditorOkSavesTheListAndARefusedOneShowsTheEditorAgain)
{
    TSchedulerRig rig(RepeatEntry("weekly", 2, "09:00:00", "10:00:00"), Monday(8, 0, 0));
    int shown = 0;
    rig.timer.RunEditor = [&](TArvTimerEditRequest& aRequest) {
        ++shown;
        // First an overlapping entry (refused), then a name that fits.
        const char* name = shown == 1 ? "clash" : "news";
        aRequest.List->Add(name, shown == 1 ? 2 : 3, 9.5 / 24, 11.0 / 24, true, {});
        if (shown == 2)
            aRequest.List->Delete(aRequest.List->Count() - 2);
        aRequest.Settings.Prefix = "evening";
        return true;
    };
    EXPECT_TRUE(rig.timer.Edit());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(rig.log, "box Error Timer 1 + Timer 2;box Error;");
    const std::string written = ReadFileBytes(rig.file);
    EXPECT_NE(written.find("Prefix=evening"), std::string::npos) << written;
    EXPECT_NE(written.find("FileName=news"), std::string::npos) << written;
    EXPECT_EQ(written.find("FileName=clash"), std::string::npos) << written;
}

TEST(Scheduler, AnOutsideEditStopsTheRecordingAndReloads)
{
    TSchedulerRig rig(RepeatEntry("weekly", 2, "09:00:00", "10:00:00"), Monday(8, 0, 0));
    rig.PollAt(Monday(9, 0, 0, 400));
    rig.timer.WatchTimerTimer();   // unchanged: nothing happens
    WriteFileBytes(rig.file, "[Config]\nEnabled=1\n" + RepeatEntry("other", 3, "09:00:00", "10:00:00") +
                                 RepeatEntry("more", 4, "09:00:00", "10:00:00"));
    rig.timer.WatchTimerTimer();
    EXPECT_EQ(rig.log, "start weekly.mp3;stop weekly.mp3;");
    EXPECT_EQ(rig.timer.Count(), 2);
    EXPECT_FALSE(rig.timer.Recording());
}

TEST(Scheduler, DescribesTheNextEntryWithItsDayAndName)
{
    TSchedulerRig rig(RepeatEntry("(prefix)_(date)", 2, "09:00:00", "10:00:00"), Monday(8, 0, 0));
    rig.PollAt(Monday(10, 30, 0));
    EXPECT_EQ(rig.timer.NextIndex(), 1);   // none to come today
    // The day's window has passed, yet today's is the one shown.
    EXPECT_NE(rig.timer.GetEntryText(0).find("2026-12-14 09:00:00 - 2026-12-14 10:00:00 \"rec_2026-12-14.mp3\""),
              std::string::npos)
        << rig.timer.GetEntryText(0);
    EXPECT_EQ(rig.timer.GetEntryText(5), "");
}
