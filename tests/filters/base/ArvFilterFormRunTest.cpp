// The frame loops of a filter run read and write the store in blocks; what lands in the store,
// what a filter reads and where progress is reported must be what a frame-by-frame run gives:
// ranges across the store's 65,536-frame blocks, every channel choice, stops, delayed output.
#include "filterengines/base/ArvFilterFormRun.h"

#include "samplestore/WavTmp.h"
#include "support/TaskResultPrinter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t BlockRunLength = 150000;

TStereoSample BlockRunOriginal(int64_t aIndex)
{
    return {float(aIndex % 1009) * 0.001f - 0.5f, float(aIndex % 997) * -0.001f + 0.25f};
}

// Notes every report; asks to stop at StopAt.
class TBlockRunSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress& aProgress) override
    {
        Positions.push_back(aProgress.Position);
        return aProgress.Position != StopAt;
    }
    std::vector<int64_t> Positions;
    int64_t StopAt = -1;
};

// A store in memory holding the original frames, and a sink.
struct TBlockRunDocument {
    TBlockRunDocument()
    {
        store.Open("", nullptr, false);
        for (int64_t i = 0; i < BlockRunLength; ++i)
            store.PutFrame(i, BlockRunOriginal(i));
    }
    TWavTmp store;
    TBlockRunSink sink;
};

struct TBlockRunCase {
    const char* Name;
    bool Stereo;
    bool Left, Right;
    int64_t Start, End, Interval;
};

class BlockRunFrames : public testing::TestWithParam<TBlockRunCase> {
protected:
    TBlockRunDocument doc;
    TWavTmp& store = doc.store;
    TBlockRunSink& sink = doc.sink;
};

// Each frame changed by its index; the store then holds, frame by frame, what WriteFrame makes
// of it, and progress came at every multiple of Interval in the range.
TEST_P(BlockRunFrames, WriteWhatFrameByFrameWrites)
{
    const TBlockRunCase& c = GetParam();
    TChannelChoice channels;
    channels.Stereo = c.Stereo;
    channels.Enabled = {c.Left, c.Right};
    TFilterRun run(store, {c.Start, c.End}, channels, sink);
    const auto change = [](TStereoSample aFrame, int64_t aIndex) {
        return TStereoSample{aFrame.Left * 2 + float(aIndex % 7) * 0.01f, -aFrame.Right};
    };
    int64_t seen = 0;
    run.ProcessFrames("", c.Interval, [&](TStereoSample& aFrame, int64_t aIndex) {
        EXPECT_EQ(aIndex, c.Start + seen++);
        aFrame = change(aFrame, aIndex);
    });
    EXPECT_EQ(run.Result(), TTaskOutcome::Done);
    EXPECT_EQ(seen, c.End - c.Start + 1);
    EXPECT_TRUE(run.Wrote());

    for (int64_t i = 0; i < BlockRunLength; ++i) {
        const TStereoSample was = BlockRunOriginal(i);
        TStereoSample expected = was;
        if (i >= c.Start && i <= c.End) {
            const TStereoSample changed = change(was, i);
            expected = {c.Left ? changed.Left : was.Left, c.Right ? changed.Right : was.Right};
            if (!c.Stereo)
                expected.Right = expected.Left;
        }
        const TStereoSample got = store.GetFrame(i);
        ASSERT_EQ(got.Left, expected.Left) << "frame " << i;
        ASSERT_EQ(got.Right, expected.Right) << "frame " << i;
    }
    std::vector<int64_t> reports;
    for (int64_t p = c.Start; p <= c.End; ++p)
        if (p % c.Interval == 0)
            reports.push_back(p);
    EXPECT_EQ(sink.Positions, reports);

    // A scan sees the frames as they now stand, reported at the same places.
    sink.Positions.clear();
    int64_t scanned = c.Start;
    run.ScanFrames("", c.Interval, [&](TStereoSample aFrame) {
        const TStereoSample stored = store.GetFrame(scanned++);
        EXPECT_EQ(aFrame.Left, stored.Left);
        EXPECT_EQ(aFrame.Right, stored.Right);
    });
    EXPECT_EQ(scanned, c.End + 1);
    EXPECT_EQ(sink.Positions, reports);
}

