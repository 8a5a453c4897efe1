/*
 * Runs InsertWithFades and OverlayWithFades on small documents and compares the stored frames with
 * values worked out here from the same patterns or constants. The TEditorDocs fixture makes the
 * waves and supplies the job that a run needs; its host can stop an insert, while an overlay is
 * stopped through the progress sink handed to it. Further tests take a run back through the undo
 * and hold a preview against what the run writes. A run changes the document in place, so whatever
 * is needed for comparison has to be kept beforehand.
 */
#include "editor/InsOvlRoutines.h"

#include "editor/ArvUndo.h"
#include "editor/EditorDocs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A document and a source store of pattern frames, both in memory.
struct TInsOvlDocs {
    // The source gets a different pattern from the document, so a frame taken from the wrong store
    // shows. The copy in before comes from the pattern and not from wav, which keeps it
    // independent of the store under test.
    explicit TInsOvlDocs(int64_t aDocument, int64_t aSourceStore, bool aSourceStereo = true)
    {
        docs.Make(wav, TEditorDocs::Pattern(aDocument));
        docs.Make(source, TEditorDocs::Pattern(aSourceStore, 1), aSourceStereo);
        before = TEditorDocs::Pattern(aDocument);
    }
    TInsOvlSource Source(int64_t aOffset, int64_t aSize) const
    {
        // The store is lent as a raw pointer and stays owned by this object, so the returned
        // source must not outlive it.
        return {source.Store.get(), aOffset, aSize, source.Stereo};
    }
    // The index counts from the start of the store, so callers add the source offset themselves.
    static TStereoSample Src(int64_t aIndex) { return TestFrame(aIndex, 1); }
    // The document's frames From .. To - 1 as they were.
    void Keep(std::vector<TStereoSample>& aTo, int64_t aFrom, int64_t aUntil) const
    {
        // The end is exclusive: equal bounds add nothing, as when the insert position is the
        // document's end and Keep(expected, 20, 20) runs. Both bounds must lie within 0 and the
        // old length.
        aTo.insert(aTo.end(), before.begin() + aFrom, before.begin() + aUntil);
    }

    // Declared first, so it is destroyed last and outlives the two waves made through it.
    TEditorDocs docs;
    TWav wav;
    TWav source;
    std::vector<TStereoSample> before;
};

class CountingSink final : public TProgressSink {
public:
    int StopAt = -1;
    int Reports = 0;
    // The count before this report is compared, so StopAt = 0 stops at the first report and -1
    // matches none. The counter goes up on the stopping report too.
    bool Report(const TTaskProgress&) override { return Reports++ != StopAt; }
};

// The blends here may round differently from the routine's own arithmetic, so the channels are
// compared with a small tolerance.
bool Near(TStereoSample a, TStereoSample b)
{
    return std::abs(a.Left - b.Left) < 1e-6f && std::abs(a.Right - b.Right) < 1e-6f;
}
// The two weights add up to 1. Source 0.2 over document 0.25 at weight 0.5 gives 0.225.
TStereoSample Blend(TStereoSample aSource, TStereoSample aDocument, double aSourceWeight)
{
    return {float(aSourceWeight * aSource.Left + (1 - aSourceWeight) * aDocument.Left),
            float(aSourceWeight * aSource.Right + (1 - aSourceWeight) * aDocument.Right)};
}

// Source frames 5..14 of a 30-frame store go in at frame 6 of a 20-frame document, with linear
// fades: the plain parts are the source and document frames bit for bit, the joins are blends
// whose weights come from the fade lengths, and nothing outside the source range is used.
struct TInsertCase {
    const char* Name;
    int64_t Position, TopGap, EndGap;
    // The source size less both joins, as a joined frame replaces a document frame: 10 - 2 - 3 = 5
    // for BothFades.
    int64_t Growth;
    std::vector<double> FadeIn;    // the source's weight over the fade-in
    std::vector<double> FadeOut;   // the source's weight over the fade-out
};

class InsertWithFadesAt : public testing::TestWithParam<TInsertCase> {};

