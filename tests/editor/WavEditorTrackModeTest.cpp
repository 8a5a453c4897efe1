// The editor's express track mode: the scan of a record side, the marks edited through the
// express assistant, the view's buttons and the start/stop question, and the track preview.
#include "editor/WavEditor.h"

#include "controls/ArvProgressBar.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "editor/ArvClipBoard.h"
#include "editor/ArvEditSetTrackStartStop.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "editor/EditorDocs.h"
#include "editor/WavEditorControls.h"
#include "editor/WavEditorTrackMode.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvUtils.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/RecordSide.h"
#include "support/TxrCoverage.h"
#include "waveview/WavSubEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

const bool editorTrackModeKeys = RegisterTxrKeys(
    "arveditor.txr", {"ExtraTrackSplit", "ExtraPreviewTrack", "ExtraQueryPreviewTracks", "ExtraQuerySplitTracks",
                      "DontShowThisAgain", "ExtraNoTrackFound", "ExtraScanThresholdAuto"});

struct TMark {
    int64_t Start, Stop;
    bool operator==(const TMark&) const = default;
};
void PrintTo(const TMark& m, std::ostream* os) { *os << "(" << m.Start << ", " << m.Stop << ")"; }

// An editor on a document of the test, shown offscreen, with its own settings record.
class TrackEditor : public testing::Test {
protected:
    ~TrackEditor() override { delete editor.data(); }

    void Open(const std::vector<TStereoSample>& aFrames)
    {
        docs.Make(wav, aFrames);
        wav.FileName = docs.Dir.File("side.wav");
        cfg.TempFiles = 0;
        editor = new TWavEditor(nullptr, QRect());
        editor->Cfg = &cfg;
        editor->Wav = &wav;
        editor->ClipBoard = &clip;
        editor->resize(1000, 500);
        editor->show();
        editor->BindDocument(false);
        ASSERT_TRUE(QTest::qWaitFor([this] { return editor->WaveView().Shown(); }, PatienceMs));
        // The start/stop question, whenever it comes, gets QuestionAnswer: 0 move, 1 split,
        // -1 cancel.
        QObject::connect(&questions, &QTimer::timeout, [this] {
            auto* question = qobject_cast<TArvEditSetTrackStartStopForm*>(QApplication::activeModalWidget());
            if (!question)
                return;
            ++questionsAsked;
            questionOwner = question->parentWidget();
            questionOnTop = question->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (questionAnswer < 0) {
                question->reject();
                return;
            }
            question->SetChoice(questionAnswer);
            question->accept();
        });
        questions.start(5);
    }
    QAbstractButton& ViewButton(const char* aName) const
    {
        auto* button = editor->WaveView().findChild<QAbstractButton*>(aName);
        EXPECT_NE(button, nullptr) << aName;
        return *button;
    }
    std::vector<TMark> Marks() const
    {
        std::vector<TMark> marks;
        for (int i = 1; i <= editor->WaveView().GetTrackMarkCount(); ++i)
            marks.push_back({editor->WaveView().GetTrackMark(i).Start, editor->WaveView().GetTrackMark(i).Stop});
        return marks;
    }
    TMark Selection() const { return {editor->WaveView().GetSelStart(), editor->WaveView().GetSelStop()}; }
    QWidget& Wave() const { return *editor->WaveView().findChild<QWidget*>("LPaintBox"); }
    // Where Frame lies on the wave, in the coordinates of the editor's window, which the mouse
    // events go to.
    QPoint WindowPointOf(int64_t aFrame) const
    {
        const TWavSubEditor& view = editor->WaveView();
        const double frames = double(view.GetViewStop() - view.GetViewStart() + 1);
        const int x = int(std::lround(double(aFrame - view.GetViewStart()) * Wave().width() / frames));
        return Wave().mapTo(editor, QPoint(x, Wave().height() / 2));
    }
    TArvEditorTrackAssistentForm& Assistant() const { return *editor->TrackMode().ExpressAssistant(); }
    // The scan with the sheet's settings, as the user starts it.
    void Scan(int aPauseMs, int aMinTrackSeconds, bool aAuto)
    {
        editor->ui.sedPause->SetValue(aPauseMs);
        editor->ui.sedMinTrackLen->SetValue(aMinTrackSeconds);
        editor->ui.sedTrigger->SetValue(-50);
        if (editor->ui.cbTriggerLevelAuto->isChecked() != aAuto)
            editor->ui.cbTriggerLevelAuto->click();
        editor->ui.BtnTrackScan->click();
    }

