/*
 * Checks the rules that place, split and delete track marks in a recording, and the time grid
 * their positions snap to. The rules work on a list held in memory, so a test can compare the
 * whole list and the returned edit with what was expected. A table runs one operation per row on a
 * fresh list, with a callback standing in for the user when a mark falls inside a track. Random
 * sequences then drive the rules and a simple sorted model side by side, and both must agree after
 * every step. Ranges are inclusive frame numbers, and track numbers start at 1.
 */
#include "editor/TrackMarkRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using TMarks = std::vector<TTrackMark>;

// A list that throws on any read or write outside 1 .. Count and fills new entries with a value
// no rule may leave behind.
class TVectorMarks final : public TTrackMarkList {
public:
    // Lies far beyond the 441,000 frames of the recordings used here, so an entry that a rule adds
    // and forgets to write cannot match an expected list.
    static constexpr TTrackMark Fresh{123456789, 123456789};
    explicit TVectorMarks(TMarks aMarks) : Marks(std::move(aMarks)) {}
    int32_t Count() const override { return int32_t(Marks.size()); }
    // Grows and shrinks at the end only: a rule that inserts or deletes in the middle has to move
    // the entries behind that place itself.
    void SetCount(int32_t aCount) override { Marks.resize(size_t(aCount), Fresh); }
    // Track 1 is element 0. Index 0 becomes a huge size_t and, like Count + 1, makes at() throw,
    // so a rule that steps off either end fails its test.
    TTrackMark Get(int32_t aIndex) const override { return Marks.at(size_t(aIndex - 1)); }
    void Set(int32_t aIndex, TTrackMark aMark) override { Marks.at(size_t(aIndex - 1)) = aMark; }
    // Public so that a test can compare the whole list at once instead of entry by entry.
    TMarks Marks;
};

constexpr int32_t Rate = 44100;
// Exactly 750 steps of 588 frames, so the end of the recording is itself a grid point: a track up
// to the end stops at 440,999 with or without the grid.
constexpr int64_t TenSeconds = 441000;

TEST(TrackMarkGrid, SnapsDownToTheGridOfTheRate)
{
    struct TCase {
        int64_t Position;
        int32_t Rate, Grid;
        int64_t Expect;
    };
    // A grid or rate of zero or less leaves the position as it is. At 13 steps per second a step
    // is 3392.31 frames and point 1301 lies at 4,413,392.31: frame 4,413,392 is still below it and
    // falls back to 4,410,000, while the next frame gives 4,413,392. Snapping a snapped position
    // again can therefore lose a step.
    for (const TCase& c :
         {TCase{1000, 44100, 75, 588}, TCase{587, 44100, 75, 0}, TCase{588, 44100, 75, 588},
          TCase{1175, 44100, 75, 588}, TCase{1176, 44100, 75, 1176}, TCase{0, 44100, 75, 0},
          TCase{1000, 44100, 0, 1000}, TCase{1000, 44100, -5, 1000}, TCase{1000, 0, 75, 1000},
          // step 640.0 at 48 kHz; 22,050 / 75 = 294 exactly
          TCase{48000 * 3 + 639, 48000, 75, 48000 * 3}, TCase{22050 * 60 + 293, 22050, 75, 22050 * 60},
          // a real step: 44,100 / 7 = 6300 exactly, 44,100 / 13 is not
          TCase{44100 * 100 + 3392, 44100, 13, 4410000}, TCase{44100 * 100 + 3393, 44100, 13, 4413392}})
        EXPECT_EQ(SnapToTimeGrid(c.Position, c.Rate, c.Grid), c.Expect) << c.Position << " " << c.Rate << "/" << c.Grid;
}

