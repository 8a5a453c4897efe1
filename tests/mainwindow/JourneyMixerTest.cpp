// A user opens the mixer from the master panel, drags the master strip's slider and sees the sound
// server follow; a change made outside the program moves the master panel's volume bar.
#include "mainwindow/MenuJourney.h"
#include "mainwindow/MixerJourney.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/Txtrsc.h"
#include "controls/VclxToolBarButton.h"
#include "controls/VclxVTrackBar.h"
#include "foundation/ArvCfgKeys.h"
#include "mixer/AudioMixerDialog.h"
#include "mixer/AudioMixerElement.h"
#include "mixer/AudioMixerSub.h"
#include "mixer/AudioMixerWizard.h"
#include "setup/ArvAudioConfigWizard.h"
#include "support/MixerTestConfig.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {

// Runs the main window against a sound server sink of the test's own and checks that mixer
// controls and server agree in both directions. Each test builds a TMixerTestConfig, skips with
// its reason when something is missing, stores a mixer device in the settings and only then builds
// the form, so the choice is in place when the form starts. From there the tests press real
// buttons and menu entries, and use pactl as the outside view where a level matters. Effects that
// arrive through the server or the event loop are awaited with qWaitFor up to PatienceMs, not read
// at once.
class MixerJourney : public MainFormFixture {
protected:
    // The sound server's control device on the test's own sink as the program's mixer, line 0.
    void UseServerMixer(const TMixerTestConfig& aConfig)
    {
        // The device is looked up by the server's name because its number depends on the devices
        // present; a negative number means it was not found.
        const int number = TMixerTestConfig::DeviceNumber(aConfig.Server());
        ASSERT_GE(number, 0);
        cfg.MixerDevice = number;
        cfg.MixerLine = 0;
        Save();
    }
    // The window started and active.
    void StartActive(TMainForm& aForm)
    {
        Start(aForm);
        aForm.activateWindow();
        // A fatal failure here ends only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
};

TEST_F(MixerJourney, MasterPanelOpensTheMixerWhoseSliderDrivesTheServer)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    UseServerMixer(config);
    // The level is set before the form exists, so both the master bar and the strip's slider must
    // start at 100, whatever the sink had before.
    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", config.Sink().Name(), "100%"}).ExitCode, 0);

    TMainForm form;
    Start(form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    auto* play = form.findChild<QToolButton*>("BtnMixerPlay");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->isVisible()) << "the mixer's controls show while a mixer is in use";
    auto* volumeBar = form.findChild<TVclxVTrackBar*>("MasterVolumeTrackBar");
    ASSERT_TRUE(volumeBar && volumeBar->isEnabled());
    EXPECT_EQ(volumeBar->Pos(), 100);

    // P, then "Open the mixer (playback)" in its menu.
    Click(*play);
    auto* menu = form.findChild<QMenu*>("BtnMixerPlayPopupMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, PatienceMs));
    auto* open = form.findChild<QAction*>("MnuOpenAudioMixerPlay");
    // actionGeometry is in the menu's own coordinates, so its centre is the point a user would
    // press; triggering the action directly would not prove that the entry can be reached.
    Click(*menu, menu->actionGeometry(open).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownMixerDialog() != nullptr; }, PatienceMs));
    TAudioMixerDialog* dialog = ShownMixerDialog();
    // The page pointer is tested before it is used, as the dialog can be shown before its playback
    // page is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->PlaySub() && dialog->PlaySub()->isVisible(); }, PatienceMs))
        << "the playback page comes up";
    // The first strip of the playback page is the one compared with the master panel's bar.
    TAudioMixerElement* master = dialog->PlaySub()->Strips().front();
    ASSERT_NE(master->VolumeControl(), nullptr);
    TAudioMixerElementSlider* slider = master->Slider();
    ASSERT_EQ(slider->Position(), 100);

    // The thumb dragged halfway down the track.
    const int x = slider->width() / 2;
    // The press lands in the middle of the thumb at position 100, so that the drag takes hold of
    // the thumb and not of the bare track.
    const int from = slider->ThumbTop(100) + TAudioMixerElementSlider::ThumbHeight / 2;
    // The pointer travels just the distance between the two thumb positions, which keeps the grip
    // point the same. If ThumbTop gave 10 for 100 and 60 for 50, with a thumb 20 high, the press
    // would be at 20 and the release at 70.
    Drag(*slider, QPoint(x, from), QPoint(x, from + slider->ThumbTop(50) - slider->ThumbTop(100)));
    // What the slider really reached is kept and used for the later comparisons, so a drag that
    // ends at 51 is compared with 51 and not with the ideal 50.
    const int dragged = slider->Position();
    EXPECT_NEAR(dragged, 50, 2);
    // One percent either way is accepted: for a slider at 51 the server may report 50, 51 or 52.
    // The sink is asked anew on each try.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(SinkPercent(config.Sink().Name()) - dragged) <= 1; }, PatienceMs))
        << SinkPercent(config.Sink().Name()) << "% at the server for " << dragged;
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(volumeBar->Pos() - dragged) <= 1; }, PatienceMs))
        << "the master bar follows the strip";

    // The server's own tool moves the master bar and the open strip.
    ASSERT_EQ(RunTool("pactl", {"set-sink-volume", config.Sink().Name(), "40%"}).ExitCode, 0);
    // Both controls must reach 40 in the same check, and exactly, since no pointer movement is
    // involved here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return volumeBar->Pos() == 40 && slider->Position() == 40; }, PatienceMs))
        << volumeBar->Pos() << " " << slider->Position();
    // The mute picture follows a mute made outside.
    ASSERT_EQ(RunTool("pactl", {"set-sink-mute", config.Sink().Name(), "1"}).ExitCode, 0);
    // The mute control is checked for null inside the wait, and a muted strip is one whose On() is
    // false.
    EXPECT_TRUE(QTest::qWaitFor([&] { return master->MuteControl() && !master->On(); }, PatienceMs));

    dialog->close();
    form.close();
}

