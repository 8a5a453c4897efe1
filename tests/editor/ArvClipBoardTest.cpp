#include "editor/ArvClipBoard.h"

#include "editor/EditorDocs.h"

#include <gtest/gtest.h>

namespace {

TEST(ArvClipBoard, EmptyPasteLeavesTheDocumentAlone)
{
    TEditorDocs docs;
    TWav wav;
    const auto frames = TEditorDocs::Pattern(100);
    docs.Make(wav, frames);
    TArvClipBoard clipboard;
    TRangeJob job = docs.Job();
    const TRangeResult r = clipboard.Paste(wav, 10, job);
    EXPECT_EQ(r.Frames, 0);
    EXPECT_EQ(r.Task.Outcome(), TTaskOutcome::Done);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_FALSE(wav.Modified);
    EXPECT_EQ(docs.Host.Reports, 0);
}

// An empty document takes the format of the document the frames came from; the frames keep
// their values.
TEST(ArvClipBoard, PasteIntoAnEmptyDocumentTakesTheSourceFormat)
{
    TEditorDocs docs;
    TWav source, target;
    // A mono document holds each sample in both channels.
    auto frames = TEditorDocs::Pattern(3000);
    for (TStereoSample& f : frames)
        f.Right = f.Left;
    docs.Make(source, frames, false);
    source.Frequency = 22050;
    source.BitsPerSample = 24;
    docs.Make(target, {});
    TArvClipBoard clipboard;
    TRangeJob job = docs.Job();
    ASSERT_EQ(clipboard.Copy(source, 1000, 2999, job).Frames, 2000);
    EXPECT_EQ(clipboard.Frequency(), 22050);
    EXPECT_FALSE(clipboard.Stereo());

    EXPECT_EQ(clipboard.Paste(target, 0, job).Frames, 2000);
    EXPECT_EQ(target.Frequency, 22050);
    EXPECT_EQ(target.BitsPerSample, 24);
    EXPECT_FALSE(target.Stereo);
    EXPECT_TRUE(target.Modified);
    EXPECT_TRUE(HoldsFrames(target, std::vector<TStereoSample>(frames.begin() + 1000, frames.end())));
}

// A cut stopped during its copy leaves the clipboard empty and the document unchanged; a delete
// never touches what the clipboard holds.
TEST(ArvClipBoard, FailedCutEmptiesItAndDeleteKeepsIt)
{
    TEditorDocs docs;
    TWav wav;
    const auto frames = TEditorDocs::Pattern(200000);
    docs.Make(wav, frames);
    TArvClipBoard clipboard;
    TRangeJob job = docs.Job();
    ASSERT_EQ(clipboard.Copy(wav, 0, 99, job).Frames, 100);

    docs.Host.StopAtReport = docs.Host.Reports;
    const TRangeResult cut = clipboard.Cut(wav, 0, 150000, job);
    EXPECT_EQ(cut.Frames, RangeCopyFailed);
    EXPECT_EQ(cut.Task.Outcome(), TTaskOutcome::Cancelled);
    EXPECT_EQ(clipboard.Length(), 0);
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_FALSE(wav.Modified);

    ASSERT_EQ(clipboard.Copy(wav, 500, 599, job).Frames, 100);
    EXPECT_EQ(clipboard.DeleteRange(wav, 0, 999, job).Frames, 1000);
    EXPECT_EQ(clipboard.Length(), 100);
    for (int64_t i = 0; i < 100; ++i)
        ASSERT_TRUE(SameFrame(clipboard.Buffer().GetFrame(i), frames[size_t(500 + i)])) << i;
    EXPECT_TRUE(HoldsFrames(wav, std::vector<TStereoSample>(frames.begin() + 1000, frames.end())));
}

}   // namespace
