/*
 * Runs the noise filter's form on a synthetic six-second stereo document and checks both the
 * samples written and the state of the controls. The fixture clears the stored configuration,
 * builds the form and hands it the document through Job; a test then sets the range and calls
 * Execute. Execute and Configure block while they wait for the user, so the clicks that answer
 * them are scheduled beforehand and run from the event loop. Results are judged against a copy of
 * the samples taken before the run.
 */
#include "filters/fftnoise/ArvFilterFFTNoise.h"

#include "filters/base/ArvFilterCfgManager.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// The constants here exist for their initialisers: the registrations run during static
// initialisation, before any test starts.
const bool filterFFTNoiseKeys = RegisterTxrKeys(
    "arvfilterfftnoise.txr", {"Caption", "Auto", "channel", "ProgressVolume", "ProgressRandom", "ProgressOptimize",
                              "ProgressNoise", "ProgressProfile", "ProgressExtract", "ProgressReduce",
                              "ErrRangeTooShort", "PresetGrammophone", "PresetVinyl", "PresetTape"});
const bool filterFFTNoiseWindow =
    RegisterTxrWindow("TFFTNoiseFilterForm", [] { return std::make_unique<TFFTNoiseFilterForm>(nullptr); });

constexpr int FilterFFTNoiseRate = 44100;
constexpr int64_t FilterFFTNoiseLength = 6 * FilterFFTNoiseRate;

// The first second holds noise alone; the tone joins from frame 44,100 on. Different seeds give
// the two channels different noise.
std::vector<float> NoiseThenTone(uint32_t aSeed)
{
    std::vector<float> x = SeededNoise(FilterFFTNoiseLength, aSeed, 0.02f);
    const std::vector<float> tone = Sine(FilterFFTNoiseLength, 440, FilterFFTNoiseRate, 0.5);
    for (int64_t i = FilterFFTNoiseRate; i < FilterFFTNoiseLength; ++i)
        x[size_t(i)] += tone[size_t(i)];
    return x;
}

// A form on a six-second stereo document, set up the way the editor runs a filter.
struct FFTNoiseForm : testing::Test {
    FFTNoiseForm() : doc(NoiseThenTone(1), NoiseThenTone(2))
    {
        // Must come before the form is built, because a new form loads the saved settings and
        // would otherwise start with those of an earlier test.
        std::filesystem::remove(ConfigFileName());
        form = std::make_unique<TFFTNoiseFilterForm>(nullptr);
        form->SetSampleRate(FilterFFTNoiseRate);
        form->SetStereo(true);
        form->Job.Store = &doc.Store();
        form->Job.DocumentLength = FilterFFTNoiseLength;
        original = {doc.Channel(0), doc.Channel(1)};
    }
    // Both ends are inclusive: the whole document is 0 to FilterFFTNoiseLength - 1.
    void SetRange(int64_t aStart, int64_t aEnd)
    {
        form->Job.RangeStart = aStart;
        form->Job.RangeEnd = aEnd;
    }
    // Looks at the first channel only and compares exactly, so a single altered sample counts. The
    // stretch must lie within the document.
    bool Changed(int64_t aFrom, int64_t aCount)
    {
        const std::vector<float> now = doc.Channel(0, aFrom, aCount);
        return !std::equal(now.begin(), now.end(), original[0].begin() + aFrom);
    }
    // Loads the first built-in preset (listed as "# name #") as the profile in use.
    void LoadFirstPreset()
    {
        std::string preset;
        for (const std::string& name : form->GetProfileNames(true))
            if (name.find('#') == 0 && preset.empty())
                preset = name;
        ASSERT_FALSE(preset.empty());
        // Strips "# " in front and " #" behind: "# Tape #" has 8 characters, so substr(2, 4) gives
        // "Tape".
        form->SetProfileName(preset.substr(2, preset.size() - 4));
        form->LoadProfile();
    }
    // Calls Action once the form waits for Apply or Apply all.
    void WhenWaiting(std::function<void()> aAction)
    {
        // Polls every 10 ms, because Execute does not return while it waits. Call this before
        // Execute. The form owns the timer, so it cannot outlive it; if the panel never appears,
        // the action never runs.
        auto* timer = new QTimer(form.get());
        QObject::connect(timer, &QTimer::timeout, form.get(), [this, timer, aAction] {
            // isHidden reads the panel's own state, whereas isVisible would also be false whenever
            // the form around it is not shown.
            if (!form->InteractivePanel->isHidden()) {
                // Stopped first, so that the action runs once even if it lets further events
                // through.
                timer->stop();
                aAction();
            }
        });
        timer->start(10);
    }

