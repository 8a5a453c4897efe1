// A user opens the track processor: from the editor's tool button over a document just edited,
// answering the question that the undo steps go, after which the main window's commands wait
// for it, and from Tools › Track processor › New through
// the start-method forms to a new empty document whose editor docks the processor. On the
// editor's page the user marks the processor's tracks with the mouse and the track menu.
#include "mainwindow/TrackProcessorJourney.h"

#include "controls/TxtRscAdapter.h"
#include "editor/WavEditorTrackProcessor.h"
#include "support/NamedChild.h"
#include "support/Patience.h"
#include "trackprocessor/ArvTrackProcessor.h"
#include "trackprocessor/ArvTrackProcessorSortFiles.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"
#include "waveview/ArvEditorTrackAssi.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::string TrackProcessorMainText(const char* aKey) { return TTxtRscAdapter(nullptr, "arvmain.txr").GetText(aKey); }

// The main window started with a sox-made recording of Seconds open in an editor.
class TrackProcessorJourney : public EditorJourney {
protected:
    struct TTrackModeWave {
        TWavEditor* Editor = nullptr;
        TTrackProcessorForm* Processor = nullptr;
        QWidget* Wave = nullptr;
    };
    // A recording of ten seconds opened, track mode switched on with the editor's tool-bar button,
    // the processor led with Next to its scan page and from there back to the editor's page: the
    // editor, the processor, and the wave once it takes clicks.
    void OpenTenSecondsInTrackMode(TMainForm& aForm, TTrackModeWave& aAt)
    {
        aAt.Editor = OpenRecording(aForm, "10");
        ASSERT_NE(aAt.Editor, nullptr);
        TWavEditor& editor = *aAt.Editor;
        ScrollIntoView(*qobject_cast<QScrollArea*>(editor.ui.EditControlPanel), *editor.ui.BtnTrackMode);
        Click(*editor.ui.BtnTrackMode);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.TrackProcessorMode().Open(); }, PatienceMs));
        TTrackProcessorForm* processor = aAt.Processor = editor.TrackProcessorMode().Processor();
        ASSERT_NE(processor, nullptr);
        auto* next = processor->findChild<QPushButton*>("BtnNext");
        for (int step = 0; processor->ActivePage() != TTrackProcessorPageIndex::Scan; ++step) {
            ASSERT_LT(step, 6) << "the scan page comes";
            ASSERT_TRUE(QTest::qWaitFor([&] { return next->isEnabled(); }, PatienceMs));
            const TTrackProcessorPageIndex before = processor->ActivePage();
            Click(*next);
            ASSERT_TRUE(QTest::qWaitFor([&] { return processor->ActivePage() != before; }, PatienceMs));
        }
        Click(*processor->findChild<QPushButton*>("BtnGotoEditor1"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.ui.pgc->currentWidget() == editor.ui.TabEditor; }, PatienceMs));
        QWidget* wave = aAt.Wave = editor.WaveView().findChild<QWidget*>("LPaintBox");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return wave->isVisible() && wave->isEnabled() && wave->width() > 100; }, PatienceMs));
    }
    TWavEditor* OpenRecording(TMainForm& aForm, const char* aSeconds)
    {
        const std::string side = dir.File("side.wav");
        Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", side, "synth", aSeconds, "sine", "440"});
        return OpenWithF3(aForm, side);
    }
};

}   // namespace

TEST_F(TrackProcessorJourney, TheEditorsTrackProcessorButtonDocksTheProcessorOnceTheUndoQuestionIsAnswered)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    TWavEditor* editor = OpenRecording(form, "3");
    ASSERT_NE(editor, nullptr);
    DragOverMostOfTheWave(*editor);
    Click(*editor->ui.BtnCut);
    ASSERT_TRUE(editor->ui.BtnUndo->isEnabled()) << "the cut left an undo step";

    auto question = std::make_shared<QString>();
    AnswerNextMessageBox([question](QMessageBox* aBox) {
        *question = aBox->text();
        Click(*aBox->button(QMessageBox::Yes));
    });
    ScrollIntoView(*qobject_cast<QScrollArea*>(editor->ui.EditControlPanel), *editor->ui.BtnTrackMode);
    Click(*editor->ui.BtnTrackMode);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->TrackProcessorMode().Open(); }, PatienceMs));
    EXPECT_FALSE(question->isEmpty()) << "the user was asked before the undo steps went";
    TTrackProcessorForm* processor = editor->TrackProcessorMode().Processor();
    ASSERT_NE(processor, nullptr);
    EXPECT_TRUE(processor->isVisible());
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
    EXPECT_FALSE(editor->ui.BtnUndo->isEnabled());

    // The main window knows: the status says so, and the file and track-processor commands wait.
    EXPECT_TRUE(form.Documents().TrackProcessorOpen());
    const auto* mode = form.findChild<QLabel*>("StatusPanel5");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->text().trimmed().toStdString(), TrackProcessorMainText("TrackProcessor"));
    EXPECT_FALSE(form.findChild<QWidget*>("BtnTrackProcessor")->isEnabled());
    EXPECT_FALSE(form.findChild<QAction*>("MnuFileOpen")->isEnabled());
}

