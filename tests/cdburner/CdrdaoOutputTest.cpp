/*
 * Feeds samples of engine output to the parsers as plain strings, so neither a drive nor the
 * engine is needed. Scan lines become a drive list, the drive information becomes a highest speed
 * and its steps, the disc information becomes a state from which three answer texts are made, and
 * write messages become percentages. Two helpers, HighestNotAbove and FreeMs, read the answers
 * back as their consumer does, so that the tests hold the meaning of the texts as well as their
 * spelling.
 */
#include "cdburner/CdrdaoOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Put before most samples, so the parsers are also tested on skipping it.
const char* const EngineBanner = "Cdrdao version 1.2.4 - (C) Andreas Mueller <andreas@daneb.de>\n";

TEST(CdrdaoOutput, ScanBusOffersEveryDriveButThoseWithQuotesOrControlCharacters)
{
    // Three of the nine lines below the banner survive. The tab after "TSSTcorp," becomes a space
    // and the carriage return at the end of the PLEXTOR line goes, while a quote or another
    // control character, in the device or in the name, drops the whole line. The last line has the
    // right shape but no device in front.
    const std::string output = std::string(EngineBanner) +
                               "/dev/sr0 : HL-DT-ST, DVDRAM GH24NSD1 , LG00\n"
                               "ATA:1,0,0 : TSSTcorp,\tCDDVDW SH-S203N, SB01\n"
                               "/dev/sr1 : Evil, Drive \"X\", 1.0\n"
                               "/dev/sr2 : Bell\x07, Drive, 1.0\n"
                               "/dev/s\"r3 : Maker, Model, 1.0\n"
                               "/dev/sr\x01 : Maker, Model, 1.0\n"
                               "2,0,0 : PLEXTOR, CD-R PX-W4824A, 1.07\r\n"
                               "ERROR: Unable to access sysfs filesystem at /sys/bus/scsi/devices\n"
                               "not a device : Maker, Model, 1\n";
    EXPECT_EQ(ParseScanBus(output), (std::vector<std::string>{"/dev/sr0 : HL-DT-ST, DVDRAM GH24NSD1 , LG00",
                                                              "ATA:1,0,0 : TSSTcorp, CDDVDW SH-S203N, SB01",
                                                              "2,0,0 : PLEXTOR, CD-R PX-W4824A, 1.07"}));
    EXPECT_TRUE(ParseScanBus("").empty());
    EXPECT_EQ(DeviceOfDriveLine("/dev/sr0 : HL-DT-ST, DVDRAM GH24NSD1 , LG00"), "/dev/sr0");
    // Without " : " the whole line is taken as the device.
    EXPECT_EQ(DeviceOfDriveLine("ATA:1,0,0"), "ATA:1,0,0");
}

TEST(CdrdaoOutput, SpeedsRunInTheUsualStepsUpToTheDrivesHighest)
{
    // Four speeds are given, and only the maximum writing speed counts. Taking the first one, 8467
    // kB/s, would give 48x.
    const std::string driveInfo = std::string(EngineBanner) +
                                  "/dev/sr0: HL-DT-ST DVDRAM GH24NSD1\tRev: LG00\n"
                                  "Using driver: Generic SCSI-3/MMC - Version 2.0 (options 0x0000)\n\n"
                                  "Maximum reading speed: 8467 kB/s\n"
                                  "Current reading speed: 8467 kB/s\n"
                                  "Maximum writing speed: 2822 kB/s\n"
                                  "Current writing speed: 2822 kB/s\n";
    // 2822 / 176.4 is 15.998, so at that rate the quotient has to be rounded; cutting it off would
    // give 15.
    EXPECT_EQ(ParseMaxWriteSpeed(driveInfo), 16);
    const std::vector<std::string> steps = SpeedSteps(16);
    EXPECT_EQ(steps, (std::vector<std::string>{"1x", "2x", "4x", "8x", "16x"}));
    // A highest speed that is not a power of two is added as the last step after 8x.
    EXPECT_EQ(SpeedSteps(10), (std::vector<std::string>{"1x", "2x", "4x", "8x", "10x"}));
    EXPECT_EQ(SpeedSteps(ParseMaxWriteSpeed("Maximum writing speed: 8467 kB/s")).back(), "48x");
    // No number, a number too large for 32 bits, another unit and a missing colon: each must lead
    // to an empty list and not to a wrong speed.
    for (const char* malformed : {"", "Maximum writing speed: kB/s", "Maximum writing speed: 99999999999 kB/s",
                                  "Maximum writing speed: 1760 MB/s", "Maximum writing speed 1760 kB/s"})
        EXPECT_TRUE(SpeedSteps(ParseMaxWriteSpeed(malformed)).empty()) << malformed;
}

// The answer lines read the way the track processor reads them: the speed list's last line is
// chosen, and a stored speed picks the highest entry not above it; the time is cut at "." and
// split at ":".
int HighestNotAbove(const std::vector<std::string>& aSteps, int aSpeed)
{
    // Stays -1 when even the lowest step is above the wanted speed.
    int best = -1;
    for (const std::string& step : aSteps)
        if (const int speed = std::stoi(step.substr(0, step.find('x'))); speed <= aSpeed && speed > best)
            best = speed;
    return best;
}

