/*
 * Drives TFilterForm with a small gain filter and checks the sample store, the form's controls and
 * the calls made to the job's callbacks. The fixture fills a store with 50,000 frames of (1, -1),
 * so a scaled frame is easy to tell from an untouched one. During a run the AtFrame hook lets a
 * test act at a chosen frame as a user would, by clicking Cancel or Pause or closing the window;
 * the frame loop answers at its next progress report. The progress meter is tested alone with
 * made-up clock values. The preview tests redirect the sound output and act from timers, because
 * StartPreview returns only when the preview is over.
 */
#include "filters/base/ArvFilterForm.h"

#include "filters/base/ArvFilterCfgManager.h"
#include "filters/base/ArvFilterPreview.h"
#include "foundation/ArvCfg.h"
#include "controls/ArvProgressBar.h"
#include "foundation/ArvUtils.h"
#include "foundation/Txtrsc.h"
#include "controls/VclxButton.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmp.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"
#include "support/TxrCoverage.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Initialising this constant registers the text keys before main runs; the call matters here, not
// the value.
const bool filterFormKeys =
    RegisterTxrKeys("arvgeneral.txr",
                    {"Cancel", "ETA", "Preview", "ErrMsgChannelSelection", "ErrMsgFilterFailed", "ErrMsgPreviewFailed",
                     "QueryOverwriteUserProfile", "QueryDeleteUserProfile", "QueryUserProfileName"});

