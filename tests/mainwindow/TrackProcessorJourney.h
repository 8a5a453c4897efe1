#pragma once
// What the track-processor journeys share: the start-method forms answered with the mouse, and
// fields, boxes and lists of the processor's and the batch wizard's pages filled in by hand.
#include "mainwindow/MenuJourney.h"
#include "editor/WavEditorTrackProcessor.h"
#include "support/Patience.h"

#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

// The start-method form Name is answered with a mouse click on its button Choice; Shown gathers
// the names of the forms as they come.
inline void ChooseOnStartForm(const char* aName, int aChoice, std::shared_ptr<std::vector<std::string>> aShown)
{
    AnswerModalWhen([aName](QWidget* aWindow) { return aWindow->objectName() == aName; },
                    [aChoice, aShown](QWidget* aWindow) {
                        aShown->push_back(aWindow->objectName().toStdString());
                        auto* button = aWindow->findChild<QWidget*>(QString("BitBtn%1").arg(aChoice));
                        ASSERT_NE(button, nullptr);
                        Click(*button);
                    });
}

// Tools › Track processor › New, its start-method forms answered beforehand: the new editor,
// other than First, that docks the processor; null (after a failure) when none came. In editor
// mode the entry holds New and Edit.
inline TWavEditor* NewProcessorEditor(TMainForm& aForm, const TWavEditor* aFirst)
{
    ChooseSubmenuItem(aForm, "MnuTools", "MnuToolsTrackProcessor", "MnuToolsTrkProNew");
    TWavEditor* editor = nullptr;
    const bool docked = QTest::qWaitFor(
        [&] {
            editor = aForm.Documents().SlotEditor(aForm.Documents().Slots().Current);
            return editor && editor != aFirst && editor->TrackProcessorMode().Open();
        },
        PatienceMs);
    EXPECT_TRUE(docked) << "a new editor docks the processor";
    return docked ? editor : nullptr;
}

// Tools › Track processor › New, "Many files in a batch", "New batch": the batch wizard once it
// shows on its own (null, after a failure, when it did not come); Shown gathers the start forms.
inline TTrackProcessorBatchWizard* OpenNewBatch(TMainForm& aForm, std::shared_ptr<std::vector<std::string>> aShown)
{
    ChooseOnStartForm("TrackProcessorWelcome", 2, aShown);
    ChooseOnStartForm("TrackProcessorWelcome4", 1, aShown);
    ChooseSubmenuItem(aForm, "MnuTools", "MnuToolsTrackProcessor", "MnuToolsTrkProNew");
    QPointer<TTrackProcessorBatchWizard> wizard;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<TTrackProcessorBatchWizard*>(w); found && found->isVisible())
                    wizard = found;
            return !wizard.isNull();
        },
        10000);
    EXPECT_TRUE(shown) << "the batch wizard shows";
    return shown ? wizard.data() : nullptr;
}

// Keys typed into Field as a hand does: a click into it, its text chosen, the new text over it.
inline void TypeOver(QWidget& aField, const std::string& aText)
{
    Click(aField);
    QWindow* window = aField.window()->windowHandle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return aField.hasFocus(); }, PatienceMs)) << aField.objectName().toStdString();
    // Ctrl+A is the main window's select-all, which a spin box does not take from it.
    QTest::keyClick(window, Qt::Key_Home);
    QTest::keyClick(window, Qt::Key_End, Qt::ShiftModifier);
    for (const char c : aText)
        QTest::keyClick(window, c);
}

// A box ticked or unticked with a click on its square unless it shows so already: a wide box
// takes no click in the empty space right of its text.
inline void SetTicked(QCheckBox& aBox, bool aOn)
{
    if (aBox.isChecked() != aOn)
        Click(aBox, QPoint(aBox.height() / 2, aBox.height() / 2));
    EXPECT_EQ(aBox.isChecked(), aOn) << aBox.objectName().toStdString();
}

// The entry Text of a combo box chosen in its opened list.
inline void ChooseInCombo(QComboBox& aBox, const QString& aText)
{
    const int row = aBox.findText(aText);
    ASSERT_GE(row, 0) << aText.toStdString();
    Click(aBox);
    QAbstractItemView& list = *aBox.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.isVisible(); }, PatienceMs));
    const QModelIndex entry = list.model()->index(row, 0);
    list.scrollTo(entry);
    Click(*list.viewport(), list.visualRect(entry).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isVisible(); }, PatienceMs));
    EXPECT_EQ(aBox.currentIndex(), row);
}

// A click on the text of row Row of a list (not on its tick box).
inline void ClickRow(QListWidget& aList, int aRow)
{
    QListWidgetItem* item = aList.item(aRow);
    ASSERT_NE(item, nullptr) << aList.objectName().toStdString() << " row " << aRow;
    aList.scrollToItem(item);
    Click(*aList.viewport(), aList.visualItemRect(item).center());
}
