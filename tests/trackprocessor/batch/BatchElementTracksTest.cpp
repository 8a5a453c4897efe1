// Where a batch element's tracks go: spread evenly, after a scan in each fail mode, and from the
// track lengths the identifier delivered.
#include "trackprocessor/batch/ArvTrackProcessorBatchElementTracks.h"

#include <gtest/gtest.h>

namespace {

using TSpans = std::vector<TBatchTrackSpan>;

// Spans count frames from 0 and include both ends, so each track stops one frame before the next
// one starts. Five tracks over 10,000,000 frames take 2,000,000 each: the first is 0 to 1,999,999
// and the last ends at 9,999,999.
TEST(BatchElementTracks, FiveTracksSpreadEvenlyOverTenMillionFrames)
{
    const TSpans spans = EvenTrackSpread(5, 10'000'000);
    ASSERT_EQ(spans.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(spans[size_t(i)], (TBatchTrackSpan{i * 2'000'000, (i + 1) * 2'000'000 - 1})) << i;
    // Zero tracks must give an empty list, not a division by zero.
    EXPECT_TRUE(EvenTrackSpread(0, 1000).empty());
}

// Expected to Batch are the arguments of BatchScanOutcome in call order; the remaining fields are
// the results the test compares.
struct TScanCase {
    const char* Name;
    int Expected, Before, Found, FailMode;
    bool Batch;
    TBatchScanMode Mode;
    int NumTracks;
    bool Corrected;
};

class BatchScanOutcomes : public testing::TestWithParam<TScanCase> {};

TEST_P(BatchScanOutcomes, FollowTheFailMode)
{
    const TScanCase& c = GetParam();
    const TBatchScanOutcome outcome = BatchScanOutcome(c.Expected, c.Before, c.Found, c.FailMode, c.Batch);
    EXPECT_EQ(outcome.Mode, c.Mode);
    EXPECT_EQ(outcome.NumTracks, c.NumTracks);
    // Has no column of its own: a single track counts as such only together with
    // bsmFixedNumberByHand, which here is the first case alone.
    EXPECT_EQ(outcome.SingleTrack, c.NumTracks == 1 && c.Mode == bsmFixedNumberByHand);
    EXPECT_EQ(outcome.NumTracksCorrected, c.Corrected);
}

// The first two rows differ only in FailMode: 7 found against 5 expected becomes one track at 1,
// but stays 7 at 0. The last row shows that without Batch, FailMode 1 keeps the 6 found. Corrected
// is set where the count differs from a non-zero expectation. Names become test names, so they
// must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchScanOutcomes,
    testing::Values(TScanCase{"FailModeOneGivesOneTrack", 5, 5, 7, 1, true, bsmFixedNumberByHand, 1, true},
                    TScanCase{"FailModeZeroKeepsWhatWasFound", 5, 5, 7, 0, true, bsmScanDone, 7, true},
                    TScanCase{"ExpectedNumberFound", 5, 5, 5, 1, true, bsmScanDone, 5, false},
                    TScanCase{"NothingExpected", 0, 0, 7, 1, true, bsmScanDone, 7, false},
                    TScanCase{"ScanInTheEditorWasAsked", 4, 4, 6, 1, false, bsmScanDone, 6, true}),
    [](const testing::TestParamInfo<TScanCase>& aInfo) { return aInfo.param.Name; });

TEST(BatchElementTracks, AsksOnlyWhenAFixedNumberChanges)
{
    EXPECT_TRUE(NeedsAskChangeNumTracks(bsmScanFixedNumber, 4, 6));
    EXPECT_FALSE(NeedsAskChangeNumTracks(bsmScanFixedNumber, 4, 4));
    // A previous number of zero means there is nothing to overwrite, so no question is asked.
    EXPECT_FALSE(NeedsAskChangeNumTracks(bsmScanFixedNumber, 0, 6));
    EXPECT_FALSE(NeedsAskChangeNumTracks(bsmScanAnyNumber, 4, 6));
}

TEST(BatchElementTracks, IdentifierLengthsPlaceTracksAndTheRestIsShared)
{
    constexpr int64_t frames = 30'000'000;
    TSpans spans(5, TBatchTrackSpan{-1, -1});
    // Lengths are in milliseconds: 180,000 at 44,100 Hz is 7,938,000 frames, and 240,000 adds
    // 10,584,000, ending before 18,522,000. The track after the last length takes the whole rest,
    // so the first one left without a place is index 3.
    const TBatchLengthPlacement placed = PlaceTrackLengths(spans, 0, 1, {180'000, 240'000}, frames, 44100);
    EXPECT_TRUE(placed.Errors.empty());
    EXPECT_EQ(spans[0], (TBatchTrackSpan{0, 7'937'999}));
    EXPECT_EQ(spans[1], (TBatchTrackSpan{7'938'000, 18'521'999}));
    EXPECT_EQ(spans[2], (TBatchTrackSpan{18'522'000, frames - 1}));
    ASSERT_EQ(placed.FirstUnplaced, 3);

    // Splits the rest held by track 2 among tracks 2 to 4, leaving the identified ones alone. The
    // third is 3,825,999 frames after integer division, so track 3 starts at 22,347,999.
    SpreadNewTracks(spans, placed.FirstUnplaced, frames);
    const int64_t third = 18'522'000 + (frames - 1 - 18'522'000) / 3;
    EXPECT_EQ(spans[2], (TBatchTrackSpan{18'522'000, third - 1}));
    EXPECT_EQ(spans[3].Start, third);
    EXPECT_EQ(spans[3].Stop + 1, spans[4].Start);
    EXPECT_EQ(spans[4].Stop, frames - 1);
    EXPECT_NEAR(double(spans[4].Stop - spans[4].Start), double(spans[3].Stop - spans[3].Start), 1.0);
}

TEST(BatchElementTracks, ShortLengthsKeepTheirSpansAndLengthsPastTheEndStopThere)
{
    // At 1000 Hz a millisecond is one frame. The skipped length does not move the running
    // position, so track 2 starts at 2000, right behind track 0.
    TSpans spans = {{0, 99}, {100, 199}, {200, 299}};
    PlaceTrackLengths(spans, 0, 2, {2'000, 500, 1'000}, 100'000, 1000);
    EXPECT_EQ(spans[0], (TBatchTrackSpan{0, 1999}));
    EXPECT_EQ(spans[1], (TBatchTrackSpan{100, 199}));   // under a second: kept
    EXPECT_EQ(spans[2], (TBatchTrackSpan{2000, 2999}));

    TSpans tooLong = {{0, 9}, {10, 19}, {20, 29}};
    // Three minutes of lengths meet 90 seconds of sound: track 1 is cut at the last frame, and
    // track 2 has no room, so it is reported and stays unplaced.
    const TBatchLengthPlacement placed = PlaceTrackLengths(tooLong, 0, 2, {60'000, 60'000, 60'000}, 90'000, 1000);
    EXPECT_EQ(tooLong[1], (TBatchTrackSpan{60'000, 89'999}));
    EXPECT_EQ(placed.Errors, (std::vector<TBatchLengthError>{{2, 0}}));
    EXPECT_EQ(placed.FirstUnplaced, 2);
}

}   // namespace
