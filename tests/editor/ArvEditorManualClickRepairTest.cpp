/*
 * Checks the repair of a click that the user has selected by hand, from the buffer arithmetic up
 * to the window. The signals are synthetic music with a click added at a known place, so a result
 * can be held against the clean samples. RunManualClickRepair is first called directly: it gets a
 * document, a selection, the ticked channels with the pops option, and a callback that makes the
 * undo copy, and it reports result, passes and whether anything changed. The window tests then
 * take the user's way: press the tool-bar button, select, repair, undo.
 */
#include "editor/ArvEditorManualClickRepair.h"
#include "editor/ArvEditorManualClickRepairRun.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"
#include "support/Clicks.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TaskResultPrinter.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <memory>
#include <utility>

namespace {

const bool manualClickKeys =
    RegisterTxrKeys("ArvEditorManualClickRepair.txr", {"ManualClickRepair", "lblManualClickNothingSelected",
                                                       "errManualClickTooMuchSamples", "lblManualClickTooMuchPoints"});
const bool manualClickWindow = RegisterTxrWindow(
    "TWavEditorManualClickRepairForm", [] { return std::make_unique<TWavEditorManualClickRepairForm>(nullptr); });

constexpr int ManualRate = 44100;
constexpr int64_t ManualClickAt = 30000;
// 40 samples wide with a height of 0.6. Most tests select 100 samples more on either side, so the
// repair has undamaged signal around the click.
const TDisturbance ManualClick{ManualClickAt, 40, 0.6f, false};

// Reads the expected text from the resource file the window's texts come from, so the tests hold
// no wording of their own.
QString RepairText(const char* aKey)
{
    return QString::fromStdString(TTxtRscAdapter(nullptr, "ArvEditorManualClickRepair.txr").GetText(aKey));
}

// Music-like channels, each with the same click put in at a known place.
struct TManualClickSignal {
    // Damaged starts as a copy of Clean and gets its clicks in the body, so the two differ nowhere
    // else.
    explicit TManualClickSignal(int64_t aFrames)
        : Clean{MusicLikeSignal(aFrames, ManualRate, 5), MusicLikeSignal(aFrames, ManualRate, 6)}, Damaged(Clean)
    {
        InjectClick(Damaged[0], ManualClick, 1);
        InjectClick(Damaged[1], ManualClick, 2);
    }
    TFrames Frames() const
    {
        TFrames frames(Damaged[0].size());
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {Damaged[0][i], Damaged[1][i]};
        return frames;
    }
    // The order of declaration counts: members are initialised in this order, and Damaged copies
    // Clean.
    std::array<std::vector<float>, 2> Clean, Damaged;
};

// Goes through the store frame by frame and so sees what the document holds now, repaired blocks
// included.
std::vector<float> ChannelOf(TWav& aWav, int aChannel)
{
    std::vector<float> samples(size_t(aWav.NumSamples));
    for (int64_t i = 0; i < aWav.NumSamples; ++i) {
        const TStereoSample f = aWav.Store->GetFrame(i);
        samples[size_t(i)] = aChannel == 0 ? f.Left : f.Right;
    }
    return samples;
}

// Working is the length the repairer needs at least. Expected holds where the buffer begins in the
// document, where the selection lies inside it, and its size; Begin + Offset equals Start in every
// row.
struct TManualBufferCase {
    const char* Name;
    int64_t Start, Length;
    int32_t Working;
    TManualRepairBuffer Expected;
};

class ManualRepairBufferPlace : public testing::TestWithParam<TManualBufferCase> {};

TEST_P(ManualRepairBufferPlace, CentresShortSelectionsWithinTheDocument)
{
    const TManualBufferCase& c = GetParam();
    const TManualRepairBuffer b = ManualRepairBuffer(c.Start, c.Length, c.Working);
    EXPECT_EQ(b.Begin, c.Expected.Begin);
    EXPECT_EQ(b.Offset, c.Expected.Offset);
    EXPECT_EQ(b.Size, c.Expected.Size);
}

// A selection shorter than the working length gets equal room on both sides: (1024 - 10) / 2 =
// 507, so the buffer begins at 10000 - 507 = 9493. Near the start that room is missing; 300 is
// less than 1998, so the buffer begins at 0 and the selection keeps its offset of 300. From the
// working length upwards the buffer is the selection itself.
INSTANTIATE_TEST_SUITE_P(Table, ManualRepairBufferPlace,
                         testing::Values(TManualBufferCase{"TenFramesAtFrameZero", 0, 10, 1024, {0, 0, 1024}},
                                         TManualBufferCase{"NearTheStart", 300, 100, 4096, {0, 300, 4096}},
                                         TManualBufferCase{"Centred", 10000, 10, 1024, {9493, 507, 1024}},
                                         TManualBufferCase{"AsLongAsTheRepairer", 5000, 1024, 1024, {5000, 0, 1024}},
                                         TManualBufferCase{"Longer", 5000, 132300, 1024, {5000, 0, 132300}}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(ManualRepairRange, AtMostThreeSeconds)
{
    // Three times the rate is still allowed, 132,300 at 44,100 Hz and 144,000 at 48,000 Hz; one
    // sample more is not.
    EXPECT_TRUE(ManualRepairRangeOk(132300, 44100));
    EXPECT_FALSE(ManualRepairRangeOk(132301, 44100));
    EXPECT_TRUE(ManualRepairRangeOk(144000, 48000));
    EXPECT_FALSE(ManualRepairRangeOk(144001, 48000));
}

// Open has to come before Run, since it fills both the document and the frames it is compared
// with.
class ManualRepairRun : public testing::Test {
protected:
    void Open(bool aStereo = true)
    {
        docs.Make(wav, signal.Frames(), aStereo);
        // Read back from the store, not taken from the signal, so that later comparisons are
        // between stored frames.
        before = StoreFrames(*wav.Store, wav.NumSamples);
    }
    // The choice is written as {{left, right}, pops}. The callback counts how often an undo copy
    // is asked for, and aUndo set to false plays a refusal.
    TManualRepairOutcome Run(int64_t aStart, int64_t aStop, TManualRepairChoice aChoice, bool aUndo = true)
    {
        return RunManualClickRepair(wav, aStart, aStop, aChoice, [this, aUndo] {
            ++undoCopies;
            return aUndo;
        });
    }

    TManualClickSignal signal{ManualRate};
    TEditorDocs docs;
    TWav wav;
    TFrames before;
    int undoCopies = 0;
};

TEST_F(ManualRepairRun, RepairsTheCheckedChannelOnly)
{
    Open();
    const TManualRepairOutcome out = Run(ManualClickAt - 100, ManualClick.End() + 100, {{true, false}, false});
    EXPECT_EQ(out.Result, TTaskOutcome::Done);
    EXPECT_EQ(out.Passes, 1);
    EXPECT_TRUE(out.Changed);
    EXPECT_TRUE(wav.Modified);
    const std::vector<float> left = ChannelOf(wav, 0), right = ChannelOf(wav, 1);
    const double damagedSnr = SnrDb(signal.Clean[0], signal.Damaged[0]), repairedSnr = SnrDb(signal.Clean[0], left);
    RecordProperty("SnrBefore", std::to_string(damagedSnr));
    RecordProperty("SnrAfter", std::to_string(repairedSnr));
    // 6 dB more means that the error left over has at most about half its former amplitude.
    EXPECT_GT(repairedSnr, damagedSnr + 6) << "the click is gone from the left channel";
    EXPECT_EQ(MaxAbsDiff(right, signal.Damaged[1]), 0.0) << "the right channel keeps its click";
    // Both ends of the selection belong to it, so the comparisons are strict, and each frame
    // outside must be the same as before.
    for (int64_t i = 0; i < wav.NumSamples; ++i)
        if (i < ManualClickAt - 100 || i > ManualClick.End() + 100) {
            ASSERT_TRUE(SameFrame(wav.Store->GetFrame(i), before[size_t(i)])) << "outside the selection at " << i;
        }
}

TEST_F(ManualRepairRun, PopsAndClicksOnBothChannelsMakeFourPassesAndOneUndoCopy)
{
    Open();
    const TManualRepairOutcome out = Run(ManualClickAt - 100, ManualClick.End() + 100, {{true, true}, true});
    EXPECT_EQ(out.Result, TTaskOutcome::Done);
    // Each ticked channel is gone over once for clicks and once for pops: 2 * 2 = 4. The undo copy
    // is made once for the whole run, so one undo takes all passes back.
    EXPECT_EQ(out.Passes, 4);
    EXPECT_EQ(undoCopies, 1);
    EXPECT_TRUE(out.Changed);
}

TEST_F(ManualRepairRun, ARefusedUndoCopyStopsEveryPass)
{
    Open();
    const TManualRepairOutcome out = Run(ManualClickAt - 100, ManualClick.End() + 100, {{true, true}, true}, false);
    EXPECT_EQ(out.Result, TTaskOutcome::Cancelled);
    // No pass has run, so the question comes before the first change to the document.
    EXPECT_EQ(out.Passes, 0);
    EXPECT_FALSE(wav.Modified);
    EXPECT_TRUE(HoldsFrames(wav, before));
}

// With no channel of the document ticked nothing is repaired, and no undo step is taken that
// would take nothing back: a mono document has no right channel to repair.
TEST(ManualRepairChoice, NoChannelToRepairTakesNoUndoCopy)
{
    // In the stereo round neither channel is ticked; in the mono round only the right one is. Pops
    // are ticked both times, which alone starts no pass.
    const TManualClickSignal signal(ManualRate);
    for (const bool stereo : {true, false}) {
        TEditorDocs docs;
        TWav wav;
        docs.Make(wav, signal.Frames(), stereo);
        int undoCopies = 0;
        const TManualRepairOutcome out = RunManualClickRepair(wav, ManualClickAt - 100, ManualClick.End() + 100,
                                                              {{false, !stereo}, true}, [&undoCopies] {
                                                                  ++undoCopies;
                                                                  return true;
                                                              });
        // Nothing to do counts as Done and not as Cancelled, which stands for a refused undo copy.
        EXPECT_EQ(out.Result, TTaskOutcome::Done) << stereo;
        EXPECT_EQ(out.Passes, 0) << stereo;
        EXPECT_EQ(undoCopies, 0) << stereo;
        EXPECT_FALSE(wav.Modified) << stereo;
    }
}

// A loud click on quiet music. A noisy click is gone after the repair: the stretch follows the
// music. A one-sided click is taken off above the repair's corner (450 to 550 Hz) only; what is
// left is its share below the corner, a bump of about its area times twice the corner over the
// rate.
TEST(ManualRepairOnQuietMusic, TheRepairedStretchFollowsTheMusicAboveTheCorner)
{
    const struct {
        const char* Name;
        bool Noisy;
        int32_t Width;
    } rows[] = {{"NoisyClick", true, 30}, {"OneSidedClick", false, 30}};
    for (const auto& row : rows) {
        std::vector<float> clean = MusicLikeSignal(ManualRate, ManualRate, 7);
        for (float& x : clean)
            x *= 0.15f;   // about 0.05 of full scale
        std::vector<float> damaged = clean;
        const TDisturbance click{ManualClickAt, row.Width, 0.9f, false};
        double area = 0;
        if (row.Noisy) {
            InjectClick(damaged, click, 3);
        } else {
            // Every sample of this click is positive, falling from 0.9 to about 0.02 over its 30
            // samples, so it has a share at low frequencies. area adds up to about 7.1.
            for (int32_t n = 0; n < click.Width; ++n) {
                const float v = click.Height * float(std::exp(-4.0 * n / click.Width));
                damaged[size_t(click.Position + n)] += v;
                area += v;
            }
        }
        TFrames frames(damaged.size());
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {damaged[i], damaged[i]};
        TEditorDocs docs;
        TWav wav;
        docs.Make(wav, frames, false);
        // stop is the last selected frame, which is why the loop below includes it.
        const int64_t start = click.Position - 200, stop = click.End() + 200;
        const TManualRepairOutcome out =
            RunManualClickRepair(wav, start, stop, {{true, false}, false}, [] { return true; });
        ASSERT_TRUE(out.Changed) << row.Name;
        const std::vector<float> repaired = ChannelOf(wav, 0);
        double worst = 0;
        for (int64_t i = start; i <= stop; ++i)
            worst = std::max(worst, double(std::fabs(repaired[size_t(i)] - clean[size_t(i)])));
        RecordProperty(row.Name, std::to_string(worst));
        // 500 Hz is the middle of the corner's range. For the one-sided click this gives 7.1 *
        // 1000 / 44100, about 0.16, so the limit is about 0.21. For the noisy click area stays 0
        // and the limit is 0.05 alone.
        const double leftBelowCorner = area * 2 * 500 / ManualRate;
        EXPECT_LT(worst, leftBelowCorner + 0.05) << row.Name;
    }
}

TEST_F(ManualRepairRun, TenFramesAtTheStartChangeNothingBehindThem)
{
    Open();
    // Frames 0 to 9 are ten frames. As the buffer table shows, so short a selection lies in a much
    // longer buffer, and only the selected part of that may reach the document.
    Run(0, 9, {{true, true}, false});
    for (int64_t i = 10; i < wav.NumSamples; ++i)
        ASSERT_TRUE(SameFrame(wav.Store->GetFrame(i), before[size_t(i)])) << i;
}

TEST_F(ManualRepairRun, AMonoDocumentsRightChannelFollowsItsLeft)
{
    Open(false);
    const TManualRepairOutcome out = Run(ManualClickAt - 100, ManualClick.End() + 100, {{true, true}, false});
    EXPECT_EQ(out.Passes, 1) << "a mono document has one channel";
    ASSERT_TRUE(out.Changed);
    // Although only one pass runs, the right value of each frame has to be carried along, or the
    // two would differ after the repair.
    for (int64_t i = ManualClickAt - 100; i <= ManualClick.End() + 100; ++i) {
        const TStereoSample f = wav.Store->GetFrame(i);
        ASSERT_EQ(f.Right, f.Left) << i;
    }
}

TEST(ManualRepairStorage, AStoreThatFailsEndsTheRunFailed)
{
    const TManualClickSignal signal(ManualRate);
    TEditorDocs docs;
    TWav wav;
    InitWav(nullptr, wav, "", ManualRate, 16, true, 1, 1, true);
    // The loader keeps a reference to signal and reads from it on demand. signal is declared
    // before wav and so outlives the store that holds the loader.
    auto loader = std::make_unique<TSignalLoader>(ManualRate, ManualRate, [&signal](int64_t i) {
        return TStereoSample{signal.Damaged[0][size_t(i)], signal.Damaged[1][size_t(i)]};
    });
    // Changed blocks go to a folder that is not there: the first one written back fails.
    ASSERT_TRUE(wav.Store->Open(docs.Dir.File("gone/~arv~.tmp"), std::move(loader), true));
    // The store is opened by hand here, so the document has to be told its length before a
    // selection in it makes sense.
    wav.NumSamples = ManualRate;
    const TManualRepairOutcome out = RunManualClickRepair(wav, ManualClickAt - 100, ManualClick.End() + 100,
                                                          {{true, true}, false}, [] { return true; });
    EXPECT_EQ(out.Result, TTaskOutcome::Failed);
    EXPECT_EQ(out.Result.Reason(), WavTmpAbortedReason);
    // The pass that failed is counted, and the right channel, though ticked, is not tried after
    // it.
    EXPECT_EQ(out.Passes, 1) << "no pass runs on a closed store";
}

// The repair window under the editor's tool-bar button.
class ManualClickWindow : public EditorWindow {
protected:
    // Looks the window up by object name each time and gives null once it is gone, so the tests
    // can wait for its end with it.
    TWavEditorManualClickRepairForm* Form() const
    {
        return editor->findChild<TWavEditorManualClickRepairForm*>("WavEditorManualClickRepairForm");
    }
    // The tool-bar toggle pressed with the mouse; the window is there while it is down.
    TWavEditorManualClickRepairForm* Press()
    {
        EXPECT_TRUE(editor->ui.BtnManualClick->isEnabled());
        QTest::mouseClick(editor->ui.BtnManualClick, Qt::LeftButton);
        return Form();
    }
    // The window shows its title and its whole text.
    static void ExpectReadable(const TWavEditorManualClickRepairForm& aForm)
    {
        EXPECT_GE(aForm.width(), aForm.fontMetrics().horizontalAdvance(aForm.windowTitle()));
        const QLabel& text = *aForm.ErrorLabel;
        // A wrapped label needs heightForWidth at its present width; with less height the last
        // lines would be cut off.
        EXPECT_GE(text.height(), text.heightForWidth(text.width())) << text.text().toStdString();
        EXPECT_LE(text.heightForWidth(text.width()), 4 * text.fontMetrics().lineSpacing()) << "no narrow column";
    }
    void TypeRange(const char* aFrom, const char* aTo)
    {
        // Selecting the old content first lets the typed digits replace it. No Enter follows, so
        // the fields have to report while being typed in.
        for (auto [field, text] : {std::pair{editor->ui.edFrom, aFrom}, std::pair{editor->ui.edTo, aTo}}) {
            field->selectAll();
            QTest::keyClicks(field, text);
        }
    }
};

TEST_F(ManualClickWindow, TheStatusLineGuidesTheSelection)
{
    // Longer than the 132,300 samples the repair accepts at this rate, so that a selection can be
    // too long.
    Open(TManualClickSignal(140000).Frames());
    TWavEditorManualClickRepairForm* form = Press();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(editor->ui.BtnManualClick->Down());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(UntranslatedTexts(form).empty());
    EXPECT_EQ(Status(), RepairText("ManualClickRepair"));
    EXPECT_EQ(form->ErrorLabel->text(), RepairText("lblManualClickNothingSelected"));
    EXPECT_FALSE(form->BtnRepair->isEnabled());
    ExpectReadable(*form);

    // The range typed in samples, as the user does; each field reports its change.
    editor->ui.MnuAxisSample->trigger();
    // Both ends count: 132399 - 100 + 1 = 132,300, exactly the limit. The next range is one sample
    // longer and turns the button off.
    TypeRange("100", "132399");
    EXPECT_EQ(Status(),
              RepairText("ManualClickRepair") + "   N= 132300 " + QString::fromStdString(EditorText("Samples")));
    EXPECT_EQ(form->ErrorLabel->text(), "");
    EXPECT_TRUE(form->BtnRepair->isEnabled());

    TypeRange("100", "132400");
    EXPECT_EQ(Status(), RepairText("errManualClickTooMuchSamples"));
    EXPECT_EQ(form->ErrorLabel->text(), RepairText("lblManualClickTooMuchPoints"));
    EXPECT_FALSE(form->BtnRepair->isEnabled());
    ExpectReadable(*form);

    // The second press lets the toggle up. The window is still found right afterwards and is
    // deleted only once the event loop runs, hence the wait.
    EXPECT_EQ(Press(), form);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Form() == nullptr; }, PatienceMs)) << "up again, the window goes";
    EXPECT_FALSE(editor->ui.BtnManualClick->Down());
    EXPECT_NE(Status(), RepairText("errManualClickTooMuchSamples")) << "the levels are back";
}

