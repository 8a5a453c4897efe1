// A user restores a record transfer on the editor's wizard page: ticks pre-processing (a scale to
// 90 %) and the click removal with the mouse, leaves rumble and noise off, applies, and saves
// through the page's Save button and the save dialog. Sox reads what was saved. And the guided
// wizard's last page opens a file in the editor on its wizard page.
#include "mainwindow/EditorJourney.h"
#include "mainwindow/MenuJourney.h"

#include "controls/VclxButton.h"
#include "editor/ArvEditorPreProcess.h"
#include "editor/WavEditorWizardPage.h"
#include "foundation/ArvCfgKeys.h"
#include "mainwindow/ArvMainWizard.h"
#include "mainwindow/ArvWizard.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

// Two seconds of a tone at 0.4 with clicks of 0.6 in both channels.
std::string MakeClickyTransfer(const TTempDir& aDir)
{
    const std::string tone = aDir.File("tone.wav"), clicky = aDir.File("clicky.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "300", "vol", "0.4"});
    TSamples x = SoxSamples(tone);
    for (size_t at = 20000; at + 1 < x.size(); at += 2 * 22050)
        x[at] = x[at + 1] = 0.6f;
    std::string bytes(x.size() * sizeof(int16_t), '\0');
    for (size_t i = 0; i < x.size(); ++i) {
        const auto v = int16_t(std::lround(x[i] * 32767));
        std::memcpy(bytes.data() + i * 2, &v, 2);
    }
    WriteFileBytes(aDir.File("clicky.s16"), bytes);
    Sox({"-t", "s16", "-r", "44100", "-c", "2", aDir.File("clicky.s16"), clicky});
    return clicky;
}

}   // namespace

TEST_F(EditorJourney, TheWizardPageScalesDeclicksAndSaves)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string file = MakeClickyTransfer(dir);
    WriteIntToFile(ConfigFileName(), PreProcessSection, "AutoScale", 1);
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr);
    ClickTab(*editor->ui.pgc, editor->ui.TabWizard);
    ASSERT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabWizard);
    TWavEditorWizardPage& page = editor->WizardPage();
    // Without the RIAA plug-in the page says so in a box: answered, it ends the journey with its
    // text instead of holding it.
    const auto boxes = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Ok});
    // On the box itself: the row is wider than what a click toggles.
    for (QCheckBox* box : {page.cbWizardPreprocess, page.cbWizardRumble, page.cbWizardNoise})
        Click(*box, QPoint(8, box->height() / 2));
    ASSERT_TRUE(boxes->empty()) << boxes->join(" | ").toStdString();
    EXPECT_TRUE(page.cbWizardPreprocess->isChecked());
    EXPECT_TRUE(page.cbWizardClicks->isChecked());
    EXPECT_FALSE(page.cbWizardRumble->isChecked());
    EXPECT_FALSE(page.cbWizardNoise->isChecked());
    Click(*page.BtnWizardApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.Running() && page.BtnWizardSave->isEnabled(); }, PatienceMs))
        << boxes->join(" | ").toStdString();
    DropModalAnswers();
    EXPECT_FALSE(page.cbWizardClicks->isEnabled());
    EXPECT_TRUE(page.cbWizardRumble->isEnabled());

    const std::string saved = dir.File("restored.wav");
    const auto offered = AnswerFileDialog("WavSaveDialog", saved);
    Click(*page.BtnWizardSave);
    EXPECT_TRUE(offered->Offered);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::filesystem::exists(saved) && !form.Documents().Slots().CurrentSlot().Modified; },
        PatienceMs));
    const TSamples x = SoxSamples(saved);
    ASSERT_EQ(x.size(), size_t(2 * 2 * 44100));
    float peak = 0;
    for (const float v : x)
        peak = std::max(peak, std::abs(v));
    // The clicks set the scale to 0.9 and were then taken out: the tone's own peak remains.
    EXPECT_GT(peak, 0.55f);
    EXPECT_LT(peak, 0.75f);
    EXPECT_LT(std::abs(x[20000]), 0.7f);
}

// The guided wizard's last page: "open and edit" loads a file and shows it in an editor on its
// wizard page.
TEST_F(EditorJourney, TheGuidedWizardsEditStepShowsTheWizardPage)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const TTempDir dir;
    const std::string file = dir.File("tone.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "1", "sine", "440", "vol", "0.3"});
    // Loading alone opens no editor: the wizard's edit step does.
    cfg.AutoOpenEditor = false;
    Save();
    TMainForm form;
    Start(form);
    AnswerNextModal([](QWidget* aW) {
        if (auto* wizard = qobject_cast<TArvMainWizardForm*>(aW))
            Click(*wizard->Buttons[0]);
        else
            aW->close();
    });
    ChooseMenuItem(form, "MnuFile", "MnuFileWizard");
    TArvWizardForm* guided = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (guided = form.findChild<TArvWizardForm*>()) != nullptr; }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(guided, PatienceMs));
    // The level page starts monitoring, which this machine's missing input refuses with a box.
    QTimer refusal;
    QObject::connect(&refusal, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            ClickMessageBox(box, QMessageBox::Ok);
    });
    refusal.start(20);
    while (!guided->Button3->isVisible()) {
        ASSERT_TRUE(guided->BtnNext->isEnabled());
        Click(*guided->BtnNext);
    }
    refusal.stop();
    const auto opened = AnswerFileDialog("WavOpenDialog", file);
    Click(*guided->Button3);
    EXPECT_TRUE(opened->Offered);
    TWavEditor* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (editor = form.Documents().SlotEditor(form.Documents().Slots().Current)) != nullptr; },
        PatienceMs));
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabWizard);
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().NumSamples, 44100);
}
