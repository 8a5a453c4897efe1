// A user saves a document under the name of a file that is there already. The save dialog asks
// first: No keeps the file byte for byte, Yes replaces it with one that sox reads. The same
// question guards the document's own file when, after a record-speed change, the save dialog
// proposes its name and Return takes it.
#include "mainwindow/MenuJourney.h"

#include "controls/TxtRscAdapter.h"
#include "filedialogs/WavDialogTexts.h"
#include "foundation/ArvCfg.h"
#include "support/Patience.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

bool IsActiveSaveDialog(QWidget* aWindow)
{
    return aWindow->objectName() == "WavSaveDialog" && QApplication::activeWindow() == aWindow;
}

QPushButton& DialogButton(QWidget& aDialog, QDialogButtonBox::StandardButton aButton)
{
    return *aDialog.findChild<QDialogButtonBox*>("buttonBox")->button(aButton);
}

// Confirms the save dialog with Confirm: the question about the existing file is answered with
// Answer; when that keeps the file, the dialog is cancelled.
void AnswerSaveDialog(const std::shared_ptr<QStringList>& aAsked, std::function<void(QFileDialog&)> aConfirm,
                      QMessageBox::StandardButton aAnswer)
{
    AnswerModalWhen(IsActiveSaveDialog, [=](QWidget* aDialog) {
        AnswerWhenActive(aAnswer, aAsked);
        aConfirm(*static_cast<QFileDialog*>(aDialog));
        if (aAnswer == QMessageBox::No) {
            EXPECT_TRUE(aDialog->isVisible()) << "No leaves the dialog open";
            Click(DialogButton(*aDialog, QDialogButtonBox::Cancel));
        }
    });
}

// The file clicked in the dialog's list (or its detail view, whichever shows), once it is
// listed, and Save clicked.
std::function<void(QFileDialog&)> ClickFileAndSave(const std::string& aFile)
{
    return [aFile](QFileDialog& aDialog) {
        QAbstractItemView* shown = nullptr;
        for (const char* view : {"listView", "treeView"})
            if (auto* candidate = aDialog.findChild<QAbstractItemView*>(view); candidate && candidate->isVisible())
                shown = candidate;
        ASSERT_NE(shown, nullptr) << "the dialog lists its folder";
        QAbstractItemView& list = *shown;
        auto& files = *static_cast<QFileSystemModel*>(list.model());
        QModelIndex entry;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                entry = files.index(QString::fromStdString(aFile));
                return entry.isValid() && !list.visualRect(entry).isEmpty();
            },
            PatienceMs))
            << "the list shows " << aFile;
        Click(*list.viewport(), list.visualRect(entry).center());
        auto& name = *aDialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(QTest::qWaitFor([&] { return name.text() == entry.data().toString(); }, PatienceMs));
        Click(DialogButton(aDialog, QDialogButtonBox::Save));
    };
}

// Return on the name the dialog proposes.
void PressReturn(QFileDialog& aDialog)
{
    auto& name = *aDialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return name.hasFocus(); }, PatienceMs)) << "the name field has the keys";
    QTest::keyClick(aDialog.windowHandle(), Qt::Key_Return);
}

// The save dialog's question about File, in the program's language.
QString Question(const std::string& aFile)
{
    const TWavSaveDialogTxtRsc texts(GetAppLanguage());
    return "\"" + QString::fromStdString(aFile) + "\" " + TxtRscToQString(texts.GetText("AlreadyExist")) + ".\n\n" +
           TxtRscToQString(texts.GetText("Overwrite")) + " ?";
}

TEST_F(EditorJourney, SaveAsOntoAnExistingFileAsksFirst)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    const std::string source = dir.File("tone.wav"), other = dir.File("other.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "1", "sine", "440", "vol", "0.5"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, source);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    // Another file, of another format, in the same folder.
    Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", other, "synth", "0.5", "sine", "1000", "vol", "0.5"});
    const std::string untouched = ReadFileBytes(other);

    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        const auto asked = std::make_shared<QStringList>();
        AnswerSaveDialog(asked, ClickFileAndSave(other), answer);
        ChooseMenuItem(form, "MnuFile", "MnuFileSaveAs");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && asked->size() == 1; }, PatienceMs))
            << "the dialog asked once and closed";
        EXPECT_EQ(*asked, QStringList{Question(other)});
        if (answer == QMessageBox::No) {
            EXPECT_EQ(ReadFileBytes(other), untouched) << "No keeps the file as it was";
            EXPECT_EQ(wav.FileName, source);
        }
    }
    EXPECT_EQ(wav.FileName, other);
    EXPECT_EQ(Soxi("-r", other), "44100");
    EXPECT_EQ(Soxi("-c", other), "2");
    EXPECT_EQ(Soxi("-s", other), std::to_string(wav.NumSamples));
}

// The record-speed sheet changes the length; Save as asks to cut it to the time grid (Yes), and
// the save dialog proposes the document's own name, which Return takes as it stands.
TEST_F(EditorJourney, SaveAsAfterARecordSpeedChangeAsksBeforeReplacingTheSource)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("record.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", "1.5", "sine", "1000", "vol", "0.5"});
    const std::string untouched = ReadFileBytes(file);
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, file);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    ASSERT_NO_FATAL_FAILURE(ChangeRecordSpeedFrom33To45(*editor));

    const auto asked = std::make_shared<QStringList>();
    AnswerWhenActive(QMessageBox::Yes, asked);   // the time grid
    AnswerSaveDialog(asked, PressReturn, QMessageBox::No);
    ChooseMenuItem(form, "MnuFile", "MnuFileSaveAs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget() && asked->size() == 2; }, PatienceMs))
        << "the time grid and the file were asked about, and the dialog closed";
    EXPECT_EQ(asked->back(), Question(file));
    EXPECT_EQ(ReadFileBytes(file), untouched) << "the source is as it was";
    EXPECT_TRUE(wav.Modified);
}

}   // namespace
