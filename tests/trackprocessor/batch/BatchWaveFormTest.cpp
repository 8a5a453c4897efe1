// The overview thread measures coarse to fine, a pass at a time, and ends however it is stopped;
// the painter draws the measured levels into a picture as a filled outline.
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormPaint.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormThread.h"

#include "support/Patience.h"
#include "support/SignalLoader.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "CountingWavLoad.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// At 2000 frames a second a cell is 1000 frames, more than one read; each cell's frames stand at its own level
// (cell + 1) × 10 / 255, so the level a cell shows names the point it was measured at.
constexpr int32_t OverviewRate = 2000;
constexpr int64_t OverviewCellFrames = 1000;

uint8_t OverviewCellLevel(int64_t aCell) { return uint8_t((aCell + 1) * 10); }

class OverviewThread : public testing::Test {
protected:
    void Open(int64_t aCells)
    {
        loader = std::make_unique<TCountingWavLoad>(
            std::make_unique<TSignalLoader>(aCells * OverviewCellFrames, OverviewRate, [](int64_t i) {
                const float v = float(OverviewCellLevel(i / OverviewCellFrames)) / 255;
                return TStereoSample{v, -v};
            }));
        data.Loader = loader.get();
    }
    // Runs the thread to its end; with StopAfter reads, terminated from within that read.
    void Run(int32_t aMinCells, int aStopAfter = 0)
    {
        loader->Reads = 0;
        TTrackProcessorBatchWaveFormThread thread(data, aMinCells);
        if (aStopAfter > 0)
            loader->OnRead = [&thread, aStopAfter](int aReads) {
                if (aReads == aStopAfter)
                    thread.Terminate();
            };
        thread.Start();
        ASSERT_TRUE(QTest::qWaitFor([&thread] { return thread.Finished(); }, PatienceMs));
        progress = thread.Progress();
        thread.WaitFor();
    }
    std::vector<uint8_t> Expected(std::vector<std::pair<int64_t, int64_t>> aRanges) const
    {
        std::vector<uint8_t> levels;
        for (const auto& [cells, measuredAt] : aRanges)
            levels.insert(levels.end(), size_t(cells), OverviewCellLevel(measuredAt));
        return levels;
    }

    std::unique_ptr<TCountingWavLoad> loader;
    TTrackProcessorBatchWaveFormData data;
    int progress = -1;
};

TEST_F(OverviewThread, FirstPassPaintsOneLevelAndTheSecondTwoHalves)
{
    Open(16);
    Run(4, 1);
    EXPECT_EQ(data.Overview, Expected({{16, 8}}));
    EXPECT_EQ(progress, 6);   // 1 of 16 cells
    Run(4, 3);
    EXPECT_EQ(data.Overview, Expected({{8, 4}, {8, 12}}));
}

TEST_F(OverviewThread, ReadsEveryCellOnceWhenLeftToTheEnd)
{
    Open(16);
    Run(4);
    EXPECT_EQ(loader->Reads, 16);
    EXPECT_EQ(progress, 100);
    // Cells 2, 4, ... 14 were points of the third pass; the fourth painted them over with the
    // odd point after them, and the last pass reads no point twice, so they keep that level.
    EXPECT_EQ(data.Overview, Expected({{1, 0}, {1, 1}, {2, 3}, {2, 5}, {2, 7}, {2, 9}, {2, 11}, {2, 13}, {2, 15}}));
}

TEST_F(OverviewThread, ShortFileGetsACellPerPixelAndAnEmptyOneOnlyZeros)
{
    Open(4);
    Run(40);
    ASSERT_EQ(data.Overview.size(), 40u);
    EXPECT_EQ(data.Overview.front(), OverviewCellLevel(0));   // frame 0
    EXPECT_EQ(data.Overview.back(), OverviewCellLevel(3));    // frame 3900 of 4000
    Open(0);
    Run(40);
    EXPECT_EQ(data.Overview, std::vector<uint8_t>(40, 0));
}

// Pictures of Width × Height pixels, white before painting.
QImage OverviewPicture(const std::vector<uint8_t>& aCells, int aWidth, int aHeight, const QColor& aBackground)
{
    TTrackProcessorBatchWaveFormData data;
    data.Overview = aCells;
    QImage picture(aWidth, aHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    PaintWaveFormOverview(painter, aWidth, aHeight, data, Qt::red, Qt::black, aBackground);
    painter.end();
    return picture;
}

// The rows of column X that are not white: first and last, -1 when none.
std::pair<int, int> OverviewPaintedRows(const QImage& aPicture, int aX)
{
    int first = -1, last = -1;
    for (int y = 0; y < aPicture.height(); ++y)
        if (aPicture.pixelColor(aX, y) != QColor(Qt::white)) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

TEST(OverviewPaint, FullLevelStopsOneRowShortOfTheEdge)
{
    // Height 512: half height 256, a level of 255 reaches 255 of it.
    const QImage picture = OverviewPicture(std::vector<uint8_t>(4, 255), 8, 512, Qt::blue);
    EXPECT_EQ(picture.pixelColor(3, 0), QColor(Qt::blue));
    EXPECT_EQ(picture.pixelColor(3, 1), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(3, 100), QColor(Qt::red));
}

TEST(OverviewPaint, EachCellGetsItsColumns)
{
    const QImage picture = OverviewPicture({64, 128}, 16, 100, QColor());           // no background
    EXPECT_EQ(OverviewPaintedRows(picture, 3), std::make_pair(50 - 12, 50 + 12));   // 64 × 50 >> 8
    EXPECT_EQ(OverviewPaintedRows(picture, 12), std::make_pair(50 - 25, 50 + 25));
    EXPECT_EQ(picture.pixelColor(3, 5), QColor(Qt::white));   // the background was left alone
}

TEST(OverviewPaint, FewerThanTwoCellsPaintNothing)
{
    for (const std::vector<uint8_t>& cells : {std::vector<uint8_t>{}, std::vector<uint8_t>{200}}) {
        const QImage picture = OverviewPicture(cells, 8, 20, Qt::blue);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(OverviewPaintedRows(picture, x), std::make_pair(-1, -1)) << cells.size() << " cells";
    }
}

}   // namespace
