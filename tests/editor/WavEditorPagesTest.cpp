/*
 * Drives the wave editor through its buttons, fields, menus, wheel and recording mode, then checks
 * the document's frames, the widgets' state and the settings file. The fixtures rest on
 * EditorWindow: a test opens known frames, selects a range with both ends included, runs a command
 * and reads the result from the document's store. Long commands are interrupted by
 * CancelAtProgress, which has to exist before the click that starts the command. Three
 * parameterised fixtures run one test body over a table of cases, while QuickTools prepares a
 * common starting state for the tool bar tests.
 */
#include "controls/ArvProgressBar.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "editor/WavEditorVolumePage.h"
#include "effects/loudness/ArvLoudness.h"
#include "effects/loudness/ArvLoudnessCfgDlg.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Initialising this variable is what makes the registration run, during static initialisation and
// so before the first test starts.
const bool editorPagesKeys =
    RegisterTxrKeys("arveditor.txr", {"AutoScalingVolume", "AutoScaleVolume", "FlippingChannels", "Cancel",
                                      "DoNotShowAgainAndUseCurrentSettings"});

// Passes -1 as the fallback: the tests expect 0, 1 or 1500, so a setting that was not written
// cannot pass for one that was.
int EditorInt(const char* aKey) { return ReadIntFromFile(ConfigFileName(), "Editor", aKey, -1); }

// Cancels the editor's progress window as soon as it shows; a message box that comes instead
// is noted and answered No.
class CancelAtProgress {
public:
    // The handler keeps references to this object and to the editor, so the editor must outlive
    // it. It runs only when events are processed, which means that the command under test has to
    // let events through while it works.
    explicit CancelAtProgress(TWavEditor& aEditor)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, &aEditor] {
            // The message box is looked for first, and the handler returns after answering it, so
            // that Cancel is not clicked in a window lying behind a modal box.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Asked = true;
                ClickMessageBox(box, QMessageBox::No);
                return;
            }
            auto* progress = aEditor.findChild<TProgressBarForm*>();
            // The timer goes on firing while the progress window is still up; the flag keeps
            // Cancel to a single click.
            if (!Cancelled && progress) {
                // Set before the click because click() runs the connected slots at once, and this
                // handler could be entered again if they process events.
                Cancelled = true;
                progress->findChild<TVclxButton*>("BtnCancel")->click();
            }
        });
        // An interval of 0 fires whenever the event loop has dealt with its waiting events, which
        // catches even a short-lived progress window.
        poll.start(0);
    }

    // Tests assert this first: if the work ended before the click, their checks on a cancelled
    // command would mean nothing.
    bool Cancelled = false;
    bool Asked = false;

private:
    // As a member the timer stops when the object is destroyed, so its handler cannot run with a
    // dangling pointer to it.
    QTimer poll;
};

// Auto-scaling a selection of a stereo document whose frames alternate between a positive and
// a negative value per channel: each channel is multiplied by its expected factor.
struct ScaleCase {
    const char* Name;
    // The Max values go to the odd frames and the Min values to the even ones; the level that
    // counts is the larger magnitude of the two.
    float LeftMax, LeftMin, RightMax, RightMin;
    TArvLoudnessScaleMode Mode;
    bool KeepRatio;
    TArvLoudnessPeakMode Peak;
    // Expected gain of each channel inside the selection; outside it the gain is 1.
    double LeftFactor, RightFactor;
};

class AutoScale : public EditorWindow, public testing::WithParamInterface<ScaleCase> {};

