// The preview window through a sink of the test's own on the test sound server: what it plays
// (snippets, fades, silences, the pitch of another rate), its keys, and a device that will not
// open.
#include "trackprocessor/batch/ArvTrackProcessorBatchPreview.h"

#include "controls/VclxSpinEdit.h"
#include "support/Patience.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/BatchTestTexts.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/Signals.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr int PfDeviceRate = 44100;
constexpr int16_t PfFullLevel = 16384;   // the files' constant level of one half

const bool previewFormTexts = RegisterTxrKeys(
    "arvtrackprocessorbatchwizard.txr", {"PreviewCaption", "Track", "ErrPreviewDevice", "ErrPreviewDeviceNoReason"});

// Files made of a formula, each with its tracks and names.
class TPfFiles final : public TBatchPreviewList {
public:
    struct TFile {
        int Rate = PfDeviceRate;
        int64_t Frames = 0;
        std::vector<TBatchTrackSpan> Tracks;
        std::function<float(int64_t)> Value;
    };
    explicit TPfFiles(std::vector<TFile> aFiles) : files(std::move(aFiles)) {}

    int Count() const override { return int(files.size()); }
    bool Load(int) override { return true; }
    void Release(int) override {}
    int Rate(int aIndex) const override { return files[size_t(aIndex)].Rate; }
    int64_t Frames(int aIndex) const override { return files[size_t(aIndex)].Frames; }
    double SpeedRatio(int) const override { return 1.0; }
    std::vector<TBatchTrackSpan> Tracks(int aIndex) const override { return files[size_t(aIndex)].Tracks; }
    int64_t Read(int aIndex, int64_t aPosition, std::span<TStereoSample> aBuffer) override
    {
        const TFile& f = files[size_t(aIndex)];
        const int64_t n = std::clamp<int64_t>(f.Frames - aPosition, 0, int64_t(aBuffer.size()));
        for (int64_t i = 0; i < n; ++i) {
            const float x = f.Value(aPosition + i);
            aBuffer[size_t(i)] = {x, x};
        }
        return n;
    }
    QString FileText(int aIndex) const override { return QStringLiteral("file%1.wav").arg(aIndex + 1); }
    std::vector<std::string> TrackNames(int aIndex) const override
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < files[size_t(aIndex)].Tracks.size(); ++i)
            names.push_back("  Song " + std::to_string(i + 1) + "  ");
        return names;
    }

private:
    std::vector<TFile> files;
};

class BatchPreviewForm : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << "no test sound server: " << why;
        ASSERT_TRUE(sink.Loaded()) << sink.Why();
        cfg.DriverMode = TWavIOFactoryType::SoundServer;
        cfg.PlaybackDevice = SoundServerDeviceIndex(TSoundDirection::Playback, sink.Name());
        ASSERT_GE(cfg.PlaybackDevice, 0);
    }
    // A device that does not open says why in a box, which only the test that expects it
    // answers: the others stop before a box could wait for an answer (their callers wrap this in
    // ASSERT_NO_FATAL_FAILURE).
    void Open(std::vector<TPfFiles::TFile> aFiles, int aSeconds, bool aDeviceOpens = true)
    {
        form.Initialise(BatchTestTexts(), cfg, std::make_unique<TPfFiles>(std::move(aFiles)));
        form.sedPlaySeconds->SetValue(aSeconds);
        form.open();
        if (aDeviceOpens) {
            ASSERT_EQ(form.DeviceFailure().toStdString(), "") << "the device did not open";
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, PatienceMs));
    }
    // The left channel the sink played, from its first sound on, once Frames of it are there.
    std::vector<int16_t> Heard(TSinkMonitor& aMonitor, size_t aFrames)
    {
        std::vector<int16_t> left;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PatienceMs);
        while (left.size() < aFrames && std::chrono::steady_clock::now() < end) {
            QTest::qWait(50);
            const std::vector<int16_t>& captured = aMonitor.Samples();
            left.clear();
            for (size_t at = 0; at + 1 < captured.size(); at += 2)
                if (!left.empty() || captured[at] != 0)
                    left.push_back(captured[at]);
        }
        return left;
    }

    const TTempDir dir;
    TTrackProcessorBatchCfg cfg{dir.File("settings.ini"), "Trackprocessor.BatchWizard"};
    const TOwnPulseServer server;
    TPulseTestSink sink{"arv_batchpreview"};
    TTrackProcessorBatchPreviewForm form{nullptr};
};

// Where a run of full-level frames begins, from From on; the end when there is none.
size_t PfFullRun(const std::vector<int16_t>& aLeft, size_t aFrom)
{
    while (aFrom < aLeft.size() && std::abs(aLeft[aFrom] - PfFullLevel) > 1)
        ++aFrom;
    return aFrom;
}
size_t PfRunEnd(const std::vector<int16_t>& aLeft, size_t aFrom)
{
    while (aFrom < aLeft.size() && std::abs(aLeft[aFrom] - PfFullLevel) <= 1)
        ++aFrom;
    return aFrom;
}

