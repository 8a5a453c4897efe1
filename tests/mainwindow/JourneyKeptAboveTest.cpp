// The recording wizard stays on top of every ordinary window. A user opens the settings and the
// mixer from it, and the save dialog and the schedule from the main window while it is up: each
// comes up in front, kept above as the wizard is, instead of behind it.
#include "recorder/ArvRecorderWizard.h"
#include "mainwindow/EditorJourney.h"
#include "mainwindow/MenuJourney.h"
#include "mainwindow/MixerJourney.h"

#include "recorder/ArvTimerEdit.h"
#include "setup/DlgSetup.h"
#include "support/MixerTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

#include <memory>

namespace {

// What a window showed of itself when it came.
struct TCameUp {
    bool Came = false;
    bool Shown = false;
    bool KeptAbove = false;
    bool Active = false;
};

void Note(QWidget& aWindow, TCameUp& aSeen)
{
    aSeen.Came = true;
    aSeen.Shown = aWindow.isVisible();
    aSeen.KeptAbove = aWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    aSeen.Active = QTest::qWaitFor([&] { return QApplication::activeWindow() == &aWindow; }, PatienceMs);
}

// Notes the next modal window of the type and closes it as Cancel does.
template <class TWindow>
std::shared_ptr<TCameUp> NoteAndCancelNextModal()
{
    auto seen = std::make_shared<TCameUp>();
    AnswerNextModal([seen](QWidget* aW) {
        auto* window = qobject_cast<TWindow*>(aW);
        if (!window)
            return;
        Note(*window, *seen);
        window->reject();
    });
    return seen;
}

class JourneyKeptAbove : public EditorJourney {
protected:
    void SetUp() override
    {
        EditorJourney::SetUp();
        // The record button opens the wizard; recordings go into the document, which stays.
        cfg.EnterFileName = true;
        cfg.FileType = 0;
        cfg.AutoOpenEditor = false;
        Save();
    }
    static TArvRecorderWizardForm* OpenWizard(TMainForm& aForm)
    {
        Click(*aForm.findChild<TVclxToolBarButton*>("BtnRecord"));
        TArvRecorderWizardForm* wizard = aForm.Recorder().RecorderWizard();
        EXPECT_NE(wizard, nullptr) << "the record button opens the recording wizard";
        if (wizard) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard, PatienceMs));
            EXPECT_TRUE(wizard->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        }
        return wizard;
    }
};

TEST_F(JourneyKeptAbove, TheWizardsSettingsAndTheScheduleOpenAboveIt)
{
    TMainForm form;
    Start(form);
    TArvRecorderWizardForm* wizard = OpenWizard(form);
    ASSERT_NE(wizard, nullptr);
    const auto settings = NoteAndCancelNextModal<TDlgSetup>();
    Click(*wizard->BtnExtendedSettings);
    ASSERT_TRUE(settings->Came) << "Settings ... opens the settings";
    EXPECT_TRUE(settings->Shown);
    EXPECT_TRUE(settings->KeptAbove) << "the settings open above the wizard";
    EXPECT_TRUE(settings->Active) << "the settings come up in front";
    EXPECT_TRUE(wizard->isVisible()) << "the wizard stays";

    // The schedule, opened from the main window's menu while the wizard is up, too.
    const auto schedule = NoteAndCancelNextModal<TArvTimerEditForm>();
    ChooseMenuItem(form, "MnuTools", "MnuToolsAudioTimer");
    ASSERT_TRUE(schedule->Came) << "the Tools menu opens the schedule";
    EXPECT_TRUE(schedule->KeptAbove) << "the schedule opens above the wizard";
    EXPECT_TRUE(schedule->Active) << "the schedule comes up in front";
}

TEST_F(JourneyKeptAbove, SaveAsWhileTheWizardIsUpOpensAboveIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("tone.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1", "sine", "440", "vol", "0.5"});
    TMainForm form;
    OpenWithF3(form, source);
    ASSERT_EQ(form.Documents().Slots().CurrentSlot().FileName, source);
    TArvRecorderWizardForm* wizard = OpenWizard(form);
    ASSERT_NE(wizard, nullptr);
    const auto save = NoteAndCancelNextModal<QFileDialog>();
    ChooseMenuItem(form, "MnuFile", "MnuFileSaveAs");
    ASSERT_TRUE(save->Came) << "Save as opens the save dialog";
    EXPECT_TRUE(save->Shown);
    EXPECT_TRUE(save->KeptAbove) << "the save dialog opens above the wizard";
    EXPECT_TRUE(save->Active) << "the save dialog comes up in front";

    // Once the wizard is gone, the settings are an ordinary window again.
    Click(*form.findChild<TVclxToolBarButton*>("BtnRecord"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Recorder().RecorderWizard() == nullptr; }, PatienceMs));
    const auto settings = NoteAndCancelNextModal<TDlgSetup>();
    ChooseMenuItem(form, "MnuFile", "MnuFileSetup");
    ASSERT_TRUE(settings->Came);
    EXPECT_FALSE(settings->KeptAbove);
}

TEST_F(JourneyKeptAbove, TheWizardsMixerButtonOpensTheMixerAboveIt)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    const int number = TMixerTestConfig::DeviceNumber(config.Server());
    ASSERT_GE(number, 0);
    cfg.MixerDevice = number;
    cfg.MixerLine = 0;
    Save();
    TMainForm form;
    Start(form);
    TArvRecorderWizardForm* wizard = OpenWizard(form);
    ASSERT_NE(wizard, nullptr);
    Click(*wizard->BtnMixer);
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownMixerDialog() != nullptr; }, PatienceMs))
        << "Mixer ... opens the mixer";
    TAudioMixerDialog* mixer = ShownMixerDialog();
    TCameUp seen;
    Note(*mixer, seen);
    EXPECT_TRUE(seen.KeptAbove) << "the mixer opens above the wizard";
    EXPECT_TRUE(seen.Active) << "the mixer comes up in front";
    EXPECT_GT(mixer->geometry().top(), wizard->geometry().bottom()) << "below the wizard, as it is placed";
}

}   // namespace