TEST_F(TrackProcessorJourney, ToolsTrackProcessorNewLeadsThroughTheStartFormsToAnEmptyEditorDockingTheProcessor)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    TWavEditor* first = OpenRecording(form, "1");
    ASSERT_NE(first, nullptr);

    // One recording, from files, every file a track: start method 3.
    auto shown = std::make_shared<std::vector<std::string>>();
    ChooseOnStartForm("TrackProcessorWelcome", 1, shown);
    ChooseOnStartForm("TrackProcessorWelcome2", 1, shown);
    ChooseOnStartForm("TrackProcessorWelcome3", 2, shown);
    TWavEditor* editor = NewProcessorEditor(form, first);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(*shown,
              (std::vector<std::string>{"TrackProcessorWelcome", "TrackProcessorWelcome2", "TrackProcessorWelcome3"}));
    EXPECT_EQ(editor->TrackProcessorMode().TrackStartMethod, 3);
    EXPECT_EQ(editor->Wav->NumSamples, 0) << "the processor's document starts empty";
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
    EXPECT_NE(editor->TrackProcessorMode().Processor(), nullptr);
    EXPECT_FALSE(first->isEnabled()) << "the other editors wait while a processor is open";
}

// Start method 1 asks for the files and their order first: the open dialog adds them, the
// keys and buttons of the order dialog move and remove them, and the recording is the files one
// after the other in the order shown at OK.
TEST_F(TrackProcessorJourney, FilesChosenForOneRecordingAreJoinedInTheOrderTheUserGaveThem)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    TWavEditor* first = OpenRecording(form, "1");
    ASSERT_NE(first, nullptr);
    std::map<std::string, std::string> files;
    for (const auto& [name, seconds, tone] : std::vector<std::tuple<std::string, const char*, const char*>>{
             {"a", "0.5", "440"}, {"b", "0.7", "550"}, {"c", "0.3", "660"}, {"d", "0.4", "770"}}) {
        files[name] = dir.File(name + ".wav");
        Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", files[name], "synth", seconds, "sine", tone, "vol", "0.5"});
    }

    // One recording, from files, scanned for tracks: start method 1.
    auto shown = std::make_shared<std::vector<std::string>>();
    ChooseOnStartForm("TrackProcessorWelcome", 1, shown);
    ChooseOnStartForm("TrackProcessorWelcome2", 1, shown);
    ChooseOnStartForm("TrackProcessorWelcome3", 1, shown);
    auto ordered = std::make_shared<std::vector<std::string>>();
    AnswerModalWhen([](QWidget* aWindow) { return qobject_cast<TArvTrkProSortFiles*>(aWindow) != nullptr; },
                    [ordered, files](QWidget* aWindow) {
                        TArvTrkProSortFiles& order = *qobject_cast<TArvTrkProSortFiles*>(aWindow);
                        QListWidget& list = *order.ListBox;
                        EXPECT_FALSE(order.BtnOk->isEnabled()) << "nothing to load yet";
                        const auto three =
                            AnswerFileDialog("WavLoadDialog", "\"" + files.at("a") + "\" \"" + files.at("b") + "\" \"" +
                                                                  files.at("c") + "\"");
                        Click(*order.BtnAdd);
                        ASSERT_TRUE(three->Offered);
                        const auto one = AnswerFileDialog("WavLoadDialog", files.at("d"));
                        Click(*order.BtnAdd);
                        ASSERT_TRUE(one->Offered);
                        ASSERT_EQ(list.count(), 4);
                        // A window manager activates the window below the open dialog once it is
                        // gone; the offscreen platform has none.
                        if (!QGuiApplication::focusWindow()) {
                            order.activateWindow();
                            ASSERT_TRUE(QTest::qWaitForWindowActive(&order, PatienceMs));
                        }
                        // c up before b with Shift+Up, a removed with Delete, d up before b with the button.
                        ClickRow(list, 2);
                        ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }, PatienceMs));
                        QTest::keyClick(order.windowHandle(), Qt::Key_Up, Qt::ShiftModifier);
                        ClickRow(list, 0);
                        QTest::keyClick(order.windowHandle(), Qt::Key_Delete);
                        ClickRow(list, 2);
                        Click(*order.BtnUp);
                        // Each line: its number, a blank, the file.
                        for (int i = 0; i < list.count(); ++i)
                            ordered->push_back(list.item(i)->text().mid(5).toStdString());
                        Click(*order.BtnOk);
                    });
    TWavEditor* editor = NewProcessorEditor(form, first);
    ASSERT_NE(editor, nullptr);
    TTrackProcessorForm* processor = editor->TrackProcessorMode().Processor();
    ASSERT_NE(processor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->ActivePage() == TTrackProcessorPageIndex::Scan; }, PatienceMs))
        << "Next presses itself, and the chosen files are loaded";
    EXPECT_EQ(*ordered, (std::vector<std::string>{files.at("c"), files.at("d"), files.at("b")}));
    const std::string joined = dir.File("joined.wav");
    Sox({files.at("c"), files.at("d"), files.at("b"), joined});
    EXPECT_EQ(FirstDifference(DocumentSamples(*editor->Wav), SoxSamples(joined), 0.5f / 32768), -1);
}

