// File > Settings and the other ways the settings dialog opens, and what the window does with
// the settings it returns.
#include "mainwindow/MainFormFixture.h"

#include "controls/VclxToolBarButton.h"
#include "devices/WavOutDX.h"
#include "editor/WavEditor.h"
#include "foundation/Txtrsc.h"
#include "mainwindow/SetupChanges.h"
#include "setup/DlgSetup.h"
#include "setup/SetupDevicePage.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Registration is a side effect of initialising this namespace-scope constant, so it happens
// without a test having to call it. The keys belong to arvmain.txr, the file MainSetupMainText
// reads.
const bool mainSetupKeys = RegisterTxrKeys("arvmain.txr", {"Question", "AskRestartProgram", "PriorityRefused"});

// The language is looked up at each call, so an expected text has to be fetched while the language
// it is compared in is still in force.
std::string MainSetupMainText(const std::string& aKey)
{
    return TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvmain.txr").GetText(aKey);
}

// Answers the settings dialog once its opening page is up and no box of its own is open.
void AnswerSetupDialog(std::function<void(TDlgSetup&)> aAnswer)
{
    // This only arms the answer and returns; the dialog has to be opened afterwards by the caller.
    // The first function decides when the dialog is ready, the second acts on it.
    AnswerModalWhen(
        [](QWidget* aW) {
            // The cast gives null for any other modal widget, a message box for instance, so the
            // answer is held back until the settings dialog itself is the one offered. That check
            // is also what makes the static_cast in the answer valid.
            auto* d = qobject_cast<TDlgSetup*>(aW);
            return d && d->pgcMain->isVisible();
        },
        [aAnswer](QWidget* aW) { aAnswer(*static_cast<TDlgSetup*>(aW)); });
}

// The answer is armed before the action is triggered, because trigger() runs the connected slots
// directly and does not come back until the dialog has closed. Callers rely on this: their lambdas
// capture locals by reference and the results are checked on the next line.
void OpenSettings(TMainForm& aForm, std::function<void(TDlgSetup&)> aAnswer)
{
    AnswerSetupDialog(std::move(aAnswer));
    aForm.findChild<QAction*>("MnuFileSetup")->trigger();
}

// One row of the table: Change alters a default configuration, and Expected lists the flags by
// position, in the order the test compares them. Trailing flags left out stay false, so {false,
// false, true, false} means DeviceChanged alone and {} means that nothing follows.
struct TChangeCase {
    const char* Name;
    std::function<void(TCfg&)> Change;
    TSetupChanges Expected;
};

class SetupChangesTable : public testing::TestWithParam<TChangeCase> {};

TEST_P(SetupChangesTable, SayWhatFollows)
{
    // Both configurations start from the same defaults, so a flag that comes up can only be due to
    // the row's own change.
    const TCfg before;
    TCfg after;
    GetParam().Change(after);
    const TSetupChanges got = SetupChangesOf(before, after), expected = GetParam().Expected;
    // The flags are compared one by one so that a failure names the one that differs.
    EXPECT_EQ(got.LanguageChanged, expected.LanguageChanged);
    EXPECT_EQ(got.DriverModeChanged, expected.DriverModeChanged);
    EXPECT_EQ(got.DeviceChanged, expected.DeviceChanged);
    EXPECT_EQ(got.EraseEditorHistory, expected.EraseEditorHistory);
    EXPECT_EQ(got.BackgroundChanged, expected.BackgroundChanged);
    EXPECT_EQ(got.MasterPanelChanged, expected.MasterPanelChanged);
    EXPECT_EQ(got.SessionTimeChanged, expected.SessionTimeChanged);
}