// Reads the text in the language set at the time of the call, so a test that expects a message
// must fetch it before anything can switch the language.
QString GeneralText(const char* aKey)
{
    return QString::fromStdString(TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr").GetText(aKey));
}

// The text of the next message box, which is closed then.
void ReadNextMessageBox(QString& aText)
{
    // Arm this before the call that opens the box, since a modal box holds its caller until it is
    // closed. The text is written through a reference, so aText must still exist then. If no box
    // appears it stays empty, which the unattended case relies on.
    AnswerNextMessageBox([&aText](QMessageBox* aBox) {
        aText = aBox->text();
        aBox->close();
    });
}

// The smallest filter: scales every processed sample, reporting every 1,000 frames.
class TGainFilter : public TFilterForm {
public:
    // LoadProfile is called here and not left to the base constructor, because LoadSettings and
    // GetSectionName are virtual and reach this class only once the base part is built. Gain
    // already has its initial value by then, so a loaded one is not overwritten.
    explicit TGainFilter(QWidget* aOwner = nullptr) : TFilterForm(aOwner) { LoadProfile(); }

    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override
    {
        // With no stored value the gain is 0.5, so a scaled frame of (1, -1) reads (0.5, -0.5).
        // The tests count on these numbers.
        Gain = aIni.ReadFloat(aSection, "Gain", 0.5);
    }
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override
    {
        aIni.WriteString(aSection, "Gain", std::to_string(Gain));
    }
    std::string GetSectionName() const override { return "GainFilter"; }
    bool Execute() override
    {
        ++Runs;
        // Kept for the preview tests, which check afterwards that the run worked on another store
        // and range than the document's.
        RunStore = Job.Store;
        RunRange = Range();
        BeginRun();
        TFilterRun run = MakeRun();
        for (int64_t i = Job.RangeStart; i <= Job.RangeEnd; ++i) {
            // The report comes before its frame is processed. A stop at report 21000 therefore
            // leaves frames up to 20999 scaled and 21000 untouched. The loop has no other way out
            // before the range's end, so a click made at some frame takes effect at the next
            // multiple of 1,000.
            if (i % 1000 == 0 && !run.ReportProgress("Scaling", i))
                break;
            // Called after the report and before the frame is read, so what a hook does at frame
            // 3000 is first seen by the report at 4000.
            if (AtFrame)
                AtFrame(i);
            TStereoSample f = run.ReadFrame(i);
            f.Left *= float(Gain);
            f.Right *= float(Gain);
            run.WriteFrame(i, f);
        }
        SetModified(run.Wrote());
        // The outcome is taken while the run is still open, then handed to RunFinished after
        // EndRun. RunFinished supplies Execute's return value, which is false for a cancelled or
        // failed run.
        TTaskResult result = run.Result();
        EndRun();
        return RunFinished(std::move(result));
    }

    using TFilterForm::Answered;
    using TFilterForm::WaitForAnswer;

    double Gain = 0.5;
    int Runs = 0;
    TWavTmp* RunStore = nullptr;
    TFrameRange RunRange;
    std::function<void(int64_t)> AtFrame;
};

struct FormFixture : testing::Test {
    FormFixture()
    {
        // Must come before the form is made: its constructor loads the profile, and a file left by
        // an earlier test would change the gain.
        std::filesystem::remove(ConfigFileName());
        store.Open("", nullptr, false);
        for (int64_t i = 0; i < Length; ++i)
            store.PutFrame(i, {1.0f, -1.0f});
        form = std::make_unique<TGainFilter>();
        form->Job.Store = &store;
        form->Job.RangeStart = 0;
        // The range includes its last frame, hence Length - 1.
        form->Job.RangeEnd = Length - 1;
        form->Job.DocumentLength = Length;
    }
    ~FormFixture() override { std::filesystem::remove(ConfigFileName()); }

    static constexpr int64_t Length = 50000;
    TWavTmp store;
    // Declared after store and so destroyed before it; the form's Job.Store points there.
    std::unique_ptr<TGainFilter> form;
};

struct ChannelCase {
    bool Stereo, Left, Right;
    int First, Last;
};

TEST_F(FormFixture, ChannelRangeFollowsStereoAndTheChoice)
{
    // With both stereo channels off, First is 1 and Last is 0, so a loop from First to Last does
    // nothing. Mono gives 0 to 0 whether or not the right channel is chosen.
    const ChannelCase rows[] = {{true, true, true, 0, 1},   {true, false, true, 1, 1}, {true, true, false, 0, 0},
                                {true, false, false, 1, 0}, {false, true, true, 0, 0}, {false, true, false, 0, 0}};
    for (const ChannelCase& c : rows) {
        form->SetStereo(c.Stereo);
        form->SetChannelEnabled(0, c.Left);
        form->SetChannelEnabled(1, c.Right);
        EXPECT_EQ(form->FirstChannel(), c.First);
        EXPECT_EQ(form->LastChannel(), c.Last);
    }
    // There are two channels, 0 and 1. Setting a third is ignored and leaves the pair as the last
    // row of the table set it.
    form->SetChannelEnabled(2, true);
    EXPECT_FALSE(form->IsChannelEnabled(2));
    EXPECT_EQ(form->Channels().Enabled, (std::array<bool, 2>{true, false}));
}

struct WriteCase {
    const char* Name;
    bool Stereo, Left, Right;
    TStereoSample Expected;   // writing (0.25, 0.75) over (1, -1)
};

TEST_F(FormFixture, WriteFrameKeepsDisabledChannelsAndMonoSides)
{
    const WriteCase rows[] = {{"Both", true, true, true, {0.25f, 0.75f}},
                              {"LeftOnly", true, true, false, {0.25f, -1.0f}},
                              {"RightOnly", true, false, true, {1.0f, 0.75f}},
                              {"NeitherWritesTheStoredFrameBack", true, false, false, {1.0f, -1.0f}},
                              {"MonoCopiesLeftIntoRight", false, true, true, {0.25f, 0.25f}}};
    // Every row writes to a frame of its own, from 10 to 14, because each expected value assumes
    // the original (1, -1) underneath.
    int64_t i = 10;
    for (const WriteCase& c : rows) {
        form->SetStereo(c.Stereo);
        form->SetChannelEnabled(0, c.Left);
        form->SetChannelEnabled(1, c.Right);
        form->WriteFrame(i, {0.25f, 0.75f});
        const TStereoSample f = store.GetFrame(i);
        EXPECT_EQ(f.Left, c.Expected.Left) << c.Name;
        EXPECT_EQ(f.Right, c.Expected.Right) << c.Name;
        ++i;
    }
    // Frame 20 was not touched by the rows above, so a value of 1 there proves that the range
    // check held the write back.
    form->Job.RangeEnd = 5;
    form->SetChannelEnabled(0, true);
    form->WriteFrame(20, {0.5f, 0.5f});   // outside the range: not written
    EXPECT_EQ(store.GetFrame(20).Left, 1.0f);
}

TEST(FilterProgressMeter, PercentOfTheRangeWithinTheCallersShare)
{
    TFilterProgressMeter m;
    // The percentage divides by the number of frames, 100, so the last frame gives 99 and not 100.
    // With the share 20 to 60, position 50 is half of the range: 20 + 0.5 * 40 = 40.
    m.SetRange({0, 99});
    m.SetProgressRange(0, 100);
    EXPECT_DOUBLE_EQ(m.Percent(99), 99.0);
    EXPECT_DOUBLE_EQ(m.Percent(0), 0.0);
    m.SetProgressRange(20, 60);
    EXPECT_DOUBLE_EQ(m.Percent(50), 40.0);
    m.SetRange({1000, 999});   // empty: the share's start
    EXPECT_DOUBLE_EQ(m.Percent(1000), 20.0);
}

TEST(FilterProgressMeter, EventsEvery20AndDisplayEvery500Milliseconds)
{
    TFilterProgressMeter m;
    m.SetRange({0, 9999});
    m.Restart(0, 0);
    // Both intervals count from the last time they fell due, not from fixed marks. At 510 only 11
    // ms have passed since the pump at 499, at 520 it is 21 ms, and 520 ms since the restart bring
    // the first display. At 1009 the display is 489 ms old and waits; at 1030 it is 510 ms old.
    // The step at 1031 comes 1 ms later, but position 9999 ends the range and forces both.
    const struct {
        uint32_t Now;
        int64_t Position;
        bool Pump, Display;
    } steps[] = {{5, 10, false, false},   {25, 20, true, false},   {30, 30, false, false},  {499, 40, true, false},
                 {510, 50, false, false}, {520, 60, true, true},   {1009, 70, true, false}, {1011, 80, false, false},
                 {1030, 90, true, true},  {1031, 9999, true, true}};
    for (const auto& s : steps) {
        const TFilterProgressMeter::TStep step = m.Step(s.Now, s.Position);
        EXPECT_EQ(step.Pump, s.Pump) << s.Now;
        EXPECT_EQ(step.Display, s.Display) << s.Now;
    }
}

TEST(FilterProgressMeter, EstimateNeverExceeds350000Seconds)
{
    TFilterProgressMeter m;
    m.SetRange({0, 999999});
    m.Restart(0, 0);
    const TFilterProgressMeter::TStep step = m.Step(400000, 1000);   // 0.1 % after 400 s
    ASSERT_TRUE(step.TimeLeftMs.has_value());
    // 1,000 of 1,000,000 frames in 400 s would make 400,000 s in all. The total is capped at
    // 350,000 s, and the 400 s already spent are taken off, which leaves 349,600 s.
    EXPECT_EQ(*step.TimeLeftMs, (350000 - 400) * int64_t(1000));
    // No new estimate within a second, or before the percentage rose by 0.1.
    EXPECT_FALSE(m.Step(400600, 600000).TimeLeftMs.has_value());
    // These calls build on each other through the meter's state. The one before came only 600 ms
    // after the estimate, although at 60 %. This one is 1,700 ms after it, but 0.15 % is only 0.05
    // above the last estimate's 0.1 %. The next meets both conditions.
    EXPECT_FALSE(m.Step(401700, 1500).TimeLeftMs.has_value());
    EXPECT_TRUE(m.Step(402800, 600000).TimeLeftMs.has_value());
}

TEST_F(FormFixture, RunShowsItsProgressAndEndsClean)
{
    uint32_t now = 0;
    // Each reading moves the clock on by 100 ms, so displays fall due after a few readings however
    // fast the machine is.
    form->SetClock([&] { return now += 100; });
    std::vector<int> shown;
    form->Job.OnProgress = [&](TFilterForm&, int p) { shown.push_back(p); };
    EXPECT_TRUE(form->Execute());
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(store.GetFrame(Length - 1).Left, 0.5f);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), 0);
    // The first and last entries are left out because the closing 0 would break the order. The
    // size check above keeps both iterators within the vector.
    EXPECT_TRUE(std::is_sorted(shown.begin() + 1, shown.end() - 1));
    EXPECT_EQ(shown.back(), 0);   // the closing call shows the start of the share again
    EXPECT_TRUE(form->StatusPanel->text().isEmpty());
    EXPECT_EQ(ApplicationTitle(), QString::fromStdString(ProductName()));
}

