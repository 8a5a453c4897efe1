// The frame of the editor's edits and its track scan over a document whose store fails part-way
// and is closed after the error box is answered Abort; a filter over the whole document whose undo
// copy fails; a filter run that ends done, cancelled or failed part-way.
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/ArvFilterFFTNoise.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/ScriptedErrors.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <string>

namespace {

struct TEditorProcessFailureCase {
    const char* Name;
    TVclxButton* TWavEditorComponents::*Button;
    // The edits fail writing their changed blocks back; the scan, which only reads, fails reading
    // the document's file from its fourth block on.
    bool ReadFails;
};

class EditOverFailingStore : public EditorWindow, public testing::WithParamInterface<TEditorProcessFailureCase> {};

// Six blocks over a cache of three: the edits' blocks must be written back while they run.
constexpr int64_t Frames = 6 * 65536;

TEST_P(EditOverFailingStore, EndsFailedWithTheReasonAndLeavesTheDocumentUnmarked)
{
    const TEditorProcessFailureCase& c = GetParam();
    docs.MakeFailing(wav, Frames, c.ReadFails ? 3 * 65536 : -1);
    Show();
    Select(0, Frames - 1);
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    auto told = std::make_shared<QString>();
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    Click(editor->ui.*c.Button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told->isEmpty(); }, PatienceMs)) << "no box told of the failure";

    EXPECT_EQ(errors.Asked.size(), 1u);
    ASSERT_TRUE(wav.Store->Aborted());
    EXPECT_TRUE(told->contains(WavTmpAbortedReason)) << told->toStdString();
    // The store holds nothing after the Abort; what the editor keeps is the document's length,
    // its unmodified flag (no prompt to save silence over the file) and an undo store without
    // the failed step.
    EXPECT_FALSE(wav.Modified);
    EXPECT_EQ(wav.NumSamples, Frames);
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_FALSE(editor->Undo().CanRedo());
    EXPECT_TRUE((editor->ui.*c.Button)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditOverFailingStore,
    testing::Values(TEditorProcessFailureCase{"FadeIn", &TWavEditorComponents::BtnFadeIn, false},
                    TEditorProcessFailureCase{"FadeOut", &TWavEditorComponents::BtnFadeOut, false},
                    TEditorProcessFailureCase{"FillSilence", &TWavEditorComponents::BtnSilence, false},
                    TEditorProcessFailureCase{"AutoScale", &TWavEditorComponents::BtnAutoScale, false},
                    TEditorProcessFailureCase{"FlipChannels", &TWavEditorComponents::BtnFlipChannels, false},
                    TEditorProcessFailureCase{"TrackScan", &TWavEditorComponents::BtnTrackScan, true}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Files written by this process may not pass Bytes while the object lives; a write beyond fails
// (EFBIG) instead of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t aBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = aBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit before{};
    void (*previous)(int) = nullptr;
};

// The noise filter's "apply to all" over a selection: the undo copies go to temporary files that
// may not grow past two blocks, so the copy of the selection (held in its cache) succeeds and the
// copy of the whole document fails once it writes its third block. The user is asked before the
// filter writes anything.
class WholeDocumentWithoutUndo : public EditorWindow, public testing::WithParamInterface<bool> {};

TEST_P(WholeDocumentWithoutUndo, IsAskedForBeforeAnythingChanges)
{
    const bool goOn = GetParam();
    TFrames original(static_cast<size_t>(Frames));
    for (size_t i = 0; i < original.size(); ++i) {
        const float s = 0.3f * float(std::sin(double(i) * 0.05)) + 0.02f * float(TestFrame(int64_t(i)).Left);
        original[i] = {s, s};
    }
    cfg.TempFiles = 1;
    cfg.PathTemp = docs.Dir.Path().string() + "/";
    cfg.FilterWindowsVisible = true;
    Open(original);
    Select(22050, 88199);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->SetFilterWindowsVisible(true);
    page->SelectCategory(1);
    const QList<QListWidgetItem*> found =
        page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiFFTNoise")), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.front()->setSelected(true);
    auto* form = qobject_cast<TFFTNoiseFilterForm*>(page->SelectedForm());
    ASSERT_NE(form, nullptr);
    form->cbQuery->setChecked(true);

    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    const TFileSizeLimit limit(2 * 65536 * sizeof(TStereoSample));
    QTimer applyAll;
    QObject::connect(&applyAll, &QTimer::timeout, [&] {
        if (!form->InteractivePanel->isHidden()) {
            applyAll.stop();
            form->BtnApplyAll->click();
        }
    });
    applyAll.start(10);
    auto boxes = std::make_shared<QStringList>();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&, boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes->append(box->text());
            if (!box->button(QMessageBox::Yes))
                ClickMessageBox(box, QMessageBox::Ok);
            else
                ClickMessageBox(box, boxes->size() == 1 && goOn ? QMessageBox::Yes : QMessageBox::No);
        }
    });
    answer.start(5);
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));
    answer.stop();

    EXPECT_EQ(errors.Asked.size(), 1u);
    ASSERT_EQ(boxes->size(), 1) << "only the question, and no offer to undo afterwards";
    EXPECT_TRUE(boxes->front().contains(
        QString::fromStdString(TTxtRscAdapter(nullptr, "arvgeneral.txr").GetText("FatalUndoBreak"))))
        << boxes->front().toStdString();
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_EQ(wav.Modified, goOn);
    if (goOn) {
        // The whole document went through the filter, outside the selection too.
        EXPECT_FALSE(HoldsFrames(wav, original));
        EXPECT_NE(wav.Store->GetFrame(Frames - 1000).Left, original[size_t(Frames - 1000)].Left);
    } else {
        EXPECT_TRUE(HoldsFrames(wav, original));
    }
}

