// A user splits a record side into tracks with mouse and keys: the file opened from the Open
// dialog, the scan started on the Track split sheet with its defaults, one mark moved by dragging
// its edge, the split confirmed; then each new document shows its wave, plays, and saves as a
// WAV file that holds exactly its stretch of the side.
#include "controls/VclxButton.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackMode.h"
#include "mainwindow/EditorJourney.h"
#include "support/FloatWav.h"
#include "support/Patience.h"
#include "support/Pictures.h"
#include "support/PulseTestSink.h"
#include "support/RecordSide.h"
#include "support/SoundTestServers.h"
#include "waveview/WavSubEditor.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr int GridStep = Rate / 75;   // frames of one step of the default time grid

// The wave of a view as a picture: how many of its columns carry ink over more than a tenth of
// its height. A flat line (nothing drawn but the zero line) has none.
int InkedColumns(const QImage& aPicture)
{
    int inked = 0;
    for (int x = 0; x < aPicture.width(); ++x) {
        const QRgb background = aPicture.pixel(x, 0);
        int ink = 0;
        for (int y = 0; y < aPicture.height(); ++y)
            ink += aPicture.pixel(x, y) != background;
        inked += ink > aPicture.height() / 10;
    }
    return inked;
}

// A view shows ViewStart .. ViewStop over the width of its wave: the x of a frame, and the frame
// at an x.
double FramesPerPixel(const TWavSubEditor& aView, const QWidget& aWave)
{
    return double(aView.GetViewStop() - aView.GetViewStart() + 1) / aWave.width();
}
int XOfFrame(const TWavSubEditor& aView, const QWidget& aWave, int64_t aFrame)
{
    return int(std::lround(double(aFrame - aView.GetViewStart()) / FramesPerPixel(aView, aWave)));
}
int64_t FrameAtX(const TWavSubEditor& aView, const QWidget& aWave, int aX)
{
    return aView.GetViewStart() + std::llround(aX * FramesPerPixel(aView, aWave));
}