TEST_F(FormFixture, TitleCarriesThePercentageOnlyBetweenTheEnds)
{
    const QString product = QString::fromStdString(ProductName());
    for (const auto& [percent, withPercent] : {std::pair{1, true}, {99, true}, {100, false}, {0, false}}) {
        form->SetProgress(percent);
        const QString title = ApplicationTitle();
        EXPECT_EQ(title.endsWith(QString::number(percent) + u'%'), withPercent) << percent;
        EXPECT_TRUE(title.startsWith(product));
    }
}

// A cancelled run is never reported as done, and its caller can still see the cancel after the
// closing call; the next run starts afresh.
TEST_F(FormFixture, CancelledRunIsNotDone)
{
    // The click at 20000 comes after that frame's report, so the loop can leave at 21000 at the
    // earliest. Frames 19999 and 30000 lie clearly on either side.
    form->AtFrame = [&](int64_t i) {
        if (i == 20000)
            form->BtnCancel->click();
    };
    EXPECT_FALSE(form->Execute());
    EXPECT_TRUE(form->Cancelled());
    EXPECT_EQ(store.GetFrame(19999).Left, 0.5f);
    EXPECT_EQ(store.GetFrame(30000).Left, 1.0f);

    form->AtFrame = nullptr;
    EXPECT_TRUE(form->Execute());
    EXPECT_FALSE(form->Cancelled());
}