int64_t FreeMs(const std::string& aTime)
{
    // The hundredths are dropped: "12:34.56" is cut to "12:34", which gives 720000 + 34000 =
    // 754000 ms. The answer must not be empty, as stoll throws when it finds no number.
    const std::string cut = aTime.substr(0, aTime.find('.'));
    const size_t colon = cut.find(':');
    return std::stoll(cut.substr(0, colon)) * 60000 + std::stoll(cut.substr(colon + 1)) * 1000;
}

TEST(CdrdaoOutput, TheTrackProcessorReadsTheSpeedsItChoosesFrom)
{
    const std::vector<std::string> steps = SpeedSteps(16);
    EXPECT_EQ(steps.back(), "16x");
    // 10 lies between the steps 8x and 16x, and the lower one is taken.
    EXPECT_EQ(HighestNotAbove(steps, 10), 8);
}

// An engine output and the three answers expected from it. An empty answer means that the output
// did not tell, which differs from "0" for a plain no.
struct DiscCase {
    const char* Name;
    std::string Output;
    const char* Time;
    const char* Disk;
    const char* Empty;
};

class CdrdaoDiskInfo : public testing::TestWithParam<DiscCase> {};

TEST_P(CdrdaoDiskInfo, AnswersTheThreeDiscQuestions)
{
    const DiscCase& c = GetParam();
    // The output is parsed once, and the three answers are formed from the same state.
    const TCdDiscState state = ParseDiskInfo(c.Output);
    EXPECT_EQ(TimeAnswer(state), c.Time);
    EXPECT_EQ(DiskAnswer(state), c.Disk);
    EXPECT_EQ(EmptyAnswer(state), c.Empty);
}

// Holds a total capacity in the same form as the remaining one, so a parser that takes the wrong
// line gives 79:59 and fails.
const std::string DiscHeader = std::string(EngineBanner) +
                               "/dev/sr0: HL-DT-ST DVDRAM GH24NSD1\tRev: LG00\n"
                               "Using driver: Generic SCSI-3/MMC - Version 2.0 (options 0x0000)\n\n"
                               "CD-RW                : no\n"
                               "Total Capacity       : 79:59:74 (359849 blocks, 702/703 MB)\n";

// A closed disc has no line for the remaining capacity and still answers "0:00", because it is not
// appendable. "Unit not ready" means no disc and gives "0", while a device that cannot be opened
// leaves the question open. In MalformedValues 99 seconds and "maybe" are refused, each emptying
// its own answer only: the disc itself is still reported.
INSTANTIATE_TEST_SUITE_P(
    Table, CdrdaoDiskInfo,
    testing::Values(DiscCase{"EmptyDisc",
                             DiscHeader + "CD-R empty           : yes\nAppendable           : yes\n"
                                          "Remaining Capacity   : 12:34:42 (56592 blocks, 110/111 MB)\n",
                             "12:34.56", "1", "1"},
                    DiscCase{"WrittenClosedDisc", DiscHeader + "CD-R empty           : no\nAppendable           : no\n",
                             "0:00", "1", "0"},
                    DiscCase{"NoDisc",
                             std::string(EngineBanner) + "WARNING: Unit not ready, still trying...\n"
                                                         "ERROR: Unit not ready, giving up.\n",
                             "", "0", ""},
                    DiscCase{"EngineFailed",
                             std::string(EngineBanner) + "ERROR: Unable to open SCSI device /dev/sr0: No such file.\n",
                             "", "", ""},
                    DiscCase{"Nothing", "", "", "", ""},
                    DiscCase{"MalformedValues",
                             DiscHeader + "CD-R empty           : maybe\nRemaining Capacity   : 12:99:00\n", "", "1",
                             ""}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CdrdaoOutput, TheTimeAnswerMeansItsMilliseconds)
{
    // The parentheses hold no block count here, so the time must come from the min:sec:frame field
    // alone.
    EXPECT_EQ(FreeMs(TimeAnswer(ParseDiskInfo(DiscHeader + "Remaining Capacity   : 12:34:42 (x)\n"))), 754000);
    EXPECT_EQ(FreeMs(TimeAnswer(ParseDiskInfo(DiscHeader + "Appendable : no\n"))), 0);
}

TEST(CdrdaoOutput, WriteProgressLines)
{
    // 12 of 345 MB is 3.48 percent, cut to 3.
    EXPECT_EQ(ParseWriteProgress("Wrote 12 of 345 MB (Buffers 100%  97%)."), 3);
    EXPECT_EQ(ParseWriteProgress("Wrote 345 of 345 MB (Buffers 100%  97%)."), 100);
    // More written than announced is held at 100.
    EXPECT_EQ(ParseWriteProgress("Wrote 999 of 345 MB"), 100);
    // A total of 0 must not be divided by, and other messages of the engine are no progress at
    // all.
    for (const char* other : {"Wrote 1 of 0 MB", "Writing track 01 (mode AUDIO/AUDIO )...", "Wrote x of 3 MB", ""})
        EXPECT_FALSE(ParseWriteProgress(other)) << other;
}

}   // namespace
