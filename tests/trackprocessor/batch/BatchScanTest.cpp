// The scan form finds the tracks a splitter finds in the whole file, and they lie in the
// silences ffmpeg finds; a second scan splits the stored levels without a read; a hidden form
// scans on, a closed or destroyed one does not hang; cancelling forgets a partial read only; a
// file that cannot be read to its end fails the scan with the reason.
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/VclxSpinEdit.h"
#include "samplestore/WavTmpDocument.h"
#include "support/FloatWav.h"
#include "support/Patience.h"
#include "support/RecordSide.h"
#include "support/SignalLoader.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "BatchTestTexts.h"
#include "CountingWavLoad.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

using TScanTracks = std::vector<std::pair<int64_t, int64_t>>;

const bool scanFormKeys = RegisterTxrKeys("arvtrackprocessorbatchwizard.txr", {"ErrTrackScanFailed"});
const bool scanFormWindow = RegisterTxrWindow("TTrackProcessorBatchScanForm", [] {
    // The window may save its place: into the test's own temporary folder.
    static TTrackProcessorBatchCfg cfg((std::filesystem::temp_directory_path() / "scan-form.ini").string(),
                                       "Trackprocessor.BatchWizard");
    auto form = std::make_unique<TTrackProcessorBatchScanForm>(nullptr);
    form->Init(BatchTestTexts(), cfg, nullptr);
    return form;
});

// A record side of four songs with pauses of 1.5 to 4 s between them, made once.
const TRecordSide& ScanSide()
{
    static const TRecordSide side = MakeRecordSide({});
    return side;
}

TScanTracks SplitDirectly(const TRecordSide& aSide, int aPauseMs)
{
    TTrackSplit split;
    split.SetSampleRate(aSide.Rate);
    split.SetPauseLength(aPauseMs);
    split.MinTrackLength = 8000;
    split.AutoTrigger = true;
    split.AddFrames(aSide.Frames);
    split.Finish();
    TScanTracks tracks;
    for (int32_t i = 0; i < split.GetTrackCount(); ++i)
        tracks.emplace_back(split.GetTrackStart(i), split.GetTrackStop(i));
    return tracks;
}

class ScanForm : public testing::Test {
protected:
    ScanForm() { cfg.TimeGrid = 75; }

    // A loader over the side's frames, or the given loader, counted.
    void Open(std::unique_ptr<TWavLoad> aLoader = nullptr)
    {
        if (!aLoader) {
            const TRecordSide& side = ScanSide();
            aLoader = std::make_unique<TSignalLoader>(int64_t(side.Frames.size()), side.Rate,
                                                      [&side](int64_t i) { return side.Frames[size_t(i)]; });
        }
        loader = std::make_unique<TCountingWavLoad>(std::move(aLoader));
        data.Loader = loader.get();
        form = std::make_unique<TTrackProcessorBatchScanForm>(nullptr);
        form->Init(BatchTestTexts(), cfg, &data);
        form->sedPause->SetValue(2000);
        form->sedMinTrackLen->SetValue(8);
        form->OnScanStart = [this](QObject*) { tracks.clear(); };
        form->OnScanTrack = [this](QObject*, int aIndex, int64_t aStart, int64_t aStop) {
            EXPECT_EQ(aIndex, int(tracks.size()));
            tracks.emplace_back(aStart, aStop);
        };
        form->OnScanFinished = [this](QObject*) { ++finished; };
        form->OnScanCancelled = [this](QObject*) { ++cancelled; };
        form->OnScanFailed = [this](QObject*, const QString& aReason) { failure = aReason; };
    }
    // Clicks the start button and waits until the form is at rest again.
    bool Scan()
    {
        const int before = finished;
        QTest::mouseClick(form->BtnStartTrackScan, Qt::LeftButton);
        return QTest::qWaitFor([&] { return finished > before; }, 60000);
    }

    TTempDir home;
    TTrackProcessorBatchCfg cfg{(home.Path() / "settings.ini").string(), "Trackprocessor.BatchWizard"};
    TTrackProcessorBatchWaveFormData data;
    std::unique_ptr<TCountingWavLoad> loader;
    std::unique_ptr<TTrackProcessorBatchScanForm> form;
    TScanTracks tracks;
    int finished = 0, cancelled = 0;
    QString failure;
};

TEST_F(ScanForm, FindsTheSplittersTracksAndSplitsAgainWithoutReading)
{
    Open();
    form->show();
    ASSERT_TRUE(Scan());
    EXPECT_TRUE(form->Result());
    EXPECT_FALSE(form->Scanning());
    EXPECT_EQ(tracks, SplitDirectly(ScanSide(), 2000));
    EXPECT_EQ(form->FoundCount(), int(tracks.size()));
    EXPECT_GT(tracks.size(), 1u);
    EXPECT_TRUE(form->BtnStartTrackScan->isVisible());

    const int reads = loader->Reads;
    form->sedPause->SetValue(3000);
    ASSERT_TRUE(Scan());
    EXPECT_EQ(loader->Reads, reads);
    EXPECT_EQ(tracks, SplitDirectly(ScanSide(), 3000));
    EXPECT_TRUE(form->Result());
    EXPECT_EQ(cancelled, 0);
}

