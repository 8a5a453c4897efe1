// A user selects a stretch with the mouse and edits it from the keyboard alone: Delete, undo,
// redo, copy, a click elsewhere, paste and select all. After each key the document holds what sox
// makes of the file with the same cuts.
#include "mainwindow/EditorJourney.h"
#include "support/Patience.h"
#include "waveview/WavSubEditor.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST_F(EditorJourney, EditKeysAfterAMouseSelection)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // A sweep on the left and a tone on the right: every stretch differs from every other.
    const std::string file = dir.File("voice.wav");
    Sox({"-n", "-r", "8000", "-c", "2", "-b", "16", file, "synth", "2", "sine", "100-1900", "sine", "330"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    ASSERT_EQ(wav.NumSamples, 16000);
    QWidget& wave = *editor->WaveView().findChild<QWidget*>("LPaintBox");
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.isVisible() && wave.width() > 100; }, PatienceMs));
    const QRect shown = Visible(wave);
    const auto x = [&](double aShare) {
        return QPoint(shown.left() + int(shown.width() * aShare), shown.center().y());
    };
    const auto expectDocument = [&](const std::string& aExpected, const char* aStep) {
        const int64_t at = FirstDifference(DocumentSamples(wav), SoxSamples(aExpected));
        EXPECT_EQ(at, -1) << aStep << ": the document parts from " << aExpected << " at sample " << at;
    };

    Drag(wave, x(0.25), x(0.5));
    int64_t start = editor->WaveView().GetSelStart(), stop = editor->WaveView().GetSelStop();
    ASSERT_GT(start, 0);
    ASSERT_GT(stop, start + 1000);

    const std::string cut = dir.File("cut.wav");
    Sox({file, cut, "trim", "0", At(start), At(stop + 1)});
    Key(form, Qt::Key_Delete);
    expectDocument(cut, "Delete");
    Key(form, Qt::Key_Z, Qt::ControlModifier);
    expectDocument(file, "Ctrl+Z");
    Key(form, Qt::Key_Y, Qt::ControlModifier);
    expectDocument(cut, "Ctrl+Y");

    // The redone delete leaves nothing selected: a new stretch to copy.
    Drag(wave, x(0.1), x(0.3));
    ASSERT_TRUE(editor->HasSelection());
    editor->GetSelection(start, stop);
    const std::string copied = dir.File("copied.wav");
    Sox({cut, copied, "trim", At(start), At(stop + 1)});
    Key(form, Qt::Key_C, Qt::ControlModifier);
    expectDocument(cut, "Ctrl+C");

    Click(wave, x(0.8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->WaveView().CursorFrame() > 0; }, PatienceMs));
    ASSERT_FALSE(editor->HasSelection()) << "a click removes the selection";
    const int64_t cursor = editor->WaveView().CursorFrame();
    const std::string head = dir.File("head.wav"), tail = dir.File("tail.wav"), pasted = dir.File("pasted.wav");
    Sox({cut, head, "trim", "0", At(cursor)});
    Sox({cut, tail, "trim", At(cursor)});
    Sox({head, copied, tail, pasted});
    Key(form, Qt::Key_V, Qt::ControlModifier);
    expectDocument(pasted, "Ctrl+V at the cursor");

    Key(form, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->WaveView().GetSelStart(), 0);
    EXPECT_EQ(editor->WaveView().GetSelStop(), wav.NumSamples - 1);
    expectDocument(pasted, "Ctrl+A");
}

}   // namespace
