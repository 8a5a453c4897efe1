// A user widens a stereo file: Tools > Effects > Configure opens the stereo expander's window,
// whose Value is set to three quarters with the keys and kept with OK; the expander then runs
// from the editor's filter page over the whole file, which is saved under a new name. Sox makes
// the file and the blend it must hold (left minus half the right, right minus half the left).
#include "mainwindow/FilterPageJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "effects/expander/ArvFilterStereoExpander.h"
#include "effects/rack/ArvMainEffects.h"
#include "support/Patience.h"

#include <QListWidget>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST_F(EditorJourney, TheStereoExpanderSetWithTheKeysWidensTheSavedFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string pair = dir.File("pair.wav"), widened = dir.File("widened.wav"), blend = dir.File("blend.wav");
    // Two tones of different level and pitch, so that the blend tells the sides apart.
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "float", pair, "synth", "1", "sine", "440", "sine", "660",
         "remix", "1v0.5", "2v0.3"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, pair);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;

    // Tools > Effects > Configure > Stereo expander: the rack's row comes on with its window.
    QMenu* tools = OpenMainMenu(form, "MnuTools");
    ASSERT_NE(tools, nullptr);
    QMenu* effects = OpenSubmenu(form, *tools, "MnuToolsEffects");
    ASSERT_NE(effects, nullptr);
    QMenu* configure = OpenSubmenu(form, *effects, "MnuToolsEffectsConfigure");
    ASSERT_NE(configure, nullptr);
    const QString caption = form.findChild<QAction*>("MnuToolsStereoExpander")->text();
    const QList<QAction*> entries = configure->actions();
    const auto item = std::ranges::find(entries, caption, &QAction::text);
    ASSERT_NE(item, entries.end()) << "the expander's entry under Configure";
    Click(*configure, configure->actionGeometry(*item).center());
    TEffectsForm* rack = form.EffectsRack();
    ASSERT_NE(rack, nullptr);
    auto* expander = qobject_cast<TStereoExpanderFilter*>(rack->EffectWindow(TEffectsRack::StereoExpanderRow));
    ASSERT_NE(expander, nullptr) << "the expander is on";
    ASSERT_TRUE(QTest::qWaitFor([&] { return expander->isVisible(); }, PatienceMs)) << "its window shows";
    EXPECT_TRUE(form.findChild<QAction*>("MnuToolsStereoExpander")->isChecked());

    // A click on the slider, then Home and three quarters of the way up in steps of 5.
    QSlider& value = *expander->TrackBar;
    Click(value);
    QWindow* window = expander->window()->windowHandle();
    QTest::keyClick(window, Qt::Key_Home);
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(window, Qt::Key_PageUp);
    ASSERT_EQ(value.value(), 75);
    Click(*expander->CfgBtnOk);
    EXPECT_NE(rack->Rack().Effect(TEffectsRack::StereoExpanderRow), nullptr) << "OK leaves the expander on";

    // The whole file, the expander from the effects of the filter page.
    ASSERT_TRUE(ApplyToWholeDocument(form, *editor, 3, "fiStereoExpander")) << "the filter ran";

    // File > Save as, a new name.
    const auto saved = AnswerFileDialog("WavSaveDialog", widened);
    ChooseMenuItem(form, "MnuFile", "MnuFileSaveAs");
    EXPECT_TRUE(saved->Offered) << "File > Save as brings the save dialog";
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(widened) && !wav.Modified; }, PatienceMs))
        << "the file is written";

    // Value 75: mid a quarter, side three quarters, no gain: L - R / 2 and R - L / 2.
    Sox({pair, "-b", "32", "-e", "float", blend, "remix", "1,2v-0.5", "1v-0.5,2"});
    EXPECT_EQ(FirstDifference(SoxSamples(widened), SoxSamples(blend), 1e-6f), -1) << "the saved file is the blend";
}

}   // namespace