// The length, stop - start + 1, has to be a multiple of the step. 100..1277 holds 1178 frames, two
// more than 2 * 588, so 101..1276 remains; a surplus of one frame is taken from the end.
TEST(TrackMarkGrid, ARangeIsShortenedFromBothEndsUntilItsLengthIsOnTheGrid)
{
    const struct {
        int64_t start, stop;   // inclusive; 588 frames a step at 44,100 Hz and 75 steps
        bool kept;
        int64_t newStart, newStop;
    } cases[] = {
        {0, 587, true, 0, 587},         // already on the grid: one step
        {0, 588, true, 0, 587},         // one frame too many: the end goes
        {100, 1277, true, 101, 1276},   // 1178 frames: one from each end
        {0, 500, false, 250, 250},      // shorter than a step: nothing is left
    };
    for (const auto& c : cases) {
        int64_t start = c.start, stop = c.stop;
        const bool on = OnTimeGrid(stop - start + 1, 44100, 75);
        // Shortening changes start and stop in place. It is called only for a length off the grid,
        // so a range already on it must come through with its bounds untouched.
        const bool kept = on || ShortenRangeToTimeGrid(start, stop, 44100, 75);
        EXPECT_EQ(kept, c.kept) << c.start << ".." << c.stop;
        if (c.kept) {
            EXPECT_EQ(start, c.newStart) << c.start << ".." << c.stop;
            EXPECT_EQ(stop, c.newStop) << c.start << ".." << c.stop;
        }
    }
}

// The Add operations refuse a position inside a track; the Set operations ask the caller what to
// do there.
enum class TOp { Split, AddStart, AddStop, SetStart, SetStop, Delete, Clear };