TEST_F(FormFixture, CancelQueryCanRefuse)
{
    int asked = 0;
    // The answer goes back through the reference: with aCan false the click has no effect and the
    // run reaches its end.
    form->Job.OnCancelQuery = [&](TFilterForm&, bool& aCan) {
        ++asked;
        aCan = false;
    };
    form->AtFrame = [&](int64_t i) {
        if (i == 1000)
            form->BtnCancel->click();
    };
    EXPECT_TRUE(form->Execute());
    EXPECT_EQ(asked, 1);
}

TEST_F(FormFixture, ClosingTheFormCancelsTheRun)
{
    int pauses = 0;
    form->Job.OnPause = [&](TFilterForm&) { ++pauses; };
    form->show();
    form->AtFrame = [&](int64_t i) {
        if (i == 5000)
            form->close();
    };
    EXPECT_FALSE(form->Execute());
    // Closing the window during a run calls OnPause once, though Pause was not pressed.
    EXPECT_EQ(pauses, 1);

    // The hook is still set and closes the window at frame 5000 again. With CancelOnClose off, the
    // run goes on without it.
    form->Job.CancelOnClose = false;
    form->show();
    EXPECT_TRUE(form->Execute());
}

TEST_F(FormFixture, PauseHoldsTheRunUntilReleased)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
    int pauses = 0;
    form->Job.OnPause = [&](TFilterForm&) { ++pauses; };
    form->AtFrame = [&](int64_t i) {
        if (i != 3000)
            return;
        // The click sets the paused state at once, but the loop carries on to its next report and
        // waits there. The timer below fires from within that wait, which is why it finds PAUSE in
        // the status panel.
        QTest::mouseClick(form->BtnPause, Qt::LeftButton);
        EXPECT_TRUE(form->Paused());
        QTimer::singleShot(30, form.get(), [&] {
            EXPECT_EQ(form->StatusPanel->text(), QStringLiteral("PAUSE"));
            QTest::mouseClick(form->BtnPause, Qt::LeftButton);
        });
    };
    EXPECT_TRUE(form->Execute());
    EXPECT_FALSE(form->Paused());
    EXPECT_FALSE(form->BtnPause->Down());
    // One call for the pause and one for its release.
    EXPECT_EQ(pauses, 2);
}