    TEditorDocs docs;
    TWav wav;
    TCfg cfg;
    TArvClipBoard clip;
    QPointer<TWavEditor> editor;
    QTimer questions;
    int questionAnswer = -1;
    int questionsAsked = 0;
    QWidget* questionOwner = nullptr;   // of the last start/stop question
    bool questionOnTop = false;
};

// Record sides of four songs; the scan's cuts are the starts of the tracks after the first.
struct TScanCase {
    const char* Name;
    double NoiseDb;
    bool Auto;
    double Tolerance;   // seconds a cut may lie beside the pause
};
void PrintTo(const TScanCase& c, std::ostream* os) { *os << c.Name; }
class TrackEditorScan : public TrackEditor, public testing::WithParamInterface<TScanCase> {};

TEST_P(TrackEditorScan, MarksEveryPauseAndOpensTheAssistant)
{
    TRecordSideRecipe recipe;
    recipe.NoiseDb = GetParam().NoiseDb;
    recipe.Crackle = recipe.Rumble = GetParam().NoiseDb > -150;
    recipe.Seed = 5;
    const TRecordSide side = MakeRecordSide(recipe);
    Open(side.Frames);
    Scan(1000, 8, GetParam().Auto);

    EXPECT_EQ(editor->ui.sedTrigger->isEnabledTo(editor->ui.TabExtra), !GetParam().Auto);
    ASSERT_EQ(editor->TrackMode().ExpressTrackCount, int(side.Songs.size()));
    const std::vector<TMark> marks = Marks();
    std::vector<int64_t> cuts;
    for (size_t i = 1; i < marks.size(); ++i)
        cuts.push_back(marks[i].Start);
    const TSplitScore score = ScoreCuts(side, cuts, GetParam().Tolerance);
    EXPECT_EQ(score.Found, int(side.Pauses.size()));
    EXPECT_EQ(score.FalseCuts, 0);
    EXPECT_EQ(marks.front().Start, 0);
    for (size_t i = 1; i < marks.size(); ++i)
        EXPECT_EQ(marks[i].Start, marks[i - 1].Stop + 1) << "track " << i + 1;

    // The scan ends in the express assistant, on the first track.
    EXPECT_TRUE(editor->TrackMode().ExpressTrackMode);
    ASSERT_NE(editor->TrackMode().ExpressAssistant(), nullptr);
    EXPECT_TRUE(Assistant().isVisible());
    EXPECT_EQ(Assistant().ListBox->count(), int(marks.size()));
    EXPECT_EQ(Assistant().ListBox->currentRow(), 0);
    EXPECT_EQ(Selection(), marks.front());
    EXPECT_TRUE(Assistant().LabelUncovered->isHidden());
    EXPECT_EQ(editor->WaveView().GridPerSecond, 75);
}

