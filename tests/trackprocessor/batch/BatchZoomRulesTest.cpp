// The rules of the zoom view's track list: the time grid, the marker under the mouse, dragging a
// marker between its neighbours, and the assistant's start, stop and split.
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoomTracks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TTracks = TWavTmpPeaksTrackList;

// Writes the list as "(start,stop)" pairs, so one literal checks the whole result of an edit:
// {{588, 44099}} gives "(588,44099)". Tracks appear in list order, unsorted, so a track put in the
// wrong place fails the comparison too.
std::string Text(const TTracks& aTracks)
{
    std::string text;
    for (const TWavTmpPeaksTrack& t : aTracks)
        text += "(" + std::to_string(t.Start) + "," + std::to_string(t.Stop) + ")";
    return text;
}

struct ZoomGridRow {
    const char* Name;
    int64_t Frame;
    // Steps per second, not frames: 75 at 44,100 Hz makes a step of 588 frames, and 0 leaves every
    // frame as it is.
    int32_t Grid;
    int64_t Start, Stop;
};

class ZoomGrid : public testing::TestWithParam<ZoomGridRow> {};

TEST_P(ZoomGrid, StartsSnapDownAndStopsEndBeforeAGridPoint)
{
    const ZoomGridRow& row = GetParam();
    const TZoomTimeGrid grid{44100, row.Grid};
    EXPECT_EQ(grid.Start(row.Frame), row.Start);
    EXPECT_EQ(grid.Stop(row.Frame), row.Stop);
}

// A stop is the last frame of its track, so it belongs one below a grid point. 1175 therefore
// stays as a stop but falls back to 588 as a start, and 1176 as a stop moves down to 1175.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomGrid,
    testing::Values(ZoomGridRow{"Frame1000", 1000, 75, 588, 587}, ZoomGridRow{"OnAGridPoint", 1176, 75, 1176, 1175},
                    ZoomGridRow{"BeforeAGridPoint", 1175, 75, 588, 1175}, ZoomGridRow{"FirstStep", 587, 75, 0, 587},
                    ZoomGridRow{"OneSecondSteps", 50000, 1, 44100, 44099}, ZoomGridRow{"NoGrid", 1000, 0, 1000, 1000}),
    [](const auto& info) { return std::string(info.param.Name); });

// Two tracks with a gap between them, on the grid of 588 frames.
const TTracks twoTracks{{588, 44099}, {88200, 132299}};

struct ZoomDragRow {
    const char* Name;
    bool Start;   // the start marker, else the stop
    int Index;
    int64_t Frame;   // already on the grid, as the mouse gives it
    const char* Expect;
};

class ZoomDrag : public testing::TestWithParam<ZoomDragRow> {};

TEST_P(ZoomDrag, MarkersStayBetweenTheirNeighbours)
{
    const ZoomDragRow& row = GetParam();
    // A copy, since the drag works on the list in place and twoTracks must stay intact as the
    // reference below.
    TTracks tracks = twoTracks;
    const TZoomTimeGrid grid{44100, 75};
    const bool changed = row.Start ? ZoomDragStart(tracks, row.Index, row.Frame, grid)
                                   : ZoomDragStop(tracks, row.Index, row.Frame, grid);
    EXPECT_EQ(Text(tracks), row.Expect);
    // The return value has to report a real difference: a drag that is refused gives false.
    EXPECT_EQ(changed, Text(tracks) != Text(twoTracks));
}