// Rows fill the fields by position, so a new field belongs at the end with a default, or the
// existing rows would shift.
struct TRuleCase {
    const char* Name;
    TMarks Before;
    TOp Op;
    int64_t Position;   // Delete: the current track
    TMarks After;
    // Also 0 with Changed true when the list has become empty, as after Clear or the deletion of
    // the only track.
    int32_t Track = 0;   // 0 with Changed false: nothing happened
    bool Changed = true;
    // Expected for added tracks, deletions and Clear, but not when a track is split or one of its
    // boundaries moves.
    bool MakeCurrent = false;
    // Steps per second; 0 switches the grid off, so those rows expect the exact position.
    int32_t Grid = 0;
    // The limit is 22,050 frames: with a track in the list, a start that leaves 22,050 is accepted
    // and one that leaves 22,049 is refused.
    bool KeepHalfSecond = false;
    TTrackInsideChoice Choice = TTrackInsideChoice::Cancel;
    bool Asked = false;   // the caller's choice was asked for
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TRuleCase; failures then show the row's name instead of its raw bytes.
void PrintTo(const TRuleCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class TrackMarkRule : public testing::TestWithParam<TRuleCase> {};

// A row that expects no change still compares the whole list, so a rule that refuses must not have
// touched any entry before it gave up.
TEST_P(TrackMarkRule, ChangesTheListAndSaysWhatToShow)
{
    const TRuleCase& c = GetParam();
    // Works on a copy, so rows can share the list Three.
    TVectorMarks marks(c.Before);
    TTrackMarkRules rules(marks, {Rate, TenSeconds, c.Grid, c.KeepHalfSecond});
    bool asked = false;
    // Notes that it was called: a row expects the question exactly when the mark falls inside a
    // track, even if the answer then changes nothing.
    const auto choose = [&] {
        asked = true;
        return c.Choice;
    };
    TTrackMarkEdit edit;
    switch (c.Op) {
    case TOp::Split:
        edit = rules.Split(c.Position);
        break;
    case TOp::AddStart:
        edit = rules.Add(c.Position, false);
        break;
    case TOp::AddStop:
        edit = rules.Add(c.Position, true);
        break;
    case TOp::SetStart:
        edit = rules.SetStart(c.Position, choose);
        break;
    case TOp::SetStop:
        edit = rules.SetStop(c.Position, choose);
        break;
    case TOp::Delete:
        // Here Position holds a 1-based track number; 0 and numbers beyond the list have to be
        // refused.
        edit = rules.Delete(int32_t(c.Position));
        break;
    case TOp::Clear:
        edit = rules.Clear();
        break;
    }
    EXPECT_EQ(marks.Marks, c.After);
    EXPECT_EQ(edit.Changed, c.Changed);
    EXPECT_EQ(edit.Track, c.Track);
    EXPECT_EQ(edit.MakeCurrent, c.MakeCurrent);
    EXPECT_EQ(asked, c.Asked);
    // The range returned must be the one now stored under that number. After a split this is the
    // first half; after a deletion it is the track that moved up, or the new last one.
    if (edit.Track >= 1) {
        EXPECT_EQ(edit.Range, marks.Get(edit.Track));
    } else {
        EXPECT_FALSE(edit.Range.IsSet());
    }
}

// The tracks touch without a gap, so 999 is a stop and 1000 the very next start, and no frame up
// to 9000 lies outside a track.
const TMarks Three{{0, 999}, {1000, 5000}, {5001, 9000}};
constexpr auto Move = TTrackInsideChoice::MoveBoundary;
constexpr auto Split = TTrackInsideChoice::Split;

// A stop mark at p ends the track on p - 1. In StopInsideOnTheGrid the cursor at 1200 snaps to
// 1176, so the track stops at 1175. In StopRightAfterAStopIsEmpty the new track would be
// 1000..999, so nothing is added.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackMarkRule,
    testing::Values(
        // Positions from the cursor go down to the grid: 1000 becomes 588 at 75 steps per second,
        // and a track started after the last one ends at the last grid point of the recording.
        TRuleCase{"StartAtCursorOnTheGrid", {}, TOp::SetStart, 1000, {{588, TenSeconds - 1}}, 1, true, true, 75},
        TRuleCase{
            "StopAtCursorOnTheGrid", {{5000, 9000}}, TOp::SetStop, 1000, {{0, 587}, {5000, 9000}}, 1, true, true, 75},
        TRuleCase{"SplitAtItsStart", Three, TOp::Split, 1000, Three, 0, false},
        TRuleCase{"SplitAtItsStop", Three, TOp::Split, 5000, Three, 0, false},
        TRuleCase{"SplitInAGap", {{0, 999}, {2000, 3000}}, TOp::Split, 1500, {{0, 999}, {2000, 3000}}, 0, false},
        TRuleCase{"SplitInside", Three, TOp::Split, 3000, {{0, 999}, {1000, 2999}, {3000, 5000}, {5001, 9000}}, 2},
        TRuleCase{"SplitMovesUnsetEntriesAlong",
                  {{0, 999}, {-1, -1}, {2000, 3000}},
                  TOp::Split,
                  500,
                  {{0, 499}, {500, 999}, {-1, -1}, {2000, 3000}},
                  1},
        // Within half a second of the end the processor's list takes no new track once it has one.
        TRuleCase{"HalfSecondBeforeTheEnd",
                  {{0, 100000}},
                  TOp::AddStart,
                  TenSeconds - 22049,
                  {{0, 100000}},
                  0,
                  false,
                  false,
                  0,
                  true},
        TRuleCase{"HalfSecondBeforeTheEndNoTracks",
                  {},
                  TOp::AddStart,
                  TenSeconds - 22049,
                  {{TenSeconds - 22049, TenSeconds - 1}},
                  1,
                  true,
                  true,
                  0,
                  true},
        TRuleCase{"HalfSecondBeforeTheEndOwnMarks",
                  {{0, 100000}},
                  TOp::AddStart,
                  TenSeconds - 22049,
                  {{0, 100000}, {TenSeconds - 22049, TenSeconds - 1}},
                  2,
                  true,
                  true},
        TRuleCase{"LastTrackEndsHalfSecondBeforeTheEnd",
                  {{0, TenSeconds - 22000}},
                  TOp::AddStop,
                  TenSeconds - 1000,
                  {{0, TenSeconds - 22000}},
                  0,
                  false,
                  false,
                  0,
                  true},
        TRuleCase{"HalfSecondLeft",
                  {{0, 100000}},
                  TOp::AddStart,
                  TenSeconds - 22050,
                  {{0, 100000}, {TenSeconds - 22050, TenSeconds - 1}},
                  2,
                  true,
                  true,
                  0,
                  true},
        TRuleCase{"StopInAnEmptyList", {}, TOp::SetStop, 1000, {{0, 999}}, 1, true, true},
        TRuleCase{"StopBeforeTheFirstTrackBeginsAtFrame0",
                  {{5000, 9000}},
                  TOp::AddStop,
                  3000,
                  {{0, 2999}, {5000, 9000}},
                  1,
                  true,
                  true},
        TRuleCase{"StopBetweenTracks",
                  {{0, 999}, {5000, 9000}},
                  TOp::AddStop,
                  3000,
                  {{0, 999}, {1000, 2999}, {5000, 9000}},
                  2,
                  true,
                  true},
        TRuleCase{"StopAfterTheLast", {{0, 999}}, TOp::AddStop, 3000, {{0, 999}, {1000, 2999}}, 2, true, true},
        TRuleCase{"StopRightAfterAStopIsEmpty", {{0, 999}}, TOp::AddStop, 1000, {{0, 999}}, 0, false},
        TRuleCase{"StopAtFrame0IsEmpty", {{5000, 9000}}, TOp::AddStop, 0, {{5000, 9000}}, 0, false},
        TRuleCase{"StartBetweenTracks",
                  {{0, 999}, {5000, 9000}},
                  TOp::AddStart,
                  3000,
                  {{0, 999}, {3000, 4999}, {5000, 9000}},
                  2,
                  true,
                  true},
        TRuleCase{
            "StartBeforeTheFirst", {{5000, 9000}}, TOp::AddStart, 3000, {{3000, 4999}, {5000, 9000}}, 1, true, true},
        TRuleCase{
            "StartAfterTheLast", {{0, 999}}, TOp::AddStart, 3000, {{0, 999}, {3000, TenSeconds - 1}}, 2, true, true},
        TRuleCase{"AddInsideATrack", Three, TOp::AddStart, 3000, Three, 0, false},
        TRuleCase{"AddOnAStop", Three, TOp::AddStop, 999, Three, 0, false},
        TRuleCase{"StartInsideMoves",
                  Three,
                  TOp::SetStart,
                  3000,
                  {{0, 999}, {3000, 5000}, {5001, 9000}},
                  2,
                  true,
                  false,
                  0,
                  false,
                  Move,
                  true},
        TRuleCase{"StartInsideSplits",
                  Three,
                  TOp::SetStart,
                  3000,
                  {{0, 999}, {1000, 2999}, {3000, 5000}, {5001, 9000}},
                  2,
                  true,
                  false,
                  0,
                  false,
                  Split,
                  true},
        TRuleCase{"StartInsideCancelled", Three, TOp::SetStart, 3000, Three, 0, false, false, 0, false,
                  TTrackInsideChoice::Cancel, true},
        TRuleCase{"StopInsideMoves",
                  Three,
                  TOp::SetStop,
                  3000,
                  {{0, 999}, {1000, 2999}, {5001, 9000}},
                  2,
                  true,
                  false,
                  0,
                  false,
                  Move,
                  true},
        TRuleCase{"StopOnItsOwnStartMovesNothing", Three, TOp::SetStop, 1000, Three, 0, false, false, 0, false, Move,
                  true},
        TRuleCase{"StopInsideOnTheGrid",
                  {{0, 44099}},
                  TOp::SetStop,
                  1200,
                  {{0, 1175}},
                  1,
                  true,
                  false,
                  75,
                  false,
                  Move,
                  true},
        TRuleCase{"DeleteInTheMiddle", Three, TOp::Delete, 2, {{0, 999}, {5001, 9000}}, 2, true, true},
        TRuleCase{"DeleteTheLast", Three, TOp::Delete, 3, {{0, 999}, {1000, 5000}}, 2, true, true},
        TRuleCase{"DeleteTheOnlyTrack", {{0, 999}}, TOp::Delete, 1, {}, 0, true, true},
        TRuleCase{"DeleteWithoutCurrentTrack", Three, TOp::Delete, 0, Three, 0, false},
        TRuleCase{"DeleteBeyondTheList", Three, TOp::Delete, 4, Three, 0, false},
        TRuleCase{"Clear", Three, TOp::Clear, 0, {}, 0, true, true}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(TrackMarkRules, StartAfterTheLastGridPointMakesNothing)
{
    // The recording ends 100 frames after a grid point; a track started there would end before it.
    TVectorMarks marks({});
    // Of 441,100 frames the last grid point is 441,000. The cursor at 441,050 snaps to it, and the
    // track would run from 441,000 to 440,999.
    TTrackMarkRules rules(marks, {Rate, TenSeconds + 100, 75, false});
    EXPECT_FALSE(rules.SetStart(TenSeconds + 50, [] { return TTrackInsideChoice::Split; }).Changed);
    EXPECT_TRUE(marks.Marks.empty());
}

// A plain model of a sorted list of tracks, kept with vector inserts and erases: what the user
// expects of each rule.
class TTrackMarkRulesModel {
public:
    // The plain remainder is enough because the step is a whole number and positions are never
    // negative here.
    int64_t Snap(int64_t aPos) const { return aPos - aPos % 588; }   // 44,100 / 75
    // Both ends count as inside. Returns a 0-based index, while the methods that change the list
    // return 1-based numbers.
    std::optional<size_t> Inside(int64_t aPos) const
    {
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].Start <= aPos && aPos <= tracks[i].Stop)
                return i;
        return std::nullopt;
    }
    // Returns the new track's number, or 0 for an empty range such as 1000..999. The search needs
    // the list sorted by start, and inserting at its result keeps it so.
    int32_t Insert(TTrackMark aMark)
    {
        if (aMark.Stop < aMark.Start)
            return 0;
        const auto at = std::upper_bound(tracks.begin(), tracks.end(), aMark,
                                         [](const TTrackMark& a, const TTrackMark& b) { return a.Start < b.Start; });
        const auto inserted = tracks.insert(at, aMark);
        return int32_t(inserted - tracks.begin()) + 1;
    }
    // A position on the start or stop of a track splits nothing. Splitting 1000..5000 at 3000
    // gives 1000..2999 and 3000..5000, and the number returned is that of the first half.
    int32_t Split(int64_t aPos)
    {
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].Start < aPos && aPos < tracks[i].Stop) {
                // Kept before the next statement overwrites it; the second half needs the old end.
                const int64_t stop = tracks[i].Stop;
                tracks[i].Stop = aPos - 1;
                tracks.insert(tracks.begin() + ptrdiff_t(i) + 1, TTrackMark{aPos, stop});
                return int32_t(i) + 1;
            }
        return 0;
    }
    // Fills the gap around aPos in one direction: a stop mark reaches back to the track before, a
    // start mark forward to the track after. The position must already be on the grid.
    int32_t Add(int64_t aPos, bool aStop)
    {
        if (Inside(aPos))
            return 0;
        // Without neighbours the gap runs from frame 0 to the last grid point, 441,000. That value
        // also means that no later track was found yet, which is unambiguous because no track
        // starts there.
        int64_t before = -1, after = TenSeconds / 588 * 588;
        for (const TTrackMark& t : tracks) {
            if (t.Stop < aPos)
                before = t.Stop;
            else if (t.Start > aPos && after == TenSeconds / 588 * 588)
                after = t.Start;
        }
        // Between 0..999 and 5000..9000, position 3000 gives 1000..2999 for a stop and 3000..4999
        // for a start. A stop at frame 0 gives 0..-1, which Insert refuses.
        return aStop ? Insert({before + 1, aPos - 1}) : Insert({aPos, after - 1});
    }
    // Snaps first and looks for a track afterwards, since snapping can carry the cursor out of a
    // gap into the track before it. Outside a track the choice plays no part.
    int32_t Set(int64_t aCursor, bool aStop, TTrackInsideChoice aChoice)
    {
        const int64_t p = Snap(aCursor);
        const auto i = Inside(p);
        if (!i)
            return Add(p, aStop);
        if (aChoice == TTrackInsideChoice::Split)
            return Split(p);
        // A stop on the track's own start would leave it empty. A start needs no such check: at
        // worst it lands on the stop and leaves one frame.
        if (aChoice == TTrackInsideChoice::Cancel || (aStop && p == tracks[*i].Start))
            return 0;
        (aStop ? tracks[*i].Stop : tracks[*i].Start) = aStop ? p - 1 : p;
        // Returned even if the start was already there, so the rules have to report that case as a
        // change too.
        return int32_t(*i) + 1;
    }
    // Sorted by start and free of overlaps, which Inside, Insert and Add rely on. The test erases
    // and clears here directly.
    TMarks tracks;
};

