// The start wizard from the File menu and the guided wizard's pages, on their own and in the
// main window.
#include "mainwindow/ArvMainWizard.h"
#include "mainwindow/ArvWizard.h"
#include "mainwindow/MainForm.h"

#include "cdtools/ArvImportCDROMForm.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "recorder/ArvRecorderWizard.h"
#include "mainwindow/EditorJourney.h"
#include "setup/ArvAudioConfigWizard.h"
#include "mainwindow/MenuJourney.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/SimulatedCDDrive.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

const bool startWizardWindow =
    RegisterTxrWindow("TArvMainWizardForm", [] { return std::make_unique<TArvMainWizardForm>(nullptr); });
const bool guidedWizardWindow =
    RegisterTxrWindow("TArvWizardForm", [] { return std::make_unique<TArvWizardForm>(nullptr); });
const bool guidedWizardKeys = RegisterTxrKeys("arvwizard.txr", {"StartRecording", "StopRecording"});

// Answers the start wizard opened from the File menu with a click on task Button (1..6); true
// when the wizard came. Closed tells, once it has closed, whether the recorder wizard was up.
std::shared_ptr<bool> ChooseStartTask(int aButton, std::shared_ptr<bool> aRecorderWizardAtClose = nullptr)
{
    // Shared, because the handler runs after this function has returned; that is also why it
    // captures by copy.
    auto came = std::make_shared<bool>(false);
    AnswerNextModal([=](QWidget* aW) {
        auto* wizard = qobject_cast<TArvMainWizardForm*>(aW);
        *came = wizard != nullptr;
        // An unexpected window is closed so that its modal loop ends and the caller fails on the
        // false flag instead of hanging.
        if (!wizard) {
            aW->close();
            return;
        }
        if (aRecorderWizardAtClose)
            QObject::connect(wizard, &QDialog::finished, [=] {
                *aRecorderWizardAtClose = aW->parentWidget()->findChild<TArvRecorderWizardForm*>() != nullptr;
            });
        // Tasks count from 1 and the array from 0: task 2 is Buttons[1].
        Click(*wizard->Buttons[size_t(aButton - 1)]);
    });
    return came;
}

TEST_F(EditorJourney, TheStartWizardsTaskRunsOnceTheWizardHasClosed)
{
    TMainForm form;
    Start(form);
    // Starts as true, so that the check below also fails if the closing handler never ran.
    auto openAtClose = std::make_shared<bool>(true);
    // The answer has to be set up before the menu item is chosen, because the modal wizard holds
    // up the code that opened it.
    const auto came = ChooseStartTask(2, openAtClose);
    ChooseMenuItem(form, "MnuFile", "MnuFileWizard");
    ASSERT_TRUE(*came) << "File - Wizard shows the start wizard";
    EXPECT_FALSE(*openAtClose) << "the task waits until the wizard is gone";
    // The task may start after the menu call has returned, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Recorder().RecorderWizard() != nullptr; }, PatienceMs))
        << "the recorder task opens the recording wizard";
    form.Recorder().RecorderWizard()->close();
}

TEST_F(EditorJourney, PlayFromTheStartWizardOpensNoEditorAndKeepsTheSetting)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // Switched on and saved before the main form is built, so that an editor would open if the
    // play task followed this setting.
    cfg.AutoOpenEditor = true;
    Save();
    const std::string sound = dir.File("tune.wav");
    // Twenty seconds of sound leave time to see the playback running before the file ends.
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", sound, "synth", "20", "sine", "440"});
    TMainForm form;
    Start(form);
    // The handlers below write to this local by reference, so it has to outlive both the wizard
    // and the wait for the playback.
    std::shared_ptr<TFileDialogAnswer> opened;
    const auto came = std::make_shared<bool>(false);
    AnswerNextModal([&, came](QWidget* aW) {
        auto* wizard = qobject_cast<TArvMainWizardForm*>(aW);
        *came = wizard != nullptr;
        ASSERT_TRUE(wizard);
        EXPECT_TRUE(wizard->Buttons[2]->isEnabled()) << "the track processor's task";
        for (QPushButton* task : wizard->Buttons) {
            EXPECT_TRUE(task->isEnabled()) << task->objectName().toStdString();
            // A text that starts with '#' is a key of the language files that found no text.
            EXPECT_FALSE(task->toolTip().startsWith('#')) << task->objectName().toStdString();
        }
        // The open dialog comes once the wizard has gone.
        QObject::connect(wizard, &QDialog::finished, [&] { opened = AnswerFileDialog("WavOpenDialog", sound); });
        Click(*wizard->Buttons[3]);
    });
    ChooseMenuItem(form, "MnuFile", "MnuFileWizard");
    // ASSERT_TRUE in the handler leaves just the handler, so the test itself has to stop here when
    // the wizard did not come.
    ASSERT_TRUE(*came);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs)) << "the chosen file plays";
    // The pointer is tested first, since it stays null if the wizard's finished signal never came.
    EXPECT_TRUE(opened && opened->Offered) << "the open dialog came";
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().FileName, sound);
    EXPECT_FALSE(form.Documents().Slots().EditorMode) << "played, not opened in an editor";
    EXPECT_TRUE(form.Cfg().AutoOpenEditor) << "the setting is as it was";
}