TEST_F(ScanForm, TracksOfARealFileLieInTheSilencesFfmpegFinds)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    const TRecordSide& side = ScanSide();
    const std::string file = (home.Path() / "side.wav").string();
    ASSERT_TRUE(WriteStereoFloatWav(file, side.Rate, side.Frames));
    TWav wav;
    std::unique_ptr<TWavLoad> fileLoader;
    ASSERT_EQ(OpenAudioFile(file, wav, fileLoader), OpenOk);
    Open(std::move(fileLoader));
    ASSERT_TRUE(Scan());
    const TSilenceDetect peer = RunSilenceDetect(file, -60, 1.0, side.Seconds());
    ASSERT_EQ(peer.ExitCode, 0) << peer.Err;
    std::vector<std::pair<double, double>> between;
    for (const auto& silence : peer.Silences)
        if (silence.first > 0.01 && silence.second < side.Seconds() - 0.01)
            between.push_back(silence);
    ASSERT_FALSE(between.empty());
    ASSERT_EQ(tracks.size(), between.size() + 1);
    for (size_t i = 1; i < tracks.size(); ++i) {
        const double cut = double(tracks[i].first) / side.Rate;
        EXPECT_GE(cut, between[i - 1].first - 0.040) << "cut " << i;
        EXPECT_LE(cut, between[i - 1].second + 0.040) << "cut " << i;
        EXPECT_EQ(tracks[i].first, tracks[i - 1].second + 1);
    }
}

TEST_F(ScanForm, HiddenFormScansOnAndClosingOrDestroyingDoesNotWait)
{
    Open();
    form->show();
    form->StartScan();
    form->hide();
    EXPECT_TRUE(form->Scanning());
    ASSERT_TRUE(QTest::qWaitFor([this] { return finished == 1; }, PatienceMs));
    EXPECT_EQ(tracks, SplitDirectly(ScanSide(), 2000));

    Open();
    bool closed = false;
    form->OnClosed = [&closed](QObject*) { closed = true; };
    form->show();
    form->StartScan();
    form->close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(form->Scanning());
    form.reset();   // terminates and waits for the running scan
}

TEST_F(ScanForm, CancelForgetsAPartialReadButKeepsCompleteLevels)
{
    Open();
    form->show();
    // Cancelled as soon as the first tracks came: the splitter is cleared, a new scan reads again.
    form->StartScan();
    ASSERT_TRUE(QTest::qWaitFor([this] { return loader->Reads > 10; }, PatienceMs));
    QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(form->Result());
    EXPECT_FALSE(form->Scanning());
    ASSERT_TRUE(QTest::qWaitFor([this] { return finished == 1; }, PatienceMs));
    loader->Reads = 0;
    ASSERT_TRUE(Scan());
    EXPECT_GT(loader->Reads, 0);
    EXPECT_EQ(tracks, SplitDirectly(ScanSide(), 2000));

    // A second scan cancelled keeps the levels: the next one reads nothing.
    const int reads = loader->Reads;
    form->StartScan();
    QTest::mouseClick(form->BtnCancel, Qt::LeftButton);
    EXPECT_EQ(cancelled, 2);
    ASSERT_TRUE(Scan());
    EXPECT_EQ(loader->Reads, reads);
    EXPECT_EQ(tracks, SplitDirectly(ScanSide(), 2000));
}

TEST_F(ScanForm, EmptyFileFinishesAtOnceWithoutATrack)
{
    Open(std::make_unique<TSignalLoader>(0, 44100, [](int64_t) { return TStereoSample{0, 0}; }));
    ASSERT_TRUE(Scan());
    EXPECT_TRUE(tracks.empty());
    EXPECT_TRUE(form->Result());
    EXPECT_TRUE(failure.isEmpty());
}

TEST_F(ScanForm, FileThatEndsEarlyFailsWithTheReason)
{
    auto damaged = std::make_unique<TSignalLoader>(441000, 44100, [](int64_t) { return TStereoSample{0.5f, 0.5f}; });
    damaged->FailFrom = 200000;
    Open(std::move(damaged));
    ASSERT_TRUE(Scan());
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(form->Result());
    EXPECT_TRUE(failure.contains("196560 of 441000")) << failure.toStdString();   // 48 blocks of 4095
    EXPECT_EQ(form->FailureReason(), failure);
    // Nothing of the part read is kept as the file's levels.
    loader->Reads = 0;
    ASSERT_TRUE(Scan());
    EXPECT_GT(loader->Reads, 0);
}

}   // namespace
