#include "editor/EditorWindowTest.h"

#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/WavEditorTrackProcessor.h"
#include "support/ModalAnswers.h"
#include "trackprocessor/ArvTrackProcessor.h"

#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

namespace {

const bool trackProcessorKeys =
    RegisterTxrKeys("arveditor.txr", {"MsgWarningSwitchBackToEditMode", "caption", "TabTrkPro", "TabTrkProDisabled",
                                      "MnuTrkProDisable", "MnuTrkProClose", "MnuBackToTrackProcessor",
                                      "ErrOverlayedTracks", "HintBtnTrackMode", "ReasonTrackAssi"});

// An editor with a document of two seconds whose track-processor button is pressed with the
// mouse; the main window's callbacks of the processor are counted.
class EditorTrackProcessor : public EditorWindow {
protected:
    void SetUp() override
    {
        Open(TEditorDocs::Pattern(2 * 44100));
        TEditorCallbacks& on = editor->Callbacks;
        on.OnTrackProcessorOpened = [this](TWavEditor&) { ++opened; };
        on.OnTrackProcessorClosed = [this](TWavEditor&) { ++closed; };
        on.OnPositionChanged = [this](TWavEditor&, int64_t aFrame) { positions.push_back(aFrame); };
        on.OnLengthChanged = [this](TWavEditor&) { ++lengthChanges; };
        on.OnStopPlayback = [this](TWavEditor&) { ++stops; };
        on.OnSaveDocument = [this](TWavEditor&) { ++saves; };
        on.OnReleaseAll = [this](TWavEditor&) { ++releases; };
    }
    void PressTrackMode() { QTest::mouseClick(editor->ui.BtnTrackMode, Qt::LeftButton); }
    // The pressed button pressed again, and Item chosen from the menu it opens.
    void ChooseFromButtonMenu(QAction* aItem)
    {
        PressTrackMode();
        QMenu& menu = *editor->ui.TrkProPopup;
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 3000));
        EXPECT_TRUE(editor->ui.BtnTrackMode->Down());
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(aItem).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 3000));
    }
    TTrackProcessorForm* Processor() const { return editor->TrackProcessorMode().Processor(); }
    std::vector<QWidget*> VisibleTabs() const
    {
        std::vector<QWidget*> shown;
        for (int i = 0; i < editor->ui.pgc->count(); ++i)
            if (editor->ui.pgc->isTabVisible(i))
                shown.push_back(editor->ui.pgc->widget(i));
        return shown;
    }
    void ExpectEditorBack()
    {
        EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
        EXPECT_FALSE(editor->ui.pgc->isTabVisible(editor->ui.pgc->indexOf(editor->ui.TabTrkPro)));
        EXPECT_FALSE(editor->ui.BtnTrackMode->Down());
        EXPECT_FALSE(editor->TrackProcessorOpen());
        EXPECT_EQ(editor->windowTitle().toStdString(), wav.FileName);
        EXPECT_TRUE(editor->WaveView().isEnabled());
        EXPECT_TRUE(editor->ui.BtnManualClick->isVisible());
    }

    int opened = 0, closed = 0, lengthChanges = 0, stops = 0, saves = 0, releases = 0;
    std::vector<int64_t> positions;
};

}   // namespace

TEST_F(EditorTrackProcessor, TheButtonAsksBeforeUndoIsLostAndDocksTheProcessorAloneOnItsPage)
{
    Select(1000, 5000);
    Click(editor->ui.BtnCut);
    ASSERT_TRUE(editor->Undo().CanUndo());

    // No keeps the edit mode and the undo steps.
    AnswerNextMessageBox([](QMessageBox* aBox) {
        // The language file's line breaks come as CR LF; the box shows them as breaks.
        EXPECT_EQ(aBox->text(), QString::fromStdString(EditorText("MsgWarningSwitchBackToEditMode")).remove('\r'));
        aBox->button(QMessageBox::No)->click();
    });
    PressTrackMode();
    EXPECT_FALSE(editor->ui.BtnTrackMode->Down());
    EXPECT_EQ(Processor(), nullptr);
    EXPECT_TRUE(editor->Undo().CanUndo());
    EXPECT_EQ(opened, 0);

    AnswerNextMessageBox([](QMessageBox* aBox) { aBox->button(QMessageBox::Yes)->click(); });
    PressTrackMode();
    ASSERT_NE(Processor(), nullptr);
    EXPECT_EQ(Processor()->parentWidget(), editor->ui.TabTrkPro);
    EXPECT_TRUE(Processor()->isVisible());
    EXPECT_EQ(VisibleTabs(), std::vector<QWidget*>{editor->ui.TabTrkPro});
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
    EXPECT_EQ(editor->ui.pgc->tabText(editor->ui.pgc->indexOf(editor->ui.TabTrkPro)).toStdString(),
              EditorText("TabTrkPro"));
    EXPECT_EQ(editor->windowTitle().toStdString(), EditorText("TabTrkPro"));
    EXPECT_TRUE(editor->ui.BtnTrackMode->Down());
    EXPECT_TRUE(editor->TrackProcessorOpen());
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_TRUE(editor->ui.BtnManualClick->isHidden());
    EXPECT_FALSE(editor->ui.BtnTrackAssi->isHidden());
    EXPECT_FALSE(editor->WaveView().isEnabled()) << "the view waits for the processor's track page";
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(positions.back(), 0);
    EXPECT_TRUE(UntranslatedTexts(editor).empty());

    // The wheel leaves the view where it is while the processor is docked.
    const int64_t viewStart = editor->WaveView().GetViewStart();
    editor->HandleMouseWheel(-120, false);
    EXPECT_EQ(editor->WaveView().GetViewStart(), viewStart);
}

