// The batch zoom view on a real file: markers dragged with the mouse, the track assistant's
// buttons acting on the track list, the stored window places, and the peak timer reading the
// file while another thread of the same file reads its loader.
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"

#include "BatchTestTexts.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfgRecord.h"
#include "help/HtmlHelpContext.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "waveview/PaintBox.h"
#include "waveview/WavTmpPeaksPaint.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const bool zoomViewKeys =
    RegisterTxrKeys("arvtrackprocessorbatchwizard.txr",
                    {"CaptionZoomForm", "HintBtnZoomOutFull", "HintBtnZoomOut", "HintBtnZoomIn", "HintTimeTrackBar",
                     "HintZoomTrackBar", "HintBtnCenterCursor", "TrackStartMove", "TrackStopMove"});

constexpr int64_t ZoomFileFrames = 441000;   // ten seconds at 44.1 kHz

// A ten-second tone made by sox, opened as a batch file: its loader in the data object, a
// configuration with the grid of 75 steps, and the view bound to both.
class BatchZoomView : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_TOOLS("sox");
        ASSERT_EQ(SoxTone(dir.File("tone.wav"), 44100, 2, 10.0).ExitCode, 0);
        ASSERT_TRUE(loader.Open(dir.File("tone.wav"))) << loader.ErrorText();
        ASSERT_EQ(loader.NumSamples(), ZoomFileFrames);
        data.Loader = &loader;
        cfg.TimeGrid = 75;
        zoom = std::make_unique<TTrackProcessorBatchWaveFormZoom>();
        zoom->Init(BatchTestTexts(), cfg, data);
    }
    void ShowView()
    {
        zoom->resize(882 + 2, 200);
        zoom->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom.get(), PatienceMs));
        zoom->ZoomToRange(0, ZoomFileFrames - 1);
        QCoreApplication::processEvents();
    }
    std::string TracksText() const
    {
        std::string text;
        for (const TWavTmpPeaksTrack& t : zoom->Tracks())
            text += "(" + std::to_string(t.Start) + "," + std::to_string(t.Stop) + ")";
        return text;
    }
    int XOf(int64_t aFrame) const
    {
        return FrameToX(aFrame, zoom->ViewStart(), zoom->ViewStop(), {0, 0, zoom->WavePaintBox->width() - 1, 0});
    }
    void MouseTo(int aX, Qt::MouseButtons aButtons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(aX, 60), zoom->WavePaintBox->mapToGlobal(QPointF(aX, 60)),
                         Qt::NoButton, aButtons, Qt::NoModifier);
        QCoreApplication::sendEvent(zoom->WavePaintBox, &move);
    }

    TTempDir dir;
    TTrackProcessorBatchCfg cfg{dir.File("settings.ini"), "Trackprocessor.BatchWizard"};
    TWavLoadRiffPCM loader;
    TTrackProcessorBatchWaveFormData data;
    std::unique_ptr<TTrackProcessorBatchWaveFormZoom> zoom;
};

