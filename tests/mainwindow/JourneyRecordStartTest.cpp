// What the start of a recording does around it, as a user meets it: a device that refuses to
// start leaves the file the user agreed to overwrite whole; the generators close; the mixer's
// own level wizard waits until the recording stops.
#include "mainwindow/JourneyRecordFixture.h"

#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "mainwindow/MenuJourney.h"
#include "mainwindow/MixerJourney.h"
#include "support/MixerTestConfig.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const bool recordStartKeys = RegisterTxrKeys("arvmain.txr", {"ErrRecordingDeviceStart", "AlreadyExist", "overwrite"});

std::string RecordStartMainText(const std::string& aKey)
{
    return TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvmain.txr").GetText(aKey);
}

// The user records under the name of a file that is there, agrees to overwrite it, and the
// recording device refuses to start (its source is gone): the box says why, and the file is
// byte for byte what it was.
TEST_F(JourneyRecord, ARefusedStartOverAnExistingFileLeavesItWhole)
{
    const std::string file = cfg.PathRecorder + "Take.wav";
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "2", "sine", "440"}).ExitCode,
              0);
    const std::string before = ReadFileBytes(file);
    cfg.QueryOverwrite = true;
    Save();
    sink->Unload();
    TMainForm form;
    StartWindow(form);
    AnswerStartDialog(true, "Take");
    const auto texts = AnswerMessageBoxes({QMessageBox::Yes, QMessageBox::Ok});
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts->size() == 2; }, PatienceMs)) << texts->join(" | ").toStdString();
    EXPECT_TRUE(texts->at(0).contains(QString::fromStdString(RecordStartMainText("AlreadyExist"))))
        << "first the overwrite question: " << texts->at(0).toStdString();
    const QString told = texts->at(1);
    const QString refused = QString::fromStdString(RecordStartMainText("ErrRecordingDeviceStart")) + "\n\n";
    EXPECT_TRUE(told.startsWith(refused) && told.size() > refused.size())
        << "the refusal with the device's reason: " << told.toStdString();
    EXPECT_FALSE(form.Recorder().IsRecording());
    EXPECT_FALSE(Button(form, "BtnRecord")->Down());
    EXPECT_EQ(ReadFileBytes(file), before) << "the file is whole";
    for (const auto& entry : fs::directory_iterator(cfg.PathRecorder)) {
        if (entry.path().extension() == ".wav") {
            EXPECT_EQ(entry.path().string(), file) << "no other recording file was made";
        }
    }
}

// Starting a recording closes the signal generators, which would play into what it hears.
TEST_F(JourneyRecord, StartingARecordingClosesTheGenerators)
{
    TMainForm form;
    StartWindow(form);
    auto* special = Button(form, "BtnSpecial");
    ASSERT_NE(special, nullptr);
    ChooseMenuItem(form, "MnuTools", "MnuToolsGenerator");
    ASSERT_TRUE(QTest::qWaitFor([&] { return special->Down(); }, PatienceMs)) << "the generators opened";
    QWidget* generators = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("TSpecialsForm") && w->isVisible())
            generators = w;
    ASSERT_NE(generators, nullptr);
    QPointer<QWidget> open(generators);

    AnswerStartDialog(true, "WithoutGenerators");
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, PatienceMs))
        << "the generators closed";
    EXPECT_FALSE(special->Down());
    PressStop(form);
}

// While a recording runs, the mixer dialog offers no level wizard of its own; it comes back
// once the recording stops.
TEST_F(JourneyRecord, TheMixersLevelWizardWaitsUntilTheRecordingStops)
{
    TMixerTestConfig config;
    if (!config.Missing().empty())
        GTEST_SKIP() << config.Missing();
    cfg.MixerDevice = cfg.MixerRecorderDevice = TMixerTestConfig::DeviceNumber(config.Server());
    ASSERT_GE(cfg.MixerDevice, 0);
    cfg.MixerLine = 0;
    cfg.MasterPanel = true;
    Save();
    TMainForm form;
    StartWindow(form);
    ChooseMenuItem(form, "MnuTools", "MnuToolsMixer");
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownMixerDialog() != nullptr; }, PatienceMs));
    TAudioMixerDialog* dialog = ShownMixerDialog();
    auto* wizard = dialog->findChild<QPushButton*>("BtnWizard");
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->isEnabled(); }, PatienceMs)) << "the mixer records: a wizard";

    AnswerStartDialog(true, "WithTheMixer");
    ChooseMenuItem(form, "MnuRun", "MnuRunRecord");
    ASSERT_TRUE(form.Recorder().IsRecording());
    dialog = ShownMixerDialog();
    ASSERT_NE(dialog, nullptr) << "the mixer dialog stays";
    wizard = dialog->findChild<QPushButton*>("BtnWizard");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard->isEnabled(); }, PatienceMs)) << "no wizard while recording";

    PressStop(form);
    dialog = ShownMixerDialog();
    ASSERT_NE(dialog, nullptr);
    wizard = dialog->findChild<QPushButton*>("BtnWizard");
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard->isEnabled(); }, PatienceMs)) << "the wizard is back";
    dialog->close();
    form.close();
}

}   // namespace