    // Declared before the form, and so destroyed after it: Job.Store points into this document.
    TFFTNoiseTestDocument doc;
    std::array<std::vector<float>, 2> original;
    std::unique_ptr<TFFTNoiseFilterForm> form;
};

}   // namespace

TEST_F(FFTNoiseForm, RunsOverItsRangeOnly)
{
    SetRange(FilterFFTNoiseRate / 2, 4 * FilterFFTNoiseRate);
    ASSERT_TRUE(form->Execute());
    EXPECT_TRUE(form->Modified());
    EXPECT_FALSE(Changed(0, FilterFFTNoiseRate / 2));
    EXPECT_TRUE(Changed(FilterFFTNoiseRate / 2, FilterFFTNoiseRate));
    // The range includes frame 176,400, so the untouched tail starts one later and is 88,199
    // frames long.
    EXPECT_FALSE(Changed(4 * FilterFFTNoiseRate + 1, FilterFFTNoiseLength - 4 * FilterFFTNoiseRate - 1));
}

TEST_F(FFTNoiseForm, ApplyAllOnAPartialRangeSelectsAllAndProcessesAll)
{
    // With this box checked, Execute stops at the interactive panel until a button is clicked.
    form->cbQuery->setChecked(true);
    SetRange(FilterFFTNoiseRate / 2, 4 * FilterFFTNoiseRate);
    int selectAll = 0;
    form->Job.OnSelectAll = [&](TFilterForm&) { ++selectAll; };
    WhenWaiting([this] { form->BtnApplyAll->click(); });
    ASSERT_TRUE(form->Execute());
    EXPECT_EQ(selectAll, 1);
    // The job's own range is widened, so the caller can read back what was processed.
    EXPECT_EQ(form->Job.RangeStart, 0);
    EXPECT_EQ(form->Job.RangeEnd, FilterFFTNoiseLength - 1);
    EXPECT_TRUE(Changed(0, FilterFFTNoiseRate / 2));
    // The last second lies outside the range first set, so a change here proves that the samples,
    // too, were processed to the end.
    EXPECT_TRUE(Changed(5 * FilterFFTNoiseRate, FilterFFTNoiseRate));
    EXPECT_TRUE(form->InteractivePanel->isHidden());
}

TEST_F(FFTNoiseForm, ApplyAllOnTheWholeDocumentAsksForNoSelection)
{
    form->cbQuery->setChecked(true);
    // The range already covers everything, so Apply all has nothing to widen and must not call the
    // handler.
    SetRange(0, FilterFFTNoiseLength - 1);
    int selectAll = 0;
    form->Job.OnSelectAll = [&](TFilterForm&) { ++selectAll; };
    WhenWaiting([this] { form->BtnApplyAll->click(); });
    ASSERT_TRUE(form->Execute());
    EXPECT_EQ(selectAll, 0);
}

// Without a handler no one saved the whole document for undo: the run stays on its range.
TEST_F(FFTNoiseForm, ApplyAllWithoutASelectAllHandlerKeepsTheRange)
{
    form->cbQuery->setChecked(true);
    SetRange(FilterFFTNoiseRate / 2, 4 * FilterFFTNoiseRate);
    WhenWaiting([this] { form->BtnApplyAll->click(); });
    ASSERT_TRUE(form->Execute());
    EXPECT_EQ(form->Job.RangeStart, FilterFFTNoiseRate / 2);
    EXPECT_EQ(form->Job.RangeEnd, 4 * FilterFFTNoiseRate);
    EXPECT_FALSE(Changed(0, FilterFFTNoiseRate / 2));
    EXPECT_TRUE(Changed(FilterFFTNoiseRate, FilterFFTNoiseRate));
    EXPECT_FALSE(Changed(4 * FilterFFTNoiseRate + 1, FilterFFTNoiseLength - 4 * FilterFFTNoiseRate - 1));
}

TEST_F(FFTNoiseForm, CancelWhileWaitingWritesNothing)
{
    form->cbQuery->setChecked(true);
    SetRange(0, FilterFFTNoiseLength - 1);
    WhenWaiting([this] { form->BtnCancel->click(); });
    // Cancel has to show in three ways: the return value, the modified flag and the samples
    // themselves.
    EXPECT_FALSE(form->Execute());
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(Changed(0, FilterFFTNoiseLength));
}