TEST_P(InsertWithFadesAt, PutsExactlyTheSourceRangeBetweenTheJoins)
{
    const TInsertCase& c = GetParam();
    constexpr int64_t Offset = 5, Size = 10;
    TInsOvlDocs d(20, 30);
    TRangeJob job = d.docs.Job();
    TInsOvlSettings settings;
    settings.Position = c.Position;
    settings.TopGap = c.TopGap;
    settings.EndGap = c.EndGap;
    settings.FadeLog = false;
    const TRangeResult result = InsertWithFades(d.wav, d.Source(Offset, Size), settings, {}, job);
    ASSERT_EQ(result.Task, TTaskOutcome::Done) << result.Task.Reason();
    EXPECT_EQ(result.Frames, c.Growth);

    // The join lengths come from the weight lists and not from the gaps, because a fade-out can be
    // shorter than its EndGap.
    const int64_t s = c.Position, fadeIn = int64_t(c.FadeIn.size()), fadeOut = int64_t(c.FadeOut.size());
    std::vector<TStereoSample> expected;
    // For BothFades: document 0..5 stay, source 5..6 blend over document 6..7, source 7..11 go in
    // plain, source 12..14 blend over document 8..10, and document 11..19 follow. That makes 6 + 2
    // + 5 + 3 + 9 = 25 frames.
    d.Keep(expected, 0, s);
    for (int64_t k = 0; k < fadeIn; ++k)
        expected.push_back(Blend(TInsOvlDocs::Src(Offset + k), d.before[size_t(s + k)], c.FadeIn[size_t(k)]));
    for (int64_t k = fadeIn; k < Size - fadeOut; ++k)
        expected.push_back(TInsOvlDocs::Src(Offset + k));
    for (int64_t k = 0; k < fadeOut; ++k)
        expected.push_back(Blend(TInsOvlDocs::Src(Offset + Size - fadeOut + k), d.before[size_t(s + fadeIn + k)],
                                 c.FadeOut[size_t(k)]));
    d.Keep(expected, s + fadeIn + fadeOut, 20);
    ASSERT_EQ(d.wav.NumSamples, int64_t(expected.size()));
    for (int64_t i = 0; i < d.wav.NumSamples; ++i)
        EXPECT_TRUE(Near(d.wav.Store->GetFrame(i), expected[size_t(i)])) << "frame " << i;
}