TEST_F(EditorTrackProcessor, TheProcessorsCallsReachTheMainWindowsCallbacks)
{
    PressTrackMode();
    ASSERT_NE(Processor(), nullptr);
    TTrackProcessorEditor& seen = Processor()->Editor();
    EXPECT_EQ(&seen.Document(), &wav);
    EXPECT_EQ(&seen.EditorWindow(), editor.data());
    positions.clear();
    seen.PositionChanged(4410);
    seen.LengthChanged();
    EXPECT_TRUE(seen.StopPlayback());
    seen.SaveDocument();
    seen.ReleaseAll();
    EXPECT_EQ(positions, std::vector<int64_t>{4410});
    EXPECT_EQ(lengthChanges, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(releases, 1);

    // Marks the processor sets are the view's.
    seen.SetTrackMark(2, 22050, 44099);
    EXPECT_EQ(editor->WaveView().GetTrackMarkCount(), 2);
    EXPECT_EQ(editor->WaveView().GetTrackMark(2).Start, 22050);
    seen.SelectRange(100, 200);
    EXPECT_EQ(Selection(), std::make_pair(int64_t(100), int64_t(200)));
}

TEST_F(EditorTrackProcessor, OverlappingTracksLockTheStatusAndTheProcessor)
{
    PressTrackMode();
    ASSERT_NE(Processor(), nullptr);
    EXPECT_TRUE(Processor()->isEnabled());
    Processor()->SetTrackCount(2);
    Processor()->SetTrackRange(1, 0, 30000);
    Processor()->SetTrackRange(2, 30000, 60000);   // begins on the first one's last frame
    editor->UpdateControls(true);
    EXPECT_EQ(Status().toStdString(), EditorText("ErrOverlayedTracks"));
    EXPECT_FALSE(Processor()->isEnabled());

    Processor()->SetTrackRange(2, 30001, 60000);
    editor->UpdateControls(true);
    EXPECT_NE(Status().toStdString(), EditorText("ErrOverlayedTracks"));
    EXPECT_TRUE(Processor()->isEnabled());
}

TEST_F(EditorTrackProcessor, ThePressedButtonsMenuDisablesTheProcessorAndTheButtonBringsItBack)
{
    PressTrackMode();
    TTrackProcessorForm* processor = Processor();
    ASSERT_NE(processor, nullptr);

    ChooseFromButtonMenu(editor->ui.MnuTrkProDisable);

    EXPECT_EQ(Processor(), processor) << "disabled, the processor stays";
    EXPECT_FALSE(processor->isEnabled());
    EXPECT_FALSE(editor->ui.BtnTrackMode->Down());
    EXPECT_FALSE(editor->TrackProcessorOpen());
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
    EXPECT_EQ(editor->ui.pgc->tabText(editor->ui.pgc->indexOf(editor->ui.TabTrkPro)).toStdString(),
              EditorText("TabTrkProDisabled"));
    EXPECT_TRUE(editor->WaveView().isEnabled());
    EXPECT_TRUE(editor->ui.pgc->isTabVisible(editor->ui.pgc->indexOf(editor->ui.TabVolCtrl)));

    PressTrackMode();
    EXPECT_EQ(Processor(), processor);
    EXPECT_TRUE(processor->isEnabled());
    EXPECT_TRUE(editor->TrackProcessorOpen());
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabTrkPro);
    EXPECT_EQ(VisibleTabs(), std::vector<QWidget*>{editor->ui.TabTrkPro});
    EXPECT_EQ(opened, 1);
}

TEST_F(EditorTrackProcessor, ClosingTheProcessorGivesTheEditorBack)
{
    PressTrackMode();
    QPointer<TTrackProcessorForm> processor = Processor();
    ASSERT_TRUE(processor);

    ChooseFromButtonMenu(editor->ui.MnuTrkProClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return processor.isNull(); }, 3000));
    EXPECT_EQ(closed, 1);
    ExpectEditorBack();
    EXPECT_TRUE(editor->ui.pgc->isTabVisible(editor->ui.pgc->indexOf(editor->ui.TabVolCtrl)));

    // A second start opens a new processor with the method given.
    editor->StartTrackProcessor(3);
    EXPECT_EQ(editor->TrackProcessorMode().TrackStartMethod, 3);
    EXPECT_NE(Processor(), nullptr);
    EXPECT_EQ(opened, 2);
}
