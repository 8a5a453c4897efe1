// A new user's first road: a fresh home without settings, a WAV opened from the Open dialog,
// played through the system's default device and heard there, and its wave form on screen.
#include "mainwindow/MainForm.h"

#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"
#include "setup/ArvAudioConfigWizard.h"
#include "setup/DlgSetup.h"

#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "waveview/WavSubEditor.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

// A figure of `sox <file> -n stats`, such as "RMS lev dB" (the louder channel of a stereo file
// is not asked for: the overall column comes first).
std::optional<double> SoxStat(const std::string& aFile, const std::string& aName)
{
    const TToolResult stats = RunTool("sox", {aFile, "-n", "stats"});
    if (stats.ExitCode != 0)
        return std::nullopt;
    const std::regex line(aName + R"(\s+(-?[0-9.]+))");
    std::smatch found;
    if (!std::regex_search(stats.Err, found, line))
        return std::nullopt;
    return std::stod(found[1].str());
}

// The length in seconds of what a recording holds between its first and its last sound.
std::optional<double> SoundingSeconds(const std::string& aFile, const std::string& aTrimmed)
{
    const TToolResult trim = RunTool(
        "sox", {aFile, aTrimmed, "silence", "1", "0.005", "2%", "reverse", "silence", "1", "0.005", "2%", "reverse"});
    if (trim.ExitCode != 0)
        return std::nullopt;
    const TToolResult length = RunTool("soxi", {"-D", aTrimmed});
    return length.ExitCode == 0 ? std::optional<double>(std::stod(length.Out)) : std::nullopt;
}

// How many of the picture's columns show more than a line: at least MinPixels of the column
// differ from its most common colour (the background). Rulers and a flat line give a few.
double ShareOfDrawnColumns(const QImage& aPicture, int aMinPixels)
{
    if (aPicture.width() == 0)
        return 0;
    int drawn = 0;
    for (int x = 0; x < aPicture.width(); ++x) {
        std::map<QRgb, int> counts;
        for (int y = 0; y < aPicture.height(); ++y)
            ++counts[aPicture.pixel(x, y)];
        const int background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                   return a.second < b.second;
                               })->second;
        if (aPicture.height() - background >= aMinPixels)
            ++drawn;
    }
    return double(drawn) / aPicture.width();
}

// What a first start asked, answered through the buttons in the order a user meets them.
struct TFirstStart {
    bool Warned = false;
    QString Asked;   // the question of the folders page
    bool Set = false;
    bool WizardOffered = false;        // the audio configuration wizard, cancelled, and going on all the same
    bool StartWizardOffered = false;   // the start wizard, closed with Esc
};