// The target is 0.5, so in the smScale rows the factor is 0.5 divided by the measured peak.
// SeparateChannels has peaks 0.2 and 0.4, giving 0.5 / 0.2 = 2.5 and 0.5 / 0.4 = 1.25; with the
// stereo ratio kept, both channels take the 1.25 of the louder one.
TEST_P(AutoScale, BringsThePeaksToTheTarget)
{
    const ScaleCase& c = GetParam();
    TFrames original(30000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = i % 2 ? TStereoSample{c.LeftMax, c.RightMax} : TStereoSample{c.LeftMin, c.RightMin};
    Open(original);
    TArvLoudness& loudness = editor->VolumePage().Loudness();
    loudness.SetVolume(0.5f);
    loudness.SetScaleMode(c.Mode);
    loudness.SetMaintainStereoRatio(c.KeepRatio);
    loudness.SetPeakMode(c.Peak);
    loudness.SetHumanMode(false);
    // The values above were set on the loudness object itself, so the dialog's controls are
    // brought into line with it before the command runs.
    editor->VolumePage().LoudnessDialog()->UpdateControls();
    // Selects 20000 of the 30000 frames and leaves 5000 on each side, so a command that runs past
    // either end is noticed.
    Select(5000, 24999);
    Click(editor->ui.BtnAutoScale);
    for (int64_t i = 0; i < wav.NumSamples; ++i) {
        const bool inside = i >= 5000 && i <= 24999;
        const TStereoSample was = original[size_t(i)], got = wav.Store->GetFrame(i);
        ASSERT_NEAR(got.Left, was.Left * (inside ? c.LeftFactor : 1), 1e-4) << i;
        ASSERT_NEAR(got.Right, was.Right * (inside ? c.RightFactor : 1), 1e-4) << i;
    }
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
    ExpectUndoRestores(original);
}

constexpr auto Scale = TArvLoudnessScaleMode::smScale;
constexpr auto Max = TArvLoudnessPeakMode::pmMax;
// In the sync row the peaks 0.2 and 0.4 meet at (0.2 + 0.4) / 2 = 0.3, hence 0.3 / 0.2 = 1.5 and
// 0.3 / 0.4 = 0.75.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoScale,
    testing::Values(
        ScaleCase{"PositivePeak", 0.25f, -0.1f, 0.25f, -0.1f, Scale, false, Max, 2.0, 2.0},
        ScaleCase{"NegativePeakCounts", 0.1f, -0.4f, 0.1f, -0.4f, Scale, false, Max, 1.25, 1.25},
        ScaleCase{"SeparateChannels", 0.2f, -0.1f, 0.1f, -0.4f, Scale, false, Max, 2.5, 1.25},
        ScaleCase{"KeepStereoRatio", 0.2f, -0.1f, 0.1f, -0.4f, Scale, true, Max, 1.25, 1.25},
        // Both channels meet at their mean level, 0.3; the target is not used.
        ScaleCase{"SyncChannels", 0.2f, -0.1f, 0.1f, -0.4f, TArvLoudnessScaleMode::smSync, false, Max, 1.5, 0.75},
        // Measured in a pass of its own: the mean of ten 10 ms window peaks.
        ScaleCase{"AnalysedAverage", 0.1f, -0.4f, 0.1f, -0.4f, Scale, false, TArvLoudnessPeakMode::pmAvg, 1.25, 1.25}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A peak between two 16-bit steps: measured a step low, the scaled peak would pass the target.
TEST_F(EditorWindow, AutoScaleBringsTheLoudestSampleExactlyToTheTarget)
{
    // Times 32768 this is about 4045.43. Measured as 4045 steps, the gain would bring the peak to
    // about 1.0001, well outside the tolerance of 1e-6 used below.
    constexpr float Peak = 0.1234567f;
    TFrames original(30000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = i % 2 ? TStereoSample{Peak, -Peak / 2} : TStereoSample{-Peak / 3, -Peak};
    Open(original);
    TArvLoudness& loudness = editor->VolumePage().Loudness();
    loudness.SetVolume(1.0f);
    loudness.SetScaleMode(TArvLoudnessScaleMode::smScale);
    loudness.SetMaintainStereoRatio(false);
    loudness.SetPeakMode(TArvLoudnessPeakMode::pmMax);
    loudness.SetHumanMode(false);
    editor->VolumePage().LoudnessDialog()->UpdateControls();
    Select(0, 29999);
    Click(editor->ui.BtnAutoScale);
    // The peaks are taken over magnitudes, since the left channel has its loudest sample on the
    // positive side and the right channel on the negative side.
    float left = 0, right = 0;
    for (int64_t i = 0; i < wav.NumSamples; ++i) {
        left = std::max(left, std::abs(wav.Store->GetFrame(i).Left));
        right = std::max(right, std::abs(wav.Store->GetFrame(i).Right));
    }
    EXPECT_NEAR(left, 1.0f, 1e-6f);
    EXPECT_NEAR(right, 1.0f, 1e-6f);
    // Not clipped: the second loudest sample keeps its share of the loudest.
    EXPECT_NEAR(std::abs(wav.Store->GetFrame(0).Left), 1.0f / 3, 1e-6f);
}

// The average peak mode needs an analysis pass before any scaling, and 400000 frames make that
// pass long enough to be caught. A cancel at this stage must leave the frames, the modified flag
// and the undo store as they were.
TEST_F(EditorWindow, AutoScaleCancelledWhileAnalysingChangesNothing)
{
    const TFrames original = TEditorDocs::Pattern(400000);
    Open(original);
    editor->VolumePage().Loudness().SetPeakMode(TArvLoudnessPeakMode::pmAvg);
    Select(0, 399999);
    const CancelAtProgress cancel(*editor);
    Click(editor->ui.BtnAutoScale);
    ASSERT_TRUE(cancel.Cancelled) << "the analysis ended before it could be cancelled";
    EXPECT_FALSE(cancel.Asked) << "nothing was changed, so there is nothing to undo";
    EXPECT_TRUE(HoldsFrames(wav, original));
    EXPECT_FALSE(wav.Modified);
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_EQ(editor->findChild<TProgressBarForm*>(), nullptr);
}

// Return is the main key and Enter the one on the keypad; one field is tried with each. At 44100
// Hz, 100 ms of silence are 4410 frames, and the document grows by just that number.
TEST_F(EditorWindow, EnterInAVolumeFieldRunsItsButton)
{
    Open(TFrames(3000, TStereoSample{0.5f, 0.5f}));
    Select(0, 2999);
    editor->ui.sedSilenceTime->SetValue(100);
    editor->SetCursorPosition(1000);
    QTest::keyClick(editor->ui.sedSilenceTime, Qt::Key_Return);
    EXPECT_EQ(wav.NumSamples, 3000 + 4410);

    Select(0, 999);
    // The fade starts at 0 percent, so the first selected frame becomes silent while the last one,
    // 999, keeps its full 0.5.
    editor->ui.sedFadeIn->SetValue(0);
    QTest::keyClick(editor->ui.sedFadeIn, Qt::Key_Enter);
    EXPECT_EQ(wav.Store->GetFrame(0).Left, 0.0f);
    EXPECT_EQ(wav.Store->GetFrame(999).Left, 0.5f);
}

// Each setting is read back from the file right after its control changes, with the editor still
// open, so writing it only on closing would not be enough.
TEST_F(EditorWindow, VolumePageWritesItsSettings)
{
    Open(TFrames(3000, TStereoSample{0.5f, 0.5f}));
    Select(0, 2999);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::VolCtrl));
    editor->ui.sedSilenceTime->SetValue(1500);
    EXPECT_EQ(EditorInt("SilenceTime"), 1500);
    Click(editor->ui.rbZeroSamples);
    EXPECT_EQ(EditorInt("SilenceMode"), 0);
    Click(editor->ui.rb80dbNoise);
    EXPECT_EQ(EditorInt("SilenceMode"), 1);
    // The starting state is not assumed. It also serves as the fallback of the read below, so a
    // missing key yields the old value and fails the check.
    const bool log = editor->ui.cbFadeLog->isChecked();
    Click(editor->ui.cbFadeLog);
    EXPECT_EQ(ReadBoolFromFile(ConfigFileName(), "Editor", "FadeLog", log), !log);
}

// Bottom comes first so that going back to the top is a real change, in the widget as well as in
// the file, where 0 has to replace 1.
TEST_F(EditorWindow, TabAlignMenuMovesTheTabsAndIsRemembered)
{
    Open(TEditorDocs::Pattern(3000));
    editor->ui.MnuTabAlignBottom->trigger();
    EXPECT_EQ(editor->ui.pgc->tabPosition(), QTabWidget::South);
    EXPECT_EQ(EditorInt("TabAlign"), 1);
    editor->ui.MnuTabAlignTop->trigger();
    EXPECT_EQ(editor->ui.pgc->tabPosition(), QTabWidget::North);
    EXPECT_EQ(EditorInt("TabAlign"), 0);
}

TEST_F(EditorWindow, PageChangeIsRefusedWhileTheDocumentIsBusy)
{
    Open(TEditorDocs::Pattern(3000));
    // Setting the flag on the document is enough to make it busy; no sound has to be played.
    wav.Playing = true;
    EXPECT_FALSE(editor->GoToPage(TEditorPage::VolCtrl));
    // Goes past GoToPage, so the refusal must also work when the tab widget itself changes the
    // page.
    editor->ui.pgc->setCurrentWidget(editor->ui.TabExtra);   // a click on the tab
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
    // The same kind of request succeeds once the flag is cleared, which shows that the flag was
    // the reason for the refusal.
    wav.Playing = false;
    EXPECT_TRUE(editor->GoToPage(TEditorPage::Extra));
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabExtra);
}

