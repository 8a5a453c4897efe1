/*
 * Checks the track assistant window, a list of tracks with buttons that reports what the user does
 * through one callback taking an action code and a track. The tests fill the list as the owning
 * editor would, then click or press keys and compare the recorded pairs. Changes made by the owner
 * must stay silent, even when they are made from inside the callback. The window's place and its
 * Auto box live in the settings file, so they are reset before the form is built.
 */
#include "waveview/ArvEditorTrackAssi.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Runs at static initialisation, as does the window's registration after it; neither constant is
// read here.
const bool editorTrackAssiKeys =
    RegisterTxrKeys("arveditortrackassi.txr", {"SplitTracks", "TrackExpressAssistent", "UncoveredTail"});
const bool editorTrackAssiWindow = RegisterTxrWindow(
    "TArvEditorTrackAssistentForm", [] { return std::make_unique<TArvEditorTrackAssistentForm>(nullptr); });

using TActions = std::vector<std::pair<int, int>>;

// Every test begins with no stored place and the Auto box's default.
class TrackAssistant : public testing::Test {
protected:
    // The form takes its place and the Auto state when it is built, so both settings are written
    // first. The empty rectangle stands for a window that was never placed.
    void SetUp() override
    {
        ASSERT_TRUE(WriteRectToFile(ConfigFileName(), "Window", "TrackWizard", {}));
        ASSERT_TRUE(WriteBoolToFile(ConfigFileName(), "Window", "TrackWizardAuto", true));
        form = std::make_unique<TArvEditorTrackAssistentForm>(nullptr);
        form->OnTrackAction = [this](TArvEditorTrackAssistentForm& aSender, int aAction, int aTrack) {
            EXPECT_EQ(&aSender, form.get());
            actions.emplace_back(aAction, aTrack);
        };
    }
    // Track i runs from i * 10,000 ms to 4,999 ms later, so track 2 is 20,000 .. 24,999 and each
    // line has its own text. Tracks count from 1, list rows from 0.
    void Fill(int aCount)
    {
        form->SetTrackCount(aCount);
        for (int i = 1; i <= aCount; ++i)
            form->SetTrackLine(i, i * 10000, i * 10000 + 4999);
    }
    void ShowForm()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
    }
    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < form->ListBox->count(); ++i)
            lines << form->ListBox->item(i)->text();
        return lines;
    }
    // The click goes to the viewport, because item rectangles are in its coordinates and it is the
    // widget that receives the list's mouse events.
    void ClickLine(int aRow)
    {
        QListWidget* list = form->ListBox;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(aRow)).center());
    }

    std::unique_ptr<TArvEditorTrackAssistentForm> form;
    TActions actions;
};