// A run held by Pause waits for the window: whatever ends the pause there is taken at once, and
// a cancel ends the run where it stood.
struct TPauseEndCase {
    const char* Name;
    std::function<void(TGainFilter&)> End;
    // What Execute must return: true if the run goes on to its end, false if the action cancels
    // it.
    bool Done;
};

// FormFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PausedRunEnd : public FormFixture, public testing::WithParamInterface<TPauseEndCase> {};

TEST_P(PausedRunEnd, TakesTheWindowsAnswer)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
    // The hand moves only while the run waits: no events pass between the frames.
    QTimer hand;
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (form->StatusPanel->text() != QStringLiteral("PAUSE"))
            return;
        // Stopped before the action, so that a timer with interval 0 cannot carry it out twice.
        hand.stop();
        GetParam().End(*form);
    });
    form->AtFrame = [&](int64_t i) {
        if (i != 3000)
            return;
        QTest::mouseClick(form->BtnPause, Qt::LeftButton);
        hand.start(0);
    };
    bool stuck = false;
    // Keeps a broken wait from hanging the test: after PatienceMs the pause is lifted by force,
    // and stuck turns that into a failure.
    QTimer::singleShot(PatienceMs, form.get(), [&] {
        stuck = true;
        form->SetPaused(false);
    });
    EXPECT_EQ(form->Execute(), GetParam().Done);
    EXPECT_FALSE(stuck) << "the run still waited after the pause had ended";
    EXPECT_EQ(form->Cancelled(), !GetParam().Done);
    // Pause was clicked at 3000 and held the run at the report for 4000, so frame 3999 is scaled
    // in all cases. The last frame is scaled only if the run went on.
    EXPECT_EQ(store.GetFrame(3999).Left, 0.5f);
    EXPECT_EQ(store.GetFrame(Length - 1).Left, GetParam().Done ? 0.5f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PausedRunEnd,
    testing::Values(
        TPauseEndCase{"PauseReleased", [](TGainFilter& f) { QTest::mouseClick(f.BtnPause, Qt::LeftButton); }, true},
        TPauseEndCase{"Cancel", [](TGainFilter& f) { QTest::mouseClick(f.BtnCancel, Qt::LeftButton); }, false},
        TPauseEndCase{"Escape", [](TGainFilter& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
        TPauseEndCase{"WindowClosed", [](TGainFilter& f) { f.close(); }, false}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// Without a visible form the progress goes to the separate progress window, whose Cancel button
// stops the run.
TEST_F(FormFixture, ProgressWindowMirrorsAndCancels)
{
    form->SetProgressWindowEnabled(true);
    uint32_t now = 0;
    form->SetClock([&] { return now += 100; });
    bool seen = false;
    form->AtFrame = [&](int64_t i) {
        if (i != 25000)
            return;
        TProgressBarForm* w = form->ProgressWindow();
        // A failed ASSERT in a lambda leaves just the lambda, not the test. That is why seen is
        // checked after the run: it shows that this point was passed.
        ASSERT_NE(w, nullptr);
        seen = true;
        EXPECT_GT(w->Progress(), 0);
        EXPECT_EQ(w->Caption(), form->windowTitle());
        w->findChild<TVclxButton*>(QStringLiteral("BtnCancel"))->click();
    };
    EXPECT_FALSE(form->Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(form->ProgressWindow(), nullptr);
}

// A question in the middle of a mirrored run: the hidden form shows itself in place of the
// progress window until the answer comes, then hides again and the mirroring goes on.
TEST_F(FormFixture, WaitingForAnAnswerShowsTheFormInPlaceOfTheProgressWindow)
{
    form->SetProgressWindowEnabled(true);
    uint32_t now = 0;
    form->SetClock([&] { return now += 100; });
    bool answered = false, mirroredAgain = false;
    form->AtFrame = [&](int64_t i) {
        if (i == 40000)
            mirroredAgain = form->ProgressWindow() != nullptr;
        if (i != 20000)
            return;
        ASSERT_NE(form->ProgressWindow(), nullptr);
        // Runs once WaitForAnswer lets events through, so it sees the form as it stands during the
        // wait. The flag is set before Answered is called, so the condition already holds when the
        // form is told.
        QTimer::singleShot(0, form.get(), [&] {
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->ProgressWindow(), nullptr);
            answered = true;
            form->Answered();
        });
        form->WaitForAnswer([&] { return answered; });
        EXPECT_FALSE(form->isVisible());
    };
    EXPECT_TRUE(form->Execute());
    EXPECT_TRUE(answered);
    EXPECT_TRUE(mirroredAgain);
}

TEST_F(FormFixture, ProfileNameIsSavedAndComesBack)
{
    form->Gain = 0.25;
    form->SetProfileName("  Soft ");
    EXPECT_EQ(form->GetProfileName(), "Soft");
    form->SaveProfile();   // no profile controls: into the section itself
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("GainFilter", "Gain", ""), std::to_string(0.25));
    form->Gain = 1;
    // Both the gain and the name are changed first, so 0.25 can only come back from the file's own
    // section.
    form->SetProfileName("");
    form->LoadProfile();
    EXPECT_DOUBLE_EQ(form->Gain, 0.25);
    EXPECT_FALSE(form->IsLoadingSettings());
}

// The document reads from its file, which cannot be read from its middle on, and the user
// answers the storage error with Abort: the run is no success, and the form tells why, or, with
// no user, keeps the reason for its caller.
TEST_F(FormFixture, AFailedRunSaysWhy)
{
    TSignalLoader loader(Length, 44100, [](int64_t) { return TStereoSample{1.0f, -1.0f}; });
    TWavTmp file;
    form->Job.Store = &file;
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "with a user");
        ASSERT_TRUE(file.Open("", &loader, false));
        // Set only after Open, so the file opens normally and fails during the run, from frame
        // 25000 on. The reset to -1 at the end of the round lets the next Open succeed.
        loader.FailFrom = Length / 2;
        TScriptedErrors errors({TFatalErrorAnswer::Abort});
        form->Job.Unattended = unattended;
        QString shown;
        // Only the attended round expects a box. In the unattended one the text has to stay empty
        // while RunResult still carries the reason.
        if (!unattended)
            ReadNextMessageBox(shown);
        EXPECT_FALSE(form->Execute());
        EXPECT_EQ(form->RunResult(), TTaskOutcome::Failed);
        EXPECT_EQ(form->RunResult().Reason(), WavTmpAbortedReason);
        EXPECT_EQ(shown.isEmpty(), unattended);
        if (!unattended) {
            EXPECT_TRUE(shown.startsWith(GeneralText("ErrMsgFilterFailed"))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QString::fromLatin1(WavTmpAbortedReason))) << shown.toStdString();
        }
        loader.FailFrom = -1;
    }
}

