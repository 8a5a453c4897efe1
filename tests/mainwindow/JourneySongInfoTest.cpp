// A user opens an MP3 with song information for playing, reads it in the tag line, edits the
// title in the song information dialog opened with a double click on that line, and saves: the
// file gets the new tag and keeps its audio. A further change is asked about before New replaces
// the document; a WAVE file, whose format holds no tags, asks before its song information opens.
#include "filedialogs/MP3ID3Editor.h"
#include "controls/VclxButton.h"
#include "mainwindow/MenuJourney.h"
#include "support/Patience.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Double-clicks the tag line; the song information dialog gets Title as its ID3v2 title, typed
// on its ID3v2 page, and OK.
void EditTitle(TMainForm& aForm, const QWidget& aTagLine, const std::string& aTitle, bool& aOffered)
{
    aOffered = false;
    AnswerNextModal([&aOffered, aTitle](QWidget* aWindow) {
        auto* dialog = qobject_cast<TMP3ID3EditorForm*>(aWindow);
        aOffered = dialog != nullptr;
        if (!dialog) {
            aWindow->close();
            return;
        }
        QTabBar* tabs = dialog->pgc->tabBar();
        Click(*tabs, tabs->tabRect(dialog->pgc->indexOf(dialog->tsID3v2)).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->edv2Title->isVisible(); }, PatienceMs));
        Click(*dialog->edv2Title);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : aTitle)
            QTest::keyClick(dialog->windowHandle(), c);
        EXPECT_EQ(dialog->edv2Title->text().toStdString(), aTitle) << "typed into the title";
        Click(*dialog->BtnOk);
    });
    QTest::mouseDClick(aForm.windowHandle(), Qt::LeftButton, {}, InWindow(aTagLine, aTagLine.rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return aOffered && !QApplication::activeModalWidget(); }, PatienceMs))
        << "a double click on the tag line opens the song information";
}

TEST_F(EditorJourney, SongInfoEditedFromTheTagLineIsSavedIntoTheTagAlone)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "ffmpeg", "mid3v2");
    cfg.AutoOpenEditor = false;
    cfg.TimeGrid = 0;
    cfg.QueryOverwrite = false;
    Save();
    const std::string wave = dir.File("song.wav"), mp3 = dir.File("song.mp3");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440"});
    ASSERT_EQ(RunTool("lame", {"--quiet", "--tt", "Title", "--ta", "Artist", "--add-id3v2", wave, mp3}).ExitCode, 0);
    const auto audioMd5 = [&] {
        return RunTool("ffmpeg", {"-v", "error", "-i", mp3, "-map", "0:a", "-c", "copy", "-f", "md5", "-"}).Out;
    };
    const std::string audio = audioMd5();
    ASSERT_FALSE(audio.empty());

    TMainForm form;
    EXPECT_EQ(OpenWithF3(form, mp3), nullptr) << "opened for playing";
    TWav& wav = form.Documents().Slots().CurrentSlot();
    ASSERT_EQ(wav.FileName, mp3);
    auto* line = form.findChild<QLabel*>("TagLineV2Panel");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible(); }, PatienceMs));
    EXPECT_EQ(line->text().toStdString(), " ID3v2 Tag - Title - Artist");

    bool offered = false;
    EditTitle(form, *line, "New Title", offered);
    EXPECT_TRUE(wav.TagsModified) << "the change marks the document";
    EXPECT_EQ(line->text().toStdString(), " ID3v2 Tag - New Title - Artist");
    Key(form, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wav.TagsModified; }, PatienceMs)) << "Ctrl+S saves";
    EXPECT_NE(RunTool("mid3v2", {"-l", mp3}).Out.find("TIT2=New Title"), std::string::npos);
    EXPECT_EQ(audioMd5(), audio) << "the audio frames are as they were";

    // Changed again, then Ctrl+N: the question comes, and Cancel keeps the document.
    EditTitle(form, *line, "Third", offered);
    ASSERT_TRUE(wav.TagsModified);
    auto asked = AnswerMessageBoxes({QMessageBox::Cancel});
    Key(form, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(asked->size(), 1) << "New asks about the changed song information";
    EXPECT_EQ(form.Documents().Slots().CurrentSlot().FileName, mp3);
    EXPECT_TRUE(form.Documents().Slots().CurrentSlot().TagsModified);

    // F3 asks the same before the open dialog; No gives the change up and opens the WAVE file.
    asked = AnswerMessageBoxes({QMessageBox::No});
    AnswerModalWhen([](QWidget* aWindow) { return aWindow->objectName() == "WavOpenDialog"; },
                    [wave](QWidget* aWindow) {
                        ChooseFileInDialog(qobject_cast<QFileDialog*>(aWindow), QString::fromStdString(wave));
                    });
    Key(form, Qt::Key_F3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Documents().Slots().CurrentSlot().FileName == wave; }, PatienceMs));
    EXPECT_EQ(asked->size(), 1);

    // Its song information is asked about first; No opens nothing.
    bool editorShown = false;
    AnswerModalWhen([](QWidget* aWindow) { return qobject_cast<TMP3ID3EditorForm*>(aWindow) != nullptr; },
                    [&editorShown](QWidget* aWindow) {
                        editorShown = true;
                        aWindow->close();
                    });
    asked = AnswerMessageBoxes({QMessageBox::No});
    ChooseMenuItem(form, "MnuEdit", "MnuEditSongInfo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked->size() == 1 && !QApplication::activeModalWidget(); }, PatienceMs));
    EXPECT_TRUE(asked->front().contains("MP3")) << asked->front().toStdString();
    QTest::qWait(100);
    EXPECT_FALSE(editorShown) << "No leaves the song information closed";
    EXPECT_FALSE(form.Documents().Slots().CurrentSlot().TagsModified);
}

}   // namespace
