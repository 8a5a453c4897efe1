#include "trackprocessor/TrackSplit.h"

#include "support/FloatWav.h"
#include "support/RecordSide.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int TrackSplitRate = 44100;

struct TTrack {
    int64_t Start, Stop;
    bool operator==(const TTrack&) const = default;
};
void PrintTo(const TTrack& t, std::ostream* os) { *os << "(" << t.Start << ", " << t.Stop << ")"; }

std::vector<TTrack> TrackSplitTracks(const TTrackSplit& aSplit)
{
    std::vector<TTrack> list;
    for (int32_t i = 0; i < aSplit.GetTrackCount(); ++i)
        list.push_back({aSplit.GetTrackStart(i), aSplit.GetTrackStop(i)});
    return list;
}

std::vector<int64_t> Cuts(const TTrackSplit& aSplit)
{
    std::vector<int64_t> cuts;
    for (int32_t i = 1; i < aSplit.GetTrackCount(); ++i)
        cuts.push_back(aSplit.GetTrackStart(i));
    return cuts;
}

// What a scan needs besides the frames.
struct TSettings {
    int32_t PauseLength = 1000;
    int32_t MinTrackLength = 8000;
    int32_t TriggerLevel = -50;
    bool Auto = false;
    int32_t GridDivisions = 75;
    void Apply(TTrackSplit& aSplit) const
    {
        aSplit.SetPauseLength(PauseLength);
        aSplit.MinTrackLength = MinTrackLength;
        aSplit.SetTriggerLevel(TriggerLevel);
        aSplit.AutoTrigger = Auto;
        aSplit.GridDivisions = GridDivisions;
    }
};

void Scan(TTrackSplit& aSplit, const std::vector<TStereoSample>& aFrames, int aRate, const TSettings& aSettings)
{
    aSplit.SetSampleRate(aRate);
    aSettings.Apply(aSplit);
    // In blocks of up to 4095 frames, as the batch scan feeds it.
    for (size_t at = 0; at < aFrames.size(); at += 4095)
        aSplit.AddFrames(std::span(aFrames).subspan(at, std::min<size_t>(4095, aFrames.size() - at)));
    aSplit.Finish();
}

// Stretches of a 1 kHz tone (in the detector's band) and of silence, in order.
std::vector<TStereoSample> ToneAndSilence(const std::vector<std::pair<double, double>>& aSecondsAndDb,
                                          int aRate = TrackSplitRate)
{
    std::vector<TStereoSample> frames;
    for (const auto& [seconds, db] : aSecondsAndDb) {
        const double a = db <= -200 ? 0 : std::pow(10.0, db / 20);
        const int64_t n = int64_t(seconds * aRate);
        for (int64_t i = 0; i < n; ++i) {
            const float v = float(a * std::sin(2 * std::numbers::pi * 1000 * double(frames.size()) / aRate));
            frames.push_back({v, v});
        }
    }
    return frames;
}
constexpr double Silent = -300;

const TRecordSide& CleanSide()
{
    static const TRecordSide side = MakeRecordSide({});
    return side;
}

const TRecordSide& NoisySide()
{
    static const TRecordSide side = [] {
        TRecordSideRecipe recipe;
        recipe.NoiseDb = -45;
        recipe.Crackle = recipe.Rumble = true;
        recipe.Seed = 7;
        return MakeRecordSide(recipe);
    }();
    return side;
}

struct TSideCase {
    const char* Name;
    const TRecordSide& (*Side)();
    TSettings Settings;
    double Tolerance;   // seconds a cut may lie beside the pause
};
void PrintTo(const TSideCase& c, std::ostream* os) { *os << c.Name; }
class TrackSplitSide : public testing::TestWithParam<TSideCase> {};