TEST_F(TrackProcessorJourney, ACtrlClickStartsATrackAndTheTrackMenuSplitsItInTheProcessorsList)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    TTrackModeWave at;
    ASSERT_NO_FATAL_FAILURE(OpenTenSecondsInTrackMode(form, at));
    TWavEditor* editor = at.Editor;
    TTrackProcessorForm* processor = at.Processor;
    QWidget& wave = *at.Wave;
    const int middle = wave.height() / 2;
    const int64_t end = editor->Wav->NumSamples - 1;   // ten seconds lie on the time grid

    // A Ctrl+click at a quarter of the wave: a track from there to the end.
    Click(wave, QPoint(wave.width() / 4, middle), Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->TrackCount() == 1; }, PatienceMs));
    int64_t start = -1, stop = -1;
    processor->GetTrackRange(1, start, stop);
    EXPECT_GT(start, 0);
    EXPECT_EQ(start % 588, 0) << "on the time grid";
    EXPECT_EQ(stop, end);

    // A click at three quarters puts the cursor there; the track menu's Split cuts the track.
    Click(wave, QPoint(wave.width() * 3 / 4, middle));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->WaveView().CursorFrame() > start + 44100; }, PatienceMs));
    const int64_t cut = editor->WaveView().CursorFrame();
    QTest::mouseClick(wave.window()->windowHandle(), Qt::RightButton, {},
                      InWindow(wave, QPoint(wave.width() * 3 / 4, middle)));
    QMenu& menu = *editor->ui.TrackAssiPopupMenu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, PatienceMs));
    Click(menu, menu.actionGeometry(editor->ui.MnuTrackSplit).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return processor->TrackCount() == 2; }, PatienceMs));

    int64_t firstStart = -1, firstStop = -1, secondStart = -1, secondStop = -1;
    processor->GetTrackRange(1, firstStart, firstStop);
    processor->GetTrackRange(2, secondStart, secondStop);
    EXPECT_EQ(std::make_pair(firstStart, firstStop), std::make_pair(start, cut - 1));
    EXPECT_EQ(std::make_pair(secondStart, secondStop), std::make_pair(cut, end));
    // The wizard's own list shows both tracks.
    const auto* list = processor->findChild<QListWidget*>("lboxTrackList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(editor->WaveView().GetTrackMarkCount(), 2);
}

// The track assistant opened from the tool bar leaves the keys and the mouse with the wave: the
// first click after it moves the cursor there.
TEST_F(TrackProcessorJourney, TheFirstClickInTheWaveAfterTheAssistantOpensMovesTheCursor)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    TTrackModeWave at;
    ASSERT_NO_FATAL_FAILURE(OpenTenSecondsInTrackMode(form, at));
    TArvEditorTrackAssistentForm* assistant = at.Editor->TrackProcessorMode().Marking().TrackAssistant();
    if (!assistant || !assistant->isVisible()) {
        ScrollIntoView(*qobject_cast<QScrollArea*>(at.Editor->ui.EditControlPanel), *at.Editor->ui.BtnTrackAssi);
        Click(*at.Editor->ui.BtnTrackAssi);
        assistant = at.Editor->TrackProcessorMode().Marking().TrackAssistant();
        ASSERT_NE(assistant, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(assistant, PatienceMs)) << "the assistant opens";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() != nullptr; }, PatienceMs));
    EXPECT_EQ(QApplication::activeWindow(), &form) << "the main window keeps the foreground";

    const TWavSubEditor& view = at.Editor->WaveView();
    const int64_t before = view.CursorFrame();
    Click(*at.Wave, QPoint(at.Wave->width() * 3 / 4, at.Wave->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.CursorFrame() > before + 44100; }, PatienceMs))
        << "the first click moves the cursor";
}