// The fade-in tool of the tool bar, with the quick setting on or off.
class QuickTools : public EditorWindow {
protected:
    // The setting is written before the document is opened, so that the tests begin with quick
    // off. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(WriteEditorBool("ShowVolumeInToolBarQuick", false));   // another test may have set it
        Open(TFrames(3000, TStereoSample{0.5f, 0.5f}));
        Select(1000, 1999);
        editor->ui.sedFadeIn->SetValue(0);
        ASSERT_TRUE(editor->ui.BtnToolBarFadeIn->isVisible()) << "the volume tools are in the tool bar by default";
    }
    // Sends a mouse press and release instead of calling click(), so the button goes through its
    // mouse handling.
    void ClickTool() { QTest::mouseClick(editor->ui.BtnToolBarFadeIn, Qt::LeftButton); }
    // Frame 1000 is the first of the selection and held 0.5; a fade from 0 percent turns it into
    // exactly 0.
    bool Faded() const { return wav.Store->GetFrame(1000).Left == 0.0f; }
};

TEST_F(QuickTools, QuickOnFadesAtOnce)
{
    // The check boxes of this array stand for one setting: a click on the first has to show in the
    // others too.
    editor->ui.cbShowVolumeInToolBarQuick[0]->click();
    EXPECT_TRUE(editor->ui.cbShowVolumeInToolBarQuick[2]->isChecked());
    EXPECT_EQ(EditorInt("ShowVolumeInToolBarQuick"), 1);
    ClickTool();
    EXPECT_EQ(editor->VolumePage().QuickPopup(), nullptr);
    EXPECT_TRUE(Faded());
}