// Every pause of the side is cut once, inside the pause: on a clean side no more than a 40 ms window
// beside it; under noise the end of a fade that sinks below the noise belongs to the pause as well.
// The tracks touch, start at frame 0 and are the ones the event reported.
TEST_P(TrackSplitSide, CutsEveryPauseInsideThePause)
{
    const TRecordSide& side = GetParam().Side();
    TTrackSplit split;
    std::vector<TTrack> reported;
    split.OnTrackFound = [&](TTrackSplit& aSender, int32_t aIndex, int64_t aStart, int64_t aStop) {
        EXPECT_EQ(&aSender, &split);
        EXPECT_EQ(aIndex, int32_t(reported.size()));
        reported.push_back({aStart, aStop});
    };
    Scan(split, side.Frames, side.Rate, GetParam().Settings);

    const TSplitScore score = ScoreCuts(side, Cuts(split), GetParam().Tolerance);
    EXPECT_EQ(score.Found, int(side.Pauses.size()));
    EXPECT_EQ(score.FalseCuts, 0);
    const std::vector<TTrack> tracks = TrackSplitTracks(split);
    EXPECT_EQ(reported, tracks);
    ASSERT_EQ(tracks.size(), side.Songs.size());
    EXPECT_EQ(tracks.front().Start, 0);
    for (size_t i = 1; i < tracks.size(); ++i)
        EXPECT_EQ(tracks[i].Start, tracks[i - 1].Stop + 1);
    // The last track runs to the end, but for the last window and grid step.
    const int64_t last = int64_t(side.Frames.size()) - 1;
    EXPECT_LE(tracks.back().Stop, last);
    EXPECT_GT(tracks.back().Stop, last - split.WindowLength() - 588);
    EXPECT_EQ(split.UncoveredTail(), TTrackSplit::TFrameRange{});
}

INSTANTIATE_TEST_SUITE_P(Table, TrackSplitSide,
                         testing::Values(TSideCase{"CleanSideFixedTrigger", CleanSide, {}, 0.040},
                                         TSideCase{"CleanSideAutoTrigger", CleanSide, {.Auto = true}, 0.040},
                                         TSideCase{
                                             "SurfaceNoiseCrackleRumbleAutoTrigger", NoisySide, {.Auto = true}, 0.5}),
                         [](const auto& info) { return std::string(info.param.Name); });

// silencedetect of the ffmpeg program on the same clean side finds the same pauses: each cut lies in
// one of its silences between songs (within a 40 ms window), and there are as many cuts as those.
TEST(TrackSplit, AgreesWithSilenceDetectOnACleanSide)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    const TRecordSide& side = CleanSide();
    const TTempDir dir;
    const std::string file = dir.File("side.wav");
    ASSERT_TRUE(WriteStereoFloatWav(file, side.Rate, side.Frames));
    const TSilenceDetect peer = RunSilenceDetect(file, -60, 1.0, side.Seconds());
    ASSERT_EQ(peer.ExitCode, 0) << peer.Err;
    std::vector<std::pair<double, double>> between;
    for (const auto& s : peer.Silences)
        if (s.first > 0.01 && s.second < side.Seconds() - 0.01)
            between.push_back(s);
    ASSERT_EQ(between.size(), side.Pauses.size()) << "silencedetect does not see the side's pauses";

    TTrackSplit split;
    Scan(split, side.Frames, side.Rate, {});
    const std::vector<int64_t> cuts = Cuts(split);
    ASSERT_EQ(cuts.size(), between.size());
    for (size_t i = 0; i < cuts.size(); ++i) {
        const double t = double(cuts[i]) / side.Rate;
        EXPECT_GE(t, between[i].first - 0.040) << "cut " << i;
        EXPECT_LE(t, between[i].second + 0.040) << "cut " << i;
    }
}

// Changing the settings and re-splitting gives exactly what a new scan with those settings gives.
struct TResplitCase {
    const char* Name;
    TSettings Changed;
};
void PrintTo(const TResplitCase& c, std::ostream* os) { *os << c.Name; }
class TrackSplitResplit : public testing::TestWithParam<TResplitCase> {};