TEST_F(FFTNoiseForm, UnattendedRunDoesNotWait)
{
    form->cbQuery->setChecked(true);
    form->Job.Unattended = true;
    SetRange(0, FilterFFTNoiseLength - 1);
    bool waited = false;
    // The click is there for the failing case: if the form did wait, Execute would go on and the
    // test would report it instead of hanging.
    WhenWaiting([&] {
        waited = true;
        form->BtnApply->click();
    });
    ASSERT_TRUE(form->Execute());
    EXPECT_FALSE(waited);
}

TEST_F(FFTNoiseForm, RangeTooShortIsRefusedWithItsReason)
{
    // Frames 1,000 to 5,094 are 4,095 in all, one short of the two blocks of 2,048 needed at this
    // rate.
    SetRange(1000, 1000 + 2 * 2048 - 2);
    QString shown;
    // Execute blocks in the message box, so its text is read and the box closed from a timer that
    // fires in the box's own event loop.
    QTimer::singleShot(50, form.get(), [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->close();
        }
    });
    EXPECT_FALSE(form->Execute());
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(Changed(0, FilterFFTNoiseLength));
    EXPECT_TRUE(shown.contains(QStringLiteral("4096"))) << shown.toStdString();

    form->Job.Unattended = true;   // no one to tell: no box, but the caller learns why
    EXPECT_FALSE(form->Execute());
    EXPECT_EQ(form->RunResult(), TTaskOutcome::Failed);
    EXPECT_NE(form->RunResult().Reason().find("4096"), std::string::npos) << form->RunResult().Reason();
}

TEST_F(FFTNoiseForm, GramophonePresetLeavesTheLowPassOff)
{
    LoadFirstPreset();
    // The preset brings a cutoff of 8 along but leaves the filter off, so the value shows in a
    // disabled control.
    EXPECT_EQ(form->sedLowpass->Value(), 8);
    EXPECT_FALSE(form->cbLowPass->isChecked());
    EXPECT_FALSE(form->sedLowpass->isEnabled());
    EXPECT_TRUE(form->cbRumpel->isChecked());
    EXPECT_FALSE(form->RumpelPanel->isHidden());
    EXPECT_EQ(form->sedRumpelLoFrequency->Value(), 150);
    EXPECT_EQ(form->coBoxFFTSize->currentIndex(), 0);
}

// Callers set the rate after loading a profile (batch and track-processor runs store its
// name), so the rate must not count as a change of the settings.
TEST_F(FFTNoiseForm, SampleRateKeepsTheProfileInUse)
{
    LoadFirstPreset();
    const std::string name = form->GetProfileName();
    const std::string userProfile = form->CfgManager().UserProfile();
    ASSERT_FALSE(name.empty());
    ASSERT_FALSE(userProfile.empty());

    // Half the fixture's rate, so Auto moves from 2,048 to 1,024: the engine and label must follow
    // while the profile stays.
    form->SetSampleRate(22050);
    EXPECT_EQ(form->GetProfileName(), name);
    EXPECT_EQ(form->CfgManager().UserProfile(), userProfile);
    EXPECT_EQ(form->FFTAutoLabel->text(), QStringLiteral("( 1024 )"));
    EXPECT_EQ(form->Engine().MdctSize(), 1024);
}

TEST_F(FFTNoiseForm, QuickSettingsSwitchRumbleOffAndSetTheNotch)
{
    // A rumble frequency of 0 means off; the notch spans 3 Hz either side of the given frequency,
    // so 50 gives 47 to 53.
    form->SetQuickSettings(0, 50);
    EXPECT_FALSE(form->cbRumpel->isChecked());
    EXPECT_TRUE(form->cbNotch->isChecked());
    EXPECT_EQ(form->sedNotchLoFrequency->Value(), 47);
    EXPECT_EQ(form->sedNotchHiFrequency->Value(), 53);
}

