// The editor's wizard page on documents of the test: what a run does with its ticked steps, the
// marks it leaves, a cancelled filter, a failing pre-processing and filters picked by id.
#include "editor/WavEditorWizardPage.h"

#include "controls/ArvProgressBar.h"
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditorPreProcess.h"
#include "editor/ArvEditorPreProcessConfig.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

const bool preProcessKeys =
    RegisterTxrKeys("arveditor.txr", {"errRiaaPreProcess", "Error", "WizardFilterMissing", "WizardPreProcessing",
                                      "capRiaaPluginRequired", "msgRiaaPluginRequired", "RiaaPluginWrongVersion",
                                      "msgRiaaPluginWrongVersion"});
const bool preProcessTexts =
    RegisterTxrKeys("arveditorpreprocessconfig.txr", {"InverseRIAA", "Equalization", "Resample", "VolumeScale"});

// Two seconds of a tone with some hiss and a few clicks: every wizard filter has work on it.
TFrames WizardSignal()
{
    TFrames frames(88200);
    for (size_t i = 0; i < frames.size(); ++i) {
        const float s = 0.3f * float(std::sin(double(i) * 0.05)) + 0.02f * float(TestFrame(int64_t(i)).Left);
        frames[i] = {s, s};
    }
    for (const size_t at : {10000u, 40000u, 70000u})
        frames[at] = {0.9f, -0.9f};
    return frames;
}

class WizardPage : public EditorWindow {
protected:
    WizardPage() { cfg.FilterWindowsVisible = false; }

    TWavEditorWizardPage& Page() const { return editor->WizardPage(); }
    void Tick(bool aPre, bool aClicks, bool aRumble, bool aNoise)
    {
        for (auto [box, on] : {std::pair{Page().cbWizardPreprocess, aPre}, std::pair{Page().cbWizardClicks, aClicks},
                               std::pair{Page().cbWizardRumble, aRumble}, std::pair{Page().cbWizardNoise, aNoise}})
            if (box->isChecked() != on)
                Click(box);
    }
    // Apply, and wait until the run has ended.
    void Apply()
    {
        Click(Page().BtnWizardApply);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Page().Running(); }, PatienceMs));
        QTest::qWait(20);
    }
    static bool Marked(const QLabel* aImage) { return !aImage->pixmap().isNull(); }
};

}   // namespace

TEST_F(WizardPage, WithEveryBoxOffApplyOnlyFinishes)
{
    const TFrames original = WizardSignal();
    Open(original);
    editor->ShowWizardPage();
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabWizard);
    EXPECT_FALSE(Page().BtnWizardSave->isEnabled());
    Tick(false, false, false, false);
    Apply();
    EXPECT_TRUE(HoldsFrames(wav, original));
    EXPECT_FALSE(Page().BtnWizardSave->isEnabled());
    EXPECT_FALSE(editor->Undo().CanUndo());
    // A document changed before offers Save all the same.
    wav.Modified = true;
    Apply();
    EXPECT_TRUE(Page().BtnWizardSave->isEnabled());
}

