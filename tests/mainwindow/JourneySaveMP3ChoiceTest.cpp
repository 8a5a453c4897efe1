// A user saves a document as MP3 with 160 kbps at VBR quality 2, chosen in the save dialog; the
// choice is the settings' [MP3Encoder] from then on, as Python's configparser reads them.
#include "mainwindow/MenuJourney.h"
#include "support/Patience.h"
#include "support/Python.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QMdiArea>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Opens a drop-down list with a click and clicks its first entry that starts with Text.
void PickFromList(QComboBox& aList, const QString& aText)
{
    // The match is by prefix, so "160 kbps" finds an entry with more text after it. No match gives
    // -1, and the failed assertion ends only this function: the caller carries on.
    const int index = aList.findText(aText, Qt::MatchStartsWith);
    ASSERT_GE(index, 0) << aText.toStdString();
    Click(aList);
    QAbstractItemView* view = aList.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, PatienceMs)) << "the list opens";
    // The popup shows the model column the box displays, below the view's root index, so the index
    // is built from both; another column would have no rectangle to click.
    const QModelIndex entry = view->model()->index(index, aList.modelColumn(), view->rootIndex());
    // A long list opens with some entries outside the viewport, where a click would miss;
    // scrolling comes before the rectangle is read.
    view->scrollTo(entry);
    Click(*view->viewport(), view->visualRect(entry).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, PatienceMs)) << "the list closes";
    ASSERT_EQ(aList.currentIndex(), index) << aText.toStdString();
}

TEST_F(EditorJourney, AnMP3ChoiceInTheSaveDialogBecomesTheEncoderSettings)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string source = dir.File("tone.wav"), target = dir.File("tone.mp3");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1", "sine", "440"});
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, source), nullptr);

    bool offered = false;
    AnswerNextModal([&](QWidget* aWindow) {
        auto* dialog = qobject_cast<QFileDialog*>(aWindow);
        offered = dialog && dialog->objectName() == "WavSaveDialog";
        // Any other window is closed, so the wait below can end and the test fails on the offered
        // flag.
        if (!offered) {
            aWindow->close();
            return;
        }
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        const int mp3 = types->findText("mp3", Qt::MatchContains);
        ASSERT_GE(mp3, 0);
        // "mp3" may stand anywhere in the entry, while PickFromList matches from the start, hence
        // the entry's full text.
        PickFromList(*types, types->itemText(mp3));
        QComboBox* bitrate = nullptr;
        // The box is looked up afresh in each round, as it may appear only after the type is
        // picked.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                bitrate = dialog->findChild<QComboBox*>("coboxBitrate");
                return bitrate && bitrate->isVisible();
            },
            PatienceMs))
            << "the MP3 options show";
        PickFromList(*bitrate, "160 kbps");
        PickFromList(*dialog->findChild<QComboBox*>("coboxVBRQuality"), "VBR 80%");
        // The file name comes last, because confirming it ends the dialog and the options must be
        // set by then.
        ChooseFileInDialog(dialog, QString::fromStdString(target));
    });
    ChooseMenuItem(form, "MnuFile", "MnuFileSaveAs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, PatienceMs));
    EXPECT_TRUE(offered) << "Save as opens the save dialog";
    EXPECT_TRUE(std::filesystem::exists(target));
    // The entry "VBR 80%" is stored as VBR 1 with quality 2, not as 80.
    EXPECT_EQ(PythonIniValues(ConfigFileName(), {"MP3Encoder/kbps", "MP3Encoder/VBR", "MP3Encoder/VBRQuality"}),
              (std::vector<std::string>{"160", "1", "2"}));
}

}   // namespace