TEST_P(TrackSplitResplit, EqualsANewScanWithTheSettings)
{
    const TRecordSide& side = NoisySide();
    const TSettings first{.Auto = true};
    TTrackSplit split;
    Scan(split, side.Frames, side.Rate, first);
    std::vector<TTrack> resplitReported;
    split.OnTrackFound = [&](TTrackSplit&, int32_t, int64_t aStart, int64_t aStop) {
        resplitReported.push_back({aStart, aStop});
    };
    GetParam().Changed.Apply(split);
    split.Resplit();

    TTrackSplit fresh;
    Scan(fresh, side.Frames, side.Rate, GetParam().Changed);
    EXPECT_EQ(TrackSplitTracks(split), TrackSplitTracks(fresh));
    EXPECT_EQ(resplitReported, TrackSplitTracks(fresh));
    EXPECT_EQ(split.UncoveredTail(), fresh.UncoveredTail());
    EXPECT_EQ(split.Levels(), fresh.Levels());
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrackSplitResplit,
    testing::Values(TResplitCase{"SameSettings", {.Auto = true}},
                    TResplitCase{"LongerPauseThanAnyOnTheSide", {.PauseLength = 5000, .Auto = true}},
                    TResplitCase{"MinimumLengthJoinsSongs", {.MinTrackLength = 30000, .Auto = true}},
                    TResplitCase{"LastSongLeftAsTail", {.MinTrackLength = 19000, .Auto = true}},
                    TResplitCase{"FixedTriggerBelowTheNoise", {.TriggerLevel = -70}},
                    TResplitCase{"FixedTriggerAboveTheNoise", {.TriggerLevel = -30}},
                    TResplitCase{"OtherGrid", {.Auto = true, .GridDivisions = 10}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Cuts go down to the grid: the greatest grid point at or below where the same scan without a grid
// cuts. The grid points are the rounded multiples of the exact step (426 2/3 frames at 32 kHz).
struct TGridCase {
    const char* Name;
    int Rate;
    int32_t Seconds, Divisions;
};
void PrintTo(const TGridCase& c, std::ostream* os) { *os << c.Name; }
class TrackSplitGrid : public testing::TestWithParam<TGridCase> {};

TEST_P(TrackSplitGrid, CutsGoDownToTheGrid)
{
    const TGridCase& c = GetParam();
    const std::vector<TStereoSample> frames =
        ToneAndSilence({{10, -20}, {2.3, Silent}, {10.2, -20}, {1.7, Silent}, {9.9, -20}}, c.Rate);
    TTrackSplit raw, snapped;
    Scan(raw, frames, c.Rate, {.GridDivisions = 0});
    snapped.GridSeconds = c.Seconds;
    Scan(snapped, frames, c.Rate, {.GridDivisions = c.Divisions});
    ASSERT_EQ(raw.GetTrackCount(), 3);
    ASSERT_EQ(snapped.GetTrackCount(), 3);
    // The grid points, from their definition: k * Seconds * Rate / Divisions, rounded.
    const auto below = [&](int64_t aFrame) {
        int64_t best = 0;
        for (int64_t k = 0;; ++k) {
            const int64_t point = std::llrint(double(k) * c.Seconds * c.Rate / c.Divisions);
            if (point > aFrame)
                return best;
            best = point;
        }
    };
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(snapped.GetTrackStart(i), below(raw.GetTrackStart(i))) << "track " << i;
        EXPECT_EQ(snapped.GetTrackStop(i - 1), snapped.GetTrackStart(i) - 1);
    }
    // Hand-set marks on the grid stay where they are; others go down to it.
    const int64_t onGrid = snapped.GetTrackStart(1), stopOnGrid = snapped.GetTrackStop(1);
    snapped.SetTrack(1, onGrid, stopOnGrid);
    EXPECT_EQ(snapped.GetTrackStart(1), onGrid);
    EXPECT_EQ(snapped.GetTrackStop(1), stopOnGrid);
    snapped.SetTrack(1, onGrid + 1, stopOnGrid - 1);
    EXPECT_EQ(snapped.GetTrackStart(1), onGrid);
    EXPECT_EQ(snapped.GetTrackStop(1), below(stopOnGrid) - 1);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackSplitGrid,
                         testing::Values(TGridCase{"CdSectors44100", 44100, 1, 75},
                                         TGridCase{"CdSectors48000", 48000, 1, 75},
                                         TGridCase{"FractionalStep32000", 32000, 1, 75},
                                         TGridCase{"TwoSecondsInThree", 22050, 2, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TrackSplit, WithoutGridCutsAtTheWindowLessTheFilterDelay)
{
    const std::vector<TStereoSample> frames = ToneAndSilence({{10, -20}, {2.3, Silent}, {10.2, -20}});
    TTrackSplit split;
    Scan(split, frames, TrackSplitRate, {.GridDivisions = 0});
    ASSERT_EQ(split.GetTrackCount(), 2);
    EXPECT_EQ((split.GetTrackStart(1) + split.SampleDelay()) % split.WindowLength(), 0);
}

// A quiet passage inside a song is no pause: not with the automatic threshold above surface noise,
// and not with a fixed trigger when it is shorter than the pause length.
struct TQuietCase {
    const char* Name;
    TRecordSideRecipe Recipe;
    TSettings Settings;
};
void PrintTo(const TQuietCase& c, std::ostream* os) { *os << c.Name; }
class TrackSplitQuietPassage : public testing::TestWithParam<TQuietCase> {};

TEST_P(TrackSplitQuietPassage, IsNotCut)
{
    const TRecordSide side = MakeRecordSide(GetParam().Recipe);
    ASSERT_GE(side.Quiet.First, 0);
    TTrackSplit split;
    Scan(split, side.Frames, side.Rate, GetParam().Settings);
    for (const int64_t cut : Cuts(split))
        EXPECT_FALSE(cut >= side.Quiet.First - TrackSplitRate && cut <= side.Quiet.Last + TrackSplitRate)
            << "cut at " << cut;
    const TSplitScore score = ScoreCuts(side, Cuts(split), 0.040);
    EXPECT_EQ(score.Found, int(side.Pauses.size()));
    EXPECT_EQ(score.FalseCuts, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackSplitQuietPassage,
                         testing::Values(TQuietCase{"AutoTriggerAboveSurfaceNoise",
                                                    {.MinSongSeconds = 25,
                                                     .MaxSongSeconds = 30,
                                                     .NoiseDb = -45,
                                                     .Crackle = true,
                                                     .Rumble = true,
                                                     .QuietSong = 1,
                                                     .QuietSeconds = 6,
                                                     .QuietDb = -38,
                                                     .Seed = 3},
                                                    {.Auto = true}},
                                         TQuietCase{"FixedTriggerShorterThanThePause",
                                                    {.MinSongSeconds = 25,
                                                     .MaxSongSeconds = 30,
                                                     .MinPauseSeconds = 2.5,
                                                     .MaxPauseSeconds = 3.5,
                                                     .QuietSong = 2,
                                                     .QuietSeconds = 1.3,
                                                     .QuietDb = -75,
                                                     .Seed = 4},
                                                    {.PauseLength = 2000}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A pause longer than the quiet stretch wanted: the cut goes to the middle of its quietest part,
// not to where the pause begins or ends.
TEST(TrackSplit, CutsAtTheMiddleOfTheQuietestStretch)
{
    // Pause length 1500 ms: the quietest stretch sought is 25 windows (1 s) long.
    const std::vector<TStereoSample> frames =
        ToneAndSilence({{10, -20}, {0.8, -55}, {1.0, -75}, {1.7, -55}, {10, -20}});
    TTrackSplit split;
    Scan(split, frames, TrackSplitRate, {.PauseLength = 1500, .GridDivisions = 0});
    ASSERT_EQ(split.GetTrackCount(), 2);
    const double cut = double(split.GetTrackStart(1)) / TrackSplitRate;
    EXPECT_NEAR(cut, 10 + 0.8 + 0.5, 0.16);
}

// Short last pieces and recordings: what is too short for a track is left to the caller as the
// uncovered tail, never dropped silently.
TEST(TrackSplit, LeavesWhatIsTooShortAsTheUncoveredTail)
{
    TTrackSplit split;
    // No pause at all: one track over everything.
    const std::vector<TStereoSample> whole = ToneAndSilence({{20, -20}});
    Scan(split, whole, TrackSplitRate, {});
    ASSERT_EQ(split.GetTrackCount(), 1);
    EXPECT_EQ(split.GetTrackStart(0), 0);
    EXPECT_LE(split.GetTrackStop(0), int64_t(whole.size()) - 1);
    EXPECT_GT(split.GetTrackStop(0), int64_t(whole.size()) - 1 - split.WindowLength() - 588);
    EXPECT_EQ(split.UncoveredTail(), TTrackSplit::TFrameRange{});

    // Shorter than the minimum length: no track, all of it uncovered.
    split.Reset();
    const std::vector<TStereoSample> shortOne = ToneAndSilence({{5, -20}});
    Scan(split, shortOne, TrackSplitRate, {});
    EXPECT_EQ(split.GetTrackCount(), 0);
    EXPECT_EQ(split.UncoveredTail(), (TTrackSplit::TFrameRange{0, int64_t(shortOne.size()) - 1}));

    // A last piece shorter than the minimum after a cut: from the cut to the last frame. (The
    // second cut comes half the minimum length after its pause began, before the recording ends.)
    split.Reset();
    const std::vector<TStereoSample> frames =
        ToneAndSilence({{12, -20}, {2, Silent}, {12, -20}, {2, Silent}, {4, -20}});
    Scan(split, frames, TrackSplitRate, {});
    ASSERT_EQ(split.GetTrackCount(), 2);
    const TTrackSplit::TFrameRange tail = split.UncoveredTail();
    EXPECT_EQ(tail.Start, split.GetTrackStop(1) + 1);
    EXPECT_EQ(tail.Stop, int64_t(frames.size()) - 1);
    EXPECT_NEAR(double(tail.Start) / TrackSplitRate, 12 + 2 + 12 + 1, 1.0);

    // Nothing fed: neither tracks nor a tail.
    split.Reset();
    split.Finish();
    EXPECT_EQ(split.GetTrackCount(), 0);
    EXPECT_EQ(split.UncoveredTail(), TTrackSplit::TFrameRange{});
    EXPECT_THROW(split.GetTrackStart(0), std::out_of_range);
    EXPECT_THROW(split.GetTrackStop(-1), std::out_of_range);
}

// Pause lengths far below the forms' 500 ms have no room for a quietest point: such a dip is no
// pause, so no cut can come before its track's start.
TEST(TrackSplit, TinyPauseLengthNeverCutsBeforeTheTrack)
{
    const std::vector<TStereoSample> frames =
        ToneAndSilence({{9, -20}, {0.12, Silent}, {4, -20}, {2, Silent}, {9, -20}});
    TTrackSplit split;
    Scan(split, frames, TrackSplitRate, {.PauseLength = 10});
    for (int32_t i = 0; i < split.GetTrackCount(); ++i)
        EXPECT_LE(split.GetTrackStart(i), split.GetTrackStop(i)) << "track " << i;
    for (int32_t i = 1; i < split.GetTrackCount(); ++i)
        EXPECT_EQ(split.GetTrackStart(i), split.GetTrackStop(i - 1) + 1);
}

TEST(TrackSplit, SettingsAndTheirDerivedValues)
{
    TTrackSplit split;
    EXPECT_EQ(split.WindowLength(), 1764);
    EXPECT_EQ(split.PauseFifoSize(), 33);
    EXPECT_EQ(split.SampleDelay(), 13 * 44);
    EXPECT_FALSE(split.AutoTrigger);
    // Trigger level to trigger and release thresholds: the lower of level + 10 and level / 2.
    for (const auto& [level, stored, release] :
         {std::tuple{-200, -140, -130.0f}, {-50, -50, -40.0f}, {-10, -10, -5.0f}, {-15, -15, -7.5f}}) {
        split.SetTriggerLevel(level);
        EXPECT_EQ(split.TriggerLevel(), stored) << level;
        EXPECT_EQ(split.TriggerThreshold(), float(stored)) << level;
        EXPECT_EQ(split.ReleaseThreshold(), release) << level;
    }
    split.SetPauseLength(10);
    EXPECT_EQ(split.PauseFifoSize(), 2);
    split.SetPauseLength(500);
    EXPECT_EQ(split.PauseFifoSize(), 8);
    split.SetSampleRate(48000);
    EXPECT_EQ(split.WindowLength(), 1920);
    EXPECT_EQ(split.SampleDelay(), 13 * 48);
}

// Hand-set marks: an index beyond the list first appends empty tracks (reported), the set one is not.
TEST(TrackSplit, SetTrackAppendsEmptyTracksUpToTheIndex)
{
    TTrackSplit split;
    std::vector<int32_t> reported;
    split.OnTrackFound = [&](TTrackSplit&, int32_t aIndex, int64_t aStart, int64_t aStop) {
        reported.push_back(aIndex);
        EXPECT_EQ(aStart, 0);
        EXPECT_EQ(aStop, -1);
    };
    split.SetTrack(3, 1000, 5000);
    split.SetTrack(-1, 1, 2);
    EXPECT_EQ(reported, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(TrackSplitTracks(split), (std::vector<TTrack>{{0, -1}, {0, -1}, {0, -1}, {588, 4703}}));
}

// Mono measures the left channel alone: sound only on the right is a pause then.
TEST(TrackSplit, MonoListensToTheLeftChannelOnly)
{
    std::vector<TStereoSample> frames = ToneAndSilence({{10, -20}, {2, Silent}, {10, -20}});
    const int64_t pauseFirst = 10 * TrackSplitRate, pauseLast = 12 * TrackSplitRate - 1;
    for (int64_t i = pauseFirst; i <= pauseLast; ++i)
        frames[size_t(i)].Right = frames[size_t(i - 2 * TrackSplitRate)].Left;
    TTrackSplit stereo, mono;
    Scan(stereo, frames, TrackSplitRate, {});
    mono.Stereo = false;
    Scan(mono, frames, TrackSplitRate, {});
    EXPECT_EQ(stereo.GetTrackCount(), 1);
    ASSERT_EQ(mono.GetTrackCount(), 2);
    EXPECT_GE(mono.GetTrackStart(1), pauseFirst);
    EXPECT_LE(mono.GetTrackStart(1), pauseLast);
}

// The splitter filters a run of frames at once, in pieces of its own and with a click clipper
// whose delay line moves back to the start of its buffer every few thousand samples: however the
// frames are handed over, the levels and the cuts are those of one frame at a time, clicks and
// mono included.
struct TRunCase {
    const char* Name;
    size_t Run;
    bool Stereo;
};
void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.Name; }
class TrackSplitRuns : public testing::TestWithParam<TRunCase> {};

TEST_P(TrackSplitRuns, EqualFrameByFrame)
{
    const TRunCase& c = GetParam();
    const std::vector<TStereoSample>& frames = NoisySide().Frames;
    TTrackSplit single, runs;
    for (TTrackSplit* split : {&single, &runs}) {
        split->SetSampleRate(NoisySide().Rate);
        split->Stereo = c.Stereo;
        TSettings{.Auto = true}.Apply(*split);
    }
    for (const TStereoSample& f : frames)
        single.AddFrame(f);
    for (size_t at = 0; at < frames.size(); at += c.Run)
        runs.AddFrames(std::span(frames).subspan(at, std::min(c.Run, frames.size() - at)));
    single.Finish();
    runs.Finish();
    ASSERT_GT(single.GetTrackCount(), 1);
    EXPECT_EQ(runs.Levels(), single.Levels());
    EXPECT_EQ(TrackSplitTracks(runs), TrackSplitTracks(single));
}

INSTANTIATE_TEST_SUITE_P(Table, TrackSplitRuns,
                         testing::Values(TRunCase{"OneFrame", 1, true}, TRunCase{"ThreeFrames", 3, true},
                                         TRunCase{"FilterRun", 1024, true}, TRunCase{"OneOverAFilterRun", 1025, true},
                                         TRunCase{"ScanBlock", 4095, true}, TRunCase{"Whole", size_t(-1) / 2, true},
                                         TRunCase{"ScanBlockMono", 4095, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