// Follows one form through shown, hidden, shown and hidden again, then starts a second one to see
// that the last state was kept. The Tools entry serves as the sign of whether the mixer is in use.
TEST_F(MixerJourney, TheMasterButtonHidesThePanelWithItsMixerAndShowsThemAgain)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    UseServerMixer(config);

    TMainForm form;
    Start(form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    auto* master = form.findChild<TVclxToolBarButton*>("BtnMaster");
    auto* panel = form.findChild<QWidget*>("MasterPanel");
    auto* toolsMixer = form.findChild<QAction*>("MnuToolsMixer");
    ASSERT_TRUE(master && panel && toolsMixer);
    ASSERT_TRUE(master->Down());
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(toolsMixer->isVisible()) << "the mixer is in use while the panel shows";

    Click(*master);
    EXPECT_FALSE(master->Down());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(toolsMixer->isVisible()) << "the mixer goes with the panel";

    Click(*master);
    EXPECT_TRUE(master->Down());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(toolsMixer->isVisible());
    auto* volumeBar = form.findChild<TVclxVTrackBar*>("MasterVolumeTrackBar");
    ASSERT_NE(volumeBar, nullptr);
    EXPECT_TRUE(volumeBar->isVisible() && volumeBar->isEnabled()) << "the mixer came back";

    // Hidden at the close, hidden at the next start.
    Click(*master);
    form.close();
    // The value is read from the settings file after the close, which shows that it was written
    // and not merely held in memory.
    EXPECT_FALSE(ReadBoolFromFile(ConfigFileName(), "Window", "MasterPanel", true));
    // The first form is closed but lives until the test ends; this second one plays the part of
    // the next program start.
    TMainForm next;
    Start(next);
    EXPECT_FALSE(next.findChild<QWidget*>("MasterPanel")->isVisible());
    EXPECT_FALSE(next.findChild<TVclxToolBarButton*>("BtnMaster")->Down());
    next.close();
}

TEST_F(MixerJourney, TheLevelWizardOpensFromTheMixerDialogAndCancelLeavesTheMixerAsItWas)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    UseServerMixer(config);
    // The level is set to a known 70% on the sink's monitor, the source that is recorded from, so
    // that a change left behind by the wizard would show at the end.
    ASSERT_EQ(RunTool("pactl", {"set-source-volume", config.Sink().Name() + ".monitor", "70%"}).ExitCode, 0);

    TMainForm form;
    Start(form);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, PatienceMs));
    auto* play = form.findChild<QToolButton*>("BtnMixerPlay");
    ASSERT_TRUE(play && play->isVisible());
    Click(*play);
    auto* menu = form.findChild<QMenu*>("BtnMixerPlayPopupMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, PatienceMs));
    Click(*menu, menu->actionGeometry(form.findChild<QAction*>("MnuOpenAudioMixerPlay")).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownMixerDialog() != nullptr; }, PatienceMs));
    TAudioMixerDialog* dialog = ShownMixerDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->PlaySub() && dialog->PlaySub()->isVisible(); }, PatienceMs))
        << "the playback page comes up first";

    auto* wizardButton = dialog->findChild<QPushButton*>("BtnWizard");
    ASSERT_NE(wizardButton, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizardButton->isEnabled(); }, PatienceMs))
        << "the mixer records: a wizard";
    Click(*wizardButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Wizard() && dialog->Wizard()->isVisible(); }, PatienceMs));
    TAudioMixerWizardForm* wizard = dialog->Wizard();
    auto* welcome = wizard->findChild<QWidget*>("tsWelcome");
    ASSERT_TRUE(welcome && welcome->isVisible());
    EXPECT_FALSE(wizard->findChild<QLabel*>("WelcomeLabel")->text().startsWith("?("));

    // Next: the recording side is scanned; Back during the scan returns to the welcome page.
    Click(*wizard->findChild<QPushButton*>("BtnNext1"));
    auto* lines = wizard->findChild<QListWidget*>("lbxMixerLines");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines->isVisible() && lines->count() > 0; }, PatienceMs))
        << "the recording side's lines are listed";
    EXPECT_TRUE(lines->item(0)->text().startsWith("Capture"));
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok});   // a recording device that does not open says so
    Click(*wizard->findChild<QPushButton*>("BtnBack2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return welcome->isVisible(); }, PatienceMs));

    // Cancel: the selection page, the wizard gone and the monitor's level as it was.
    QPointer<TAudioMixerWizardForm> open(wizard);
    Click(*wizard->findChild<QPushButton*>("BtnCancel"));
    // The QPointer turns null when the wizard is destroyed, so the wait can watch for its end
    // without touching the deleted object; hiding the wizard would not be enough.
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, PatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->findChild<QPushButton*>("BtnSelect")->isChecked(); }, PatienceMs));
    // The server itself is asked, so the check does not depend on what the dialog shows.
    const TToolResult volume = RunTool("pactl", {"get-source-volume", config.Sink().Name() + ".monitor"});
    EXPECT_NE(volume.Out.find("70%"), std::string::npos) << volume.Out;
    dialog->close();
    form.close();
}