TEST_F(BatchZoomView, MarkersAreDraggedWithTheMouseBetweenTheirNeighbours)
{
    ShowView();
    zoom->Tracks() = {{44100, 220499}, {264600, 396899}};
    zoom->Repaint();
    QSignalSpy moved(zoom.get(), &TTrackProcessorBatchWaveFormZoom::MarkerMoved);
    QSignalSpy ended(zoom.get(), &TTrackProcessorBatchWaveFormZoom::MarkerDragEnded);
    QSignalSpy position(zoom.get(), &TTrackProcessorBatchWaveFormZoom::PositionRequested);
    QWidget* box = zoom->WavePaintBox;

    // The first stop lies 3 pixels right of the mouse; dragged far past the next start, it
    // stops just before it.
    const int grab = XOf(220499) - 3;
    MouseTo(grab);
    EXPECT_EQ(box->cursor().shape(), Qt::SplitHCursor);
    EXPECT_TRUE(zoom->HintPanel->isVisible());
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(grab, 60));
    for (int x = grab; x < XOf(330000); x += 40)
        MouseTo(x, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(XOf(330000), 60));
    EXPECT_EQ(TracksText(), "(44100,264599)(264600,396899)");
    EXPECT_FALSE(zoom->HintPanel->isVisible());

    // The second start, dragged to the file's start, stops just after the first track.
    const int start = XOf(264600) + 3;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(start, 60));
    for (int x = start; x > 0; x -= 40)
        MouseTo(x, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(0, 60));
    EXPECT_EQ(TracksText(), "(44100,264599)(264600,396899)");

    // Dragged into the first track's time, the second start moves back and lands on the grid.
    zoom->Tracks()[0].Stop = 88199;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(start, 60));
    MouseTo(XOf(100000), Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(XOf(100000), 60));
    const int64_t moved2 = zoom->Tracks()[1].Start;
    EXPECT_EQ(moved2 % 588, 0);
    EXPECT_GT(moved2, 88199);
    EXPECT_LT(moved2, 110000);
    EXPECT_TRUE(position.isEmpty());

    // A click beside every marker asks for the play position there; the signals come posted.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(XOf(420000), 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !position.isEmpty(); }, PatienceMs));
    EXPECT_NEAR(position.takeFirst().at(0).toLongLong(), 420000, 600);
    EXPECT_GE(moved.size(), 3);
    EXPECT_EQ(ended.size(), 3);
}

TEST_F(BatchZoomView, TheAssistantsButtonsActOnTheTrackList)
{
    ShowView();
    TArvEditorTrackAssistentForm& assi = zoom->Assistant();
    EXPECT_TRUE(assi.isVisible());
    EXPECT_FALSE(assi.BtnBack->isVisible());
    EXPECT_FALSE(assi.cbAuto->isVisible());
    EXPECT_FALSE(assi.windowFlags() & Qt::WindowStaysOnTopHint);

    bool allow = true;
    int edits = 0, changes = 0;
    std::vector<std::pair<const char*, int>> events;
    zoom->OnEditRequest = [&](TTrackProcessorBatchWaveFormZoom&, bool& aAllow) {
        ++edits;
        aAllow = allow;
    };
    zoom->OnTracksChanged = [&](TTrackProcessorBatchWaveFormZoom&) { ++changes; };
    zoom->OnCurrentTrackChanged = [&](TTrackProcessorBatchWaveFormZoom&, int aIndex) {
        events.emplace_back("current", aIndex);
    };
    zoom->OnDeleteTrack = [&](TTrackProcessorBatchWaveFormZoom&, int aIndex) { events.emplace_back("delete", aIndex); };
    zoom->OnClearTracks = [&](TTrackProcessorBatchWaveFormZoom&) { events.emplace_back("clear", -1); };

    // Start at 2 s (code 0): a track to the end of the file; stop at 5.01 s (1) shortens it to
    // the frame before the grid point; start at 7 s (0) outside: a track to the end.
    zoom->SetCursor(88200, false);
    QTest::mouseClick(assi.BtnStart, Qt::LeftButton);
    EXPECT_EQ(TracksText(), "(88200,440999)");
    zoom->SetCursor(221000, false);
    QTest::mouseClick(assi.BtnStop, Qt::LeftButton);
    EXPECT_EQ(TracksText(), "(88200,220499)");
    zoom->SetCursor(308700, false);
    QTest::mouseClick(assi.BtnStart, Qt::LeftButton);
    EXPECT_EQ(TracksText(), "(88200,220499)(308700,440999)");
    // Split at 8 s (2), refused first.
    zoom->SetCursor(352800, false);
    allow = false;
    QTest::mouseClick(assi.BtnSplit, Qt::LeftButton);
    QTest::mouseClick(assi.BtnStart, Qt::LeftButton);
    EXPECT_EQ(TracksText(), "(88200,220499)(308700,440999)");
    allow = true;
    QTest::mouseClick(assi.BtnSplit, Qt::LeftButton);
    EXPECT_EQ(TracksText(), "(88200,220499)(308700,352799)(352800,440999)");
    EXPECT_EQ(edits, 6);
    EXPECT_EQ(changes, 4);
    ASSERT_EQ(assi.ListBox->count(), 3);
    EXPECT_EQ(assi.ListBox->item(1)->text(), "02  00:07.000  00:01.001");

    // Delete (3) names the current track; clear (4) is the owner's to do.
    events.clear();
    QTest::mouseClick(assi.BtnDelete, Qt::LeftButton);
    QTest::mouseClick(assi.BtnClear, Qt::LeftButton);
    EXPECT_EQ(events, (std::vector<std::pair<const char*, int>>{{"delete", 2}, {"clear", -1}}));

    // Picking the first line (6) moves the cursor to its start and asks for that play position.
    events.clear();
    QSignalSpy position(zoom.get(), &TTrackProcessorBatchWaveFormZoom::PositionRequested);
    QListWidget* list = assi.ListBox;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(zoom->Cursor(), 88200);
    EXPECT_EQ(events, (std::vector<std::pair<const char*, int>>{{"current", 0}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !position.isEmpty(); }, PatienceMs));
    EXPECT_EQ(position.takeFirst().at(0).toLongLong(), 88200);
}