// Rows that flip a value, such as 1 - c.Language (0 becomes 1, 1 becomes 0), differ from the
// default whichever it is; rows with a fixed value need a default other than that value. A new
// driver mode is expected to raise DeviceChanged as well, while a new folder raises nothing. The
// names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupChangesTable,
    testing::Values(
        TChangeCase{"Nothing", [](TCfg&) {}, {}},
        TChangeCase{"Language", [](TCfg& c) { c.Language = 1 - c.Language; }, {true, false, false, false}},
        TChangeCase{"DriverMode", [](TCfg& c) { c.DriverMode = 2; }, {false, true, true, false}},
        TChangeCase{"PlaybackDevice", [](TCfg& c) { c.PlaybackDevice = 3; }, {false, false, true, false}},
        TChangeCase{"RecorderDevice", [](TCfg& c) { c.RecorderDevice = 3; }, {false, false, true, false}},
        TChangeCase{
            "EditorsNoLongerReopened", [](TCfg& c) { c.ReloadLastEditors = false; }, {false, false, false, true}},
        TChangeCase{"Folder", [](TCfg& c) { c.PathSave = "/elsewhere/"; }, {}},
        TChangeCase{"BackgroundPicture",
                    [](TCfg& c) { c.FilesBkImage = "/elsewhere/own.jpg"; },
                    {false, false, false, false, true}},
        TChangeCase{"BackgroundShown", [](TCfg& c) { c.BkImage = !c.BkImage; }, {false, false, false, false, true}},
        TChangeCase{"Mixer", [](TCfg& c) { c.Mixer = !c.Mixer; }, {false, false, false, false, false, true}},
        TChangeCase{"CDPlayer", [](TCfg& c) { c.CDPlayer = !c.CDPlayer; }, {false, false, false, false, false, true}},
        TChangeCase{
            "SpeedPitch", [](TCfg& c) { c.SpeedPitch = !c.SpeedPitch; }, {false, false, false, false, false, true}},
        TChangeCase{"SessionTime",
                    [](TCfg& c) { c.SessionTime = !c.SessionTime; },
                    {false, false, false, false, false, false, true}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MainFormFixture, OkOnAnUntouchedDialogLeavesTheSettingsFileAsItWas)
{
    TMainForm form;
    Start(form);
    // Read after Start, so whatever the start itself writes is already part of the comparison.
    const std::string before = ReadFileBytes(ConfigFileName());
    // Without this flag the test would also pass if the dialog had not opened, since the file
    // would then be unchanged too.
    bool shown = false;
    OpenSettings(form, [&](TDlgSetup& aDialog) {
        shown = true;
        QTest::mouseClick(aDialog.OKBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(ReadFileBytes(ConfigFileName()), before);
}

TEST_F(MainFormFixture, ANewLanguageAsksToRestartNoTakesNothingYesRestarts)
{
    TMainForm form;
    Start(form);
    const std::string before = ReadFileBytes(ConfigFileName());
    const std::string question = MainSetupMainText("AskRestartProgram") + " ?";   // in the language of the run
    // No has to come first: it leaves the window open for the second round, whereas Yes closes it.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString asked;
        // Armed before the settings open, because the question comes up while the click on OK is
        // still being handled, inside OpenSettings.
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            asked = aBox->text();
            ClickMessageBox(aBox, answer);
        });
        OpenSettings(form, [](TDlgSetup& aDialog) {
            aDialog.findChild<QComboBox*>("coboxLanguage")->setCurrentIndex(1);
            // A second setting is changed along with the language to show that No drops the whole
            // dialog's changes and that Yes keeps them all.
            aDialog.findChild<QComboBox*>("cbxPriorityAudio")->setCurrentIndex(0);
            QTest::mouseClick(aDialog.OKBtn, Qt::LeftButton);
        });
        EXPECT_EQ(asked.toStdString(), question);
        if (answer == QMessageBox::No) {
            EXPECT_EQ(ReadFileBytes(ConfigFileName()), before) << "No writes nothing";
            EXPECT_EQ(form.Cfg().Language, 0);
            EXPECT_EQ(form.Cfg().PriorityAudio, cfg.PriorityAudio) << "nor takes anything over";
            EXPECT_FALSE(form.RestartPending);
        } else {
            EXPECT_TRUE(form.RestartPending);
            EXPECT_FALSE(form.isVisible()) << "the window closes for the restart";
            // The default of -1 makes a missing entry fail instead of passing for a stored 0 or 1.
            EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("Default", "Language", -1), 1);
            EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("Default", "PriorityAudio", -1), 0);
            form.RestartPending = false;   // the test program is not to start again
        }
    }
}

