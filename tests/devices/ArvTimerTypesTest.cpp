#include "devices/ArvTimerTypes.h"

#include "platform/IniFile.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TArvTimerDataList TimerListFromText(const std::string& aText, TArvTimerSettings& aSettings)
{
    TArvTimerDataList list;
    ReadTimerList(TIniContents::Parse(aText), aSettings, list);
    return list;
}

}   // namespace

TEST(TimerDateTime, CountsDaysSinceTheEndOf1899InLocalTime)
{
    EXPECT_NEAR(EncodeDateTime(2007, 3, 9, 21, 5, 0), 39150.878472222, 1e-9);
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
    TDateTime parsed = 0;
    ASSERT_TRUE(ParseDateTimeText("2007-03-09 21:05:00", parsed));
    EXPECT_NEAR(parsed, 39150.878472222, 1e-9);
    EXPECT_EQ(DateTimeText(parsed), "2007-03-09 21:05:00");
    for (const char* bad : {"2007-02-30 10:00:00", "09.03.2007 21:05:00", "2007-03-09", "", "21:05"})
        EXPECT_FALSE(ParseDateTimeText(bad, parsed)) << bad;
    EXPECT_FALSE(ParseTimeText("24:00:00", parsed));
}

TEST(TimerDateTime, WeekdaysAgreeWithTheSystemCalendar)
{
    ARV_SKIP_UNLESS_TOOLS("date");
    for (int day = 1; day <= 14; ++day) {
        const TDateTime moment = EncodeDateTime(2026, 12, day, 12, 0, 0);
        const TToolResult iso = RunTool("date", {"-d", DateText(moment), "+%u"});   // 1 Monday .. 7 Sunday
        ASSERT_EQ(iso.ExitCode, 0) << iso.Err;
        EXPECT_EQ(DayOfWeek(moment), std::stoi(iso.Out) % 7 + 1) << DateText(moment);
    }
}

TEST(TimerFileName, ExpandsThePlaceholdersOnceAndAddsTheExtension)
{
    const TDateTime moment = EncodeDateTime(2007, 3, 9, 21, 5, 0);
    struct TCase {
        const char *Template, *Ext, *Expected;
    };
    for (const TCase& c :
         {TCase{"/rec/(PREFIX) (Date)", "mp3", "/rec/night 2007-03-09.mp3"}, TCase{"show.wav", "mp3", "show.wav"},
          TCase{"show", "wav", "show.wav"}, TCase{"(date)_(date)", "wav", "2007-03-09_(date).wav"},
          TCase{"(prefix)_(date)_(time)", "arv", "night_2007-03-09_21-05-00.arv"},
          TCase{"/a.b/show", "mp3", "/a.b/show.mp3"}})
        EXPECT_EQ(ExpandTimerFileName(c.Template, "night", c.Ext, moment), c.Expected) << c.Template;
}

TEST(TimerFileName, AcceptsOnlyANameInAnExistingFolder)
{
    const TTempDir dir;
    const std::string folder = dir.Path().string();
    struct TCase {
        std::string Template;
        bool Valid;
    };
    for (const TCase& c :
         {TCase{"(prefix)_(date)_(time)", true}, TCase{folder + "/show", true}, TCase{"sub/x", false},
          TCase{folder + "/missing/x", false}, TCase{"a:b", false}, TCase{"   ", false}, TCase{folder + "/", false},
          TCase{"..", false}, TCase{"Musik \xC3\xA4", true}, TCase{"tab\there", false}})
        EXPECT_EQ(ValidTimerFileName(c.Template, folder), c.Valid) << c.Template;
    std::filesystem::create_directory(dir.Path() / "sub");
    EXPECT_TRUE(ValidTimerFileName("sub/x", folder));
    EXPECT_TRUE(ValidTimerPrefix("night"));
    for (const char* prefix : {"../up", "a/b", "..", "x\ny"})
        EXPECT_FALSE(ValidTimerPrefix(prefix)) << prefix;
}

TEST(TimerList, SortsDailyThenWeeklyByDayThenOnce)
{
    TArvTimerDataList list;
    list.Add("once", TimerTypeOnce, EncodeDateTime(2007, 3, 9, 1, 0, 0), EncodeDateTime(2007, 3, 9, 2, 0, 0), true, {});
    list.Add("monday", 2, 0.5 / 24, 1.0 / 24, true, {});
    list.Add("sunday", 1, 1.0 / 24, 2.0 / 24, true, {});
    list.Add("daily", TimerTypeDaily, 23.0 / 24, 23.5 / 24, true, {});
    list.Sort();
    const char* expected[] = {"daily", "sunday", "monday", "once"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Items(i)->FileName, expected[i]);
    list.Delete(7);
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Items(4), nullptr);
}

