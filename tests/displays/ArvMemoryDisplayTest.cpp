// The memory display: its scale and time-grid tables, a history that holds figures beyond 32 GB,
// and the figures it shows against the kernel's own.
#include "displays/ArvMemoryDisplay.h"

#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// Tests the memory display in layers: first the pure functions that choose scales and time steps,
// then the history that condenses several ticks into one stored sample, and last the window
// itself. The window test drives one tick by hand and compares the text shown with /proc/meminfo
// and, where the tool exists, with free. Machine figures change between two readings, so those
// comparisons carry tolerances while the table and history checks are exact.
const bool memoryTexts =
    RegisterTxrWindow("TArvMemoryDisplayForm", [] { return std::make_unique<TArvMemoryDisplayForm>(nullptr); });
const bool memoryKeys = RegisterTxrKeys("arvabout.txr", {"MemoryGlobalAvailPhys", "MemoryGlobalAvailPage",
                                                         "MemoryGlobalAvailVirt", "MemoryAppWork", "MemoryAppPage"});

TEST(MemoryScales, RowsAndTimeSteps)
{
    // The scale chosen is the first whose top is not below the value. A value equal to the top
    // stays, so 4 gives 4 while 5 moves on to 8, and 0 still gets the smallest scale.
    const std::pair<int64_t, TMemoryScale> scales[] = {
        {700, {768, 200}},
        {3, {4, 1}},
        {0, {4, 1}},
        {4, {4, 1}},
        {5, {8, 2}},
        {16384, {16384, 3000}},
        {20000, {32768, 6000}},
        {40000, {65536, 12000}},
    };
    for (const auto& [largest, scale] : scales) {
        const TMemoryScale got = MemoryScaleFor(largest);
        EXPECT_EQ(got.Largest, scale.Largest) << largest;
        EXPECT_EQ(got.Step, scale.Step) << largest;
    }
    // The step is not a fixed multiple of the interval: it spans 60 intervals at 1 but 50 at 6 and
    // 75 at 12.
    const std::pair<int, int> steps[] = {{1, 60}, {2, 120}, {6, 300}, {12, 900}, {60, 3600}, {120, 7200}};
    for (const auto& [interval, step] : steps)
        EXPECT_EQ(MemoryTimeStep(interval), step) << interval;
}

TEST(MemoryHistory, SamplesKeepExtremesAndFiguresBeyond32GB)
{
    TMemoryHistory history;
    // 49152 is above 32767, so a history that kept its figures in signed 16-bit fields would fail
    // here.
    const int64_t huge = 48 * 1024;   // MB
    // The last argument is how many ticks make one sample. With 2, the first tick is merely
    // gathered and returns false; the second completes the sample, which takes that tick's time,
    // 11.
    EXPECT_FALSE(history.Tick({0, huge, huge, huge, 100, 50}, true, 10, 2));
    EXPECT_TRUE(history.Tick({0, huge + 10, huge - 5, huge, 300, 20}, true, 11, 2));
    const TMemoryHistorySample& s = history.Ring()[0];
    EXPECT_EQ(s.Time, 11);
    EXPECT_EQ(s.AvailPhys, huge) << "the smallest available";
    EXPECT_EQ(s.AvailPage, huge - 5);
    EXPECT_EQ(s.WorkingSet, 300) << "the largest used";
    EXPECT_EQ(s.PageUsage, 50);
    EXPECT_EQ(history.WritePosition(), 1);
    // With false the process figures passed in, 7 and 7, are ignored. Reading 0 and not 300 also
    // shows that the extremes start afresh for a new sample.
    EXPECT_TRUE(history.Tick({0, 1, 1, 1, 7, 7}, false, 12, 1));
    EXPECT_EQ(history.Ring()[1].WorkingSet, 0) << "no process figures: 0";
}

// A line of /proc/meminfo in MB.
int64_t MemInfoMB(const std::string& aKey)
{
    // The kernel gives these figures in kB, hence the division by 1024. The colon in the prefix
    // stops a key from matching a longer one that begins the same way, and stoll skips the padding
    // and stops at the unit. A missing file or key gives -1.
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(aKey + ":", 0) == 0)
            return std::stoll(line.substr(aKey.size() + 1)) / 1024;
    return -1;
}

TEST(MemoryDisplay, FiguresMatchTheKernelsOwn)
{
    if (MemInfoMB("MemTotal") < 0)
        GTEST_SKIP() << "no /proc/meminfo";
    auto form = std::make_unique<TArvMemoryDisplayForm>(nullptr);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // Called directly so that the figures are filled in without waiting for a timer.
    form->TimerTick();
    // Takes the number in front of the unit. Text that is no number converts to 0, so a blank
    // figure fails the comparisons below.
    const auto shown = [&](const char* aName) { return form->Figure(aName).section(' ', 0, 0).toLongLong(); };
    EXPECT_NEAR(shown("GlobMemTotalPhys"), MemInfoMB("MemTotal"), 2);
    EXPECT_NEAR(shown("GlobMemAvailPhys"), MemInfoMB("MemAvailable"), 200) << "it moves while we look";
    if (HaveTool("free")) {
        const TToolResult free = RunTool("free", {"-b"});
        std::smatch m;
        // The page file's total is what may be committed: memory and swap together.
        const std::regex totals(R"(Mem:\s+([0-9]+)[^\n]*\nSwap:\s+([0-9]+))");
        // If the output of free has another shape, this comparison is left out and the test goes
        // on.
        if (std::regex_search(free.Out, m, totals)) {
            EXPECT_NEAR(shown("GlobMemTotalPageFile"), (std::stoll(m[1].str()) + std::stoll(m[2].str())) / 1048576, 2);
        }
    }
    EXPECT_GT(shown("AppMemWorkingSetSize"), 0);
    // Graph mode draws both graphs; text mode returns to the designed size.
    const QSize designed = form->size();
    form->show();
    form->SetMode(1);
    form->resize(designed * 2);
    // Lets Qt deliver the pending resize and paint events before the graph is examined.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->Graph(0).isNull());
    form->SetMode(0);
    EXPECT_EQ(form->size(), designed);
}

}   // namespace