TEST_F(EditorJourney, TheAudioCDTaskOpensTheCDImportAsTheButtonDoes)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TSimulatedCDMachine machine;
    // Two track entries, starting at 0 and 150 in an image of 300, give the count of 2 expected
    // below.
    machine.Add({}).SetDisc(SoxDiscImage(300), {{0}, {150}});
    TMainForm form;
    Start(form);
    // -1 means that the import form has not been answered yet; any real count, even 0, ends the
    // wait below.
    auto tracks = std::make_shared<int>(-1);
    const auto came = ChooseStartTask(6);
    // Picks its window by type, so the start wizard, which comes first, is left to the answer set
    // up above.
    AnswerModalWhen([](QWidget* aW) { return qobject_cast<TImportCDROMForm*>(aW) != nullptr; },
                    [tracks](QWidget* aW) {
                        auto& import = *qobject_cast<TImportCDROMForm*>(aW);
                        // The form may show before the disc is read. A time-out is noted as a
                        // failure but the handler goes on to Cancel, or the modal form would stay
                        // open.
                        if (!QTest::qWaitFor([&] { return import.TrackCount() == 2; }, PatienceMs))
                            ADD_FAILURE() << "the disc's tracks were not read";
                        *tracks = import.TrackCount();
                        Click(*import.ui.BtnCancel);
                    });
    ChooseMenuItem(form, "MnuFile", "MnuFileWizard");
    ASSERT_TRUE(*came);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *tracks >= 0; }, PatienceMs)) << "the CD import came";
    EXPECT_EQ(*tracks, 2) << "it reads the disc in the drive";
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, PatienceMs))
        << "a window stayed open after the import's Cancel";
}

TEST_F(EditorJourney, TheWizardButtonOffersTheStartWizardAndTheAudioConfiguration)
{
    TMainForm form;
    Start(form);
    auto* button = form.findChild<TVclxToolBarButton*>("BtnWizard");
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(Visible(*button).isEmpty()) << "the button shows";
    EXPECT_FALSE(button->text().startsWith('#'));
    auto* menu = form.findChild<QMenu*>("BtnWizardPopupMenu");
    ASSERT_NE(menu, nullptr);
    for (const char* item : {"MnuBtnWizardFile", "MnuBtnWizardMixer"}) {
        SCOPED_TRACE(item);
        auto came = std::make_shared<QString>();
        // Notes the class of whatever window comes, then closes it: the audio configuration by its
        // Cancel button, anything else with Escape.
        AnswerNextModal([came](QWidget* aW) {
            *came = aW->metaObject()->className();
            if (auto* audio = qobject_cast<TAudioConfigWizardForm*>(aW))
                Click(*audio->BtnCancel);
            else
                QTest::keyClick(aW->windowHandle(), Qt::Key_Escape);
        });
        Click(*button);
        // The entry's place in the menu is asked for after the menu shows, so that the click below
        // lands on it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, PatienceMs));
        QAction* action = form.findChild<QAction*>(item);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->text().startsWith('#'));
        Click(*menu, menu->actionGeometry(action).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !came->isEmpty(); }, PatienceMs)) << "no wizard came";
        EXPECT_EQ(*came, std::string(item) == "MnuBtnWizardFile" ? "TArvMainWizardForm" : "TAudioConfigWizardForm");
        // A window still open from this round would block the click on the button in the next.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, PatienceMs));
    }
}

TEST_F(EditorJourney, EscapeInTheStartWizardRunsNothingButKeepsItsCheckBox)
{
    TMainForm form;
    Start(form);
    // The setting has to start as off, so that a single click ticks the box.
    ASSERT_FALSE(form.Cfg().Wizard);
    AnswerNextModal([](QWidget* aW) {
        auto* box = aW->findChild<QCheckBox*>("CheckBox1");
        ASSERT_NE(box, nullptr);
        // Four pixels from the left edge, at half height, lies on the square of the box.
        Click(*box, QPoint(4, box->height() / 2));
        QTest::keyClick(aW->windowHandle(), Qt::Key_Escape);
    });
    ChooseMenuItem(form, "MnuFile", "MnuFileWizard");
    // A task would start after the wizard has closed. That nothing happens cannot be waited for,
    // so the test allows a fixed 300 ms before it looks.
    QTest::qWait(300);
    EXPECT_EQ(form.Recorder().RecorderWizard(), nullptr);
    EXPECT_EQ(form.findChild<TArvWizardForm*>(), nullptr);
    // Read from the file and not from form.Cfg(), which shows that the tick was written and not
    // just held in memory.
    EXPECT_TRUE(ReadBoolFromFile(ConfigFileName(), "Flags", "Wizard", false)) << "the ticked box is stored";
}