INSTANTIATE_TEST_SUITE_P(Table, TrackEditorScan,
                         testing::Values(TScanCase{"CleanSideFixedTrigger", -200, false, 0.040},
                                         TScanCase{"CleanSideAutoTrigger", -200, true, 0.040},
                                         TScanCase{"SurfaceNoiseCrackleRumbleAutoTrigger", -45, true, 0.5}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TrackEditor, AScanThatEndsInsideASongShowsTheUncoveredTail)
{
    const TRecordSide side = MakeRecordSide({});
    // Three seconds of the third song: too short for a track of its own.
    const int64_t end = side.Songs[2].First + 3 * side.Rate;
    Open({side.Frames.begin(), side.Frames.begin() + end});
    Scan(1000, 8, false);

    ASSERT_EQ(editor->TrackMode().ExpressTrackCount, 2);
    const QLabel& tail = *Assistant().LabelUncovered;
    EXPECT_FALSE(tail.isHidden());
    const int64_t tailStartMs = std::llround(double(Marks().back().Stop + 1) * 1000 / side.Rate);
    EXPECT_TRUE(tail.text().contains(QString::fromStdString(FormatMinSecMs(tailStartMs)))) << tail.text().toStdString();

    // A track that takes the tail in leaves nothing uncovered.
    editor->WaveView().SetCursor(end - 1000);
    Assistant().BtnStart->click();
    EXPECT_EQ(questionsAsked, 0) << "the cursor lies in no track";
    EXPECT_EQ(editor->TrackMode().ExpressTrackCount, 3);
    EXPECT_TRUE(tail.isHidden());
}

TEST_F(TrackEditor, CancellingTheScanLeavesNoMarks)
{
    const TRecordSide side = MakeRecordSide({});
    Open(side.Frames);
    editor->ui.sedMinTrackLen->SetValue(8);
    editor->ui.sedPause->SetValue(1000);
    // The user cancels once the first track has been found.
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* progress = editor->findChild<TProgressBarForm*>();
        if (!clicked && progress && editor->WaveView().GetTrackMarkCount() > 0) {
            clicked = true;
            progress->findChild<QAbstractButton*>("BtnCancel")->click();
        }
    });
    poll.start(0);
    editor->ui.BtnTrackScan->click();
    poll.stop();

    EXPECT_TRUE(clicked);
    EXPECT_EQ(editor->TrackMode().ExpressTrackCount, 0);
    EXPECT_EQ(editor->WaveView().GetTrackMarkCount(), 0);
    EXPECT_FALSE(editor->TrackMode().ExpressTrackMode);
    EXPECT_EQ(editor->TrackMode().ExpressAssistant(), nullptr);
}

