// What the batch preview plays: start and end snippets of each track with faded edges and a
// second of silence between them, resampled to 44,100 Hz, looping over the files; the window's
// changes become due only once the device has played up to them.
#include "trackprocessor/batch/ArvTrackProcessorBatchPreviewPlay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float PreviewLevel = 0.5f;

// Files of a constant level, so that fades and silences show in the output.
class TLevelFiles : public TBatchPreviewFiles {
public:
    struct TFile {
        int Rate = 44100;
        int64_t Frames = 0;
        std::vector<TBatchTrackSpan> Tracks;
    };
    std::vector<TFile> List;
    std::vector<int> Loads;

    int Count() const override { return int(List.size()); }
    bool Load(int aIndex) override
    {
        Loads.push_back(aIndex);
        return true;
    }
    void Release(int) override {}
    int Rate(int aIndex) const override { return List[size_t(aIndex)].Rate; }
    int64_t Frames(int aIndex) const override { return List[size_t(aIndex)].Frames; }
    double SpeedRatio(int) const override { return 1.0; }
    std::vector<TBatchTrackSpan> Tracks(int aIndex) const override { return List[size_t(aIndex)].Tracks; }
    int64_t Read(int aIndex, int64_t aPosition, std::span<TStereoSample> aBuffer) override
    {
        const int64_t n = std::min<int64_t>(int64_t(aBuffer.size()), List[size_t(aIndex)].Frames - aPosition);
        for (int64_t i = 0; i < n; ++i)
            aBuffer[size_t(i)] = {PreviewLevel, PreviewLevel};
        return std::max<int64_t>(n, 0);
    }
};

// A device that takes Room frames per tick, then is full.
struct TCapture {
    std::vector<TStereoSample> Frames;
    size_t Room = 0;
    TBatchPreviewSink Sink()
    {
        return {[this](std::span<const TStereoSample> aFrames) {
                    if (aFrames.size() > Room)
                        return false;
                    Room -= aFrames.size();
                    Frames.insert(Frames.end(), aFrames.begin(), aFrames.end());
                    return true;
                },
                {}};
    }
};

void PlayFrames(TBatchPreviewPlayer& aPlayer, TCapture& aCapture, size_t aCount)
{
    while (aCapture.Frames.size() < aCount) {
        aCapture.Room = 44100;
        aPlayer.Play(aCapture.Sink());
    }
}

// Lengths of the runs of sound and silence, from the start.
std::vector<size_t> Runs(const std::vector<TStereoSample>& aFrames)
{
    std::vector<size_t> runs;
    bool sound = true;
    size_t length = 0;
    for (const TStereoSample& f : aFrames) {
        if ((f.Left != 0) != sound) {
            runs.push_back(length);
            length = 0;
            sound = !sound;
        }
        ++length;
    }
    runs.push_back(length);
    return runs;
}

TEST(BatchPreviewPlay, LongTrackPlaysFadedStartAndEndSnippetsWithASecondBetween)
{
    TLevelFiles files;
    files.List = {{44100, 44100 * 400, {{44100 * 10, 44100 * 310 - 1}}}};
    TBatchPreviewPlayer player(files);
    ASSERT_TRUE(player.Start());
    TCapture capture;
    PlayFrames(player, capture, 2 * 441000 + 44100 + 44100);
    const std::vector<size_t> runs = Runs(capture.Frames);
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0], 441000u);
    EXPECT_EQ(runs[1], 44100u);
    EXPECT_EQ(runs[2], 441000u);
    EXPECT_EQ(runs[3], 44100u);

    const std::vector<TStereoSample>& f = capture.Frames;
    EXPECT_NEAR(f[0].Left, PreviewLevel * 0.00003, 1e-6);   // -90.46 dB at the edge
    EXPECT_NEAR(f[4410].Left, PreviewLevel * std::pow(10.0, 0.05 * -90.46 / 2), 1e-4);
    EXPECT_FLOAT_EQ(f[8819].Left, PreviewLevel);   // the fade spans one 0.2 s block
    EXPECT_FLOAT_EQ(f[8820].Left, PreviewLevel);
    EXPECT_FLOAT_EQ(f[441000 - 8820].Left, PreviewLevel);   // the fade-out block's first frame
    EXPECT_NEAR(f[441000 - 1].Left, PreviewLevel * 0.00003, 1e-6);
}

