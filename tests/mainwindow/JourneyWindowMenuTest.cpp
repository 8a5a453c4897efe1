// A user opens three files in editors, tiles them both ways from the Window menu, and closes them
// all; the editor whose changes the user will not give up stops the closing.
#include "mainwindow/MenuJourney.h"
#include "support/Patience.h"
#include "waveview/WavSubEditor.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

// The editors' rectangles in the document area, in the order they were opened.
std::vector<QRect> EditorRects(const std::vector<TWavEditor*>& aEditors)
{
    std::vector<QRect> rects;
    for (const TWavEditor* editor : aEditors)
        rects.push_back(editor->geometry());
    return rects;
}

TEST_F(EditorJourney, WindowMenuTilesAndCloseAllStopsAtAKeptEditor)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    std::vector<std::string> files;
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        files.push_back(dir.File(name));
        Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", files.back(), "synth", "1", "sine", "300"});
    }
    TMainForm form;
    std::vector<TWavEditor*> editors{OpenWithF3(form, files[0])};
    for (size_t i = 1; i < files.size(); ++i)
        editors.push_back(OpenAnotherWithF3(form, files[i]));
    for (const TWavEditor* editor : editors)
        ASSERT_NE(editor, nullptr);
    const QSize area = form.MDIClient()->viewport()->size();

    ChooseMenuItem(form, "MnuWindow", "MnuWindowVTile");
    std::vector<QRect> rects = EditorRects(editors);
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(editors[i]->isMaximized());
        EXPECT_NEAR(rects[i].width(), area.width() / 3, 1) << "side by side, equal widths";
        EXPECT_EQ(rects[i].height(), area.height());
        EXPECT_EQ(rects[i].left(), i == 0 ? 0 : rects[i - 1].right() + 1);
    }
    ChooseMenuItem(form, "MnuWindow", "MnuWindowHTile");
    rects = EditorRects(editors);
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rects[i].height(), area.height() / 3, 1) << "one above the other, equal heights";
        EXPECT_EQ(rects[i].width(), area.width());
        EXPECT_EQ(rects[i].top(), i == 0 ? 0 : rects[i - 1].bottom() + 1);
    }

    // The second document changed: its question is answered Cancel.
    QWidget& wave = *editors[1]->WaveView().findChild<QWidget*>("LPaintBox");
    Click(wave, Visible(wave).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.MDIClient()->currentSubWindow() == editors[1]; }, PatienceMs));
    Key(form, Qt::Key_A, Qt::ControlModifier);
    Key(form, Qt::Key_Delete);
    ASSERT_TRUE(editors[1]->Wav->Modified);
    const auto asked = AnswerMessageBoxes({QMessageBox::Cancel});
    ChooseMenuItem(form, "MnuWindow", "MnuWindowCloseAll");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, PatienceMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked->size(), 1) << "one question, for the changed document";
    const QList<QMdiSubWindow*> left = form.MDIClient()->subWindowList();
    std::vector<QMdiSubWindow*> open;
    for (QMdiSubWindow* window : left)
        if (window->isVisible())
            open.push_back(window);
    EXPECT_EQ(open, (std::vector<QMdiSubWindow*>{editors[1], editors[2]}))
        << "the first closed; the kept editor and the one after it stay open";
}

// The user maximised the first editor with F5, then opens a second file: the document area keeps
// one maximised window at a time, so the new editor comes up maximised over the whole area and F5
// gives it back its own place.
TEST_F(EditorJourney, AFileOpenedBesideAMaximisedEditorComesUpMaximisedOverTheArea)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string one = dir.File("one.wav"), two = dir.File("two.wav");
    for (const std::string& file : {one, two})
        Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", file, "synth", "1", "sine", "300"});
    TMainForm form;
    TWavEditor* first = OpenWithF3(form, one);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isMaximized());
    const auto opened = AnswerFileDialog("WavOpenDialog", two);
    Key(form, Qt::Key_F3);
    ASSERT_TRUE(opened->Offered);
    TWavEditor* second = form.Documents().SlotEditor(form.Documents().Slots().Current);
    ASSERT_NE(second, first);
    ASSERT_NE(second, nullptr);
    const QRect area(QPoint(0, 0), form.MDIClient()->viewport()->size());
    ASSERT_TRUE(second->isMaximized());
    EXPECT_EQ(second->geometry(), area) << "a maximised window fills the area";

    Key(form, Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second->isMaximized(); }, PatienceMs));
    EXPECT_NE(second->geometry(), area);
    EXPECT_TRUE(area.contains(second->geometry())) << "its own place, title bar and all";
}

}   // namespace