// Answers a first start from a fresh home: the start-up warning read and closed with its OK; the
// settings dialog on its folders page, whose question takes the documents folder for the working
// folders; then the dialog's OK, once the page is up; then the audio configuration wizard,
// cancelled, and its warning answered Yes to go on. Each press is posted, so that a box it opens
// does not hold the answers up.
std::shared_ptr<TFirstStart> AnswerTheFirstStart()
{
    auto start = std::make_shared<TFirstStart>();
    AnswerNextModal([start](QWidget* aWarning) {
        auto* ok = aWarning->findChild<QPushButton*>(QStringLiteral("BtnOk"));
        start->Warned = aWarning->objectName() == "StartupWarningForm" && ok;
        if (!start->Warned)
            return;
        AnswerNextMessageBox([start](QMessageBox* aQuestion) {
            start->Asked = aQuestion->text();
            AnswerModalWhen(
                [](QWidget* aW) {
                    auto* dialog = qobject_cast<TDlgSetup*>(aW);
                    return dialog && dialog->pgcMain->isVisible();
                },
                [start](QWidget* aW) {
                    auto* dialog = static_cast<TDlgSetup*>(aW);
                    start->Set = dialog->pgcMain->currentWidget() == dialog->TabPath;
                    AnswerModalWhen([](QWidget* aW) { return qobject_cast<TAudioConfigWizardForm*>(aW) != nullptr; },
                                    [start](QWidget* aW) {
                                        auto* wizard = static_cast<TAudioConfigWizardForm*>(aW);
                                        AnswerNextMessageBox([start](QMessageBox* aWarning) {
                                            start->WizardOffered = true;
                                            AnswerModalWhen(
                                                [](QWidget* aW) { return aW->objectName() == "ArvMainWizardForm"; },
                                                [start](QWidget* aW) {
                                                    start->StartWizardOffered = true;
                                                    QTimer::singleShot(0, aW,
                                                                       [aW] { QTest::keyClick(aW, Qt::Key_Escape); });
                                                });
                                            QAbstractButton* yes = aWarning->button(QMessageBox::Yes);
                                            QTimer::singleShot(0, yes, [yes] { Click(*yes); });
                                        });
                                        QTimer::singleShot(0, wizard, [wizard] { Click(*wizard->BtnCancel); });
                                    });
                    QTimer::singleShot(0, dialog, [dialog] { Click(*dialog->OKBtn); });
                });
            QAbstractButton* yes = aQuestion->button(QMessageBox::Yes);
            QTimer::singleShot(0, yes, [yes] { Click(*yes); });
        });
        QTimer::singleShot(0, ok, [ok] { Click(*ok); });
    });
    return start;
}

// Chooses File in the Open dialog the way a user does: the name pasted into the name field,
// then the dialog's Open button. A folder still being read can swallow the first try.
void OpenThroughTheButtons(QFileDialog* aDialog, const QString& aFile)
{
    auto* name = aDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = aDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    name->setText(aFile);
    QAbstractButton* open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    if (aDialog->isVisible())
        QTimer::singleShot(50, aDialog, [aDialog, aFile] { OpenThroughTheButtons(aDialog, aFile); });
}

QPoint CentreIn(const QWidget& aWindow, const QWidget& aWidget)
{
    return aWidget.mapTo(&aWindow, aWidget.rect().center());
}

}   // namespace