TEST(BatchPreviewPlay, ShortTrackPlaysOnlyItsStartAndTheFilesLoop)
{
    TLevelFiles files;
    files.List = {{44100, 44100 * 60, {{0, 44100 * 15 - 1}}}, {44100, 44100 * 60, {}}};
    TBatchPreviewPlayer player(files);
    player.SetSeconds(2);
    ASSERT_TRUE(player.Start());
    TCapture capture;
    PlayFrames(player, capture, 4 * (88200 + 44100));
    const std::vector<size_t> runs = Runs(capture.Frames);
    ASSERT_GE(runs.size(), 6u);
    EXPECT_EQ(runs[0], 88200u);   // the 15 s track: start snippet only
    EXPECT_EQ(runs[2], 88200u);   // the file without tracks: its start
    EXPECT_EQ(runs[4], 88200u);   // and the first file again
    EXPECT_EQ(files.Loads, (std::vector<int>{0, 1, 0}));
}

TEST(BatchPreviewPlay, ResamplesOtherRatesToTheDeviceRate)
{
    TLevelFiles files;
    files.List = {{48000, 48000 * 60, {{0, 48000 * 60 - 1}}}};
    TBatchPreviewPlayer player(files);
    player.SetSeconds(2);
    ASSERT_TRUE(player.Start());
    TCapture capture;
    PlayFrames(player, capture, 300000);
    // Two seconds of the file and one of silence last three seconds at 44,100 Hz: from the middle
    // of one fade-in to the middle of the next.
    const std::vector<TStereoSample>& f = capture.Frames;
    auto rising = [&f](size_t aFrom) {
        while (aFrom < f.size() && f[aFrom].Left < PreviewLevel / 2)
            ++aFrom;
        return aFrom;
    };
    const size_t first = rising(0);
    size_t quiet = first + 88200;
    while (quiet < f.size() && std::fabs(f[quiet].Left) > 0.01f)
        ++quiet;
    EXPECT_NEAR(double(rising(quiet) - first), 132300.0, 5.0);
}

TEST(BatchPreviewPlay, ShowsBecomeDueWhenPlayedAndJumpsFollowThem)
{
    TLevelFiles files;
    files.List = {{44100, 44100 * 400, {{0, 44100 * 100 - 1}, {44100 * 100, 44100 * 200 - 1}}},
                  {44100, 44100 * 100, {}}};
    TBatchPreviewPlayer player(files);
    ASSERT_TRUE(player.Start());
    const std::vector<TBatchPreviewShow> first = player.DueShows(0);
    EXPECT_EQ(first, (std::vector<TBatchPreviewShow>{{TBatchPreviewTarget::StartGauge, 0},
                                                     {TBatchPreviewTarget::StopGauge, 0},
                                                     {TBatchPreviewTarget::FileList, 0},
                                                     {TBatchPreviewTarget::FileList, -1}}));
    TCapture capture;
    PlayFrames(player, capture, 88200);
    // A second into the first snippet of 10 s, the gauge shows 10 %, not what is buffered ahead.
    int gauge = -1;
    for (const TBatchPreviewShow& show : player.DueShows(44100))
        if (show.Target == TBatchPreviewTarget::StartGauge)
            gauge = show.Value;
    EXPECT_GE(gauge, 8);
    EXPECT_LE(gauge, 12);

    player.JumpToFile(1);
    EXPECT_EQ(player.FileIndex(), 0);
    player.DueShows(int64_t(capture.Frames.size()));
    EXPECT_EQ(player.FileIndex(), 1);
    player.JumpToFile(0);
    player.JumpToTrack(1);
    player.DueShows(int64_t(capture.Frames.size()));
    EXPECT_EQ(player.FileIndex(), 0);
    EXPECT_EQ(player.TrackIndex(), 1);
}

TEST(BatchPreviewPlay, TheRingKeepsTheNewestThousand)
{
    TBatchPreviewEventRing ring;
    for (int i = 0; i < 1005; ++i)
        ring.Push(i, TBatchPreviewTarget::TrackList, i);
    TBatchPreviewShow show;
    ASSERT_TRUE(ring.PopDue(2000, show));
    EXPECT_EQ(show.Value, 6);   // five overwritten, and one slot stays free between the ends
    EXPECT_FALSE(ring.PopDue(5, show));
}

}   // namespace
