// The signal generators from the main window: the special button on the master panel opens the
// specials window, generator 1 goes into a file named in the save dialog, and the file holds its
// tone for the chosen time; the Tools entry opens the window again and loading a file closes it.
#include "mainwindow/MainForm.h"

#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MenuJourney.h"

#include "controls/VclxToolBarButton.h"
#include "effects/generator/ArvSpecial.h"
#include "effects/generator/ArvWobble.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Tools.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

// A figure of sox's "stat" report, such as "RMS     amplitude", of the file's first channel, whole
// or Seconds from From on.
double GeneratorJourneyStat(const std::string& aFile, const char* aName, double aFrom = 0, double aSeconds = 0)
{
    std::vector<std::string> args{aFile, "-n"};
    if (aSeconds > 0)
        args.insert(args.end(), {"trim", std::to_string(aFrom), std::to_string(aSeconds)});
    args.insert(args.end(), {"remix", "1", "stat"});
    const TToolResult stat = RunTool("sox", args);
    const QRegularExpressionMatch match =
        QRegularExpression(QString(aName) + R"(:\s*(-?[0-9.]+))").match(QString::fromStdString(stat.Err));
    EXPECT_TRUE(match.hasMatch()) << aName << " in " << stat.Err;
    return match.captured(1).toDouble();
}

class GeneratorJourney : public MainFormFixture {};

TEST_F(GeneratorJourney, TheSpecialButtonOpensTheGeneratorsAndOneGoesIntoAFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    TMainForm form;
    Start(form);
    auto* btnSpecial = form.findChild<TVclxToolBarButton*>("BtnSpecial");
    ASSERT_NE(btnSpecial, nullptr);
    Click(*btnSpecial);
    QPointer<TSpecialsForm> specials = form.findChild<TSpecialsForm*>();
    ASSERT_FALSE(specials.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(specials, PatienceMs));
    EXPECT_TRUE(btnSpecial->Down());

    Click(*specials->BtnSigGen[0]);
    Click(*specials->BtnSignalDisk);
    ASSERT_TRUE(specials->edTimeLimit->isVisible());
    Click(*specials->edTimeLimit);
    QTest::keyClick(specials->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(specials->windowHandle(), Qt::Key_1);
    ASSERT_EQ(specials->edTimeLimit->text(), "1");
    const std::string target = dir.File("tone.wav");
    // The save dialog opens over the specials window, which stays on top of the main window.
    QPointer<QWidget> dialogParent;
    AnswerNextModal([&](QWidget* aDialog) {
        dialogParent = aDialog->parentWidget();
        auto* files = qobject_cast<QFileDialog*>(aDialog);
        ASSERT_NE(files, nullptr);
        ChooseFileInDialog(files, QString::fromStdString(target));
    });
    Click(*specials->BtnSigGenApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return specials && !specials->Generating(); }, PatienceMs));
    EXPECT_EQ(dialogParent.data(), specials.data());
    EXPECT_TRUE(btnSpecial->isEnabled()) << "the controls are back once it stopped";

    // One second at 44.1 kHz: the blocks of 128 frames below it; the generator sounds on both
    // channels, and so does the file.
    const TToolResult frames = RunTool("soxi", {"-s", target});
    ASSERT_EQ(frames.ExitCode, 0) << frames.Err;
    EXPECT_EQ(std::stol(frames.Out), 344 * 128);
    EXPECT_EQ(RunTool("soxi", {"-c", target}).Out, "2\n");
    // Generator 1: a sine of 1000 Hz at -20 dB.
    EXPECT_NEAR(GeneratorJourneyStat(target, "RMS     amplitude"), 0.1 / std::sqrt(2.0), 0.002);
    EXPECT_NEAR(GeneratorJourneyStat(target, "Rough   frequency"), 1000, 10);

    Click(*btnSpecial);   // up: the window closes
    ASSERT_TRUE(QTest::qWaitFor([&] { return specials.isNull(); }, PatienceMs));
    EXPECT_FALSE(btnSpecial->Down());

    ChooseMenuItem(form, "MnuTools", "MnuToolsGenerator");
    specials = form.findChild<TSpecialsForm*>();
    ASSERT_FALSE(specials.isNull());
    EXPECT_TRUE(specials->isVisible());
    EXPECT_TRUE(btnSpecial->Down());
    ASSERT_TRUE(form.Documents().LoadDocument(target, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return specials.isNull(); }, PatienceMs)) << "a load closes the window";
    EXPECT_FALSE(btnSpecial->Down());
}

// The wobble button of the specials window opens the wobble generator and sends its sweep into a
// file: the sweep rises from 1 Hz by half the rate in ten seconds, and the wobble window draws
// the response it monitored on the way.
TEST_F(GeneratorJourney, TheWobbleSweepGoesIntoAFileAndItsResponseIsDrawn)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    Start(form);
    ChooseMenuItem(form, "MnuTools", "MnuToolsGenerator");
    QPointer<TSpecialsForm> specials = form.findChild<TSpecialsForm*>();
    ASSERT_FALSE(specials.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(specials, PatienceMs));
    Click(*specials->BtnSignalDisk);
    Click(*specials->edTimeLimit);
    QTest::keyClick(specials->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(specials->windowHandle(), Qt::Key_2);
    const std::string target = dir.File("sweep.wav");
    const auto offered = AnswerFileDialog("WavSaveDialog", target);
    Click(*specials->BtnWobbleGen);   // opens the wobble window and starts the run
    EXPECT_TRUE(offered->Offered);
    QPointer<TWobbleGeneratorForm> wobble = specials->findChild<TWobbleGeneratorForm*>();
    ASSERT_FALSE(wobble.isNull());
    EXPECT_TRUE(wobble->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return specials && !specials->Generating(); }, PatienceMs));

    // 1 + 22049 t / 10 Hz: on average 1324 Hz from 0.5 to 0.7 s and 4190 Hz over the last 0.2 s.
    EXPECT_NEAR(GeneratorJourneyStat(target, "Rough   frequency", 0.5, 0.2), 1324, 60);
    EXPECT_NEAR(GeneratorJourneyStat(target, "Rough   frequency", 1.8, 0.2), 4190, 100);
    const std::span<const double> response = wobble->Monitor().Response();
    EXPECT_TRUE(std::any_of(response.begin(), response.end(), [](double aLevel) { return aLevel > 0; }))
        << "the monitor took in the sweep";

    Click(*specials->BtnWobbleGen);   // up: the wobble window closes
    EXPECT_TRUE(QTest::qWaitFor([&] { return wobble.isNull(); }, PatienceMs));
}

}   // namespace