// A new batch on the start forms opens the batch wizard on its own while the main window is
// minimised and locked; closing it gives the main window back and ends the processor with its editor.
TEST_F(TrackProcessorJourney, ANewBatchOpensTheWizardAloneAndItsCloseGivesTheMainWindowBack)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    ASSERT_NE(OpenRecording(form, "1"), nullptr);

    auto shown = std::make_shared<std::vector<std::string>>();
    const QPointer<TTrackProcessorBatchWizard> wizard = OpenNewBatch(form, shown);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_EQ(*shown, (std::vector<std::string>{"TrackProcessorWelcome", "TrackProcessorWelcome4"}));
    EXPECT_FALSE(form.isEnabled());
    EXPECT_TRUE(form.windowState() & Qt::WindowMinimized);
    TWavEditor* editor = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->TrackProcessorMode().TrackStartMethod, 5);
    const QPointer<TWavEditor> processorEditor(editor);

    Click(*wizard->BtnCancel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.isNull(); }, PatienceMs)) << "the wizard goes";
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return processorEditor.isNull() || !processorEditor->TrackProcessorMode().Open(); }, PatienceMs))
        << "the processor closes with its editor";
}

// A file just added shows its overview with the track editor's strip under it; choosing how its
// tracks are found opens the zoom view, and the strip's scan button the scan window, all where
// the user can reach them.
TEST_F(TrackProcessorJourney, AnAddedFilesStripOpensTheZoomViewAndTheScanWindowOnTheScreen)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    TMainForm form;
    ASSERT_NE(OpenRecording(form, "1"), nullptr);
    const QPointer<TTrackProcessorBatchWizard> wizard =
        OpenNewBatch(form, std::make_shared<std::vector<std::string>>());
    ASSERT_FALSE(wizard.isNull());

    const std::string tape = dir.File("tape.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tape, "synth", "6", "sine", "440"});
    const auto offered = AnswerFileDialog("BatchAddDialog", tape);
    Click(*wizard->BtnAdd);
    EXPECT_TRUE(offered->Offered);
    TTrackProcessorBatchElement* element = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            element = wizard->Element(0);
            return element && element->isVisible() && element->TrackEditor() && element->NoTracksPage();
        },
        PatienceMs))
        << "the file's page shows with its strip and the no-tracks page";
    TTrackProcessorBatchWaveFormEditor& strip = *element->TrackEditor();
    EXPECT_TRUE(strip.isVisible());
    EXPECT_GT(strip.height(), 10);
    EXPECT_GE(strip.y(), NamedChild<QWidget>(*element, "WaveFormPanel").geometry().bottom()) << "under the overview";

    TTrackProcessorBatchNoTracksForm& page = *element->NoTracksPage();
    Click(*page.findChild<QRadioButton*>("rbNumTracksUnknownUseTrackScan"));
    Click(*page.BtnContinue);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return element->ZoomWindow() && element->ZoomWindow()->isVisible(); }, PatienceMs))
        << "the zoom view opens";
    ASSERT_NE(element->AssistantWindow(), nullptr);
    EXPECT_EQ(static_cast<TArvEditorTrackAssistentForm*>(element->AssistantWindow())->ListBox->count(), 1)
        << "the assistant lists the track the page spread";
    ASSERT_TRUE(strip.BtnTrackScanZoom->isVisible());
    Click(*strip.BtnTrackScanZoom);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return element->ScanWindow() && element->ScanWindow()->isVisible(); }, PatienceMs))
        << "the scan window opens";
    const QRect screen = wizard->screen()->availableGeometry();
    EXPECT_LE(wizard->frameGeometry().bottom(), screen.bottom())
        << "the page with its tracks keeps the wizard's buttons in sight";
    for (const QWidget* window : {element->ZoomWindow(), element->ScanWindow(), element->AssistantWindow()})
        if (window && window->isVisible()) {
            EXPECT_TRUE(screen.contains(window->frameGeometry().topLeft())) << window->objectName().toStdString();
        }

    // Cancel in the save question keeps the wizard and the file's strip and windows at work: a
    // scan from the scan window runs (with its 90 s shortest track, it finds no track in 6 s, and
    // the no-tracks page comes back).
    const auto stayed = AnswerMessageBoxes({QMessageBox::Cancel});
    Click(*wizard->BtnCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stayed->size() == 1; }, PatienceMs)) << "the save question comes";
    QTest::qWait(50);
    ASSERT_FALSE(wizard.isNull());
    EXPECT_TRUE(strip.isVisible());
    EXPECT_TRUE(element->ZoomWindow()->isVisible());
    Click(*static_cast<TTrackProcessorBatchScanForm*>(element->ScanWindow())->BtnStartTrackScan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return element->NoTracksPage() != nullptr; }, PatienceMs)) << "the scan ran";

    AnswerMessageBoxes({QMessageBox::No});
    Click(*wizard->BtnCancel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard.isNull(); }, PatienceMs)) << "the wizard goes";
}