TEST_F(FFTNoiseForm, QuickSettingsAreSavedForTheNextForm)
{
    struct TCase {
        int Rumble, Notch;
    };
    for (const TCase c : {TCase{0, 50}, TCase{40, 60}}) {
        form->SetQuickSettings(c.Rumble, c.Notch);
        // Built while the first form still exists, so the values must have been saved by
        // SetQuickSettings itself and not when that form is destroyed.
        TFFTNoiseFilterForm again(nullptr);
        EXPECT_EQ(again.cbRumpel->isChecked(), c.Rumble > 0) << c.Rumble;
        // With rumble off there is no frequency to compare.
        if (c.Rumble > 0) {
            EXPECT_EQ(again.sedRumpelLoFrequency->Value(), c.Rumble);
        }
        EXPECT_TRUE(again.cbNotch->isChecked()) << c.Notch;
        EXPECT_EQ(again.sedNotchLoFrequency->Value(), c.Notch - 3);
        EXPECT_EQ(again.sedNotchHiFrequency->Value(), c.Notch + 3);
    }
}

TEST_F(FFTNoiseForm, ControlsKeepEachOtherConsistent)
{
    form->ReductionFactorTrackBar->SetPos(120);
    EXPECT_EQ(form->sedReductionFactor->Value(), 120);
    form->sedReductionFactor->SetValue(70);
    EXPECT_EQ(form->ReductionFactorTrackBar->Pos(), 70);

    form->sedProfileHiFrequency->SetValue(6.0);
    // Raising the lower limit above the upper one pushes the upper one to 0.1 above it. Tenths are
    // not exact in binary, hence the tolerance.
    form->sedProfileLoFrequency->SetValue(8.0);
    EXPECT_NEAR(form->sedProfileHiFrequency->Value(), 8.1, 1e-9);

    form->cbNotch->setChecked(true);
    form->cbRumpel->setChecked(true);
    // Extraction excludes the notch and rumble filters: both are unchecked, and the notch can no
    // longer be switched on.
    form->cbExtractNoise->click();
    EXPECT_FALSE(form->cbNotch->isChecked());
    EXPECT_FALSE(form->cbRumpel->isChecked());
    EXPECT_FALSE(form->cbNotch->isEnabled());
    EXPECT_TRUE(form->NotchPanel->isHidden());

    // The button fills in 60 Hz plus and minus 3 even while the notch checkbox is disabled.
    form->BtnNotch60->click();
    EXPECT_EQ(form->sedNotchLoFrequency->Value(), 57);
    EXPECT_EQ(form->sedNotchHiFrequency->Value(), 63);

    form->coBoxFFTSize->setCurrentIndex(0);
    EXPECT_EQ(form->FFTAutoLabel->text(), QStringLiteral("( 2048 )"));
    form->SetSampleRate(22050);
    EXPECT_EQ(form->FFTAutoLabel->text(), QStringLiteral("( 1024 )"));
    // A size picked by hand overrides Auto, which would give 1,024 at this rate, and the label,
    // which only shows Auto's choice, goes blank.
    form->coBoxFFTSize->setCurrentIndex(4);   // 4096
    EXPECT_EQ(form->FFTAutoLabel->text(), QString());
    EXPECT_EQ(form->Engine().MdctSize(), 4096);
}

// The size chosen by Auto stands right of the size box, clear of the window's edge by the
// margin every line of the settings keeps.
TEST_F(FFTNoiseForm, TheAutoSizeLabelKeepsTheSettingsMargin)
{
    form->coBoxFFTSize->setCurrentIndex(0);
    ASSERT_FALSE(form->FFTAutoLabel->text().isEmpty());
    // Set up before Configure, which blocks until the window closes. The measuring happens inside,
    // as the label is laid out and visible only while the window is open.
    AnswerNextModal([this](QWidget*) {
        QLabel& label = *form->FFTAutoLabel;
        QWidget& panel = *form->CfgPanel;
        EXPECT_TRUE(label.isVisible());
        const int margin = panel.layout()->contentsMargins().right();
        const QRect inPanel(label.mapTo(&panel, QPoint(0, 0)), label.size());
        const QRect inForm(label.mapTo(form.get(), QPoint(0, 0)), label.size());
        EXPECT_GE(label.width(), label.fontMetrics().horizontalAdvance(label.text())) << "the whole size shows";
        // QRect::right() is the last pixel inside the rectangle, hence the -1: a panel 400 wide
        // with a margin of 10 allows up to 389.
        EXPECT_LE(inPanel.right(), panel.width() - 1 - margin) << "clear of the panel's edge";
        EXPECT_LE(inForm.right(), form->width() - 1 - margin) << "clear of the window's edge";
        // Closes the window so that Configure returns. The checks above are EXPECT and not ASSERT,
        // so a failed one still gets here.
        form->CfgBtnCancel->click();
    });
    form->Configure();
}