TEST(TrackMarkRules, SequencesMatchAPlainSortedList)
{
    // The fixed seed lets a failing sequence be repeated with the same build.
    std::mt19937 random(27);
    for (int sequence = 0; sequence < 200; ++sequence) {
        TVectorMarks marks({});
        TTrackMarkRulesModel model;
        TTrackMarkRules rules(marks, {Rate, TenSeconds, 75, false});
        int32_t current = 0;
        // Each position drawn is a multiple of 588, as 14,700 is 25 * 588. The model's Split,
        // which does not snap, thus gets positions that are already on the grid.
        for (int step = 0; step < 40; ++step) {
            // Coarse positions, so that boundaries are hit exactly now and then.
            const int64_t pos = int64_t(random() % 30) * 14700 + (random() % 4 == 0 ? 588 * int64_t(random() % 3) : 0);
            // Counts on the three choices having the values 0 to 2.
            const auto choice = TTrackInsideChoice(random() % 3);
            const auto choose = [choice] { return choice; };
            // Starts and stops take three draws in ten each, splits two. Clearing is rare, so that
            // lists get time to grow. A draw that does nothing leaves expect at 0 and edit at its
            // defaults.
            const unsigned op = random() % 10;
            std::string what;
            int32_t expect = 0;
            TTrackMarkEdit edit;
            if (op < 3) {
                what = "start " + std::to_string(pos);
                expect = model.Set(pos, false, choice);
                edit = rules.SetStart(pos, choose);
            } else if (op < 6) {
                what = "stop " + std::to_string(pos);
                expect = model.Set(pos, true, choice);
                edit = rules.SetStop(pos, choose);
            } else if (op < 8) {
                what = "split " + std::to_string(pos);
                expect = model.Split(pos);
                edit = rules.Split(pos);
            } else if (op == 8 && !model.tracks.empty()) {
                current = int32_t(random() % model.tracks.size()) + 1;
                what = "delete " + std::to_string(current);
                model.tracks.erase(model.tracks.begin() + current - 1);
                // Taken after the erase: deleting track 3 of 3 gives 2, and deleting the only
                // track gives 0.
                expect = std::min(current, int32_t(model.tracks.size()));
                edit = rules.Delete(current);
            } else if (op == 9 && random() % 4 == 0) {
                what = "clear";
                model.tracks.clear();
                edit = rules.Clear();
            }
            SCOPED_TRACE("sequence " + std::to_string(sequence) + " step " + std::to_string(step) + ": " + what);
            // Stops at the first difference, as each later step would start from lists that
            // already differ.
            ASSERT_EQ(marks.Marks, model.tracks);
            if (edit.Changed) {
                ASSERT_EQ(edit.Track, expect);
            } else {
                // If the rules report no change, the model must have refused as well.
                ASSERT_EQ(expect, 0);
            }
            // The lists were just found equal, so this holds for the rules' list too: no empty
            // track, no overlap, though neighbours may touch.
            for (size_t i = 0; i < model.tracks.size(); ++i) {
                ASSERT_LE(model.tracks[i].Start, model.tracks[i].Stop);
                if (i > 0) {
                    ASSERT_LT(model.tracks[i - 1].Stop, model.tracks[i].Start);
                }
            }
        }
    }
}

}   // namespace