TEST_F(ManualClickWindow, RepairIsOneUndoStep)
{
    const TManualClickSignal signal(ManualRate);
    const TFrames damaged = signal.Frames();
    Open(damaged);
    TWavEditorManualClickRepairForm* form = Press();
    ASSERT_NE(form, nullptr);
    Select(ManualClickAt - 100, ManualClick.End() + 100);
    // The box is ticked when the window opens, so this click leaves the right channel out.
    form->cbRight->click();
    Click(form->BtnRepair);
    // The repair does not finish within the click, so the window is asked until the run has ended
    // before the samples are read.
    EXPECT_TRUE(form->RepairRunning());
    EXPECT_TRUE(QTest::qWaitFor([form] { return !form->RepairRunning(); }, PatienceMs));
    EXPECT_TRUE(form->BtnRepair->isEnabled());
    EXPECT_GT(SnrDb(signal.Clean[0], ChannelOf(wav, 0)), SnrDb(signal.Clean[0], signal.Damaged[0]) + 6);
    EXPECT_EQ(MaxAbsDiff(ChannelOf(wav, 1), signal.Damaged[1]), 0.0);
    ExpectUndoRestores(damaged);
    // With the one step taken back nothing else may be left to undo.
    EXPECT_FALSE(editor->Undo().CanUndo()) << "the repair went back in one step";
}