// The guided wizard alone, its actions answered by a stub.
class GuidedWizardStub : public testing::Test {
protected:
    void SetUp() override
    {
        wizard = std::make_unique<TArvWizardForm>(nullptr);
        // Every request is recorded in order and answered with the value of allowed, so no
        // recorder is needed behind the wizard.
        wizard->OnAction = [this](TArvWizardAction aAction, int aParameter) {
            asked.emplace_back(aAction, aParameter);
            return allowed;
        };
        wizard->show();
        wizard->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get(), PatienceMs));
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, asked before wizard; a request made while the
        // wizard is being destroyed would otherwise write to a vector that is gone.
        wizard->OnAction = nullptr;
        // Removes the FileType a test may have stored, so that the next test does not start with
        // it.
        std::filesystem::remove(ConfigFileName());
    }
    void Next() { Click(*wizard->BtnNext); }
    void Prev() { Click(*wizard->BtnPrev); }
    std::unique_ptr<TArvWizardForm> wizard;
    std::vector<std::pair<TArvWizardAction, int>> asked;
    // What OnAction answers; false plays a main window that refuses the request.
    bool allowed = true;
};

TEST_F(GuidedWizardStub, AfterARecordingTheWizardGoesOnAndPassesTheSavePageForAFile)
{
    struct TCase {
        int FileType;
        int PageAfter;
    };
    // With FileType 1 the wizard goes from page 2 straight to page 4; with 0 it stops at page 3,
    // the save page.
    for (const TCase c : {TCase{1, 4}, TCase{0, 3}}) {
        SCOPED_TRACE(c.FileType);
        ASSERT_TRUE(WriteIntToFile(ConfigFileName(), "Default", "FileType", c.FileType));
        // The second round finds the wizard on page 4, where the first one left it, so it goes
        // back to page 0 before the two steps to page 2.
        while (wizard->Page() > 0)
            Prev();
        Next();
        Next();
        ASSERT_EQ(wizard->Page(), 2);
        Click(*wizard->BtnRecord);
        EXPECT_TRUE(wizard->RecorderIsRunning->isVisibleTo(wizard.get()));
        EXPECT_FALSE(wizard->BtnNext->isEnabled()) << "no page change while recording";
        EXPECT_FALSE(wizard->BtnPrev->isEnabled());
        // The same button stops the recording, and stopping it is what turns the page.
        Click(*wizard->BtnRecord);
        EXPECT_EQ(wizard->Page(), c.PageAfter);
        EXPECT_FALSE(wizard->RecorderIsRunning->isVisibleTo(wizard.get()));
    }
}

TEST_F(GuidedWizardStub, ARefusedRecordingKeepsTheWizardIdleOnItsPage)
{
    Next();
    Next();
    allowed = false;
    // Forgets the requests of the page changes, so that the one left below comes from the record
    // button.
    asked.clear();
    Click(*wizard->BtnRecord);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::pair(TArvWizardAction::Record, 1));
    EXPECT_EQ(wizard->Page(), 2);
    EXPECT_TRUE(wizard->BtnNext->isEnabled());
    EXPECT_FALSE(wizard->RecorderIsRunning->isVisibleTo(wizard.get()));
    // The button's Tag must still be 0, as no recording began.
    EXPECT_EQ(wizard->BtnRecord->property("Tag").toInt(), 0);
}

TEST_F(GuidedWizardStub, MonitoringAndTheMixerAreOnExactlyWhileTheLevelPageShows)
{
    using A = TArvWizardAction;
    // Page 1 is the level page. Entering it asks for monitoring and then the mixer; leaving it
    // ends them in the opposite order.
    Next();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, PatienceMs));
    EXPECT_EQ(asked, (std::vector<std::pair<A, int>>{{A::Monitoring, 1}, {A::Mixer, 1}}));
    asked.clear();
    Next();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, PatienceMs));
    EXPECT_EQ(asked, (std::vector<std::pair<A, int>>{{A::Mixer, 0}, {A::Monitoring, 0}}));
    asked.clear();
    // Going back from page 2 reaches the level page from the other side and has to switch both on
    // again.
    Prev();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, PatienceMs));
    EXPECT_EQ(asked.front(), std::pair(A::Monitoring, 1));
    asked.clear();
    wizard->close();
    // Checked without a wait: both requests have to be made before close() returns.
    EXPECT_EQ(asked, (std::vector<std::pair<A, int>>{{A::Mixer, 0}, {A::Monitoring, 0}})) << "closing ends both";
}

}   // namespace