// Fade-in weights are k / TopGap, starting at 0; fade-out weights divide by the length plus one,
// so three frames give 0.75, 0.5, 0.25. At position 17 the fade-in takes frames 17 and 18 and
// leaves just frame 19, so the fade-out of 4 shrinks to one frame with the weight of a one-frame
// join, 0.5. At position 20 nothing follows and the fade-out disappears.
INSTANTIATE_TEST_SUITE_P(Table, InsertWithFadesAt,
                         testing::Values(TInsertCase{"NoGapsInsertsTheSourceRangeOnly", 6, 0, 0, 10, {}, {}},
                                         TInsertCase{"EndGapOneIsAHalfwayJoin", 6, 0, 1, 9, {}, {0.5}},
                                         TInsertCase{"BothFades", 6, 2, 3, 5, {0, 0.5}, {0.75, 0.5, 0.25}},
                                         TInsertCase{"AppendedAtTheEnd", 20, 0, 4, 10, {}, {}},
                                         TInsertCase{"FadeOutShortenedToWhatFollows", 17, 2, 4, 7, {0, 0.5}, {0.5}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(InsertWithFades, GapsThatLeaveNothingChangeNothing)
{
    TInsOvlDocs d(20, 30);
    TRangeJob job = d.docs.Job();
    TArvUndo undo;
    TInsOvlSettings settings;
    // The gaps of 6 and 4 use up the ten source frames, leaving no plain frame between the joins.
    // The run then counts as done with no growth, writes no blends and leaves no undo step.
    settings.TopGap = 6;
    settings.EndGap = 4;
    const TRangeResult result = InsertWithFades(d.wav, d.Source(0, 10), settings, {&undo, 0, 19}, job);
    EXPECT_EQ(result.Task, TTaskOutcome::Done);
    EXPECT_EQ(result.Frames, 0);
    EXPECT_TRUE(HoldsFrames(d.wav, d.before));
    EXPECT_FALSE(undo.CanUndo());
}

TEST(InsertWithFades, UndoGivesTheDocumentBackAndARefusedCopyChangesNothing)
{
    TInsOvlDocs d(20, 30);
    TInsOvlSettings settings;
    settings.Position = 4;
    settings.TopGap = 3;
    settings.EndGap = 2;
    TArvUndo undo;
    {
        d.docs.Host.StopAtReport = 0;   // the first copy for undo is stopped
        TRangeJob job = d.docs.Job();
        const TRangeResult refused = InsertWithFades(d.wav, d.Source(2, 12), settings, {&undo, 0, 19}, job);
        EXPECT_EQ(refused.Task, TTaskOutcome::Cancelled);
        EXPECT_TRUE(HoldsFrames(d.wav, d.before));
        EXPECT_FALSE(undo.CanUndo());
        // Whatever the refused run left in the flag is cleared, so the last check shows that the
        // undo brings back the unmodified state from before the second run.
        d.wav.Modified = false;
    }
    d.docs.Host.StopAtReport = -1;
    TRangeJob job = d.docs.Job();
    const TRangeResult result = InsertWithFades(d.wav, d.Source(2, 12), settings, {&undo, 0, 19}, job);
    ASSERT_EQ(result.Task, TTaskOutcome::Done) << result.Task.Reason();
    // 20 document frames plus 12 source frames, less joins of 3 and 2.
    ASSERT_EQ(d.wav.NumSamples, 27);
    TUndoSelection selection;
    ASSERT_EQ(undo.Undo(d.wav, job, selection), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(d.wav, d.before));
    EXPECT_FALSE(d.wav.Modified);
}

TEST(InsertWithFades, AStereoSourceIsAveragedIntoAMonoDocument)
{
    TEditorDocs docs;
    TWav wav, source;
    docs.Make(wav, std::vector<TStereoSample>(4, {0.25f, 0.25f}), false);
    docs.Make(source, std::vector<TStereoSample>(4, {0.5f, -0.1f}));
    TRangeJob job = docs.Job();
    TInsOvlSettings settings;
    settings.Position = 2;
    settings.EndGap = 1;
    settings.FadeLog = false;
    // The average of 0.5 and -0.1 is 0.2, which is what the plain frames 2..4 hold. Frame 5 is the
    // one-frame join: half of 0.2 plus half of 0.25 is 0.225. The length is 4 + 4 - 1 = 7.
    ASSERT_EQ(InsertWithFades(wav, {source.Store.get(), 0, 4, true}, settings, {}, job).Task, TTaskOutcome::Done);
    ASSERT_EQ(wav.NumSamples, 7);
    EXPECT_TRUE(Near(wav.Store->GetFrame(2), {0.2f, 0.2f}));
    EXPECT_TRUE(Near(wav.Store->GetFrame(5), {0.225f, 0.225f}));   // halfway into the document
}

// A source of 100 frames laid over a 50-frame document from frame 20 ("10 s at 2 s into 5 s").
TEST(OverlayWithFades, MakeLongerDecidesWhetherTheSourceRunsOn)
{
    for (const bool longer : {true, false}) {
        SCOPED_TRACE(longer ? "make longer" : "keep the length");
        TInsOvlDocs d(50, 100);
        TArvUndo undo;
        CountingSink sink;
        TRangeJob job = d.docs.Job();
        TInsOvlSettings settings;
        settings.Position = 20;
        settings.MakeLonger = longer;
        const TRangeResult result =
            OverlayWithFades(d.wav, d.Source(0, 100), settings, {&undo, 0, 49}, "overlay", sink, job);
        ASSERT_EQ(result.Task, TTaskOutcome::Done) << result.Task.Reason();
        // The source would end at 20 + 100 = 120. Without MakeLonger it is cut at the document's
        // 50 frames, so source frames 0..29 are used.
        ASSERT_EQ(d.wav.NumSamples, longer ? 120 : 50);
        EXPECT_EQ(result.Frames, longer ? 70 : 0);
        for (int64_t i = 0; i < d.wav.NumSamples; ++i) {
            // Either side counts as silence where it has no frame: frame 10 is the document alone,
            // frame 49 adds source frame 29, and frame 50 is source frame 30 alone.
            const TStereoSample doc = i < 50 ? d.before[size_t(i)] : TStereoSample{0, 0};
            const TStereoSample src = i < 20 ? TStereoSample{0, 0} : TInsOvlDocs::Src(i - 20);
            ASSERT_TRUE(Near(d.wav.Store->GetFrame(i), {doc.Left + src.Left, doc.Right + src.Right})) << i;
        }
        TUndoSelection selection;
        ASSERT_EQ(undo.Undo(d.wav, job, selection), TTaskOutcome::Done);
        EXPECT_TRUE(HoldsFrames(d.wav, d.before));
    }
}

// A document at 0.75 under a source at 0.5 (a mono source: its right channel is never read).
struct TOverlayCase {
    const char* Name;
    int Volume;
    bool CrossFade;
    bool SourceStereo;
    std::array<bool, 2> Channels;
    TStereoSample Expected;   // in the full-gain part
};

class OverlayLevels : public testing::TestWithParam<TOverlayCase> {};

TEST_P(OverlayLevels, MixOrCrossFadeInTheFullGainPart)
{
    const TOverlayCase& c = GetParam();
    TEditorDocs docs;
    TWav wav, source;
    docs.Make(wav, std::vector<TStereoSample>(20, {0.75f, 0.75f}));
    // The -1.0 gives a wrong use of the right channel away: averaging it with 0.5 would yield
    // -0.25.
    docs.Make(source, std::vector<TStereoSample>(20, {0.5f, c.SourceStereo ? 0.5f : -1.0f}), c.SourceStereo);
    CountingSink sink;
    TRangeJob job = docs.Job();
    TInsOvlSettings settings;
    settings.Position = 2;
    settings.TopGap = 4;
    settings.EndGap = 4;
    settings.FadeLog = false;
    settings.Volume = c.Volume;
    settings.CrossFade = c.CrossFade;
    settings.Channels = c.Channels;
    ASSERT_EQ(OverlayWithFades(wav, {source.Store.get(), 0, 10, c.SourceStereo}, settings, {}, "o", sink, job).Task,
              TTaskOutcome::Done);
    EXPECT_TRUE(Near(wav.Store->GetFrame(1), {0.75f, 0.75f}));
    EXPECT_TRUE(Near(wav.Store->GetFrame(2), {0.75f, 0.75f}));   // the fade-in starts at 0
    // The ten source frames lie over document frames 2..11. The fades of 4 cover 2..5 and 8..11,
    // which leaves 6 and 7 at full gain.
    for (int64_t i = 6; i <= 7; ++i)
        EXPECT_TRUE(Near(wav.Store->GetFrame(i), c.Expected)) << i;
    // An overlay's fade-out reaches 0 on its last source frame, unlike an insert's join, whose
    // last weight stays above 0.
    EXPECT_TRUE(Near(wav.Store->GetFrame(11), {0.75f, 0.75f}));   // the fade-out ends at 0
    EXPECT_TRUE(Near(wav.Store->GetFrame(12), {0.75f, 0.75f}));
}

// Volume 32767 is a gain of 1. Mixing adds, 0.75 + 0.5 = 1.25, and is not clipped; a cross-fade
// weighs the document by 1 less the gain. For 16384 the gain is about 0.500015, so 0.75 - 0.25 *
// 0.500015 = 0.624996. A channel that is not chosen keeps the document's 0.75.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayLevels,
    testing::Values(TOverlayCase{"MixPassesFullScale", 32767, false, true, {true, true}, {1.25f, 1.25f}},
                    TOverlayCase{"CrossFadeReplaces", 32767, true, true, {true, true}, {0.5f, 0.5f}},
                    TOverlayCase{"HalfVolumeCrossFade", 16384, true, true, {true, true}, {0.6249962f, 0.6249962f}},
                    TOverlayCase{"MonoSourceFeedsBothChannels", 32767, true, false, {true, true}, {0.5f, 0.5f}},
                    TOverlayCase{"OnlyTheChosenChannel", 32767, true, false, {false, true}, {0.75f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.Name); });

// What a preview plays is what the run then writes, frame for frame, and silence after it. Source
// frames 3..32 of a 40-frame store over a 25-frame document.
struct TResultCase {
    const char* Name;
    bool Overlay;
    int64_t Position, TopGap, EndGap;
    bool MakeLonger, CrossFade, DocumentStereo, SourceStereo, Mono;
    std::array<bool, 2> Channels;
};

class InsOvlResultOf : public testing::TestWithParam<TResultCase> {};

TEST_P(InsOvlResultOf, PlaysWhatTheRunWrites)
{
    const TResultCase& c = GetParam();
    TEditorDocs docs;
    TWav wav, source;
    docs.Make(wav, TEditorDocs::Pattern(25), c.DocumentStereo);
    docs.Make(source, TEditorDocs::Pattern(40, 1), c.SourceStereo);
    // The range leaves store frames at both ends, 0..2 and 33..39, so reading outside it would
    // bring in pattern frames that do not belong.
    const TInsOvlSource from{source.Store.get(), 3, 30, c.SourceStereo};
    TInsOvlSettings settings;
    settings.Position = c.Position;
    settings.TopGap = c.TopGap;
    settings.EndGap = c.EndGap;
    settings.MakeLonger = c.MakeLonger;
    settings.Volume = 20000;
    settings.CrossFade = c.CrossFade;
    settings.Mono = c.Mono;
    settings.Channels = c.Channels;
    const TInsOvlResult preview(wav, from, settings, c.Overlay);
    std::vector<TStereoSample> played;
    // The frames are collected before the run, because the run writes into the same wav the
    // preview was built from. Three more are asked for past the end to check the silence there.
    for (int64_t i = 0; i < preview.Length() + 3; ++i)
        played.push_back(preview.Frame(i));

    CountingSink sink;
    TRangeJob job = docs.Job();
    const TRangeResult run = c.Overlay ? OverlayWithFades(wav, from, settings, {}, "o", sink, job)
                                       : InsertWithFades(wav, from, settings, {}, job);
    ASSERT_EQ(run.Task, TTaskOutcome::Done) << run.Task.Reason();
    ASSERT_EQ(preview.Length(), wav.NumSamples);
    for (int64_t i = 0; i < wav.NumSamples; ++i) {
        TStereoSample written = wav.Store->GetFrame(i);
        // For a mono document the left channel counts for both sides, as the preview is expected
        // to play it.
        if (!c.DocumentStereo)
            written.Right = written.Left;
        ASSERT_TRUE(SameFrame(played[size_t(i)], written)) << "frame " << i;
    }
    for (int64_t i = wav.NumSamples; i < int64_t(played.size()); ++i)
        EXPECT_TRUE(SameFrame(played[size_t(i)], {0, 0})) << "frame " << i;
}

// With 25 document frames, the insert at 20 has 22..24 left after its fade-in, so its EndGap of 9
// shrinks to 3. An overlay that may lengthen the document ends at its position plus 30, for
// example 40 from position 10; OverlayCutAtTheEnd stays at 25.
INSTANTIATE_TEST_SUITE_P(
    Table, InsOvlResultOf,
    testing::Values(
        TResultCase{"InsertWithBothFades", false, 6, 4, 5, true, false, true, true, false, {true, true}},
        TResultCase{"InsertWithoutFades", false, 0, 0, 0, true, false, true, true, false, {true, true}},
        TResultCase{"InsertWithTheFadeOutShortened", false, 20, 2, 9, true, false, true, true, false, {true, true}},
        TResultCase{"InsertIntoAMonoDocument", false, 6, 3, 3, true, false, false, true, false, {true, true}},
        TResultCase{"OverlayInside", true, 2, 3, 3, true, false, true, true, false, {true, true}},
        TResultCase{"OverlayMadeLonger", true, 10, 4, 6, true, true, true, false, false, {true, true}},
        TResultCase{"OverlayCutAtTheEnd", true, 10, 4, 6, false, false, true, true, true, {false, true}},
        TResultCase{"OverlayOnAMonoDocument", true, 5, 2, 2, true, true, false, true, false, {true, true}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(OverlayWithFades, AStopEndsItAsCancelled)
{
    TInsOvlDocs d(10, 10);
    CountingSink sink;
    sink.StopAt = 0;
    TRangeJob job = d.docs.Job();
    TInsOvlSettings settings;
    const TRangeResult result = OverlayWithFades(d.wav, d.Source(0, 10), settings, {}, "o", sink, job);
    EXPECT_EQ(result.Task, TTaskOutcome::Cancelled);
    // A single report means the overlay does not ask the sink again once it has said stop. The
    // document's frames are not checked here.
    EXPECT_EQ(sink.Reports, 1);
}

}   // namespace
