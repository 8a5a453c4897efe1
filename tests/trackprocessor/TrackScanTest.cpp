/*
 * Checks that ScanTracks, reading frames from a sample store, finds the same tracks as a splitter
 * given those frames directly. The fixture puts one generated record side into the store and sets
 * up both splitters alike, so a difference can only arise from the scan. TStopAt collects the
 * progress reports and can cancel the scan at a chosen one.
 */
#include "trackprocessor/TrackScan.h"

#include "samplestore/WavTmp.h"
#include "support/RecordSide.h"
#include "support/TaskResultPrinter.h"
#include "trackprocessor/TrackSplit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A sink that notes the reports and asks to stop at a chosen one.
class TStopAt final : public TProgressSink {
public:
    // Reports count from 0, so -1 matches none and lets the scan run to its end.
    explicit TStopAt(int aReport) : stopAt(aReport) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        Percents.push_back(aProgress.Percent);
        return int(Percents.size()) - 1 != stopAt;
    }
    std::vector<int> Percents;

private:
    int stopAt;
};

std::vector<std::pair<int64_t, int64_t>> Tracks(const TTrackSplit& aSplit)
{
    std::vector<std::pair<int64_t, int64_t>> tracks;
    for (int32_t i = 0; i < aSplit.GetTrackCount(); ++i)
        tracks.emplace_back(aSplit.GetTrackStart(i), aSplit.GetTrackStop(i));
    return tracks;
}

class TrackScan : public testing::Test {
protected:
    TrackScan() : side(MakeRecordSide({}))
    {
        EXPECT_TRUE(store.Open("", nullptr, true));
        for (size_t i = 0; i < side.Frames.size(); ++i)
            store.PutFrame(int64_t(i), side.Frames[i]);
        for (TTrackSplit* split : {&scanned, &direct}) {
            split->SetPauseLength(1000);
            split->MinTrackLength = 8000;
        }
    }
    int64_t Length() const { return int64_t(side.Frames.size()); }

    TRecordSide side;
    TWavTmp store;
    TTrackSplit scanned, direct;
};

TEST_F(TrackScan, FindsWhatTheSplitterFindsInTheFrames)
{
    TStopAt sink(-1);
    EXPECT_EQ(ScanTracks(store, Length(), scanned, sink).Outcome(), TTaskOutcome::Done);
    direct.AddFrames(side.Frames);
    // The direct splitter has to be finished by hand; ScanTracks does this itself when it
    // completes.
    direct.Finish();
    EXPECT_EQ(Tracks(scanned), Tracks(direct));
    EXPECT_GT(scanned.GetTrackCount(), 1);
    ASSERT_FALSE(sink.Percents.empty());
    for (const int percent : sink.Percents) {
        EXPECT_GE(percent, 1);
        EXPECT_LE(percent, 99);
    }
}

TEST_F(TrackScan, StoppedScanIsCancelledAndLeavesTheSplitterUnfinished)
{
    TStopAt sink(3);
    EXPECT_EQ(ScanTracks(store, Length(), scanned, sink).Outcome(), TTaskOutcome::Cancelled);
    EXPECT_EQ(sink.Percents.size(), 4u);
    // Refusing report 3, the fourth, leaves three blocks of 1024 frames delivered, 3072 in all.
    EXPECT_EQ(scanned.FrameCount(), 3 * 1024);
}

}   // namespace