// Buttons send codes 0 to 5 and always track 0, although track 2 is selected. The selecting call
// itself leaves no entry.
TEST_F(TrackAssistant, EachButtonSendsItsCode)
{
    ShowForm();
    Fill(3);
    form->SelectTrack(2);
    for (QPushButton* b :
         {form->BtnStart, form->BtnStop, form->BtnSplit, form->BtnDelete, form->BtnClear, form->BtnBack})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(actions, (TActions{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
}

// Choices in the list have code 6 and carry the track, one more than the row. Arrow keys count as
// a choice just like clicks: Down from row 1 reports track 3.
TEST_F(TrackAssistant, TheUsersChoiceInTheListSendsItsTrack)
{
    ShowForm();
    Fill(3);
    ClickLine(1);
    ClickLine(1);   // the chosen line again: reported again, the owner may have moved on
    form->ListBox->setFocus();
    QTest::keyClick(form->ListBox, Qt::Key_Down);
    ClickLine(0);
    EXPECT_EQ(actions, (TActions{{6, 2}, {6, 2}, {6, 3}, {6, 1}}));
}

// Without the guard tested here, an owner that refills the list in answer to a choice would
// trigger the next choice and never come to rest.
TEST_F(TrackAssistant, TheOwnersChangesSendNothing)
{
    ShowForm();
    // The owner answers a choice by filling and selecting again, as the editor does.
    form->OnTrackAction = [this](TArvEditorTrackAssistentForm&, int aAction, int aTrack) {
        actions.emplace_back(aAction, aTrack);
        Fill(4);
        form->SelectTrack(aTrack == 1 ? 4 : aTrack - 1);
        form->SetFirstTrackNumber(form->FirstTrackNumber() + 1);
    };
    Fill(3);
    form->SelectTrack(1);
    form->SelectTrack(3);
    form->SetFirstTrackNumber(5);
    // Removing lines can move the list's current row by itself, which must not pass for a choice
    // by the user either.
    form->SetTrackCount(1);
    form->SelectTrack(0);
    Fill(3);
    ASSERT_TRUE(actions.empty());
    ClickLine(2);
    EXPECT_EQ(actions, (TActions{{6, 3}}));
    // The callback got track 3 and selected track 2 in reply, so row 1 is current although row 2
    // was clicked.
    EXPECT_EQ(form->ListBox->currentRow(), 1);
}

// The length counts both end points: 1,000 .. 2,000 ms shows as 1.001 s, and 0 .. 0 as one
// millisecond.
TEST_F(TrackAssistant, LinesShowNumberStartAndLength)
{
    // One second of frames (44,100 .. 88,199 at 44.1 kHz) comes as 1,000 .. 2,000 ms.
    form->SetTrackCount(3);
    form->SetTrackLine(1, 1000, 2000);
    form->SetTrackLine(2, 0, 0);
    form->SetTrackLine(3, 3599999, 3600000 + 59999);
    // Positions 0 and 4 lie outside the three lines and are ignored.
    form->SetTrackLine(0, 5, 6);
    form->SetTrackLine(4, 5, 6);
    EXPECT_EQ(Lines(),
              (QStringList{"01  00:01.000  00:01.001", "02  00:00.000  00:00.001", "03  59:59.999  01:00.001"}));
    form->SetFirstTrackNumber(5);
    EXPECT_EQ(Lines(),
              (QStringList{"05  00:01.000  00:01.001", "06  00:00.000  00:00.001", "07  59:59.999  01:00.001"}));
    // The first argument stays the position in the list, whatever number is shown: position 2 is
    // the line numbered 06.
    form->SetTrackLine(2, 61000, 62499);
    EXPECT_EQ(Lines()[1], "06  01:01.000  00:01.500");
    form->SetFirstTrackNumber(99);
    // Two digits are a minimum, not a limit: 99 + 2 gives 101.
    EXPECT_EQ(Lines()[2].left(5), "101  ");

    // Fewer lines go from the top; new ones are empty until filled.
    form->SetTrackCount(2);
    // The line numbered 99 is gone and the other two keep their text, numbers included.
    EXPECT_EQ(Lines(), (QStringList{"100  01:01.000  00:01.500", "101  59:59.999  01:00.001"}));
    form->SetTrackCount(3);
    EXPECT_EQ(Lines()[2], "");
}

// The window is shown first, because a child of a hidden window never counts as visible. The
// uncovered end is a label and must not become a list line that could be chosen.
TEST_F(TrackAssistant, ShowsTheUncoveredEndBelowTheList)
{
    ShowForm();
    Fill(2);
    EXPECT_FALSE(form->LabelUncovered->isVisible());
    form->SetUncoveredTail(61000, 62499);
    EXPECT_TRUE(form->LabelUncovered->isVisible());
    EXPECT_TRUE(form->LabelUncovered->text().endsWith(": 01:01.000  00:01.500"))
        << form->LabelUncovered->text().toStdString();
    EXPECT_TRUE(UntranslatedTexts(form.get()).empty());
    EXPECT_EQ(form->ListBox->count(), 2);
    form->SetUncoveredTail(-1, -1);
    EXPECT_FALSE(form->LabelUncovered->isVisible());
    EXPECT_TRUE(actions.empty());
}

// A track without a line clears the selection instead of keeping the last one. Current row and
// selected items are both checked, since Qt keeps them apart.
TEST_F(TrackAssistant, SelectsOnlyExistingLines)
{
    Fill(3);
    for (const auto& [track, row] : {std::pair{2, 1}, {3, 2}, {1, 0}, {0, -1}, {2, 1}, {4, -1}, {-1, -1}}) {
        form->SelectTrack(track);
        EXPECT_EQ(form->ListBox->currentRow(), row) << track;
        EXPECT_EQ(form->ListBox->selectedItems().size(), row < 0 ? 0 : 1) << track;
    }
}

// The form is not shown here, so the constructor alone has to settle size and place.
TEST_F(TrackAssistant, NeverPlacedItIsCentredInDesignedSize)
{
    const QRect screen = form->screen()->geometry();
    EXPECT_EQ(form->size(), QSize(form->DesignedWidth(), form->DesignedHeight()));
    EXPECT_EQ(form->x(), screen.width() / 2 - form->DesignedWidth() / 2);
    EXPECT_EQ(form->y(), screen.height() / 2 - form->DesignedHeight() / 2);
    EXPECT_TRUE(form->IsAuto());
    EXPECT_EQ(form->FirstTrackNumber(), 1);
}

TEST_F(TrackAssistant, PlaceHeightAndAutoComeBackAfterClosing)
{
    bool closed = false;
    form->OnAssistantClose = [&](TArvEditorTrackAssistentForm& aSender) {
        EXPECT_EQ(&aSender, form.get());
        closed = true;
    };
    ShowForm();
    form->move(30, 40);
    form->resize(form->width(), form->DesignedHeight() + 77);
    form->cbAuto->setChecked(false);
    const QRect before(form->pos(), form->size());   // the outer corner and the inner size
    ASSERT_TRUE(form->close());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
    // The stored right and bottom are inclusive, as in QRect, so reading them back needs one added
    // for the size.
    EXPECT_EQ(ReadRectFromFile(ConfigFileName(), "Window", "TrackWizard"),
              (TCfgRect{before.left(), before.top(), before.right(), before.bottom()}));
    // The default passed is true, so false can only come from the file.
    EXPECT_FALSE(ReadBoolFromFile(ConfigFileName(), "Window", "TrackWizardAuto", true));

    // Closed and opened again any number of times, it keeps its height to the pixel.
    for (int round = 0; round < 3; ++round) {
        // Each round reads what the previous one stored, so an error of a single pixel would add
        // up and show.
        TArvEditorTrackAssistentForm again(nullptr);
        EXPECT_EQ(QRect(again.pos(), again.size()), before) << round;
        EXPECT_FALSE(again.IsAuto());
        again.show();
        ASSERT_TRUE(again.close());
    }
}

// The stored rectangle is 31 wide and 60 high, both counted inclusively. The fixture's form was
// built before this write, so a new one is needed to read it.
TEST_F(TrackAssistant, StoredSizesBelowTheDesignAreRaised)
{
    // A stored window only 60 pixels high keeps its place but gets the designed height; a
    // narrow one is centred across.
    ASSERT_TRUE(WriteRectToFile(ConfigFileName(), "Window", "TrackWizard", {100, 200, 130, 259}));
    TArvEditorTrackAssistentForm narrow(nullptr);
    EXPECT_EQ(narrow.x(), narrow.screen()->geometry().width() / 2 - narrow.DesignedWidth() / 2);
    EXPECT_EQ(narrow.y(), 200);
    EXPECT_EQ(narrow.size(), QSize(narrow.DesignedWidth(), narrow.DesignedHeight()));
}

// The width is fixed both ways, while the height has only a lower limit.
TEST_F(TrackAssistant, KeepsItsWidthAndAtLeastItsHeight)
{
    ShowForm();
    const int w = form->DesignedWidth(), h = form->DesignedHeight();
    form->resize(w + 80, h - 40);
    EXPECT_EQ(form->size(), QSize(w, h));
    form->resize(w - 80, h + 40);
    EXPECT_EQ(form->size(), QSize(w, h + 40));
}

// Only the caption and the text change; the button still sends code 5, so the owner has to know
// which form it opened.
TEST_F(TrackAssistant, ExpressFormSplitsInsteadOfGoingBack)
{
    ShowForm();
    const QString back = form->BtnBack->text();
    const QString caption = form->windowTitle();
    form->SetExpressForm();
    EXPECT_NE(form->BtnBack->text(), back);
    EXPECT_NE(form->windowTitle(), caption);
    EXPECT_TRUE(form->BtnBack->isVisible());
    EXPECT_FALSE(form->cbAuto->isVisible());
    EXPECT_TRUE(UntranslatedTexts(form.get()).empty());
    QTest::mouseClick(form->BtnBack, Qt::LeftButton);
    EXPECT_EQ(actions, (TActions{{5, 0}}));
}

// The height is compared through size hints taken before and after, with the events processed
// between so that the layout is up to date.
TEST_F(TrackAssistant, WithoutBackAndAutoTheButtonsEndTheWindow)
{
    ShowForm();
    const int before = form->BottomPanel->sizeHint().height();
    form->HideBackAndAuto();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->BtnBack->isVisible());
    EXPECT_FALSE(form->cbAuto->isVisible());
    EXPECT_LE(form->BottomPanel->sizeHint().height(), before - form->BtnBack->sizeHint().height());
    EXPECT_GE(form->BottomPanel->geometry().bottom(), form->BtnClear->geometry().bottom());
}

// Tries a corner off the top left, one off the bottom right, and one well inside.
TEST_F(TrackAssistant, ComesBackOntoTheScreen)
{
    const QRect screen = form->screen()->geometry();
    ShowForm();
    for (const QPoint at : {QPoint(-300, -200), QPoint(screen.right() - 10, screen.bottom() - 10), QPoint(40, 50)}) {
        form->move(at);
        form->KeepOnScreen();
        const QRect frame = form->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << at.x() << "," << at.y();
        // A window that already fits must not be moved at all.
        if (screen.contains(QRect(at, frame.size()))) {
            EXPECT_EQ(frame.topLeft(), at);
        }
    }
}

}   // namespace