// The dialog's own accept button (Save in a save dialog) clicked on the name it offers. A
// folder still being read can swallow the first click.
void AcceptWithTheButton(QFileDialog* aDialog)
{
    auto* buttons = aDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QAbstractButton* accept = buttons->button(
        aDialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
    if (aDialog->isVisible())
        QTimer::singleShot(50, aDialog, [aDialog] { AcceptWithTheButton(aDialog); });
}

// The editor of the document split off as track N, null while there is none.
TWavEditor* TrackEditor(TMainForm& aForm, int aTrack)
{
    const std::string suffix = "_track_0" + std::to_string(aTrack) + "_.wav";
    for (int slot = 0; slot < TDocumentSlots::Count; ++slot)
        if (TWavEditor* editor = aForm.Documents().SlotEditor(slot); editor && editor->Wav->FileName.ends_with(suffix))
            return editor;
    return nullptr;
}

TEST_F(EditorJourney, SplitARecordSideIntoTracks)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server: " << why;
    // The default device plays into a sink of this test's own on the test sound server.
    TPulseTestSink sink{"arv_split_journey"};
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    const TScopedEnv defaultSink("PULSE_SINK", sink.Name().c_str());
    // Three pieces long enough for the sheet's shortest track, with pauses and hiss.
    TRecordSideRecipe recipe;
    recipe.Rate = Rate;
    recipe.Songs = 3;
    recipe.MinSongSeconds = 95;
    recipe.MaxSongSeconds = 100;
    recipe.MinPauseSeconds = 2.5;
    recipe.MaxPauseSeconds = 3.5;
    recipe.NoiseDb = -55;
    recipe.Seed = 3;
    TRecordSide side = MakeRecordSide(recipe);
    side.Frames.resize(side.Frames.size() / GridStep * GridStep);   // the last track ends on the grid
    const std::string floats = dir.File("floats.wav"), file = dir.File("side.wav");
    ASSERT_TRUE(WriteStereoFloatWav(floats, Rate, side.Frames));
    Sox({floats, "-b", "16", file});

    TMainForm form;
    TWavEditor* opened = OpenWithF3(form, file);
    ASSERT_NE(opened, nullptr) << "the file opens in an editor";
    TWavEditor& source = *opened;
    ASSERT_EQ(source.Wav->NumSamples, int64_t(side.Frames.size()));

    // The scan, from the Track split sheet of the Extra page, with what the sheet shows.
    ClickTab(*source.ui.pgc, source.ui.TabExtra);
    ClickTab(*source.ui.pgcExtra, source.ui.pgcExtra->findChild<QWidget*>("TabxTrackSplit"));
    ASSERT_TRUE(source.ui.BtnTrackScan->isVisible());
    Click(*source.ui.BtnTrackScan);
    ASSERT_EQ(source.TrackMode().ExpressTrackCount, 3);
    TArvEditorTrackAssistentForm* assistant = source.TrackMode().ExpressAssistant();
    ASSERT_NE(assistant, nullptr);
    ASSERT_TRUE(assistant->isVisible());

    TWavSubEditor& view = source.WaveView();
    QWidget& wave = *view.findChild<QWidget*>("LPaintBox");
    const auto mark = [&](int aTrack) { return view.GetTrackMark(aTrack); };
    const TWavTmpPeaksTrack first = mark(1), second = mark(2), third = mark(3);
    EXPECT_EQ(second.Start, first.Stop + 1);
    const int y = Visible(wave).center().y();

    // A click inside the selected track, then inside the next one, puts the cursor there; the
    // track clicked becomes the current one.
    const int64_t near = std::llround(FramesPerPixel(view, wave)) + GridStep;
    for (const auto& [x, track] : {std::pair{XOfFrame(view, wave, first.Stop) - 40, first},
                                   std::pair{XOfFrame(view, wave, second.Start) + 40, second}}) {
        ASSERT_TRUE(Visible(wave).contains(QPoint(x, y))) << x;
        const int64_t at = FrameAtX(view, wave, x);
        Click(wave, {x, y});
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(view.CursorFrame() - at) <= near; }, PatienceMs))
            << view.CursorFrame() << " instead of about " << at;
        EXPECT_EQ(view.GetSelStart(), track.Start);
        EXPECT_EQ(view.GetSelStop(), track.Stop);
    }

    // Its start edge dragged to the right moves the mark, onto the time grid.
    const int edge = XOfFrame(view, wave, second.Start);
    Drag(wave, {edge, y}, {edge + 8, y});
    const TWavTmpPeaksTrack moved = mark(2);
    EXPECT_GT(moved.Start, second.Start);
    EXPECT_EQ(moved.Start % GridStep, 0) << moved.Start;
    EXPECT_EQ(moved.Stop, second.Stop);
    EXPECT_EQ(view.GetSelStart(), moved.Start) << "the selection shows the track as it is now";
    EXPECT_EQ(mark(1).Stop, first.Stop);
    EXPECT_EQ(mark(3).Start, third.Start);
    const std::vector<TWavTmpPeaksTrack> tracks = {first, moved, third};

    // Back in the assistant: no preview, split.
    const auto asked = AnswerMessageBoxes({QMessageBox::No, QMessageBox::Yes});
    Click(*assistant->BtnBack);
    ASSERT_EQ(asked->size(), 2) << "the preview and the split question";
    ASSERT_TRUE(QTest::qWaitFor([&] { return TrackEditor(form, 3) && TrackEditor(form, 3)->isEnabled(); }, PatienceMs));

    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE("track " + std::to_string(t + 1));
        TWavEditor& editor = *TrackEditor(form, t + 1);
        const TWavTmpPeaksTrack range = tracks[size_t(t)];
        ASSERT_EQ(editor.Wav->NumSamples, range.Stop - range.Start + 1);
        QWidget& trackWave = *editor.WaveView().findChild<QWidget*>("LPaintBox");
        EXPECT_EQ(editor.WaveView().NumSamples(), editor.Wav->NumSamples) << "the view is bound to the document";

        // F6 walks the document windows up to this one, which shows the whole track.
        const auto current = [&] { return form.Documents().SlotEditor(form.Documents().Slots().Current); };
        for (int press = 0; press < 8 && current() != &editor; ++press)
            Key(form, Qt::Key_F6);
        ASSERT_EQ(current(), &editor);
        const bool drawn = QTest::qWaitFor(
            [&] { return InkedColumns(trackWave.grab().toImage()) > trackWave.width() * 3 / 4; }, 10000);
        KeepPicture(trackWave.grab(), "track" + std::to_string(t + 1));
        EXPECT_TRUE(drawn) << "the wave is drawn over the track's whole length";

        // Space plays it on the sound server, as far as the cursor shows, and stops it again.
        Key(form, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs)) << "it plays";
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.WaveView().CursorFrame() > Rate / 2; }, PatienceMs))
            << "the cursor follows what is played: " << editor.WaveView().CursorFrame();
        Key(form, Qt::Key_Space);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs)) << "Space stops it";

        // F2 on a document that has no file yet asks for one: the name offered is taken.
        const std::string saved = editor.Wav->FileName;
        bool offered = false;
        AnswerNextModal([&](QWidget* aWindow) {
            auto* dialog = qobject_cast<QFileDialog*>(aWindow);
            offered = dialog && dialog->objectName() == "WavSaveDialog";
            if (offered)
                AcceptWithTheButton(dialog);
            else
                aWindow->close();
        });
        Key(form, Qt::Key_F2);
        EXPECT_TRUE(offered) << "F2 brings the save dialog";
        ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
        EXPECT_FALSE(editor.Wav->Modified) << "saved";
        const std::string expected = dir.File("expected" + std::to_string(t + 1) + ".wav");
        Sox({file, expected, "trim", At(range.Start), At(range.Stop + 1)});
        const int64_t at = FirstDifference(SoxSamples(saved), SoxSamples(expected));
        EXPECT_EQ(at, -1) << saved << " parts from the side at sample " << at;
    }
}

}   // namespace