// A folder that went missing brings up the folders page at start; Cancel ends the program, OK
// with the folder chosen again goes on with it.
TEST_F(MainFormFixture, AStartWithAMissingFolderOpensTheFoldersPage)
{
    const std::string missing = dir.File("gone") + "/";
    cfg.PathRecorder = missing;
    Save();
    const std::string chosen = dir.File("Recordings");
    fs::create_directory(chosen);
    // Cancel is tried first because OK stores the chosen folder; after that the settings file
    // would no longer name a missing one and the second round would have nothing to ask.
    for (const bool ok : {false, true}) {
        QString asked;
        QElapsedTimer sinceAsked;
        AnswerNextMessageBox([&](QMessageBox* aBox) {
            asked = aBox->text();
            sinceAsked.start();
            ClickMessageBox(aBox, QMessageBox::Ok);
        });
        // The dialog is answered once the focus is on the load folder, which the box's OK puts
        // there when the box has gone, or when that does not come.
        bool onFolders = false;
        std::string focus;
        // The focus is waited for at most 3000 ms after the box was answered. When it does not
        // come the dialog is answered all the same, so the test fails on the focus check below
        // instead of hanging. The timer is read only once asked is filled, and both are set in the
        // same callback, so it is running by then.
        AnswerModalWhen(
            [&](QWidget* aW) {
                auto* d = qobject_cast<TDlgSetup*>(aW);
                // QWidget::focusWidget() reports the child that last took the focus within the
                // dialog, which works even when the window is not the active one.
                const bool focused = d && d->focusWidget() && d->focusWidget()->objectName() == "edLoadPath";
                return d && !asked.isEmpty() && (focused || sinceAsked.elapsed() > 3000);
            },
            [&](QWidget* aW) {
                auto& dialog = *static_cast<TDlgSetup*>(aW);
                // Page and focus are noted here, before the click closes the dialog, and checked
                // after the start is over.
                onFolders = dialog.pgcMain->isVisible() && dialog.pgcMain->currentWidget() == dialog.TabPath;
                focus = dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "";
                if (ok) {
                    dialog.findChild<QLineEdit*>("edRecorderPath")->setText(QString::fromStdString(chosen));
                    QTest::mouseClick(dialog.OKBtn, Qt::LeftButton);
                } else {
                    QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
                }
            });
        // Both answers are armed before the form exists. Building it is enough here: the start
        // goes on from the event loop, so a spy attached right after construction still catches
        // the signal.
        TMainForm form;
        QSignalSpy completed(&form, &TMainForm::StartupCompleted);
        if (ok) {
            ASSERT_TRUE(completed.wait(PatienceMs));
            // The folder was typed without a closing slash and is kept with one: "Recordings"
            // becomes "Recordings/".
            EXPECT_EQ(form.Cfg().PathRecorder, chosen + "/");
            EXPECT_EQ(TIniFile(ConfigFileName()).ReadString("Path", "Recorder", ""), chosen + "/");
        } else {
            // Waits until the question has been asked and both the box and the dialog are gone.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }, PatienceMs));
            // An event that must not happen cannot be waited for, so the event loop gets a short
            // while in which a start that wrongly goes on would show.
            QTest::qWait(50);
            EXPECT_FALSE(form.isVisible());
            EXPECT_TRUE(completed.isEmpty()) << "Cancel ends the program";
        }
        EXPECT_TRUE(onFolders);
        EXPECT_EQ(focus, "edLoadPath");
        EXPECT_TRUE(asked.contains(QString::fromStdString(
            TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvsetup.txr").GetText("PathPleaseSetup1"))));
    }
}

TEST_F(MainFormFixture, TheEditorsSettingsEntryOpensTheEditorPageAlone)
{
    TMainForm form;
    Start(form);
    form.findChild<QAction*>("MnuFileNew")->trigger();
    TWavEditor* editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(editor, nullptr);
    auto* entry = editor->findChild<QAction*>("PopMnuSettings");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    std::vector<std::string> shown;
    AnswerSetupDialog([&](TDlgSetup& aDialog) {
        // The outer pages are listed before the nested audio pages, which gives the order expected
        // below. Hidden tabs still count in count(), hence the test of each one's visibility.
        for (QTabWidget* pages : {aDialog.pgcMain, aDialog.pgcAudio})
            for (int i = 0; i < pages->count(); ++i)
                if (pages->isTabVisible(i))
                    shown.push_back(pages->widget(i)->objectName().toStdString());
        QTest::mouseClick(aDialog.CancelBtn, Qt::LeftButton);
    });
    entry->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{"TabAudio", "TabAudioEditor"}));
}

// The new kind's devices replace the old ones at once: a tone played after OK reaches the sound
// server's sink, recorded from its monitor.
TEST_F(MainFormFixture, ANewDeviceKindPlaysWithoutARestart)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // The setting keeps the sink by its place in the server's list, which only this test's sink
    // changes on a server of its own.
    const TOwnPulseServer server;
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server: " << why;
    // The dialog's list is searched by this text, so it must not match another device's.
    const std::string description = UniqueName("ArvKind");
    TPulseTestSink sink("arvt_kind", description);
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultDiscards());
    // The start is made with another kind and no chosen device, so that mode 1 below can only come
    // from the dialog.
    cfg.DriverMode = 0;
    cfg.PlaybackDevice = -1;
    Save();
    const std::string tone = dir.File("tone.wav");
    ASSERT_EQ(SoxTone(tone, 44100, 2, 4.0).ExitCode, 0);
    TMainForm form;
    Start(form);
    ASSERT_TRUE(form.Documents().LoadDocument(tone, true));
    OpenSettings(form, [&](TDlgSetup& aDialog) {
        aDialog.pgcMain->setCurrentWidget(aDialog.TabAudio);
        aDialog.pgcAudio->setCurrentWidget(aDialog.TabAudioDevices);
        QRadioButton* serverKind = aDialog.DevicePage->rbDirectX;
        // A radio button reacts only to clicks on its indicator or label. The default click in the
        // middle of a wide button could miss both, so this one aims 6 pixels from the left edge.
        QTest::mouseClick(serverKind, Qt::LeftButton, {}, QPoint(6, serverKind->height() / 2));
        QComboBox* devices = aDialog.DevicePage->coBoxPlayDevice;
        // Looked up after the click on the kind, when the list holds that kind's devices. findText
        // gives -1 for an unknown text, which would leave nothing selected.
        devices->setCurrentIndex(devices->findText(QString::fromStdString(description)));
        QTest::mouseClick(aDialog.OKBtn, Qt::LeftButton);
    });
    ASSERT_EQ(form.Cfg().DriverMode, 1);
    EXPECT_FALSE(form.RestartPending);
    // The cast gives null for an output of another class, so this shows that the output object
    // itself was exchanged, not just the setting.
    EXPECT_NE(dynamic_cast<TWavOutDX*>(form.Playback().Output()), nullptr);

    // Recording starts before Play is clicked so that the tone falls within it.
    TSinkMonitor monitor(sink);
    ASSERT_TRUE(monitor.Why().empty()) << monitor.Why();
    QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnPlay"), Qt::LeftButton);
    const auto peak = [&] {
        int loudest = 0;
        for (const int16_t sample : monitor.Samples())
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    };
    // Half scale is about 16384, so 8000 leaves room for some loss of level on the way and still
    // lies far above silence.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peak() > 8000; }, PatienceMs))
        << "the tone (half scale) did not reach the sink; loudest sample " << peak();
    QTest::mouseClick(form.findChild<TVclxToolBarButton*>("BtnStop"), Qt::LeftButton);
}

}   // namespace