TEST_F(MainFormFixture, JourneyOpenPlayAndSeeFromAFreshHome)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi", "parecord");
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << "no test sound server: " << why;
    TPulseTestSink sink{"arv_journey"};
    ASSERT_TRUE(sink.Loaded()) << sink.Why();
    // The system's default device is the sound server's default sink, which is this test's own.
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    const TScopedEnv defaultSink("PULSE_SINK", sink.Name().c_str());

    const std::string source = dir.File("three seconds.wav");
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "3", "sine", "440", "sine",
                              "660", "gain", "-6"})
                  .ExitCode,
              0);
    fs::remove(ConfigFileName());   // a fresh home

    TMainForm form;
    const std::shared_ptr<TFirstStart> firstStart = AnswerTheFirstStart();
    {
        // The welcome screen of a first start stays a few seconds.
        QSignalSpy completed(&form, &TMainForm::StartupCompleted);
        ASSERT_TRUE(completed.wait(PatienceMs))
            << "warned " << firstStart->Warned << ", asked " << firstStart->Asked.toStdString();
    }
    EXPECT_TRUE(firstStart->Warned) << "a first start warns";
    EXPECT_TRUE(firstStart->Asked.contains(QString::fromStdString(GetDocumentsFolder())))
        << "the folders page offers the documents folder: " << firstStart->Asked.toStdString();
    EXPECT_TRUE(firstStart->Set) << "the settings dialog opens on its folders page";
    EXPECT_TRUE(firstStart->WizardOffered) << "a first start offers the audio configuration";
    EXPECT_TRUE(firstStart->StartWizardOffered) << "a first start offers the start wizard";
    ASSERT_TRUE(form.isVisible());
    QWindow* window = form.windowHandle();

    // F3 opens the Open dialog; the file is named and opened with the dialog's button.
    bool offered = false;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* dialog = qobject_cast<QFileDialog*>(aWindow);
        offered = dialog && dialog->objectName() == "WavOpenDialog";
        if (offered)
            OpenThroughTheButtons(dialog, QString::fromStdString(source));
        else
            aWindow->close();
    });
    QTest::keyClick(window, Qt::Key_F3);
    ASSERT_TRUE(offered) << "F3 brings the Open dialog";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.StatusPanel(0)->text().toStdString() == source; }, PatienceMs))
        << form.StatusPanel(0)->text().toStdString();
    TWavEditor* editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(editor, nullptr) << "a fresh home opens documents in an editor";

    // Before anything has played, the wave view shows the wave form over its whole length, and
    // the level readouts give the file's levels.
    QWidget& view = editor->WaveView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShareOfDrawnColumns(view.grab().toImage(), view.height() / 5) > 0.9; },
                                PatienceMs))
        << "share of the wave view's columns that show the wave: "
        << ShareOfDrawnColumns(view.grab().toImage(), view.height() / 5);
    auto* status = editor->findChild<QLabel*>("StatusTextPanel");
    ASSERT_NE(status, nullptr);
    const std::string levels = status->text().toStdString();
    std::smatch left;
    if (std::regex_search(levels, left, std::regex(R"(L=(-?[0-9.]+))"))) {
        const double level = std::stod(left[1].str());   // percent, or dB in the dB mode
        EXPECT_NE(level, 0.0) << levels;
        EXPECT_GT(level, -100.0) << levels;
    } else {
        ADD_FAILURE() << "no level readout: " << levels;
    }

    // Played with a click on Play, to the end; the sink's monitor is recorded meanwhile.
    const std::string recorded = dir.File("heard.wav");
    QProcess recorder;
    // parecord buffers up to two seconds by default and loses them when it is ended: a short
    // latency keeps what it holds small.
    recorder.start("parecord",
                   {"--latency-msec=50", "--device=" + QString::fromStdString(sink.Monitor()), "--file-format=wav",
                    "--rate=44100", "--channels=2", "--format=s16le", QString::fromStdString(recorded)});
    ASSERT_TRUE(recorder.waitForStarted(PatienceMs));
    // Play only once the recorder is streaming: a tenth of a second of the monitor written.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo(QString::fromStdString(recorded)).size() > 44 + 4410 * 4; }, PatienceMs))
        << "the recorder wrote nothing";
    auto* play = form.findChild<TVclxToolBarButton*>("BtnPlay");
    QTest::mouseClick(window, Qt::LeftButton, {}, CentreIn(form, *play));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs))
        << "Play with the default device: " << form.StatusPanel(5)->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Playback().Playing(); }, PatienceMs)) << "the end stops playback";
    // The device's last buffer reaches the sink and the recorder writes it: by then the recorder
    // has written a second and a half more of the monitor, which keeps the server's time.
    const qint64 endedAt = QFileInfo(QString::fromStdString(recorded)).size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(QString::fromStdString(recorded)).size() >= endedAt + 66150 * 4; }, PatienceMs))
        << "the recorder stopped writing";
    recorder.terminate();
    ASSERT_TRUE(recorder.waitForFinished(PatienceMs));

    const std::optional<double> heard = SoundingSeconds(recorded, dir.File("heard-trimmed.wav"));
    ASSERT_TRUE(heard.has_value()) << "nothing readable was recorded";
    // Once, and whole but for the quarter-second fade-in at the start, whose first part lies
    // below the threshold of silence.
    EXPECT_GE(*heard, 2.75);
    EXPECT_LE(*heard, 3.05);
    const std::optional<double> levelIn = SoxStat(source, "RMS lev dB");
    const std::optional<double> levelOut = SoxStat(dir.File("heard-trimmed.wav"), "RMS lev dB");
    ASSERT_TRUE(levelIn && levelOut);
    EXPECT_NEAR(*levelOut, *levelIn, 1.0) << "at the file's level";
}