// A ten-second document on the default grid of 75 steps per second (588 frames at 44,100 Hz):
// each step of the table is one action of the user and the marks it leaves.
TEST_F(TrackEditor, TheAssistantsActionsEditTheMarksOnTheGrid)
{
    Open(std::vector<TStereoSample>(441000, TStereoSample{0.1f, -0.1f}));
    editor->ui.BtnTrackExpressWizard->click();
    ASSERT_TRUE(editor->TrackMode().ExpressTrackMode);
    EXPECT_FALSE(editor->WaveView().MouseSelect);
    TArvEditorTrackAssistentForm& a = Assistant();
    EXPECT_EQ(a.BtnBack->text().toStdString().find('#'), std::string::npos);

    const struct {
        const char* What;
        int64_t Cursor;   // -1: the cursor stays
        std::function<void()> Act;
        int Question;   // the answer to the start/stop question; -2: none may be asked
        std::vector<TMark> Expect;
        TMark Selection;
    } steps[] = {
        {"Stop in an empty list: a first track from frame 0",
         1000,
         [&] { a.BtnStop->click(); },
         -2,
         {{0, 587}},
         {0, 587}},
        {"Start behind it: a track to the last grid point",
         88300,
         [&] { a.BtnStart->click(); },
         -2,
         {{0, 587}, {88200, 440999}},
         {88200, 440999}},
        {"Split at the cursor, not snapped",
         220800 + 7,
         [&] { a.BtnSplit->click(); },
         -2,
         {{0, 587}, {88200, 220806}, {220807, 440999}},
         {88200, 220806}},
        {"Start inside a track, moved",
         300000,
         [&] { a.BtnStart->click(); },
         0,
         {{0, 587}, {88200, 220806}, {299880, 440999}},
         {88200, 220806}},
        {"Stop inside a track, split there",
         150000,
         [&] { a.BtnStop->click(); },
         1,
         {{0, 587}, {88200, 149939}, {149940, 220806}, {299880, 440999}},
         {88200, 149939}},
        {"The question cancelled",
         100000,
         [&] { a.BtnStart->click(); },
         -1,
         {{0, 587}, {88200, 149939}, {149940, 220806}, {299880, 440999}},
         {88200, 149939}},
        {"A click on line 3 selects that track",
         -1,
         [&] {
             QTest::mouseClick(a.ListBox->viewport(), Qt::LeftButton, {},
                               a.ListBox->visualItemRect(a.ListBox->item(2)).center());
         },
         -2,
         {{0, 587}, {88200, 149939}, {149940, 220806}, {299880, 440999}},
         {149940, 220806}},
        {"Delete the selected track",
         -1,
         [&] { a.BtnDelete->click(); },
         -2,
         {{0, 587}, {88200, 149939}, {299880, 440999}},
         {299880, 440999}},
        {"Stop by the view's mark button between tracks: ends before the cursor",
         250000,
         [&] { ViewButton("BtnMarkStop").click(); },
         -2,
         {{0, 587}, {88200, 149939}, {149940, 249899}, {299880, 440999}},
         {149940, 249899}},
        {"Clear", -1, [&] { a.BtnClear->click(); }, -2, {}, {-1, -1}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        if (step.Cursor >= 0)
            editor->WaveView().SetCursor(step.Cursor);
        questionAnswer = step.Question;
        questionsAsked = 0;
        step.Act();
        EXPECT_EQ(questionsAsked, step.Question == -2 ? 0 : 1);
        EXPECT_EQ(Marks(), step.Expect);
        EXPECT_EQ(editor->TrackMode().ExpressTrackCount, int(step.Expect.size()));
        EXPECT_EQ(Selection(), step.Selection);
        EXPECT_EQ(a.ListBox->count(), int(step.Expect.size()));
    }

    // Closing the assistant ends the express mode and its marks.
    a.close();
    EXPECT_FALSE(editor->TrackMode().ExpressTrackMode);
    EXPECT_TRUE(editor->WaveView().MouseSelect);
    EXPECT_EQ(editor->WaveView().GridPerSecond, 0);
}

// The assistant stays on top of the program's windows, so its questions belong to it and stay on
// top as well; a question under it leaves the marking looking frozen.
TEST_F(TrackEditor, TheStartStopQuestionComesUpAboveTheAssistant)
{
    Open(std::vector<TStereoSample>(441000, TStereoSample{0.1f, -0.1f}));
    editor->ui.BtnTrackExpressWizard->click();
    TArvEditorTrackAssistentForm& a = Assistant();
    ASSERT_TRUE(a.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    editor->WaveView().SetCursor(88300);
    a.BtnStart->click();
    ASSERT_EQ(questionsAsked, 0) << "outside every track nothing is asked";

    questionAnswer = 0;
    editor->WaveView().SetCursor(300000);
    a.BtnStart->click();
    ASSERT_EQ(questionsAsked, 1);
    EXPECT_EQ(questionOwner, &a);
    EXPECT_TRUE(questionOnTop);

    // The same from a Shift+click on the wave while the assistant is open.
    auto* wave = editor->WaveView().findChild<QWidget*>("LPaintBox");
    ASSERT_NE(wave, nullptr);
    questionOwner = nullptr;
    QTest::mouseClick(wave, Qt::LeftButton, Qt::ShiftModifier, QPoint(wave->width() * 3 / 4, wave->height() / 2));
    ASSERT_EQ(questionsAsked, 2);
    EXPECT_EQ(questionOwner, &a);
}

// In express mode a Ctrl+click on the wave sets a track start and a Shift+click a track end, each
// at the clicked frame on the grid.
TEST_F(TrackEditor, CtrlAndShiftClicksOnTheWaveSetTrackStartAndStop)
{
    Open(std::vector<TStereoSample>(441000, TStereoSample{0.1f, -0.1f}));
    editor->ui.BtnTrackExpressWizard->click();
    TWavSubEditor& view = editor->WaveView();
    auto* wave = view.findChild<QWidget*>("LPaintBox");
    ASSERT_NE(wave, nullptr);
    const QPoint start(wave->width() / 4, wave->height() / 2), stop(wave->width() / 2, wave->height() / 2);
    const auto grid = [](int64_t aFrame) { return aFrame / 588 * 588; };

    QTest::mouseClick(wave, Qt::LeftButton, Qt::ControlModifier, start);
    const int64_t first = grid(view.CursorFrame());
    ASSERT_GT(first, 0);
    EXPECT_EQ(Marks(), (std::vector<TMark>{{first, 440999}}));

    questionAnswer = 1;   // inside that track: split it there
    QTest::mouseClick(wave, Qt::LeftButton, Qt::ShiftModifier, stop);
    const int64_t second = grid(view.CursorFrame());
    ASSERT_GT(second, first);
    EXPECT_EQ(questionsAsked, 1);
    EXPECT_EQ(Marks(), (std::vector<TMark>{{first, second - 1}, {second, 440999}}));
}

// Dragging an edge of the current track's selection moves that track's mark, onto the grid and
// no further than its neighbour; a typed range start lands on the grid as well.
TEST_F(TrackEditor, DraggingATracksEdgeMovesItsMarkOnTheGrid)
{
    Open(std::vector<TStereoSample>(441000, TStereoSample{0.1f, -0.1f}));
    editor->ui.BtnTrackExpressWizard->click();
    TArvEditorTrackAssistentForm& a = Assistant();
    TWavSubEditor& view = editor->WaveView();
    view.SetCursor(88300);
    a.BtnStop->click();   // 0 .. 88199
    view.SetCursor(200000);
    a.BtnStart->click();   // 199920 .. 440999, current
    ASSERT_EQ(Marks(), (std::vector<TMark>{{0, 88199}, {199920, 440999}}));
    // Through the window, as the mouse does: over the edge, which then follows the pointer.
    QWindow* window = editor->windowHandle();
    const auto drag = [&](int64_t aFrom, int aPixels) {
        const QPoint from = WindowPointOf(aFrom), to = from + QPoint(aPixels, 0);
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    };

    drag(199920, -30);
    const TMark moved = Marks().back();
    EXPECT_LT(moved.Start, 199920);
    EXPECT_GT(moved.Start, 88199);
    EXPECT_EQ(moved.Start % 588, 0) << moved.Start;
    EXPECT_EQ(moved.Stop, 440999);
    EXPECT_EQ(Selection(), moved);
    EXPECT_EQ(Marks().front(), (TMark{0, 88199}));

    // Far to the left: the mark stops at the track before.
    drag(moved.Start, -Wave().width());
    EXPECT_EQ(Marks().back(), (TMark{88200, 440999}));
    EXPECT_EQ(Marks().front(), (TMark{0, 88199}));

    editor->ui.edFrom->setText(
        QString::fromStdString(FormatRangeField(132344, editor->ui.MnuAxisTime->isChecked(), 44100)));
    EXPECT_EQ(view.GetSelStart(), 132300) << "down to the grid";
}

// A click on the wave puts the cursor on the grid point under it, inside the selected track as
// anywhere else, and the track it lands in becomes the current one; between tracks the
// selection stays. Settings changed meanwhile bring back neither the range menu nor the snap to
// quiet frames, which would take the cursor off the grid.
TEST_F(TrackEditor, AClickPutsTheCursorUnderThePointerAndSelectsTheTrackThere)
{
    Open(std::vector<TStereoSample>(441000, TStereoSample{0.1f, -0.1f}));
    editor->ui.BtnTrackExpressWizard->click();
    TWavSubEditor& view = editor->WaveView();
    view.SetCursor(88300);
    Assistant().BtnStop->click();   // 0 .. 88199
    view.SetCursor(200000);
    Assistant().BtnStart->click();   // 199920 .. 440999, current
    const std::vector<TMark> marks{{0, 88199}, {199920, 440999}};
    ASSERT_EQ(Marks(), marks);
    const int64_t pixel = (view.GetViewStop() - view.GetViewStart() + 1) / Wave().width() + 1;

    const struct {
        const char* What;
        int64_t At;
        TMark Selection;
    } clicks[] = {
        {"inside the selected track", 300000, marks[1]},   {"elsewhere inside the selected track", 250000, marks[1]},
        {"inside the other track", 40000, marks[0]},       {"between the tracks", 150000, marks[0]},
        {"back inside the other track", 420000, marks[1]},
    };
    // Another editor's change of the settings (zero snapping on) reaches this one in the middle
    // of the marking.
    for (const bool settingsChanged : {false, true}) {
        if (settingsChanged) {
            cfg.ZeroSnapCursor = true;
            editor->ApplyConfigAgain();
        }
        for (const auto& click : clicks) {
            SCOPED_TRACE(std::string(click.What) + (settingsChanged ? ", after a change of the settings" : ""));
            QTest::mouseClick(editor->windowHandle(), Qt::LeftButton, {}, WindowPointOf(click.At));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return std::abs(view.CursorFrame() - click.At) <= pixel + 588; }, PatienceMs))
                << view.CursorFrame();
            EXPECT_EQ(view.CursorFrame() % 588, 0) << view.CursorFrame();
            EXPECT_EQ(Selection(), click.Selection);
            EXPECT_EQ(Marks(), marks) << "a click moves no mark";
            EXPECT_FALSE(editor->ui.MoveWorkRangePopupMenu->isVisible()) << "no menu to move the range";
            editor->ui.MoveWorkRangePopupMenu->close();   // an open menu would take the next click
        }
    }
}