TEST_F(QuickTools, QuickOffOpensThePopupAndASecondClickOnlyClosesIt)
{
    // The pop-up borrows the real button and field instead of copies, so their old place is noted
    // here to check that closing puts them back.
    const QPoint home = editor->ui.BtnFadeIn->pos();
    ClickTool();
    QWidget* popup = editor->VolumePage().QuickPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(editor->ui.BtnFadeIn->window(), popup);
    EXPECT_EQ(editor->ui.sedFadeIn->window(), popup);
    EXPECT_NE(popup->findChild<QCheckBox*>("cbDoNotShowAgain"), nullptr);
    EXPECT_FALSE(Faded());

    // The second click must close the pop-up without opening it anew and without running the fade.
    ClickTool();
    ASSERT_TRUE(QTest::qWaitFor([this] { return editor->VolumePage().QuickPopup() == nullptr; }, PatienceMs));
    QTest::qWait(100);   // a pop-up opened again would be up by now
    EXPECT_EQ(editor->VolumePage().QuickPopup(), nullptr);
    EXPECT_EQ(editor->ui.BtnFadeIn->parentWidget(), editor->ui.TabVolFade);
    EXPECT_EQ(editor->ui.BtnFadeIn->pos(), home);
    EXPECT_FALSE(Faded());
}

TEST_F(QuickTools, PopupButtonRunsAndTheCheckBoxSwitchesQuickOn)
{
    ClickTool();
    ASSERT_NE(editor->VolumePage().QuickPopup(), nullptr);
    // The check box belongs to the pop-up, so it has to be found and set while that is still open.
    editor->VolumePage().QuickPopup()->findChild<QCheckBox*>("cbDoNotShowAgain")->setChecked(true);
    Click(editor->ui.BtnFadeIn);
    EXPECT_TRUE(Faded());
    // The setting is checked only after this, so it may be taken over as late as the closing of
    // the pop-up.
    editor->VolumePage().CloseQuickPopup();
    EXPECT_TRUE(editor->ui.cbShowVolumeInToolBarQuick[1]->isChecked());
    EXPECT_EQ(EditorInt("ShowVolumeInToolBarQuick"), 1);
}