// An output device that will not open: the excerpt is filtered, then the form says why nothing
// plays, with the device's own reason, and closes.
TEST_F(FormFixture, PreviewOnADeviceThatWillNotOpenSaysWhy)
{
    TAlsaTestConfig alsa;
    // The default device is pointed at a card that does not exist, so opening it fails on any
    // machine.
    alsa.Use("pcm.!default { type hw card \"NoSuchCard\" }\n");
    // In the form's language: the preview reads the settings, which may switch the program's.
    const QString expected = GeneralText("ErrMsgPreviewFailed");
    QString shown;
    ReadNextMessageBox(shown);
    TFilterPreview preview(*form);
    preview.StartPreview(1000, -1);
    // One run shows that the excerpt was filtered before the device was tried.
    EXPECT_EQ(form->Runs, 1);
    EXPECT_FALSE(preview.Playing());
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(shown.startsWith(expected + "\n\n")) << shown.toStdString();
    // The 2 stands for the blank line's two newlines; anything beyond them is the device's reason.
    EXPECT_GT(shown.size(), expected.size() + 2) << "the device gave no reason";
    EXPECT_EQ(form->Job.Store, &store);
}

// The preview filters ten seconds from its start in a store of its own and plays them in a loop
// until stopped; the document and the range are left as they were.
TEST_F(FormFixture, PreviewFiltersAnExcerptAndLeavesTheDocument)
{
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    // A range that differs from the excerpt's, so the checks below can tell whether the preview
    // put the job back as it was.
    form->Job.RangeStart = 100;
    form->Job.RangeEnd = 200;
    TFilterPreview preview(*form);
    bool played = false;
    QTimer stop;
    stop.setInterval(20);
    // StartPreview blocks until playing ends, so the stop has to come from a timer that fires
    // during it.
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (preview.Playing()) {
            played = true;
            preview.StopPreview();
        }
    });
    stop.start();
    preview.StartPreview(1000, -1);
    EXPECT_EQ(form->Runs, 1);
    EXPECT_NE(form->RunStore, &store);
    EXPECT_EQ(form->RunRange.Start, 0);
    // Ten seconds at 44,100 frames a second are 441,000 frames, counted from 0 in the preview's
    // own store. The length holds although the document has only 49,000 frames after the start at
    // 1000.
    EXPECT_EQ(form->RunRange.End, 441000 - 1);
    EXPECT_TRUE(played);
    EXPECT_EQ(form->Job.Store, &store);
    EXPECT_EQ(form->Job.RangeStart, 100);
    EXPECT_EQ(form->Job.RangeEnd, 200);
    EXPECT_EQ(form->Job.DocumentLength, Length);
    EXPECT_EQ(store.GetFrame(1500).Left, 1.0f);   // the document itself is not filtered
    EXPECT_FALSE(form->isVisible());
}