// A scan that finds no track says so, with the threshold it used, and leaves the assistant open
// on what it did not cover: here the whole recording. "Auto" is on when nothing was stored.
TEST_F(TrackEditor, AScanWithoutATrackSaysSoAndShowsTheUncoveredRecording)
{
    std::filesystem::remove(ConfigFileName());   // nothing stored
    const TRecordSide side = MakeRecordSide({});
    // Two seconds of the first song: shorter than any track.
    Open({side.Frames.begin(), side.Frames.begin() + side.Songs[0].First + 2 * side.Rate});
    EXPECT_TRUE(editor->ui.cbTriggerLevelAuto->isChecked());
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "Auto" : "fixed");
        QString said;
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            said = aBox->text();
            aBox->accept();
        });
        Scan(1000, 8, automatic);
        EXPECT_EQ(editor->TrackMode().ExpressTrackCount, 0);
        EXPECT_TRUE(said.startsWith(TTxtRscAdapter(nullptr, "arveditor.txr").Text("ExtraNoTrackFound")))
            << said.toStdString();
        EXPECT_EQ(said.contains("-50 dB"), !automatic) << said.toStdString();
        ASSERT_NE(editor->TrackMode().ExpressAssistant(), nullptr);
        EXPECT_TRUE(Assistant().isVisible());
        EXPECT_FALSE(Assistant().LabelUncovered->isHidden());
        EXPECT_TRUE(Assistant().LabelUncovered->text().contains(QString::fromStdString(FormatMinSecMs(0))))
            << Assistant().LabelUncovered->text().toStdString();
        Assistant().close();   // the sheet's scan again
    }
}