TEST(TimerList, ReadsWhatTheFileHoldsAndDropsWhatDoesNotConvert)
{
    TArvTimerSettings settings;
    const TArvTimerDataList list =
        TimerListFromText("[CONFIG]\nEnabled=1\nDefaultExt=.MP3\nPrefix=../up\n"
                          "StreamerPreliminary=150\n"
                          "[any name]\nEnabled=1\nType=8\nStart=00:00:00\nStop=01:00:00\nFileName=midnight\n"
                          "[config2]\nType=0\nStart=2007-02-30 10:00:00\nStop=2007-03-01 10:00:00\nFileName=bad\n"
                          "[Timer9]\nType=300\nStart=10:00:00\nStop=11:00:00\nFileName=capped\n"
                          "[Timer3]\nType=0\nStart=2007-03-09 21:05:00\nStop=2007-03-09 22:00:00\n",
                          settings);
    EXPECT_TRUE(settings.Enabled);
    EXPECT_EQ(settings.DefaultExt, "mp3");
    EXPECT_EQ(settings.Prefix, "recorder");
    EXPECT_EQ(settings.StreamerPreliminary, 99);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->FileName, "midnight");   // a time of 00:00:00 is a time
    EXPECT_EQ(list.Items(0)->Start, 0.0);
    EXPECT_EQ(list.Items(1)->FileName, "capped");
    EXPECT_EQ(list.Items(1)->Type, TimerTypeDaily);
    TArvTimerSettings other;
    TimerListFromText("[Config]\nDefaultExt=ogg\n", other);
    EXPECT_EQ(other.DefaultExt, "wav");
    EXPECT_EQ(TimerListFromText("", other).Count(), 0);
    EXPECT_FALSE(other.Enabled);
}

TEST(TimerListFile, PythonReadsWhatWeWritePrivately)
{
    const TTempDir dir;
    const std::string file = dir.File("timer.lst");
    TArvTimerSettings settings;
    settings.Enabled = true;
    settings.Prefix = "night";
    TArvTimerDataList list;
    list.Add("show", 2, 9.0 / 24, 10.0 / 24, true, "http://user:secret@radio.example/live");
    list.Add("(prefix)_(date)", TimerTypeOnce, EncodeDateTime(2007, 3, 9, 21, 5, 0),
             EncodeDateTime(2007, 3, 9, 22, 0, 0), false, {});
    WriteFileBytes(file, "old");
    ::chmod(file.c_str(), 0644);
    std::string why;
    ASSERT_TRUE(WriteTimerList(file, settings, list, why)) << why;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(FileNamesIn(dir.Path()), std::set<std::string>{"timer.lst"});
    const std::vector<std::string> values =
        PythonIniValues(file, {"Config/Enabled", "Config/Prefix", "Config/StreamerPreliminary", "Timer1/Type",
                               "Timer1/Start", "Timer1/URL", "Timer2/Start", "Timer2/Enabled", "Timer2/URL"});
    const std::vector<std::string> expected{
        "1", "night", "30", "2", "09:00:00", "http://user:secret@radio.example/live", "2007-03-09 21:05:00",
        "0", "<none>"};
    EXPECT_EQ(values, expected);
}

TEST(TimerListFile, WeReadWhatPythonWrites)
{
    const std::string python = PythonWith("configparser");
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const TTempDir dir;
    const std::string file = dir.File("timer.lst");
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c['Config']={'Enabled':'1','DefaultExt':'arv','Prefix':'morning','KBPS':'128'}\n"
        "c['Radio']={'Enabled':'1','Type':'8','Start':'06:30:00','Stop':'07:00:00','FileName':'(prefix)%(date)',"
        "'URL':'http://radio.example/a%20b'}\n"
        "with open(sys.argv[1],'w') as f: c.write(f)\n";
    const TToolResult run = RunTool(python, {"-c", script, file});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    TIniFile ini(file);
    TArvTimerSettings settings;
    TArvTimerDataList list;
    ReadTimerList(ini.Contents(), settings, list);
    EXPECT_EQ(settings.DefaultExt, "arv");
    EXPECT_EQ(settings.Prefix, "morning");
    EXPECT_EQ(settings.KBPS, 128);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->FileName, "(prefix)%(date)");
    EXPECT_EQ(list.Items(0)->URL, "http://radio.example/a%20b");
    EXPECT_EQ(TimeText(list.Items(0)->Start), "06:30:00");
}