// Pre-processing and the three filters run in order, each marked; the boxes go off, so a second
// Apply changes nothing; Save raises the main window's save-as.
TEST_F(WizardPage, AFullRunMarksEveryStepAndOffersSave)
{
    WriteIntToFile(ConfigFileName(), PreProcessSection, "AutoScale", 1);
    WriteIntToFile(ConfigFileName(), PreProcessSection, "iRIAA", 1);
    const TFrames original = WizardSignal();
    Open(original);
    int saveAs = 0;
    editor->Callbacks.OnSaveDocumentAs = [&saveAs](TWavEditor&) { ++saveAs; };
    editor->ShowWizardPage();
    Tick(true, true, true, true);
    EXPECT_TRUE(ReadBoolFromFile(ConfigFileName(), EditorSection, "WizardPreProcess", false));
    Apply();
    for (const QLabel* image :
         {Page().ImgWizardPreprocess, Page().ImgWizardClicks, Page().ImgWizardRumble, Page().ImgWizardNoise})
        EXPECT_TRUE(Marked(image)) << image->objectName().toStdString();
    for (const QCheckBox* box :
         {Page().cbWizardPreprocess, Page().cbWizardClicks, Page().cbWizardRumble, Page().cbWizardNoise})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabWizard);
    EXPECT_TRUE(wav.Modified);
    EXPECT_FALSE(HoldsFrames(wav, original));
    float peak = 0;
    for (int64_t i = 0; i < wav.NumSamples; ++i)
        peak = std::max({peak, std::abs(wav.Store->GetFrame(i).Left), std::abs(wav.Store->GetFrame(i).Right)});
    EXPECT_LT(peak, 0.91f) << "the filters ran after the scale to 90 %";

    std::vector<TStereoSample> after(size_t(wav.NumSamples));
    for (int64_t i = 0; i < wav.NumSamples; ++i)
        after[size_t(i)] = wav.Store->GetFrame(i);
    Apply();
    EXPECT_TRUE(HoldsFrames(wav, after));
    Click(Page().BtnWizardSave);
    EXPECT_EQ(saveAs, 1);
}

// A cancel of the click filter leaves that step unmarked and ends the run before the rumble step.
TEST_F(WizardPage, ACancelledFilterEndsTheRunUnmarked)
{
    TFrames longer;
    for (int i = 0; i < 6; ++i) {
        const TFrames part = WizardSignal();
        longer.insert(longer.end(), part.begin(), part.end());
    }
    Open(longer);
    editor->ShowWizardPage();
    Tick(false, true, true, false);
    QTimer cancel;
    int asked = 0;
    QObject::connect(&cancel, &QTimer::timeout, [this, &asked] {
        if (TDlgFilter* page = editor->FilterDialog(); page && page->Executing() && page->SelectedForm())
            page->SelectedForm()->AbortProcessing();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++asked;
            ClickMessageBox(box, QMessageBox::Yes);   // undo what the filter did so far
        }
    });
    cancel.start(1);
    Apply();
    cancel.stop();
    EXPECT_EQ(asked, 1) << "the editor's question after a cancelled filter";
    EXPECT_FALSE(Marked(Page().ImgWizardClicks));
    EXPECT_TRUE(Page().cbWizardClicks->isEnabled());
    EXPECT_FALSE(Marked(Page().ImgWizardRumble));
    EXPECT_TRUE(Page().cbWizardRumble->isEnabled());
    EXPECT_FALSE(Page().BtnWizardSave->isEnabled());
    EXPECT_TRUE(HoldsFrames(wav, longer));
}

// The plug-in cannot work below 8 kHz: the run stops with the message, and the undo step taken
// for it puts the document back.
TEST_F(WizardPage, AFailingPreProcessingIsUndoneAndTold)
{
    WriteIntToFile(ConfigFileName(), PreProcessSection, "iRIAA", 1);
    WriteIntToFile(ConfigFileName(), PreProcessSection, "AutoScale", 1);
    docs.Make(wav, WizardSignal());
    wav.Frequency = 4000;
    Show();
    const TFrames original = WizardSignal();
    editor->ShowWizardPage();
    Tick(true, true, false, false);
    auto texts = std::make_shared<QStringList>();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts->append(box->windowTitle() + "|" + box->text());
            ClickMessageBox(box, QMessageBox::Ok);
        }
    });
    answer.start(5);
    Apply();
    answer.stop();
    const QString told = texts->join("\n");
    EXPECT_TRUE(told.contains(QString::fromStdString(EditorText("errRiaaPreProcess")))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(EditorText("Error")) + "|")) << told.toStdString();
    EXPECT_TRUE(HoldsFrames(wav, original));
    EXPECT_FALSE(Marked(Page().ImgWizardPreprocess));
    EXPECT_TRUE(Page().cbWizardPreprocess->isEnabled());
    EXPECT_FALSE(Marked(Page().ImgWizardClicks)) << "the run ended at the pre-processing";
    EXPECT_TRUE(Page().BtnWizardApply->isEnabled());
}