TEST_F(TrackEditor, TheViewsMarkButtonsOutsideTrackModeSetTheSelection)
{
    Open(std::vector<TStereoSample>(10000, TStereoSample{0.1f, -0.1f}));
    TWavSubEditor& view = editor->WaveView();
    const struct {
        const char* What;
        TMark Before;
        int64_t Cursor;
        bool Start;
        TMark After;
    } cases[] = {
        {"start before the stop", {1000, 5000}, 2000, true, {2000, 5000}},
        {"start behind the stop: to the end", {1000, 5000}, 6000, true, {6000, 9999}},
        {"stop behind the start", {1000, 5000}, 7000, false, {1000, 7000}},
        {"stop without a selection: from the first frame", {-1, -1}, 3000, false, {0, 3000}},
        {"stop before the start clears", {4000, 5000}, 3000, false, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        editor->SetSelection(c.Before.Start, c.Before.Stop, false);
        view.SetCursor(c.Cursor);
        ViewButton(c.Start ? "BtnMarkStart" : "BtnMarkStop").click();
        EXPECT_EQ(Selection(), c.After);
        EXPECT_EQ(view.GetTrackMarkCount(), 0);
    }
}

// Track 1 is shorter than a preview part, track 2 longer. The user skips back on the first
// track and forward on the last: each repeats its track. Then everything plays through.
TEST_F(TrackEditor, ThePreviewPlaysEachTracksBeginningAndTheEndOfLongOnes)
{
    const int64_t rate = 44100;
    Open(std::vector<TStereoSample>(size_t(20 * rate), TStereoSample{0.1f, -0.1f}));
    editor->ui.BtnTrackExpressWizard->click();
    TWavSubEditor& view = editor->WaveView();
    view.SetCursor(5 * rate);
    Assistant().BtnStop->click();
    view.SetCursor(5 * rate);
    Assistant().BtnStart->click();
    ASSERT_EQ(Marks(), (std::vector<TMark>{{0, 5 * rate - 1}, {5 * rate, 20 * rate - 1}}));

    std::vector<int64_t> played;
    int64_t position = -1;
    int stops = 0;
    editor->Callbacks.OnPositionChanged = [&](TWavEditor&, int64_t aFrame) { position = aFrame; };
    editor->Callbacks.OnStopPlayback = [&](TWavEditor&) { ++stops; };
    editor->Callbacks.OnStartPlayback = [&](TWavEditor& aEditor) {
        played.push_back(position);
        EXPECT_TRUE(aEditor.TrackMode().IsPreviewingTracks());
        if (played.size() == 1)
            aEditor.TrackMode().PreviewSkipBack();
        else if (played.size() <= 3)
            aEditor.TrackMode().PreviewSkipForward();
    };
    EXPECT_EQ(editor->TrackMode().PreviewTracks(), QMessageBox::Yes);

    EXPECT_EQ(played, (std::vector<int64_t>{0, 0, 5 * rate, 5 * rate, 20 * rate - 1 - 8 * rate}));
    EXPECT_EQ(stops, int(played.size()));
    EXPECT_FALSE(editor->TrackMode().IsPreviewingTracks());
    EXPECT_TRUE(Assistant().isEnabled());
}

// The progress window's Cancel, pressed while the first track's beginning plays, ends the preview
// there: nothing more is played and the window's pages come back.
TEST_F(TrackEditor, CancellingThePreviewStopsItInTheTrackThatPlays)
{
    const int64_t rate = 44100;
    Open(std::vector<TStereoSample>(size_t(20 * rate), TStereoSample{0.1f, -0.1f}));
    editor->ui.BtnTrackExpressWizard->click();
    editor->WaveView().SetCursor(5 * rate);
    Assistant().BtnStop->click();
    editor->WaveView().SetCursor(5 * rate);
    Assistant().BtnStart->click();
    ASSERT_EQ(Marks().size(), 2u);

    int starts = 0, stops = 0;
    editor->Callbacks.OnStopPlayback = [&](TWavEditor&) { ++stops; };
    editor->Callbacks.OnStartPlayback = [&](TWavEditor& aEditor) {
        ++starts;
        // Pressed once the preview waits in the part, as a user's click comes.
        QTimer::singleShot(0, &aEditor, [&aEditor] {
            if (auto* progress = aEditor.findChild<TProgressBarForm*>())
                progress->findChild<QAbstractButton*>("BtnCancel")->click();
        });
    };
    EXPECT_EQ(editor->TrackMode().PreviewTracks(), QMessageBox::Cancel);

    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(editor->TrackMode().IsPreviewingTracks());
    EXPECT_TRUE(editor->ui.pgc->isEnabled());
}

}   // namespace