INSTANTIATE_TEST_SUITE_P(Table, BlockRunFrames,
                         testing::Values(TBlockRunCase{"BothAcrossStoreBlocks", true, true, true, 1000, 140000, 1000},
                                         TBlockRunCase{"LeftOnlyOddInterval", true, true, false, 65530, 70001, 777},
                                         TBlockRunCase{"RightOnlyWideInterval", true, false, true, 3, 99999, 10000},
                                         TBlockRunCase{"MonoEveryFrame", false, true, false, 65535, 65540, 1},
                                         TBlockRunCase{"OneFrame", true, true, true, 131071, 131071, 4096},
                                         TBlockRunCase{"NoChannel", true, false, false, 10, 9000, 4096}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A frame read back while the loop runs is the processed one when it came earlier, the stored
// one otherwise: a running sum over the range comes out as it would frame by frame.
TEST(BlockRunRead, EarlierFramesReadBackProcessed)
{
    TBlockRunDocument doc;
    TWavTmp& store = doc.store;
    const int64_t start = 60000, end = 75000;
    TFilterRun run(store, {start, end}, TChannelChoice{}, doc.sink);
    run.ProcessFrames("", 5000, [&](TStereoSample& aFrame, int64_t aIndex) {
        EXPECT_EQ(run.ReadFrame(aIndex + 1).Left, BlockRunOriginal(aIndex + 1).Left);
        aFrame.Left += run.ReadFrame(aIndex - 1).Left;
    });
    float sum = BlockRunOriginal(start - 1).Left;
    for (int64_t i = start; i <= end; ++i) {
        sum += BlockRunOriginal(i).Left;
        ASSERT_EQ(store.GetFrame(i).Left, sum) << "frame " << i;
    }
}

// A sink that stops: frames before the report that stopped it are written, none from there on.
TEST(BlockRunRead, AStopLeavesTheFramesFromItsReportOn)
{
    TBlockRunDocument doc;
    TWavTmp& store = doc.store;
    TBlockRunSink& sink = doc.sink;
    sink.StopAt = 30000;
    TFilterRun run(store, {1000, 60000}, TChannelChoice{}, sink);
    run.ProcessFrames("", 1000, [](TStereoSample& aFrame) { aFrame = {0, 0}; });
    EXPECT_EQ(run.Result(), TTaskOutcome::Cancelled);
    EXPECT_EQ(sink.Positions.back(), 30000);
    EXPECT_EQ(store.GetFrame(29999).Left, 0.0f);
    EXPECT_EQ(store.GetFrame(30000).Left, BlockRunOriginal(30000).Left);
}

// A filter whose output lags by 300 frames, in blocks of 1024: it reads every frame of the range
// and the 300 after it as stored, and its output lands 300 frames earlier, inside the range only.
// Stopped at a report, the frames its last whole block made are written and no more.
TEST(BlockRunRead, DelayedOutputLandsOnItsFrames)
{
    constexpr int64_t Delay = 300, Block = 1024, Start = 64000, End = 70500;
    for (const int64_t stopAt : {int64_t(-1), Start + 3 * Block}) {
        TBlockRunDocument fresh;
        TWavTmp& s = fresh.store;
        TBlockRunSink& reports = fresh.sink;
        reports.StopAt = stopAt;
        TFilterRun run(s, {Start, End}, TChannelChoice{}, reports);
        std::vector<TStereoSample> line;   // every frame read, in order: the delay line
        std::vector<TStereoSample> out(Block);
        const bool taken = run.ProcessDelayedBlocks(
            "", Delay, Block,
            [&](int64_t aFirst, int64_t aCount) {
                EXPECT_EQ(aFirst, Start + int64_t(line.size()));
                for (int64_t j = 0; j < aCount; ++j) {
                    const TStereoSample in = run.ReadFrame(aFirst + j);
                    EXPECT_EQ(in.Left, BlockRunOriginal(aFirst + j).Left) << "frame " << aFirst + j;
                    line.push_back(in);
                    const int64_t from = int64_t(line.size()) - 1 - Delay;
                    out[size_t(j)] = from >= 0
                                         ? TStereoSample{line[size_t(from)].Left * 2, line[size_t(from)].Right * 2}
                                         : TStereoSample{9, 9};
                }
                return true;
            },
            [&](int64_t aIndex) { return out[size_t(aIndex)]; });
        EXPECT_TRUE(taken);
        const int64_t lastWritten = stopAt < 0 ? End : stopAt - 1 - Delay;
        if (stopAt < 0)
            EXPECT_EQ(int64_t(line.size()), End - Start + 1 + Delay);
        else
            EXPECT_EQ(run.Result(), TTaskOutcome::Cancelled);
        for (int64_t i = Start - 10; i <= End + 10; ++i) {
            const TStereoSample was = BlockRunOriginal(i);
            const bool written = i >= Start && i <= lastWritten;
            ASSERT_EQ(s.GetFrame(i).Left, written ? was.Left * 2 : was.Left) << "frame " << i << " stop " << stopAt;
            ASSERT_EQ(s.GetFrame(i).Right, written ? was.Right * 2 : was.Right) << "frame " << i;
        }
    }
}

// Runs of frames read at once are what ReadFrame gives frame by frame, silence from the frame
// asked on: within the held block, across its edges onto frames already written back, and past
// the range and a store block's end.
TEST(BlockRunRead, FrameRunsReadAsFramesDo)
{
    TBlockRunDocument doc;
    constexpr int64_t Delay = 300, Block = 1024;
    TFilterRun run(doc.store, {64000, 70500}, TChannelChoice{}, doc.sink);
    struct TRead {
        int64_t From, Count, SilentFrom;   // from and silence relative to the block's first frame
    };
    std::vector<TStereoSample> block(Block), got, expected;
    run.ProcessDelayedBlocks(
        "", Delay, Block,
        [&](int64_t aFirst, int64_t aCount) {
            for (const TRead r : {TRead{0, aCount, INT64_MAX / 2}, TRead{-700, 900, INT64_MAX / 2},
                                  TRead{aCount - 10, 40, INT64_MAX / 2}, TRead{0, aCount, 100}, TRead{5, 10, -3}}) {
                got.assign(size_t(r.Count), TStereoSample{9, 9});
                run.ReadFrames(aFirst + r.From, got, aFirst + r.SilentFrom);
                for (int64_t j = 0; j < r.Count; ++j) {
                    const int64_t i = aFirst + r.From + j;
                    const TStereoSample want = i < aFirst + r.SilentFrom ? run.ReadFrame(i) : TStereoSample{0, 0};
                    EXPECT_EQ(got[size_t(j)].Left, want.Left) << "frame " << i;
                    EXPECT_EQ(got[size_t(j)].Right, want.Right) << "frame " << i;
                }
            }
            run.ReadFrames(aFirst, std::span(block).first(size_t(aCount)));
            for (TStereoSample& f : block)
                f = {f.Left * 2, f.Right * 3};
            return true;
        },
        [&](int64_t aIndex) { return block[size_t(aIndex)]; });
    EXPECT_EQ(run.Result(), TTaskOutcome::Done);
}

// Readers that walk the range apart, one going back now and then, read what ReadFrame gives while
// the run writes behind and ahead of them: frames read ahead and then written (the right channel
// disabled, so the store keeps it whatever was written) are read as they now stand, across a
// store block's edge and past the range's end.
TEST(BlockRunRead, ReadersAheadReadWhatTheRunWrote)
{
    TBlockRunDocument doc;
    const TFrameRange range{60000, 75000};
    TFilterRun run(doc.store, range, {true, {true, false}}, doc.sink);
    TFilterRunReader ahead(run), behind(run);
    int64_t mismatches = 0;
    const auto check = [&](TFilterRunReader& aReader, int64_t aIndex) {
        const TStereoSample got = aReader.ReadFrame(aIndex), want = run.ReadFrame(aIndex);
        mismatches += got.Left != want.Left || got.Right != want.Right;
    };
    for (int64_t p = range.Start; p <= range.End + 50; ++p) {
        check(ahead, p);
        const int64_t back = p - 3000 - (p % 5000 == 0 ? 2500 : 0);
        check(behind, std::max(back, range.Start));
        // Every 997th frame from here on is written a little ahead of both readers.
        if (p % 997 == 0)
            run.WriteFrame(p + 40, {float(p), float(p)});
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(ahead.ReadFrame(62851).Left, 62811.0f);   // 62811 is 997 * 63
    EXPECT_EQ(ahead.ReadFrame(62851).Right, BlockRunOriginal(62851).Right);
}

}   // namespace