// The wizard picks its filters by id: a row that shows another name (its text lost in this
// language) still runs the click filter, and the filter page shows that row chosen.
TEST_F(WizardPage, PicksItsFiltersByIdWhateverTheListShows)
{
    Open(WizardSignal());
    editor->ShowWizardPage();
    Tick(false, true, false, false);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    ASSERT_TRUE(editor->FilterDialog());
    TDlgFilter& catalogue = *editor->FilterDialog();
    catalogue.CategoryButtons[0]->click();
    const QList<QListWidgetItem*> row =
        catalogue.lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiClickPop")), Qt::MatchExactly);
    ASSERT_EQ(row.size(), 1);
    row.front()->setText("elsewhere");
    editor->ShowWizardPage();
    Apply();
    EXPECT_TRUE(Marked(Page().ImgWizardClicks));
    EXPECT_FALSE(Page().cbWizardClicks->isEnabled());
    EXPECT_TRUE(wav.Modified);
    EXPECT_EQ(catalogue.lBoxFilter->currentItem(), row.front());
    EXPECT_TRUE(row.front()->isSelected());
}

// A speed correction changes the length: the copy taken before could only be written back over
// part of the new document, so no undo step is left that would mix the two.
TEST_F(WizardPage, ASpeedCorrectionLeavesTheNewLengthWithoutAMixingUndo)
{
    WriteIntToFile(ConfigFileName(), PreProcessSection, "Resample", 1);
    WriteIntToFile(ConfigFileName(), PreProcessSection, "ResampleIndex", 12);
    Open(WizardSignal());
    editor->ShowWizardPage();
    Tick(true, false, false, false);
    Apply();
    EXPECT_TRUE(Marked(Page().ImgWizardPreprocess));
    EXPECT_NEAR(double(wav.NumSamples), 88200 * 1.7333333, 3);
    EXPECT_EQ(editor->WaveView().NumSamples(), wav.NumSamples);
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_TRUE(Page().BtnWizardSave->isEnabled());
}

// The pre-processing's Settings button opens its window on the stored settings; OK stores the
// user's choice for the next run.
TEST_F(WizardPage, TheSettingsButtonEditsTheStoredPreProcessing)
{
    WriteIntToFile(ConfigFileName(), PreProcessSection, "ResampleIndex", 9);
    Open(WizardSignal());
    editor->ShowWizardPage();
    auto shown = std::make_shared<int>(-1);
    AnswerNextModal([shown](QWidget* aW) {
        auto* form = qobject_cast<TWavEditorPreProcessConfigForm*>(aW);
        if (!form) {
            aW->close();
            return;
        }
        *shown = form->cbxResample->currentIndex();
        form->cbVolumeScale->click();
        form->BtnOk->click();
    });
    Click(Page().BtnWizardPreprocessSetup);
    EXPECT_EQ(*shown, 9);
    EXPECT_TRUE(ReadBoolFromFile(ConfigFileName(), PreProcessSection, "AutoScale", false));
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), PreProcessSection, "ResampleIndex", 0), 9);
}

// A filter step whose undo copy is refused did not run: it stays open and the run ends there.
TEST_F(WizardPage, AFilterStepWithoutItsUndoCopyStaysOpen)
{
    const TFrames original = TEditorDocs::Pattern(400000);
    Open(original);
    editor->ShowWizardPage();
    Tick(false, true, true, false);
    bool refused = false;
    QTimer refuse;
    QObject::connect(&refuse, &QTimer::timeout, [this, &refused] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ClickMessageBox(box, QMessageBox::No);
            return;
        }
        if (auto* progress = editor->findChild<TProgressBarForm*>(); progress && !refused) {
            refused = true;
            progress->findChild<TVclxButton*>("BtnCancel")->click();
        }
    });
    refuse.start(0);
    Apply();
    refuse.stop();
    ASSERT_TRUE(refused) << "the undo copy ended before it could be refused";
    EXPECT_TRUE(HoldsFrames(wav, original));
    EXPECT_FALSE(Marked(Page().ImgWizardClicks));
    EXPECT_TRUE(Page().cbWizardClicks->isEnabled());
    EXPECT_FALSE(Marked(Page().ImgWizardRumble));
}
