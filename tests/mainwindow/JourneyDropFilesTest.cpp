// A user drops files from a file manager on the document area: a folder and a remote address go
// unnoticed, a file that cannot be read says so, and the three sound files open, the first in an
// editor and each further one in an editor of its own.
#include "mainwindow/DropJourney.h"
#include "mainwindow/EditorJourney.h"
#include "support/Patience.h"

#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST_F(EditorJourney, DroppedFilesOpenInEditorsAndABrokenOneSaysSo)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.AutoOpenEditor = false;
    Save();
    std::vector<std::string> sounds;
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        sounds.push_back(dir.File(name));
        Sox({"-n", "-r", "8000", "-c", "1", "-b", "16", sounds.back(), "synth", "0.5", "sine", "300"});
    }
    const std::string broken = dir.File("broken.wav"), folder = dir.File("folder");
    WriteFileBytes(broken, "RIFF this is no sound at all");
    std::filesystem::create_directory(folder);
    TMainForm form;
    Start(form);

    const auto asked = AnswerMessageBoxes({QMessageBox::Ok});
    const QList<QUrl> dropped{QUrl::fromLocalFile(QString::fromStdString(sounds[0])),
                              QUrl::fromLocalFile(QString::fromStdString(folder)),
                              QUrl("https://example.invalid/remote.wav"),
                              QUrl::fromLocalFile(QString::fromStdString(broken)),
                              QUrl::fromLocalFile(QString::fromStdString(sounds[1])),
                              QUrl::fromLocalFile(QString::fromStdString(sounds[2]))};
    ASSERT_TRUE(DropOnArea(*form.MDIClient(), dropped));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.MDIClient()->subWindowList().size() == 3; }, PatienceMs))
        << "three editors";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, PatienceMs));
    ASSERT_EQ(asked->size(), 1) << "one error, for the file that cannot be read";
    EXPECT_TRUE(asked->front().contains("broken.wav")) << asked->front().toStdString();
    EXPECT_TRUE(form.Documents().Slots().EditorMode);
    for (int slot = 0; slot < 3; ++slot) {
        const TWavEditor* editor = form.Documents().SlotEditor(slot);
        ASSERT_NE(editor, nullptr) << slot;
        EXPECT_EQ(editor->Wav->FileName, sounds[size_t(slot)]) << "the first file in the first editor, and so on";
        EXPECT_EQ(editor->Wav->NumSamples, 4000);
    }

    EXPECT_FALSE(DropOnArea(
        *form.MDIClient(), {QUrl::fromLocalFile(QString::fromStdString(folder)), QUrl("http://example.invalid/x.mp3")}))
        << "a folder and a remote address alone are not taken";
}

}   // namespace
