/*
 * Pins the exact results of small helpers: version texts, padding, control character clean-up,
 * hashing, time formats and parsing. Most tests are tables of input and expected output, with
 * values on both sides of a limit. The throttle tests run on a fake clock that their own sleep
 * callback advances, so they are exact and take no real time. The last test needs a live
 * QCoreApplication, because it posts work to it.
 */
#include "foundation/ArvUtils.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <vector>

TEST(ArvUtilsVersion, SuffixSteps)
{
    struct TCase {
        int release, build;
        const char* suffix;
    };
    // The build number picks the stage: 499 is still Alpha, 500 to 999 is Beta, and from 1000 the
    // word disappears. Release 0 leaves out the SP part. The two blanks before the bracket stay in
    // all cases.
    const TCase cases[] = {
        {0, 703, "Beta  ( build 703 )"},  {2, 1200, "  ( build 1200 )"},        {2, 703, "SP2  Beta  ( build 703 )"},
        {0, 499, "Alpha  ( build 499 )"}, {1, 500, "SP1  Beta  ( build 500 )"}, {0, 1000, "  ( build 1000 )"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionSuffix(c.release, c.build), c.suffix) << c.release << " " << c.build;
}

TEST(ArvUtilsVersion, NumberAndText)
{
    EXPECT_EQ(VersionNumber(6, 70), 670);
    EXPECT_EQ(VersionText(6, 70), "6.70");
    EXPECT_EQ(VersionText(6, 5), "6.05");
    // Two digits are the least width of the minor part, not a limit: 5 becomes "05", while 123
    // stays whole.
    EXPECT_EQ(VersionText(6, 123), "6.123");
    // The build's own figures follow the same rules.
    EXPECT_EQ(GetVersionText(), VersionText(GetVersionNumber() / 100, GetVersionNumber() % 100));
    EXPECT_NE(GetVersionSuffix().find("( build "), std::string::npos);
}

TEST(ArvUtilsText, ZeroPad)
{
    EXPECT_EQ(ZeroPad(7, 3), "007");
    // Zeros go in front of the finished text and the minus sign counts towards the width, so -5 at
    // width 3 gets one zero, before the sign.
    EXPECT_EQ(ZeroPad(-5, 3), "0-5");
    EXPECT_EQ(ZeroPad(123456, 3), "123456");
    EXPECT_EQ(ZeroPad(0, 0), "0");
    EXPECT_EQ(ZeroPad(42, 10), "0000000042");
}

TEST(ArvUtilsText, CollapseControlChars)
{
    struct TCase {
        std::string in, out;
    };
    // A run of blanks and control characters shrinks to one blank if it holds a control character;
    // plain double blanks stay. Runs at either end vanish. Byte 0x7F and the bytes of UTF-8
    // letters are not control characters here.
    const TCase cases[] = {
        {"a\t\tb", "a b"},
        {"a\r\nb", "a b"},
        {"a  b", "a  b"},
        {"a \tb", "a b"},
        {"a\t b", "a b"},
        {"a\tb", "a b"},
        {"\t a b \r\n", "a b"},
        {"\x01\x02", ""},
        {"", ""},
        {"T\xc3\xa4nze\x7f", "T\xc3\xa4nze\x7f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollapseControlChars(c.in), c.out) << c.in;
}

TEST(ArvUtilsText, HashTextIsElfHashModulo)
{
    EXPECT_EQ(HashText(""), 0);
    EXPECT_EQ(HashText("a"), 97);
    // The ELF hash of "printf" is 0x077905A6.
    EXPECT_EQ(HashText("printf"), 0x077905A6 % 1000003);
    // Long enough to fold the top bits back; bytes above 127 count as unsigned.
    EXPECT_EQ(HashText("/mnt/data/aufnahmen/schallplatten 1978"), 705261);
    // By hand: 0xC3 is 195, 195 * 16 + 164 = 3284, 3284 * 16 + 255 = 52799. Signed bytes would
    // give another sum.
    EXPECT_EQ(HashText("\xc3\xa4\xff"), 52799);
}

TEST(ArvUtilsTime, Formats)
{
    // Minutes do not roll over into hours, so 75 minutes stay "75".
    EXPECT_EQ(FormatMinSecMs(75 * 60000 + 250), "75:00.250");
    EXPECT_EQ(FormatMinSecMs(0), "00:00.000");
    EXPECT_EQ(FormatMinSecMs(62005), "01:02.005");
    // The 999 ms left over are cut off, not rounded up to the next second.
    EXPECT_EQ(FormatMinSec(123999), "02:03");
    const int64_t oneHourTwoMinThreeSecFourMs = 3600000 + 2 * 60000 + 3000 + 4;
    EXPECT_EQ(FormatHourMinSec(oneHourTwoMinThreeSecFourMs), "01:02:03");
    EXPECT_EQ(FormatHourMinSec(100LL * 3600000), "100:00:00");
}

TEST(ArvUtilsTime, TimeOfDay)
{
    const QTime t = MsToDateTime(13 * 3600000 + 5 * 60000 + 9000 + 42);
    EXPECT_EQ(t, QTime(13, 5, 9, 42));
    EXPECT_EQ(FormatTimeOfDay(t), "13:05:09");
    EXPECT_EQ(MsToDateTime(24LL * 3600000 - 1), QTime(23, 59, 59, 999));
    // A full day is one millisecond past the last valid QTime, and it does not wrap to midnight.
    EXPECT_FALSE(MsToDateTime(24LL * 3600000).isValid());
    EXPECT_EQ(FormatTimeOfDay(QTime()), "");
}

TEST(ArvUtilsTime, Parse)
{
    struct TCase {
        const char* text;
        int32_t minSec, minSecMs;
    };
    // -1 marks refused text. Digits after the point are a count of milliseconds, not a decimal
    // fraction: "1:02.5" is 62000 + 5. The largest whole minute that fits int32_t is 35791, as
    // 35792 * 60000 = 2147520000 exceeds 2147483647.
    const TCase cases[] = {
        {"1:05", 65000, 65000}, {"0:59", 59000, 59000}, {"120:00", 7200000, 7200000},
        {"1:60", -1, -1},       {"-1:05", -1, -1},      {"0:05.999", -1, 5999},
        {"1:02.5", -1, 62005},  {"1:05.1000", -1, -1},  {"1:05.", -1, -1},
        {"1:05:03", -1, -1},    {":05", -1, -1},        {"1:", -1, -1},
        {"105", -1, -1},        {"", -1, -1},           {"35791:00", 2147460000, 2147460000},
        {"35792:00", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseMinSec(c.text), c.minSec) << c.text;
        EXPECT_EQ(ParseMinSecMs(c.text), c.minSecMs) << c.text;
    }
}

// A clock that only moves when the throttle sleeps or the test says the loop worked.
class ThrottleTest : public testing::Test {
protected:
    int64_t now = 100000;
    std::vector<int64_t> sleeps;
    TCpuThrottle throttle{[this] { return now; },
                          [this](int64_t ms) {
                              sleeps.push_back(ms);
                              now += ms;
                          }};
};

TEST_F(ThrottleTest, FullShareOnlySleepsOneMs)
{
    // A share of 100 or more still gives up 1 ms per call, however much of the period has passed.
    throttle.Throttle(12, 200, 100);
    now += 50;
    throttle.Throttle(12, 200, 150);
    EXPECT_EQ(sleeps, (std::vector<int64_t>{1, 1}));
}

TEST_F(ThrottleTest, SleepsTheRestOfTheShare)
{
    throttle.Throttle(12, 200, 50);   // new period, within the budget of 6 ms
    EXPECT_EQ(sleeps, (std::vector<int64_t>{1}));
    now += 10;   // 11 ms into the period, over the budget
    sleeps.clear();
    throttle.Throttle(12, 200, 50);   // 11 / 0.5 - 11
    EXPECT_EQ(sleeps, (std::vector<int64_t>{11}));
    sleeps.clear();
    throttle.Throttle(12, 200, 50);   // a new period began after the sleep
    EXPECT_EQ(sleeps, (std::vector<int64_t>{1}));
}

TEST_F(ThrottleTest, LongestSleepAndPeriodEnd)
{
    throttle.Throttle(12, 5, 10);   // budget 1 ms > 0 elapsed
    // 1 ms slept plus 3 ms worked makes 4, and 4 / 0.1 - 4 = 36. The cap cuts that to 5, which
    // brings the period to 9 ms, so 3 more reach 12.
    now += 3;                       // 4 ms: wants 36 ms, gets at most 5, then waits to 12
    sleeps.clear();
    throttle.Throttle(12, 5, 10);
    EXPECT_EQ(sleeps, (std::vector<int64_t>{5, 3}));
}

TEST_F(ThrottleTest, StalePeriodStartsAgain)
{
    throttle.Throttle(12, 200, 50);
    // Were the old period still counted, the elapsed 20001 ms would ask for a sleep up to the cap
    // of 200.
    now += 20000;   // long pause: the old period does not count
    sleeps.clear();
    throttle.Throttle(12, 200, 50);
    EXPECT_EQ(sleeps, (std::vector<int64_t>{1}));
}

TEST_F(ThrottleTest, NoShareWaitsTheLongestSleep)
{
    // With a share of 0 the rest of the share has no finite length, so the cap alone decides.
    throttle.Throttle(12, 30, 0);
    EXPECT_EQ(sleeps, (std::vector<int64_t>{30}));
}

TEST(ArvUtilsWait, ProcessMessagesSleepRunsPostedWork)
{
    bool ran = false;
    // A queued call runs when events are processed, not here, so the flag proves that even a wait
    // of 0 handles pending events.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    ProcessMessagesSleep(0);
    EXPECT_TRUE(ran);
}