// A ten-second track in a twelve-second file, with two-second snippets: its start, a second of
// silence, its end, a second of silence, its start again. Each snippet fades over one block of
// a fifth of a second, 8820 frames, from -90.46 dB linearly in dB; the lists show the file and
// its track.
TEST_F(BatchPreviewForm, PlaysFadedSnippetsWithASecondOfSilenceBetween)
{
    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    constexpr int64_t snippet = 2 * PfDeviceRate;
    ASSERT_NO_FATAL_FAILURE(Open(
        {{PfDeviceRate, 12 * PfDeviceRate, {{PfDeviceRate, 11 * PfDeviceRate}}, [](int64_t) { return 0.5f; }}}, 2));
    const std::vector<int16_t> left = Heard(monitor, 2 * (snippet + PfDeviceRate) + snippet);
    EXPECT_TRUE(form.PlayTimer.isActive()) << form.DeviceFailure().toStdString();

    size_t first = PfFullRun(left, 0);
    ASSERT_LT(first, left.size()) << "nothing was heard at full level";
    // The fade-in's last frame is the first at full level; its first frame is 8819 before.
    const size_t fadeStart = first - 8819;
    for (const int k : {2000, 4000, 6000, 8000}) {
        const double expected = PfFullLevel * std::pow(10.0, -90.46 * (1.0 - k / 8819.0) / 20.0);
        EXPECT_NEAR(left[fadeStart + size_t(k)], expected, 1.5 + expected * 0.002) << k;
    }
    // Full level from the fade-in's end to the fade-out's first frame.
    EXPECT_NEAR(double(PfRunEnd(left, first) - first), double(snippet - 2 * 8820 + 2), 2.0);
    for (int s = 0; s < 2; ++s) {
        const size_t next = PfFullRun(left, PfRunEnd(left, first));
        ASSERT_LT(next, left.size()) << "snippet " << s + 2 << " was not heard";
        EXPECT_NEAR(double(next - first), double(snippet + PfDeviceRate), 2.0) << "snippet " << s + 2;
        // Between them: silence, apart from the fades' quietest frames.
        EXPECT_EQ(left[first + size_t(snippet) + PfDeviceRate / 2], 0);
        first = next;
    }
    EXPECT_EQ(form.BatchListBox->currentRow(), 0);
    ASSERT_EQ(form.TrackListBox->count(), 1);
    EXPECT_EQ(form.TrackListBox->item(0)->text(), "Track 01 : Song 1");
}

// A 48 kHz file plays at its own pitch on the 44,100 Hz device: its 1 kHz tone is heard at 1 kHz.
TEST_F(BatchPreviewForm, AnotherRateIsHeardAtItsPitch)
{
    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    constexpr int fileRate = 48000;
    ASSERT_NO_FATAL_FAILURE(
        Open({{fileRate,
               10 * fileRate,
               {{0, 10 * fileRate - 1}},
               [](int64_t i) { return 0.5f * float(std::sin(2 * std::numbers::pi * 1000 * double(i) / fileRate)); }}},
             2));
    const std::vector<int16_t> left = Heard(monitor, PfDeviceRate);
    ASSERT_GE(left.size(), size_t(PfDeviceRate));
    std::vector<float> settled;
    for (size_t i = 10000; i < 10000 + PfDeviceRate / 2; ++i)
        settled.push_back(float(left[i]) / 32768.0f);
    double best = 0, bestMagnitude = -1;
    for (double f = 900; f <= 1100; f += 0.5)
        if (const double m = HannMagnitude(settled, f, PfDeviceRate); m > bestMagnitude)
            best = f, bestMagnitude = m;
    EXPECT_NEAR(best, 1000.0, 1.0) << "not 1088 Hz, as without the resampling";
}

// The space bar presses nothing while the preview plays; Escape closes it with Cancel, and the
// keys are the user's again afterwards.
TEST_F(BatchPreviewForm, SpaceDoesNothingAndEscapeCloses)
{
    ASSERT_NO_FATAL_FAILURE(Open({{PfDeviceRate, 5 * PfDeviceRate, {}, [](int64_t) { return 0.1f; }}}, 1));
    QTest::keyClick(form.BtnClose, Qt::Key_Space);
    QTest::qWait(50);
    EXPECT_TRUE(form.isVisible()) << "space pressed the button";
    QTest::keyClick(&form, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.PlayTimer.isActive());

    QPushButton after(QStringLiteral("after"));
    bool clicked = false;
    QObject::connect(&after, &QPushButton::clicked, [&clicked] { clicked = true; });
    after.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&after, PatienceMs));
    QTest::keyClick(&after, Qt::Key_Space);
    EXPECT_TRUE(clicked) << "the key hook outlived the preview";
}

// A device that does not open: a box with its reason, silence, no timer, and the window stays.
TEST_F(BatchPreviewForm, ADeviceThatDoesNotOpenSaysWhy)
{
    cfg.PlaybackDevice = 999;
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
    Open({{PfDeviceRate, 5 * PfDeviceRate, {}, [](int64_t) { return 0.1f; }}}, 1, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes->isEmpty(); }, PatienceMs));
    ASSERT_EQ(boxes->size(), 1);
    EXPECT_FALSE(form.DeviceFailure().isEmpty());
    EXPECT_TRUE(boxes->front().startsWith(QString::fromStdString(BatchTestTexts().GetText("ErrPreviewDevice"))));
    EXPECT_TRUE(boxes->front().endsWith(form.DeviceFailure())) << boxes->front().toStdString();
    EXPECT_FALSE(form.PlayTimer.isActive());
    EXPECT_TRUE(form.isVisible());
}

}   // namespace