TEST_F(BatchZoomView, ZoomButtonsBarsAndTheRulerMoveThePage)
{
    ShowView();
    EXPECT_EQ(zoom->ViewStop(), ZoomFileFrames - 1);
    QTest::mouseClick(zoom->BtnZoomIn, Qt::LeftButton);
    QTest::mouseClick(zoom->BtnZoomIn, Qt::LeftButton);
    QTest::mouseClick(zoom->BtnZoomOut, Qt::LeftButton);
    EXPECT_EQ(zoom->ZoomTrackBar->Pos(), 10);
    EXPECT_LT(zoom->ViewStop() - zoom->ViewStart(), ZoomFileFrames - 1);

    // One second wide, the page goes where the time bar puts it.
    zoom->ZoomToRange(0, 44099);
    const int64_t width = zoom->ViewStop() - zoom->ViewStart();
    zoom->TimeTrackBar->SetPos(500);
    EXPECT_NEAR(double(zoom->ViewStart()), double(ZoomFileFrames - width - 1) / 2, 1.0);
    EXPECT_EQ(zoom->ViewStop() - zoom->ViewStart(), width);

    // Dragging the ruler to the left shows later frames, by the frames under the mouse's way.
    const int64_t before = zoom->ViewStart();
    QWidget* ruler = zoom->TimePaintBox;
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(400, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 10), ruler->mapToGlobal(QPointF(300, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ruler, &move);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(300, 10));
    EXPECT_NEAR(double(zoom->ViewStart() - before), 100.0 * double(width + 1) / ruler->width(), 600.0);

    // Not following, the page stays when the cursor leaves it; asked to centre, it follows.
    const int64_t dragged = zoom->ViewStart();
    zoom->SetCursor(10000, false);
    EXPECT_EQ(zoom->ViewStart(), dragged);
    zoom->SetCursor(300000, true);
    EXPECT_NEAR(double(zoom->ViewStart() + zoom->ViewStop()) / 2, 300000.0, 600.0);

    QTest::mouseClick(zoom->BtnZoomOutFull, Qt::LeftButton);
    EXPECT_EQ(zoom->ZoomTrackBar->Pos(), 0);
    EXPECT_EQ(zoom->ViewStart(), 0);
    EXPECT_EQ(zoom->ViewStop(), ZoomFileFrames - 1);
}

TEST_F(BatchZoomView, TimesFollowTheSpeedRatioAndTheFirstNumber)
{
    zoom->Tracks() = {{44100, 88199}};
    zoom->SetSpeedRatio(2.0);
    zoom->SetFirstTrackNumber(7);
    EXPECT_EQ(zoom->Assistant().ListBox->item(0)->text(), "07  00:00.500  00:00.501");
}

