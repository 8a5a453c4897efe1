// The signal generators from the main window: the special button on the master panel opens the
// specials window, generator 1 goes into a file named in the save dialog, and the file holds its
// tone for the chosen time; the Tools entry opens the window again and loading a file closes it.
#include "mainwindow/MainForm.h"

#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MenuJourney.h"

#include "controls/VclxToolBarButton.h"
#include "effects/generator/ArvSpecial.h"
#include "support/ModalAnswers.h"
#include "support/Tools.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

// A figure of sox's "stat" report, such as "RMS     amplitude".
double GeneratorJourneyStat(const std::string& aFile, const char* aName)
{
    const TToolResult stat = RunTool("sox", {aFile, "-n", "stat"});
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(specials));
    EXPECT_TRUE(btnSpecial->Down());

    Click(*specials->BtnSigGen[0]);
    Click(*specials->BtnSignalDisk);
    ASSERT_TRUE(specials->edTimeLimit->isVisible());
    Click(*specials->edTimeLimit);
    QTest::keyClick(specials->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(specials->windowHandle(), Qt::Key_1);
    ASSERT_EQ(specials->edTimeLimit->text(), "1");
    const std::string target = dir.File("tone.wav");
    const auto offered = AnswerFileDialog("WavSaveDialog", target);
    Click(*specials->BtnSigGenApply);
    EXPECT_TRUE(offered->Offered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return specials && !specials->Generating(); }, 20000));
    EXPECT_TRUE(btnSpecial->isEnabled()) << "the controls are back once it stopped";

    // One second at 44.1 kHz: the blocks of 128 frames below it, a mono file of the settings' bits.
    const TToolResult frames = RunTool("soxi", {"-s", target});
    ASSERT_EQ(frames.ExitCode, 0) << frames.Err;
    EXPECT_EQ(std::stol(frames.Out), 344 * 128);
    EXPECT_EQ(RunTool("soxi", {"-c", target}).Out, "1\n");
    // Generator 1: a sine of 1000 Hz at -20 dB.
    EXPECT_NEAR(GeneratorJourneyStat(target, "RMS     amplitude"), 0.1 / std::sqrt(2.0), 0.002);
    EXPECT_NEAR(GeneratorJourneyStat(target, "Rough   frequency"), 1000, 10);

    Click(*btnSpecial);   // up: the window closes
    ASSERT_TRUE(QTest::qWaitFor([&] { return specials.isNull(); }, 3000));
    EXPECT_FALSE(btnSpecial->Down());

    ChooseMenuItem(form, "MnuTools", "MnuToolsGenerator");
    specials = form.findChild<TSpecialsForm*>();
    ASSERT_FALSE(specials.isNull());
    EXPECT_TRUE(specials->isVisible());
    EXPECT_TRUE(btnSpecial->Down());
    ASSERT_TRUE(form.Documents().LoadDocument(target, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return specials.isNull(); }, 3000)) << "a load closes the window";
    EXPECT_FALSE(btnSpecial->Down());
}

}   // namespace
