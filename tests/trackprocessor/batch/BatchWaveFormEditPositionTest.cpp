// Where the batch track editor's moves take the position: previous and next track, the seek
// steps and what holding a seek button does, and the time label.
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditPosition.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

constexpr int32_t EpRate = 44100;
constexpr int64_t EpSecond = EpRate;

// Three tracks at 0, 10 s and 20 s, the file 30 s long.
const TWavTmpPeaksTrackList EpTracks{
    {0, 10 * EpSecond - 1}, {10 * EpSecond, 20 * EpSecond - 1}, {20 * EpSecond, 30 * EpSecond - 1}};
constexpr int64_t EpFrames = 30 * EpSecond;

struct TTrackMoveCase {
    const char* Name;
    int64_t From;
    int64_t Previous;
    int64_t Next;
};

class BatchEditorTrackMoves : public testing::TestWithParam<TTrackMoveCase> {};

TEST_P(BatchEditorTrackMoves, GoToTheNeighbouringStarts)
{
    const TTrackMoveCase& c = GetParam();
    EXPECT_EQ(PreviousTrackPosition(EpTracks, c.From, EpRate), c.Previous);
    EXPECT_EQ(NextTrackPosition(EpTracks, c.From, EpFrames), c.Next);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchEditorTrackMoves,
    testing::Values(TTrackMoveCase{"OneSecondIntoATrackGoesToTheTrackBefore", 11 * EpSecond, 0, 20 * EpSecond},
                    TTrackMoveCase{"ThreeSecondsIntoATrackGoesToItsStart", 13 * EpSecond, 10 * EpSecond, 20 * EpSecond},
                    TTrackMoveCase{"JustBelowTwoSecondsStillGoesBack", 22 * EpSecond - 1, 10 * EpSecond, EpFrames - 1},
                    TTrackMoveCase{"TwoSecondsIntoATrackStays", 22 * EpSecond, 20 * EpSecond, EpFrames - 1},
                    TTrackMoveCase{"OnAStartItIsNotBeforeThePosition", 10 * EpSecond, 0, 20 * EpSecond},
                    TTrackMoveCase{"EarlyInTheFirstTrackGoesToItsStart", EpSecond, 0, 10 * EpSecond},
                    TTrackMoveCase{"AtTheFileStartStays", 0, 0, 10 * EpSecond}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(BatchEditorTrackMoves, WithoutTracksTheFileEndsAreTheStops)
{
    const TWavTmpPeaksTrackList none;
    EXPECT_EQ(PreviousTrackPosition(none, 5 * EpSecond, EpRate), 0);
    EXPECT_EQ(NextTrackPosition(none, 5 * EpSecond, EpFrames), EpFrames - 1);
    // Tracks not yet set are passed by.
    const TWavTmpPeaksTrackList unset{{-1, -1}, {10 * EpSecond, 20 * EpSecond}};
    EXPECT_EQ(PreviousTrackPosition(unset, 11 * EpSecond, EpRate), 10 * EpSecond);
}

// A step lands on a whole second; backwards from within the first second on 0.
TEST(BatchEditorSeek, StepsToWholeSeconds)
{
    const std::vector<std::tuple<int64_t, int, int64_t>> cases{
        {EpSecond * 3 / 2, 1, 2 * EpSecond}, {EpSecond * 3 / 2, -1, 0}, {2 * EpSecond, -1, EpSecond},
        {2 * EpSecond, 1, 3 * EpSecond},     {EpSecond / 2, -1, 0},     {0, 1, EpSecond}};
    for (const auto& [from, direction, to] : cases)
        EXPECT_EQ(SeekStepPosition(from, direction, EpRate), to) << from << " " << direction;
    EXPECT_EQ(ClampEditorPosition(-EpSecond, EpFrames), 0);
    EXPECT_EQ(ClampEditorPosition(EpFrames, EpFrames), EpFrames - 1);
    EXPECT_EQ(ClampEditorPosition(5, 0), 0);
}

// A click is one step and playback simply goes on; a hold stops playback from its fifth tick on,
// steps on every tick and starts playback again on release only when it ran at the press.
TEST(BatchEditorSeek, AHoldStepsFromHalfASecondOn)
{
    struct THoldCase {
        int Ticks;
        bool Playing;
        std::vector<bool> Steps;
        bool Step, Play;
    };
    const std::vector<THoldCase> cases{{0, true, {}, true, false},
                                       {4, true, {false, false, false, false}, true, false},
                                       {6, true, {false, false, false, false, true, true}, false, true},
                                       {5, false, {false, false, false, false, true}, false, false}};
    for (const THoldCase& c : cases) {
        TSeekHold hold;
        hold.Press(-1, c.Playing);
        std::vector<bool> steps;
        for (int i = 0; i < c.Ticks; ++i)
            steps.push_back(hold.Tick());
        EXPECT_EQ(steps, c.Steps) << c.Ticks;
        EXPECT_EQ(hold.Release().Step, c.Step) << c.Ticks;
        EXPECT_EQ(hold.Release().Play, c.Play) << c.Ticks;
        EXPECT_EQ(hold.Direction(), -1);
    }
}

// The zoom view opens on 20 seconds around the position, kept within the file.
TEST(BatchEditorZoomRange, TwentySecondsAroundThePosition)
{
    const std::vector<std::tuple<int64_t, int64_t, int64_t, int64_t>> cases{
        {60 * EpSecond, EpFrames * 4, 50 * EpSecond, 70 * EpSecond},
        {3 * EpSecond, EpFrames, 0, 20 * EpSecond},
        {EpFrames - 2, EpFrames, EpFrames - 1 - 20 * EpSecond, EpFrames - 1},
        {0, 3, 0, 4}};
    for (const auto& [at, frames, first, last] : cases) {
        const TFrameRange r = ZoomRangeAround(at, frames, EpRate);
        EXPECT_EQ(r.Start, first) << at;
        EXPECT_EQ(r.End, last) << at;
    }
}

// The scan form and the assistant go right of the window, or left when the work area ends
// there, and stay on the screen when neither side has room; the zoom view sits above, reaching
// as far right as an assistant on the right.
TEST(BatchEditorLayout, WindowsGoBesideAndAboveTheWizard)
{
    const QRect work(0, 0, 1920, 1080);
    const QSize scan(200, 150), assistant(300, 400);
    const TEditorWindowPlaces right = EditorDefaultLayout(QRect(100, 300, 800, 600), work, scan, assistant);
    EXPECT_EQ(right.Scan, QRect(908, 300, 200, 150));
    EXPECT_EQ(right.Assistant, QRect(908, 450, 300, 400));
    EXPECT_EQ(right.Zoom, QRect(100, 92, 1108, 200));
    const TEditorWindowPlaces left = EditorDefaultLayout(QRect(1000, 100, 800, 600), work, scan, assistant);
    EXPECT_EQ(left.Scan, QRect(792, 100, 200, 150));
    EXPECT_EQ(left.Assistant, QRect(692, 250, 300, 400));
    EXPECT_EQ(left.Zoom, QRect(1000, 0, 800, 200)) << "never above the screen's top";
    // A wide wizard on a small screen: no room on either side.
    const TEditorWindowPlaces neither =
        EditorDefaultLayout(QRect(75, 235, 900, 640), QRect(0, 0, 1280, 900), scan, assistant);
    EXPECT_EQ(neither.Scan.left(), 983) << "the narrow scan form still fits on the right";
    EXPECT_EQ(neither.Assistant.left(), 0) << "over the wizard, not off the screen";
}

TEST(BatchEditorTimeLabel, ShowsMinutesSecondsAndMilliseconds)
{
    EXPECT_EQ(EditorPositionText(0, EpRate), "00:00.000");
    EXPECT_EQ(EditorPositionText(90 * EpSecond + EpRate / 2, EpRate), "01:30.500");
    EXPECT_EQ(EditorPositionText(75 * 60 * EpSecond + 1, EpRate), "75:00.000");
    EXPECT_EQ(EditorPositionText(48, 48000), "00:00.001");
}

}   // namespace