// Pause during the preview silences it within the output's latency, not once the seconds the
// device has queued have played; releasing Pause plays on. Measured in what the sink has played.
TEST_F(FormFixture, PausingThePreviewSilencesItAndReleasingItPlaysOn)
{
    // A missing server skips the test, but a server that will not load the sink fails it.
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server: " << why;
    TPulseTestSink sink("arv_filterpreview");
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    // PULSE_SINK tells the PulseAudio client library which sink to play to, so the sound reaches
    // the one being monitored.
    const TScopedEnv defaultSink("PULSE_SINK", sink.Name().c_str());
    constexpr int64_t Rate = 44100;
    // Ten seconds of sound from the start frame on: the excerpt is never silent by itself.
    for (int64_t i = Length; i < 11 * Rate; ++i)
        store.PutFrame(i, {1.0f, -1.0f});
    form->Job.DocumentLength = 11 * Rate;
    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    const auto loudUntil = [&] { return monitor.LoudUntil(1000); };
    // Sends the click to the native window at the button's centre, mapped to window coordinates,
    // so that it finds its way to the button as a real one does.
    const auto click = [&](QWidget& aButton) {
        QTest::mouseClick(aButton.window()->windowHandle(), Qt::LeftButton, {},
                          aButton.mapTo(aButton.window(), aButton.rect().center()));
    };

    TFilterPreview preview(*form);
    // The watch timer moves through four steps: 0 waits for half a second of sound and pauses, 1
    // waits five seconds of sink time, measures and resumes, 2 waits for sound after the release,
    // 3 means done. If the preview ends early, the step tells how far it came.
    int step = 0;
    int64_t pausedAt = 0, heardAfterPause = -1, resumedAt = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (step == 0 && preview.Playing() && loudUntil() > Rate / 2) {
            pausedAt = monitor.Frames();
            click(*form->BtnPause);
            step = 1;
        } else if (step == 1 && monitor.Frames() > pausedAt + 5 * Rate) {
            // Longer than the device's whole buffer: what was queued has come out by now.
            heardAfterPause = loudUntil() - pausedAt;
            resumedAt = monitor.Frames();
            click(*form->BtnPause);
            step = 2;
        } else if (step == 2 && loudUntil() > resumedAt) {
            step = 3;
            preview.StopPreview();
        }
    });
    watch.start();
    preview.StartPreview(0, -1);
    watch.stop();
    ASSERT_EQ(step, 3) << "the preview ended at step " << step;
    // Counted in frames the sink played after the click, with one second as the limit. The step
    // check above must come first, since the initial -1 would pass here without a measurement.
    EXPECT_LT(heardAfterPause, Rate) << "frames heard after Pause";
    EXPECT_FALSE(form->Paused());
}

}   // namespace
