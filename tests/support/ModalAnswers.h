#pragma once
// Answering the modal windows that code under test opens, once they are up.
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

// Calls Answer with the next modal window as soon as one is shown (polling every 5 ms).
void AnswerNextModal(std::function<void(QWidget*)> aAnswer);
// Calls Answer with the next message box as soon as one is shown, passing over other modal
// windows (a dialog the box will sit on).
void AnswerNextMessageBox(std::function<void(QMessageBox*)> aAnswer);
// Calls Answer with the active modal window once Ready says it is the one (polling every 5 ms):
// for a dialog that shows boxes of its own before it is to be answered.
void AnswerModalWhen(std::function<bool(QWidget*)> aReady, std::function<void(QWidget*)> aAnswer);
// Stops every answer above whose window has not come: a test's answers end with the test, so
// none is left to answer (or to touch the gone variables of) a later test in the same process.
void DropModalAnswers();
// Presses Button of W, which must be a message box.
void ClickMessageBox(QWidget* aW, QMessageBox::StandardButton aButton);
// Answers the next message boxes in turn, each with its button of Answers; the list returned
// gathers their texts as they come.
std::shared_ptr<QStringList> AnswerMessageBoxes(std::vector<QMessageBox::StandardButton> aAnswers);
// Runs Action with a folder standing where the settings file goes, which no one can replace by a
// file, and gives the text of the message box that said so (empty when none came).
QString SettingsNotWrittenReport(const std::function<void()>& aAction);
// Chooses File in a file dialog the way a user types it: the dialog reads its folder in the
// background, and a file selected in its list before that is done can come to nothing, so the
// name is typed again until the dialog takes it.
void ChooseFileInDialog(QFileDialog* aDialog, const QString& aFile);

// What AnswerFileDialog saw: whether the expected dialog came, and the folder and the file name
// it offered.
struct TFileDialogAnswer {
    bool Offered = false;
    std::string Folder;
    std::string Name;
};
// Answers the next modal window: when it is a file dialog named Name, notes its folder and the
// name in its name field, and chooses File in it.
std::shared_ptr<TFileDialogAnswer> AnswerFileDialog(const QString& aName, const std::string& aFile);
