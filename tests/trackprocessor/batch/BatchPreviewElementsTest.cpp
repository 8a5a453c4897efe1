// The preview reads the wizard's ticked files through their elements: what it is told of each
// file, and the frames it reads, as sox wrote them.
#include "trackprocessor/batch/ArvTrackProcessorBatchPreviewElements.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/BatchTestTexts.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// One element is taken through its whole life in the list: described, loaded, read, released and
// finally destroyed while the list still refers to it.
TEST(BatchPreviewElements, ReadsTheTickedFilesThroughTheirElements)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string file = dir.File("side a.wav");
    ASSERT_EQ(SoxTone(file, 48000, 2, 2.0).ExitCode, 0);
    TTrackProcessorBatchCfg cfg(dir.File("settings.ini"), "Trackprocessor.BatchWizard");
    auto element = std::make_unique<TTrackProcessorBatchElement>(nullptr);
    element->Initialise(BatchTestTexts(), file, 12345, cfg);
    ASSERT_TRUE(element->FileLoadOk());
    // Without a scan, this gives the element the one track, starting at frame 0, that the track
    // checks below rely on.
    element->SetSingleTrack();

    TBatchElementPreviewList list({{QStringLiteral("side a.wav"), element.get()}, {QStringLiteral("none"), nullptr}});
    ASSERT_EQ(list.Count(), 1) << "a line without an element is left out";
    EXPECT_EQ(list.FileText(0), "side a.wav");
    ASSERT_TRUE(list.Load(0));
    EXPECT_EQ(list.Rate(0), 48000);
    // Two seconds at 48000 frames a second.
    EXPECT_EQ(list.Frames(0), 96000);
    EXPECT_EQ(list.SpeedRatio(0), 1.0);
    ASSERT_EQ(list.Tracks(0).size(), 1u);
    EXPECT_EQ(list.Tracks(0)[0].Start, 0);
    EXPECT_EQ(list.TrackNames(0).size(), 1u);

    // The samples are interleaved, left then right, so 96000 frames give 192000 values and the
    // left one of frame n is at 2 * n.
    const std::vector<int16_t> sox = SoxSamples16(file, false);
    ASSERT_EQ(sox.size(), 2u * 96000);
    std::array<TStereoSample, 100> frames{};
    ASSERT_EQ(list.Read(0, 50000, frames), 100);
    // Six frames are compared, 0 to 85 in steps of 17, each within one 16-bit step.
    for (size_t i = 0; i < frames.size(); i += 17)
        EXPECT_NEAR(frames[i].Left, sox[2 * (50000 + i)] / 32768.0f, 1.0f / 32768) << i;
    // Only 96000 - 95990 = 10 frames remain for a buffer of 100.
    EXPECT_EQ(list.Read(0, 95990, frames), 10) << "the file ends";
    list.Release(0);

    // The test owns the element, so the list must notice its end.
    element.reset();
    EXPECT_FALSE(list.Load(0)) << "an element freed meanwhile is a file that no longer loads";
    EXPECT_EQ(list.Read(0, 0, frames), 0);
}

}   // namespace