INSTANTIATE_TEST_SUITE_P(Answer, WholeDocumentWithoutUndo, testing::Bool(),
                         [](const auto& aInfo) { return aInfo.param ? "GoOn" : "Stop"; });

// A filter whose run turns the frames of its range over (each sample negated) up to their middle
// and then ends as scripted: on to the end, cancelled there as the Cancel button does, or failed
// with a reason of its own, after or before writing anything.
class TScriptedFilter final : public TFilterForm {
public:
    static constexpr char Breakdown[] = "the scripted engine broke down";

    TScriptedFilter(QWidget* aOwner, TTaskOutcome aEnd, bool aFailAtOnce)
        : TFilterForm(aOwner), end(aEnd), failAtOnce(aFailAtOnce)
    {
    }
    void LoadSettings(const TCustomIniReader&, const std::string&) override {}
    void SaveSettings(TCustomIniFile&, const std::string&) override {}
    std::string GetSectionName() const override { return "ScriptedFilter"; }
    bool Execute() override
    {
        return ExecuteRun([this](TFilterRun& aRun) {
            const int64_t middle = (aRun.Range().Start + aRun.Range().End) / 2;
            if (end == TTaskOutcome::Failed && failAtOnce)
                return TTaskResult::Failed(Breakdown);
            aRun.ProcessFrames("", 1024, [&](TStereoSample& aFrame, int64_t aIndex) {
                if (aIndex == middle && end == TTaskOutcome::Cancelled)
                    AbortProcessing();
                if (aIndex == middle && end == TTaskOutcome::Failed)
                    aRun.Fail(Breakdown);
                aFrame = {-aFrame.Left, -aFrame.Right};
            });
            return aRun.Result();
        });
    }

private:
    TTaskOutcome end;
    bool failAtOnce;
};

struct TFilterEndCase {
    const char* Name;
    TTaskOutcome End;
    bool FailAtOnce;
    QMessageBox::StandardButton UndoAnswer;   // to the question after a cancel
    bool Kept;                                // the document holds what the filter wrote
};

class FilterRunEnd : public EditorWindow, public testing::WithParamInterface<TFilterEndCase> {
protected:
    // The scripted filter stands in for the echo on the filter page while the test runs.
    FilterRunEnd() : echo(*RegisteredEffect(EchoId))
    {
        RegisterEffect(EchoId, {[end = GetParam().End, atOnce = GetParam().FailAtOnce](QWidget* aOwner) {
                                    return std::make_unique<TScriptedFilter>(aOwner, end, atOnce);
                                },
                                echo.MakeLiveEditor});
    }
    ~FilterRunEnd() override { RegisterEffect(EchoId, echo); }

    static constexpr char EchoId[] = "fiEcho";
    TEffectMakers echo;
};