TEST_F(MixerJourney, TheRecordingMenuOpensTheMixerOnItsLevelWizard)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    UseServerMixer(config);
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartActive(form));
    auto* record = form.findChild<QToolButton*>("BtnMixerRecord");
    ASSERT_TRUE(record && record->isVisible());
    Click(*record);
    auto* menu = form.findChild<QMenu*>("BtnMixerRecordPopupMenu");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, PatienceMs));
    QAction* item = form.findChild<QAction*>("MnuOpenAudioMixerRecordWizard");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->text().startsWith('#'));
    const QList<QAction*> items = menu->actions();
    // The wizard entry must come directly after the open entry, such as index 3 after index 2. If
    // it were not in this menu, indexOf would give -1, which can never equal the right side, as
    // that is at least 0.
    EXPECT_EQ(items.indexOf(item), items.indexOf(form.findChild<QAction*>("MnuOpenAudioMixerRecord")) + 1)
        << "beside the recording side's open entry";
    Click(*menu, menu->actionGeometry(item).center());

    ASSERT_TRUE(QTest::qWaitFor([] { return ShownMixerDialog() != nullptr; }, PatienceMs));
    TAudioMixerDialog* dialog = ShownMixerDialog();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->DialogPage() == mdpWizard && dialog->Wizard() && dialog->Wizard()->isVisible(); },
        PatienceMs))
        << "the level wizard runs on the dialog's wizard page";
    EXPECT_TRUE(record->isChecked()) << "the recording side is marked";
    EXPECT_FALSE(form.findChild<QToolButton*>("BtnMixerPlay")->isChecked());
    // Taken only after the wait has shown that the wizard exists; it is used for the Cancel press
    // and then to see the wizard destroyed.
    QPointer<TAudioMixerWizardForm> wizard(dialog->Wizard());
    Click(*wizard->findChild<QPushButton*>("BtnCancel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.isNull(); }, PatienceMs));
    dialog->close();
    form.close();
}

// A mixer without a playback side: the blinking warning button says so and offers the audio
// configuration, which comes on Yes only.
TEST_F(MixerJourney, TheMixerWarningOffersTheAudioConfiguration)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    // The capture device is stored instead of the server's, which is why UseServerMixer is not
    // called here.
    cfg.MixerDevice = TMixerTestConfig::DeviceNumber(config.Capture());
    ASSERT_GE(cfg.MixerDevice, 0);
    Save();
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartActive(form));
    auto* warning = form.findChild<QPushButton*>("MixerWarning");
    ASSERT_TRUE(warning && warning->isVisible()) << "the mixer cannot serve playback";
    // The expected wording comes from the program's own text file in the current language, so the
    // test holds in any language and after a rewording.
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvmain.txr");

    // No and Yes are tried in turn on the same form, so the warning button must still work after a
    // refusal.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        // The answer has to be waiting before the press: the number of boxes is checked straight
        // after Click, with no wait between.
        const auto told = AnswerMessageBoxes({answer});
        // The flag is shared with the handler by value, so it stays valid even if the handler
        // outlives this pass of the loop.
        auto wizardCame = std::make_shared<bool>(false);
        AnswerModalWhen([](QWidget* aW) { return qobject_cast<TAudioConfigWizardForm*>(aW) != nullptr; },
                        [wizardCame](QWidget* aW) {
                            *wizardCame = true;
                            // Rejecting the wizard closes it again, so that the test can go on.
                            // The condition above lets only that form through, which makes the
                            // cast valid without another check.
                            static_cast<QDialog*>(aW)->reject();
                        });
        Click(*warning);
        ASSERT_EQ(told->size(), 1);
        const QString& text = told->front();
        for (const char* key : {"ErrAudioMixerHasNoWaveOut", "ErrAudioMixerQueryOpenMixer"})
            EXPECT_TRUE(text.contains(TxtRscToQString(texts.GetText(key)))) << key << ": " << text.toStdString();
        EXPECT_FALSE(text.contains("?(")) << text.toStdString();
        EXPECT_EQ(*wizardCame, answer == QMessageBox::Yes) << "the audio configuration comes on Yes only";
        // After No the wizard's handler has not been used. Left in place, it could answer the
        // wizard in the Yes pass and set the flag of the pass before.
        DropModalAnswers();
    }
    form.close();
}

}   // namespace