TEST_F(BatchZoomView, PlacesAreKeptAndTinyOnesIgnored)
{
    const std::string section = cfg.SubSection("Window");
    WriteRect(cfg.IniFile, section, "Zoom", {40, 50, 70, 400});   // 30 pixels wide
    WriteRect(cfg.IniFile, section, "Assi", {300, 20, 520, 320});
    ShowView();
    EXPECT_NE(zoom->pos(), QPoint(40, 50));
    EXPECT_EQ(QRect(zoom->Assistant().pos(), zoom->Assistant().size()).topLeft(), QPoint(300, 20));
    zoom->move(60, 70);
    zoom->resize(500, 220);
    zoom->MoveBy(5, 6);
    EXPECT_EQ(zoom->Assistant().pos(), QPoint(305, 26));
    bool closed = false;
    zoom->OnClosed = [&](TTrackProcessorBatchWaveFormZoom&) { closed = true; };
    // Closing the assistant closes the view; both places are kept.
    ASSERT_FALSE(zoom->Assistant().close());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_FALSE(zoom->Assistant().isVisible());
    EXPECT_EQ(ReadRect(cfg.IniFile, section, "Zoom"), (TCfgRect{65, 76, 564, 295}));
    EXPECT_EQ(ReadRect(cfg.IniFile, section, "Assi").Left, 305);
    zoom->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom.get(), PatienceMs));
    EXPECT_EQ(QRect(zoom->pos(), zoom->size()), QRect(65, 76, 500, 220));
    EXPECT_TRUE(UntranslatedTexts(zoom.get()).empty());
}

// The peak timer completes the view's peaks from the file while another thread of the same
// file repositions and reads the shared loader; each sees exactly its own frames.
TEST_F(BatchZoomView, PeaksFillFromTheFileWhileAnotherThreadReadsTheLoader)
{
    std::unique_ptr<TWavLoad> reference = loader.Clone();
    ASSERT_TRUE(reference);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, wrong{0};
    std::thread reader([&] {
        std::vector<TStereoSample> got(512), want(512);
        for (int64_t at = 0; !stop; at = (at + 77777) % (ZoomFileFrames - 512)) {
            {
                const auto lock = data.LockLoader();
                data.Loader->SetPosition(at);
                if (data.Loader->ReadSamples(got.data(), 512) != 512)
                    ++wrong;
            }
            reference->SetPosition(at);
            reference->ReadSamples(want.data(), 512);
            if (std::memcmp(got.data(), want.data(), 512 * sizeof(TStereoSample)) != 0)
                ++wrong;
            ++reads;
        }
    });
    ShowView();
    // The tone at half scale fills the wave box from a quarter to three quarters of its height.
    const auto painted = [&] {
        const QImage& image = zoom->WavePaintBox->Canvas().Image();
        const int h = image.height(), x = image.width() * 9 / 10;
        return image.pixelColor(x, h / 2 - h / 5) != cfg.Colors.LeftBk &&
               image.pixelColor(x, h / 2 + h / 5) != cfg.Colors.LeftBk && image.pixelColor(x, 2) == cfg.Colors.LeftBk;
    };
    const bool done = QTest::qWaitFor(painted, PatienceMs);
    stop = true;
    reader.join();
    EXPECT_TRUE(done);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(zoom->PeakTimer->isActive());
    zoom->hide();
    EXPECT_FALSE(zoom->PeakTimer->isActive());
}

TEST(BatchZoomHelp, TheViewHasItsSection)
{
    const TTrackProcessorBatchWaveFormZoom zoom;
    for (const char* folder : {"Help00/", "Help01/"}) {
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        EXPECT_EQ(context.Page(zoom.objectName()).toStdString(), "trackprocessorbatch.htm#zoom") << folder;
        const std::string html = ReadFileBytes((base + "trackprocessorbatch.htm").toStdString());
        EXPECT_NE(html.find("<h2><a name=\"zoom\"></a>"), std::string::npos) << folder;
    }
}

}   // namespace