// One wheel step on a view of about the given width (the view snaps to its zoom levels), by
// the main window's hook or the editor's own wheel event. A scroll step is a twentieth of the
// visible frames, at least one.
struct WheelCase {
    const char* Name;
    int64_t Width;
    // In eighths of a degree, where 120 is one notch of a usual wheel; negative values turn it
    // towards the user.
    int Delta;
    bool Ctrl;
    // True sends a QWheelEvent to the editor, false calls HandleMouseWheel directly; both ways
    // must have the same effect.
    bool AsEvent;
    int Direction;   // of the view's start; with Ctrl of its width
};

class Wheel : public EditorWindow, public testing::WithParamInterface<WheelCase> {};

TEST_P(Wheel, ScrollsOrZooms)
{
    const WheelCase& c = GetParam();
    Open(TEditorDocs::Pattern(44100));
    editor->WaveView().Zoom().ZoomToRange(20000, 20000 + c.Width);
    // Start and width are read back rather than taken from the case, because the view may have
    // settled on a slightly different width; up to a tenth off is accepted.
    const int64_t start = editor->WaveView().GetViewStart();
    const int64_t width = editor->WaveView().GetViewStop() - start;
    ASSERT_NEAR(double(width), double(c.Width), c.Width / 10.0);
    if (c.AsEvent) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, c.Delta), Qt::NoButton,
                          c.Ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the event may live on the stack and the view can be read
        // right afterwards.
        QApplication::sendEvent(editor, &event);
    } else {
        editor->HandleMouseWheel(c.Delta, c.Ctrl);
    }
    const int64_t newStart = editor->WaveView().GetViewStart();
    const int64_t newWidth = editor->WaveView().GetViewStop() - newStart;
    if (c.Ctrl) {
        // Reduces the change of width to its sign: -1 for narrower, 1 for wider, 0 for unchanged.
        EXPECT_EQ(newWidth < width ? -1 : newWidth > width ? 1 : 0, c.Direction) << newWidth;
    } else {
        // A width of 1000 scrolls by 1000 / 20 = 50 frames. At a width of 10 the integer division
        // gives 0, and the lower bound of 1 keeps the view moving.
        EXPECT_EQ(newStart - start, c.Direction * std::max<int64_t>(1, width / 20));
        EXPECT_EQ(newWidth, width);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Wheel,
                         testing::Values(WheelCase{"ThousandFramesScrollAboutFifty", 1000, -120, false, false, 1},
                                         WheelCase{"TenFramesScrollOne", 10, -120, false, false, 1},
                                         WheelCase{"AwayFromTheUserScrollsBack", 1000, 120, false, false, -1},
                                         WheelCase{"CtrlTowardsTheUserZoomsIn", 10000, -120, true, false, -1},
                                         WheelCase{"CtrlAwayZoomsOut", 10000, 120, true, false, 1},
                                         WheelCase{"EditorWheelEventScrolls", 1000, -120, false, true, 1},
                                         WheelCase{"EditorWheelEventZooms", 10000, -120, true, true, -1}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(EditorWindow, DCOffsetIsRemovedFromTheSelectionOnly)
{
    TFrames original(60000);
    for (size_t i = 0; i < original.size(); ++i) {
        // A sine of 441 Hz around an offset of 0.3. One period is 44100 / 441 = 100 frames, which
        // makes the mean below easy to predict.
        const auto s = float(0.3 + 0.2 * std::sin(2 * std::numbers::pi * 441.0 * double(i) / 44100));
        original[i] = {s, s};
    }
    Open(original);
    Select(10000, 49999);
    Click(editor->ui.BtnDCOffset);
    double mean = 0;
    for (int64_t i = 10000; i <= 49999; ++i) {
        const TStereoSample frame = wav.Store->GetFrame(i);
        // Frames 30000 to 49999 are 20000 frames, or 200 whole periods: the sine adds up to
        // nothing and the mean shows only what is left of the offset.
        if (i >= 30000)   // the filter has settled
            mean += frame.Left;
    }
    EXPECT_NEAR(mean / 20000, 0.0, 0.01);
    // The first and last frames of the document and the two that touch the selection must be
    // unchanged.
    for (int64_t i : {int64_t(0), int64_t(9999), int64_t(50000), int64_t(59999)})
        EXPECT_TRUE(SameFrame(wav.Store->GetFrame(i), original[size_t(i)])) << i;
    ExpectUndoRestores(original);
}

TEST_F(EditorWindow, FlipChannelsSwapsTheSelection)
{
    const TFrames original = TEditorDocs::Pattern(3000);
    Open(original);
    Select(100, 199);
    Click(editor->ui.BtnFlipChannels);
    for (int64_t i = 0; i < 3000; ++i) {
        const TStereoSample was = original[size_t(i)], got = wav.Store->GetFrame(i);
        const bool inside = i >= 100 && i <= 199;
        ASSERT_TRUE(SameFrame(got, inside ? TStereoSample{was.Right, was.Left} : was)) << i;
    }
    ExpectUndoRestores(original);
}

// Without an undo step nothing can be taken back, so a cancelled flip leaves a flipped front part
// and an untouched rest, and the document counts as modified.
TEST_F(EditorWindow, CancelledFlipKeepsWhatItFlipped)
{
    const TFrames original = TEditorDocs::Pattern(400000);
    Open(original);
    cfg.Undo = 0;   // nothing to cancel before the flip itself
    const CancelAtProgress cancel(*editor);
    Click(editor->ui.BtnFlipChannels);
    ASSERT_TRUE(cancel.Cancelled) << "the flip ended before it could be cancelled";
    int64_t flipped = 0;
    // Counts the frames from the start that have their channels swapped and stops at the first
    // that does not.
    while (flipped < 400000 &&
           SameFrame(wav.Store->GetFrame(flipped), {original[size_t(flipped)].Right, original[size_t(flipped)].Left}))
        ++flipped;
    EXPECT_GT(flipped, 0);
    EXPECT_LT(flipped, 400000);
    // The cancel takes effect between blocks of 65536 frames. A complete run would give 400000,
    // which is six blocks and 6784 frames, so it could not pass here.
    EXPECT_EQ(flipped % 65536, 0);
    for (int64_t i = flipped; i < 400000; ++i)
        ASSERT_TRUE(SameFrame(wav.Store->GetFrame(i), original[size_t(i)])) << i;
    EXPECT_TRUE(wav.Modified);
    EXPECT_FALSE(cancel.Asked);
}

// A refused undo step (its copy cancelled) ends the command before it changes anything.
class RefusedUndoStep
    : public EditorWindow,
      public testing::WithParamInterface<std::pair<const char*, TVclxButton * TWavEditorComponents::*>> {};

// Undo stays on here, unlike in the cancelled flip above, so the progress window that gets
// cancelled belongs to the undo copy and the edit itself must not start.
TEST_P(RefusedUndoStep, ChangesNothing)
{
    const TFrames original = TEditorDocs::Pattern(400000);
    Open(original);
    const CancelAtProgress cancel(*editor);
    // The member access and the call bind tighter than .*, so this picks the button named by the
    // second half of the pair.
    Click(editor->ui.*GetParam().second);
    ASSERT_TRUE(cancel.Cancelled) << "the undo copy ended before it could be cancelled";
    EXPECT_TRUE(HoldsFrames(wav, original));
    EXPECT_FALSE(wav.Modified);
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_EQ(editor->findChild<TProgressBarForm*>(), nullptr);
    // The refused command must also give the page's buttons back, or the editor could not be used
    // any further.
    EXPECT_TRUE(editor->ui.BtnFlipChannels->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedUndoStep,
                         testing::Values(std::pair{"DCOffset", &TWavEditorComponents::BtnDCOffset},
                                         std::pair{"Flip", &TWavEditorComponents::BtnFlipChannels}),
                         [](const auto& aInfo) { return std::string(aInfo.param.first); });

TEST_F(EditorWindow, RecordingModeShowsTheGrowingDocumentOnly)
{
    Open(TEditorDocs::Pattern(44100));
    // Leaves the wave's page on purpose, so that recording mode has to bring it back.
    ASSERT_TRUE(editor->GoToPage(TEditorPage::VolCtrl));
    editor->SetRecordingMode(true);
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
    EXPECT_FALSE(editor->ui.EditControlPanel->isVisible());
    EXPECT_FALSE(editor->ui.pgc->tabBar()->isVisible());
    EXPECT_TRUE(editor->WaveView().ViewOnly());
    // Adds 44100 frames to the 44100 already there and asks for a view of the last 1000. The
    // view's stop is the index of the last frame, hence 88199 and not 88200.
    editor->UpdateRecordedLength(44100, 1000);
    EXPECT_EQ(editor->WaveView().NumSamples(), 88200);
    EXPECT_EQ(editor->WaveView().GetViewStop(), 88199);
    EXPECT_NEAR(double(editor->WaveView().GetViewStart()), 88200 - 1000, 100);   // snapped to a zoom level
    editor->SetRecordingMode(false);
    EXPECT_TRUE(editor->ui.EditControlPanel->isVisible());
    EXPECT_TRUE(editor->ui.pgc->tabBar()->isVisible());
    EXPECT_FALSE(editor->WaveView().ViewOnly());
}

// On a small screen the captioned tools are wider than the document area: the tool bar scrolls,
// and the editor (maximised too) stays as narrow as the area, so the whole wave can be reached.
TEST_F(EditorWindow, AToolBarWiderThanTheEditorScrollsInsteadOfWideningIt)
{
    Open(TEditorDocs::Pattern(44100));
    // Taken before the window shrinks, to be compared once the scroll bar takes up room.
    const int toolHeight = editor->ui.BtnUndo->height();
    // A larger minimum would keep the resize below from reaching 600, and the wait for that width
    // would run out.
    ASSERT_LT(editor->minimumSizeHint().width(), 600) << "the tool bar sets no minimum width";
    editor->resize(600, 500);
    auto* bar = qobject_cast<QScrollArea*>(editor->ui.EditControlPanel);
    ASSERT_NE(bar, nullptr);
    QScrollBar* scroll = bar->horizontalScrollBar();
    // The new layout arrives through the event loop, so both the width and the scroll range are
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->width() == 600 && scroll->maximum() > 0; }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->isVisible(); }, PatienceMs));
    EXPECT_EQ(editor->ui.BtnUndo->height(), toolHeight) << "the tools keep their height above the scroll bar";
    EXPECT_GE(bar->viewport()->height(), toolHeight);
    scroll->setValue(scroll->maximum());
    // The button's rectangle in the coordinates of the viewport, so that the check below covers
    // the whole button and not just its corner.
    const QRect last(editor->ui.BtnSpecialPaste->mapTo(bar->viewport(), QPoint(0, 0)),
                     editor->ui.BtnSpecialPaste->size());
    EXPECT_TRUE(bar->viewport()->rect().contains(last)) << "the last tool is reached by scrolling";
}

TEST_F(EditorWindow, RemoteCommandsUseTheirPageButtons)
{
    Open(TFrames(3000, TStereoSample{0.25f, -0.25f}));
    // The command goes by the state of its button: with nothing selected it must do nothing, and
    // the 0.25 stays.
    editor->RunScaleToPercent(50);   // no selection: the button is off
    EXPECT_EQ(wav.Store->GetFrame(0).Left, 0.25f);
    Select(0, 2999);
    // The peak of 0.25 is brought to 50 percent, a gain of 2 that takes -0.25 to -0.5 as well.
    editor->RunScaleToPercent(50);
    EXPECT_NEAR(wav.Store->GetFrame(0).Left, 0.5f, 1e-6);
    EXPECT_NEAR(wav.Store->GetFrame(0).Right, -0.5f, 1e-6);
    // Fades to 0 percent, so the last frame ends silent; the false must show in the logarithmic
    // check box.
    editor->RunFadeOut(0, false);
    EXPECT_NEAR(wav.Store->GetFrame(2999).Left, 0.0f, 1e-6);
    EXPECT_FALSE(editor->ui.cbFadeLog->isChecked());
    EXPECT_TRUE(editor->ui.MnuAxisPercent->isChecked());
}

}   // namespace