TEST_F(ManualClickWindow, KeepsItsPlaceAndPopsAndGoesWithTheEditor)
{
    Open(TManualClickSignal(ManualRate).Frames(), false);
    TWavEditorManualClickRepairForm* form = Press();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->cbRight->isEnabled()) << "a mono document has no right channel";
    EXPECT_FALSE(form->cbPop->isChecked());
    form->cbPop->click();
    form->move(123, 77);
    form->close();
    // Wait for the window to go before the settings file is read and the button is pressed again.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Form() == nullptr; }, PatienceMs));
    EXPECT_FALSE(editor->ui.BtnManualClick->Down()) << "closing the window puts the button up";
    const TIniFile ini(ConfigFileName());
    EXPECT_TRUE(ini.ReadBool("Editor", "ClickRepairPop", false));
    EXPECT_EQ(ini.ReadInteger("Editor", "ClickRepairX", -1), 123);
    EXPECT_EQ(ini.ReadInteger("Editor", "ClickRepairY", -1), 77);

    // A new window, which has to take place and tick from the settings the first one saved.
    form = Press();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->cbPop->isChecked());
    EXPECT_EQ(form->pos(), QPoint(123, 77));
    // A QPointer turns null when its object is destroyed, so it can still be asked after the
    // editor is deleted, when form must no longer be used.
    const QPointer<TWavEditorManualClickRepairForm> open(form);
    delete editor.data();
    EXPECT_TRUE(open.isNull()) << "the editor frees its repair window";
}

}   // namespace