// A stop dragged to 100548 would snap to 100547, but the next track starts at 88200, so it ends at
// 88199. Dragging a marker onto the other end of its own track, or naming index 2 of two tracks,
// leaves the list untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomDrag,
    testing::Values(ZoomDragRow{"StartToTheFileStart", true, 0, 0, "(0,44099)(88200,132299)"},
                    ZoomDragRow{"StopIntoTheGap", false, 0, 58800, "(588,58799)(88200,132299)"},
                    ZoomDragRow{"StopPastTheNextStart", false, 0, 100548, "(588,88199)(88200,132299)"},
                    ZoomDragRow{"StartBeforeThePreviousStop", true, 1, 1176, "(588,44099)(44100,132299)"},
                    ZoomDragRow{"StartOntoItsOwnStop", true, 1, 132300, "(588,44099)(88200,132299)"},
                    ZoomDragRow{"StopOntoItsOwnStart", false, 1, 88200, "(588,44099)(88200,132299)"},
                    ZoomDragRow{"LastStopToTheEnd", false, 1, 441000, "(588,44099)(88200,440999)"},
                    ZoomDragRow{"NoSuchTrack", true, 2, 0, "(588,44099)(88200,132299)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ZoomDragGrid, AStartAndAStopDraggedToFrame1000LandOnTheGrid)
{
    // The frame under the mouse is snapped first, as the view does, then both ends again.
    const TZoomTimeGrid grid{44100, 75};
    TTracks tracks{{0, 44099}};
    ASSERT_TRUE(ZoomDragStart(tracks, 0, grid.Start(1000), grid));
    EXPECT_EQ(tracks[0].Start, 588);
    // The first drag moved the start to 588, where a stop of 587 would leave no track, so the
    // second drag needs a fresh list.
    tracks = {{0, 44099}};
    ASSERT_TRUE(ZoomDragStop(tracks, 0, grid.Start(1000), grid));
    EXPECT_EQ(tracks[0].Stop, 587);
}

enum class ZoomEditKind { Start, Stop, Split };

struct ZoomEditRow {
    const char* Name;
    ZoomEditKind Kind;
    // Taken as it is, without a grid: 22050 and 50000 are no multiples of 588.
    int64_t Frame;
    const char* Expect;
    bool Inserted;
    // The track changed or inserted, for a split its second half, and -1 when nothing was done.
    int Index;
};

class ZoomEdit : public testing::TestWithParam<ZoomEditRow> {};

TEST_P(ZoomEdit, AssistantEditsKeepTheListInOrder)
{
    const ZoomEditRow& row = GetParam();
    TTracks tracks = twoTracks;
    // Only the start needs the file's length, because a track opened after all others runs to the
    // last frame, 440999.
    const TZoomTrackEdit edit = row.Kind == ZoomEditKind::Start  ? ZoomSetStart(tracks, row.Frame, 441000)
                                : row.Kind == ZoomEditKind::Stop ? ZoomSetStop(tracks, row.Frame)
                                                                 : ZoomSplit(tracks, row.Frame);
    EXPECT_EQ(Text(tracks), row.Expect);
    EXPECT_EQ(edit.Changed, Text(tracks) != Text(twoTracks));
    EXPECT_EQ(edit.Inserted, row.Inserted);
    EXPECT_EQ(edit.Index, row.Index);
}

// Inside a track, start and stop move that track's own end. Outside, they insert a track filling
// the gap up to its neighbour: a start at 50000 runs to 88199, a stop at 50000 begins at 44100.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomEdit,
    testing::Values(
        ZoomEditRow{"StartInsideShortens", ZoomEditKind::Start, 22050, "(22050,44099)(88200,132299)", false, 0},
        ZoomEditRow{"StartBeforeAllReachesTheNext", ZoomEditKind::Start, 0, "(0,587)(588,44099)(88200,132299)", true,
                    0},
        ZoomEditRow{"StartInTheGapReachesTheNext", ZoomEditKind::Start, 50000, "(588,44099)(50000,88199)(88200,132299)",
                    true, 1},
        ZoomEditRow{"StartAfterAllReachesTheEnd", ZoomEditKind::Start, 200000,
                    "(588,44099)(88200,132299)(200000,440999)", true, 2},
        ZoomEditRow{"StopInsideShortens", ZoomEditKind::Stop, 100000, "(588,44099)(88200,100000)", false, 1},
        ZoomEditRow{"StopBeforeAllFromZero", ZoomEditKind::Stop, 100, "(0,100)(588,44099)(88200,132299)", true, 0},
        ZoomEditRow{"StopInTheGapFromThePrevious", ZoomEditKind::Stop, 50000, "(588,44099)(44100,50000)(88200,132299)",
                    true, 1},
        ZoomEditRow{"StopAfterAll", ZoomEditKind::Stop, 200000, "(588,44099)(88200,132299)(132300,200000)", true, 2},
        ZoomEditRow{"SplitInside", ZoomEditKind::Split, 100000, "(588,44099)(88200,99999)(100000,132299)", true, 2},
        ZoomEditRow{"SplitAtAStartLeavesNoEmptyTrack", ZoomEditKind::Split, 88200, "(588,44099)(88200,132299)", false,
                    -1},
        ZoomEditRow{"SplitOutsideDoesNothing", ZoomEditKind::Split, 50000, "(588,44099)(88200,132299)", false, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ZoomMarkers, AStartIsGrabbedRightOfItAndAStopLeftOfIt)
{
    // 100 frames a pixel: the start at 1000 lies in column 10, the stop at 2000 in column 20.
    const TTracks tracks{{1000, 2000}, {2001, 5000}};
    const TZoomFrameAtX frameAt = [](int aX) { return int64_t(aX) * 100; };
    for (int x = 0; x < 40; ++x) {
        const int start = ZoomStartMarkerAt(tracks, x, 600, frameAt);
        // The reach is one to five columns. The start at 2001 lies just past column 20, so column
        // 21 is still too near and 22 is the first to grab it.
        EXPECT_EQ(start, x >= 11 && x <= 15 ? 0 : x >= 22 && x <= 25 ? 1 : -1) << x;
        const int stop = ZoomStopMarkerAt(tracks, x, 600, frameAt);
        // The second stop, at 5000, would need columns 45 to 49, which the loop never reaches.
        EXPECT_EQ(stop, x >= 15 && x <= 19 ? 0 : -1) << x;
    }
    // Columns beyond the box are taken at its edges.
    EXPECT_EQ(ZoomStopMarkerAt(TTracks{{0, 4900}}, 49, 50, frameAt), 0);
    // All columns left of 0 count as column 0, so a start at frame 0 can still be grabbed there.
    EXPECT_EQ(ZoomStartMarkerAt(TTracks{{0, 10}}, 0, 50, frameAt), 0);
}

TEST(ZoomTimeBar, PositionAndPageStartMatch)
{
    // A page of 44,100 frames of a file of 441,001: the page moves in 396,900 frames.
    EXPECT_EQ(ZoomTimeBarPosition(0, 44100, 441001, 1000), 0);
    // 198450 of 396,900 frames is half the way, so 500 of 1000.
    EXPECT_EQ(ZoomTimeBarPosition(198450, 242550, 441001, 1000), 500);
    EXPECT_EQ(ZoomTimeBarPosition(396900, 441000, 441001, 1000), 1000);
    // The page has no room to move here, so the position must be 0 without dividing by that zero
    // range.
    EXPECT_EQ(ZoomTimeBarPosition(0, 441000, 441001, 1000), 0);   // the whole file
    // The inverse of the position above; the page given only supplies its width.
    EXPECT_EQ(ZoomPageStartAt(500, 1000, 0, 44100, 441001), 198450);
    EXPECT_EQ(ZoomPageStartAt(1000, 1000, 0, 44100, 441001), 396900);
    EXPECT_EQ(ZoomPageStartAt(700, 1000, 0, 441000, 441001), 0);
}

}   // namespace