// What a filter run leaves behind: a finished run its frames and an undo step; a cancelled one
// what the user answers; a failed one the document as it was, frame for frame, the failure told
// with its reason and no undo step left over.
TEST_P(FilterRunEnd, LeavesTheDocumentAsTheOutcomeSays)
{
    const TFilterEndCase& c = GetParam();
    constexpr int64_t Start = 20000, Stop = 79999;
    TFrames original(100000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = {0.5f * float(std::sin(double(i) * 0.01)), 0.25f * float(std::cos(double(i) * 0.02))};
    Open(original);
    Select(Start, Stop);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->SetFilterWindowsVisible(false);
    page->sedFading->SetValue(0);
    page->SelectCategory(3);
    const QList<QListWidgetItem*> found =
        page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId(EchoId)), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.front()->setSelected(true);
    ASSERT_NE(dynamic_cast<TScriptedFilter*>(page->SelectedForm()), nullptr);

    auto boxes = std::make_shared<QStringList>();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&, boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes->append(box->text());
            ClickMessageBox(box, box->button(QMessageBox::Yes) ? c.UndoAnswer : QMessageBox::Ok);
        }
    });
    answer.start(5);
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));
    answer.stop();

    TFrames expected = original;
    const int64_t middle = (Start + Stop) / 2;
    const bool whole = c.End == TTaskOutcome::Done;
    if (c.Kept)
        for (int64_t i = Start; i <= (whole ? Stop : middle); ++i)
            expected[size_t(i)] = {-original[size_t(i)].Left, -original[size_t(i)].Right};
    const TFrames now = StoreFrames(*wav.Store, wav.NumSamples);
    ASSERT_EQ(now.size(), original.size());
    if (whole) {
        EXPECT_TRUE(HoldsFrames(wav, expected));
    } else if (c.Kept) {
        // A cancel stops at the end of the block it is in: the first half at least stays written.
        for (int64_t i = 0; i < int64_t(now.size()); ++i) {
            const TStereoSample want = i <= middle || i > Stop ? expected[size_t(i)] : now[size_t(i)];
            ASSERT_TRUE(now[size_t(i)].Left == want.Left && now[size_t(i)].Right == want.Right) << i;
        }
        EXPECT_NE(now[size_t(Stop)].Left, -original[size_t(Stop)].Left) << "the run stopped before the end";
    } else {
        EXPECT_TRUE(HoldsFrames(wav, original)) << "the document is as it was";
    }
    EXPECT_EQ(wav.Modified, c.Kept);
    EXPECT_EQ(editor->Undo().CanUndo(), c.Kept) << "an undo step only for what stays written";

    const bool failed = c.End == TTaskOutcome::Failed;
    const auto told = [&](const char* aText) { return boxes->filter(aText).size(); };
    EXPECT_EQ(told(TScriptedFilter::Breakdown), failed ? 1 : 0) << boxes->join(" | ").toStdString();
    EXPECT_EQ(boxes->size(), c.End == TTaskOutcome::Done ? 0 : 1) << boxes->join(" | ").toStdString();
    EXPECT_EQ(page->SelectedForm()->RunResult().Outcome(), c.End);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilterRunEnd,
    testing::Values(TFilterEndCase{"Done", TTaskOutcome::Done, false, QMessageBox::No, true},
                    TFilterEndCase{"CancelledAndTakenBack", TTaskOutcome::Cancelled, false, QMessageBox::Yes, false},
                    TFilterEndCase{"CancelledAndKept", TTaskOutcome::Cancelled, false, QMessageBox::No, true},
                    TFilterEndCase{"FailedMidWay", TTaskOutcome::Failed, false, QMessageBox::No, false},
                    TFilterEndCase{"FailedBeforeWriting", TTaskOutcome::Failed, true, QMessageBox::No, false}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The filter's window, shown while it runs, takes the activation; once it is closed the editor's
// window has it again, so the next keys reach the editor.
TEST_F(EditorWindow, AfterAFilterRunTheWindowThatWasActiveIsActiveAgain)
{
    TFrames original(44100, TStereoSample{0.25f, -0.25f});
    cfg.FilterWindowsVisible = true;
    Open(original);
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, PatienceMs));
    Select(1000, 40000);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->SetFilterWindowsVisible(true);
    page->SelectCategory(0);
    const QList<QListWidgetItem*> found =
        page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiDCOffs")), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.front()->setSelected(true);
    ASSERT_NE(page->SelectedForm(), nullptr);
    // Told by the window itself: a run may end before a timer looking for it fires once.
    struct TShowWatch : QObject {
        bool Shown = false;
        bool eventFilter(QObject*, QEvent* aEvent) override
        {
            Shown = Shown || aEvent->type() == QEvent::Show;
            return false;
        }
    } watch;
    page->SelectedForm()->installEventFilter(&watch);
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));
    EXPECT_TRUE(wav.Modified) << "the filter ran";
    EXPECT_TRUE(watch.Shown) << "the filter's window showed while it ran";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor.data(); }, PatienceMs))
        << "the editor is active again";
}

}   // namespace
