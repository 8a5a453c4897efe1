/*
 * Drives the dialog that asks what to do with a track boundary: move the existing start or stop,
 * or split the track. A caller picks SetStartForm or SetStopForm, presets a choice, shows the
 * dialog modally and reads GetChoice afterwards, and the tests follow that path. The choice lives
 * in the radio buttons, so clicks and SetChoice change the same state. The last test follows the
 * window's object name through the help index to a page and its section.
 */
#include "editor/ArvEditSetTrackStartStop.h"

#include "foundation/ArvCfg.h"
#include "help/HtmlHelpContext.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "waveview/ArvEditorTrackAssi.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The constant exists for its initialiser: the registration runs during static initialisation,
// before the tests start.
const bool keys =
    RegisterTxrKeys("arveditsettrackstartstop.txr", {"capSetTrackStart", "capSetTrackStop", "rbMoveExistingTrackStart",
                                                     "rbMoveExistingTrackStop", "rbSplitExistingTrack"});
const bool window = RegisterTxrWindow("TArvEditSetTrackStartStopForm",
                                      [] { return std::make_unique<TArvEditSetTrackStartStopForm>(nullptr); });

TEST(TrackStartStopDialog, ChoiceIsLimitedAndCanBeNone)
{
    TArvEditSetTrackStartStopForm form(nullptr);
    EXPECT_EQ(form.GetChoice(), -1);
    // Each pair is the value set and the value read back: 7 is cut to 2 and -5 to -1. The steps
    // share one form, so 1 followed by -1 also proves that a checked button can be cleared again,
    // which Qt's auto-exclusive radio buttons do not allow by a plain uncheck.
    for (const auto& [set, get] : {std::pair{0, 0}, {1, 1}, {-1, -1}, {2, 2}, {7, 2}, {1, 1}, {-5, -1}, {0, 0}}) {
        form.SetChoice(set);
        EXPECT_EQ(form.GetChoice(), get) << set;
        EXPECT_EQ(int(form.RadioButton1->isChecked()) + form.RadioButton2->isChecked() + form.RadioButton3->isChecked(),
                  get < 0 ? 0 : 1)
            << set;
    }
}

TEST(TrackStartStopDialog, StartAndStopFormsAskAboutTheirBoundary)
{
    TArvEditSetTrackStartStopForm form(nullptr);
    form.show();
    form.SetStartForm();
    // Copied before SetStopForm replaces the texts on the same widgets.
    const QString startCaption = form.windowTitle(), moveStart = form.RadioButton1->text();
    const QString split = form.RadioButton2->text();
    EXPECT_TRUE(UntranslatedTexts(&form).empty());
    form.SetStopForm();
    EXPECT_TRUE(UntranslatedTexts(&form).empty());
    EXPECT_NE(form.windowTitle(), startCaption);
    EXPECT_NE(form.RadioButton1->text(), moveStart);
    EXPECT_EQ(form.RadioButton2->text(), split);
    EXPECT_TRUE(form.RadioButton1->isVisible());
    EXPECT_TRUE(form.RadioButton2->isVisible());
    // isVisible is true only while the window itself is shown, so these checks depend on the
    // show() above.
    EXPECT_FALSE(form.RadioButton3->isVisible());
    EXPECT_TRUE(form.Button1->isDefault());
}

// The owner's run: start form, move preselected, shown modally, the choice read after OK.
TEST(TrackStartStopDialog, TheUserPicksSplitOrCancels)
{
    struct TCase {
        bool PickSplit, Ok;
        int Result, Choice;
    };
    // In the last row Cancel leaves the clicked split in place: GetChoice gives 1 although exec
    // returns Rejected. A caller therefore has to look at the result before it uses the choice.
    for (const TCase& c : {TCase{true, true, QDialog::Accepted, 1}, TCase{false, true, QDialog::Accepted, 0},
                           TCase{true, false, QDialog::Rejected, 1}}) {
        TArvEditSetTrackStartStopForm form(nullptr);
        form.SetStartForm();
        form.SetChoice(0);
        // Armed before exec, which does not return until the dialog is closed.
        AnswerNextModal([&](QWidget* aW) {
            auto* dialog = qobject_cast<TArvEditSetTrackStartStopForm*>(aW);
            ASSERT_NE(dialog, nullptr);
            if (c.PickSplit)
                QTest::mouseClick(dialog->RadioButton2, Qt::LeftButton);
            QTest::mouseClick(c.Ok ? dialog->Button1 : dialog->Button2, Qt::LeftButton);
        });
        EXPECT_EQ(form.exec(), c.Result);
        EXPECT_EQ(form.GetChoice(), c.Choice);
    }
}

TEST(TrackStartStopDialog, LiesWhollyOnTheScreenNearThePoint)
{
    TArvEditSetTrackStartStopForm form(nullptr);
    form.SetStopForm();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    form.PlaceAt(QPoint(100, 120));
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(100, 120));
    // QRect's right and bottom are the last pixels inside, so the point is still on the screen.
    // The window would run off it and is pushed back until its frame ends in that corner.
    form.PlaceAt(QPoint(screen.right(), screen.bottom()));
    EXPECT_TRUE(screen.contains(form.frameGeometry()));
    EXPECT_EQ(form.frameGeometry().bottomRight(), screen.bottomRight());
    form.PlaceAt(QPoint(-50, -60));
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(0, 0));
}

// Help on either window finds its page, in German and in English, down to the dialog's section.
TEST(TrackAssistantHelp, BothWindowsHaveTheirPage)
{
    TArvEditorTrackAssistentForm assistant(nullptr);
    TArvEditSetTrackStartStopForm dialog(nullptr);
    for (const char* folder : {"Help00/", "Help01/"}) {
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        for (const auto& [editorTrackAssiWindow, anchor] :
             {std::pair<QWidget*, QString>{&assistant, ""}, {&dialog, "startstop"}}) {
            const QString page = context.Page(editorTrackAssiWindow->objectName());
            ASSERT_FALSE(page.isEmpty()) << folder << editorTrackAssiWindow->objectName().toStdString();
            // A page reads "file#section". The part before the sign names the file to open; the
            // part after it is empty when the page has no section.
            const std::string html = ReadFileBytes((base + page.section('#', 0, 0)).toStdString());
            EXPECT_NE(html.find("<h1>"), std::string::npos) << folder << page.toStdString();
            EXPECT_EQ(page.section('#', 1), anchor);
            if (!anchor.isEmpty()) {
                EXPECT_NE(html.find("name=\"" + anchor.toStdString() + "\""), std::string::npos) << folder;
            }
        }
    }
}

}   // namespace