// The shipped picture chosen in the settings replaces the own one behind the documents at once.
TEST_F(MainFormFixture, ABackgroundPictureChosenInTheSettingsShowsAtOnce)
{
    // One flat colour, saved without loss as PNG, gives the same pixel at the centre however the
    // picture is scaled or placed, so it can be compared exactly.
    QImage own(90, 60, QImage::Format_RGB32);
    own.fill(QColor(0, 200, 0));
    const std::string ownFile = dir.File("own.png");
    ASSERT_TRUE(own.save(QString::fromStdString(ownFile), "PNG"));
    const QImage shipped(QString::fromStdString(GetProgramFolder() + "bkws.jpg"));
    ASSERT_FALSE(shipped.isNull());
    const QColor shippedCentre = shipped.pixelColor(shipped.width() / 2, shipped.height() / 2);
    cfg.BkImage = true;
    cfg.FilesBkImage = ownFile;
    Save();
    TMainForm form;
    Start(form);
    QWidget& viewport = *form.MDIClient()->viewport();
    // Grabs the viewport anew at each call, so the same function serves before and after the
    // change.
    const auto centre = [&] { return viewport.grab().toImage().pixelColor(viewport.rect().center()); };
    ASSERT_EQ(centre(), QColor(0, 200, 0));

    OpenSettings(form, [](TDlgSetup& aDialog) {
        auto* button = aDialog.findChild<QPushButton*>("BtnBkImageDefault");
        ASSERT_NE(button, nullptr);
        // Brings the button's page to the front on every tab level, since a click needs it
        // visible. A page's parent is the tab widget's inner stack, so the QTabWidget is its
        // grandparent; the check on the parent ends the climb cleanly at the top window.
        for (QWidget* w = button; w; w = w->parentWidget())
            if (auto* pages =
                    w->parentWidget() ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()) : nullptr)
                pages->setCurrentWidget(w);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(aDialog.OKBtn, Qt::LeftButton);
    });
    // The shipped picture is kept by its bare file name, not by the full path used to load it
    // above.
    EXPECT_EQ(form.Cfg().FilesBkImage, "bkws.jpg");
    const QColor shown = centre();
    // The differences of the three channels are added up and may reach 48, because scaling can
    // shift the centre pixel a little. With (100, 100, 100) shipped and (110, 95, 120) shown the
    // sum is 10 + 5 + 20 = 35, which passes.
    EXPECT_LE(std::abs(shown.red() - shippedCentre.red()) + std::abs(shown.green() - shippedCentre.green()) +
                  std::abs(shown.blue() - shippedCentre.blue()),
              48)
        << shown.name().toStdString() << " in the centre, not " << shippedCentre.name().toStdString();
}
