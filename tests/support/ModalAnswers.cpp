/*
 * Answers modal windows from timers, because the code under test blocks in a window's own event
 * loop. An answer is therefore set up before the action that opens the window. The public
 * functions wrap their condition and answer into one function for WaitForModal, whose timer runs
 * until that function returns true. The waiting timers share one parent, through which
 * DropModalAnswers finds them.
 */
#include "support/ModalAnswers.h"

#include "foundation/ArvCfg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The parent of every poll still waiting; made on first use, after the application.
QObject& Polls()
{
    static QObject* polls = new QObject(qApp);
    return *polls;
}

// Polls every 5 ms until Accept takes the active modal window.
void WaitForModal(std::function<bool(QWidget*)> aAccept)
{
    // Being a child of Polls is what lets DropModalAnswers reach the timer.
    auto* timer = new QTimer(&Polls());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, aAccept] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && aAccept(w)) {
            timer->stop();
            // Deleted later, since the timer is still emitting the signal that runs this code.
            timer->deleteLater();
        }
    });
    timer->start();
}

}   // namespace

// Deleting a timer also frees its answer and whatever that captured.
void DropModalAnswers() { qDeleteAll(Polls().findChildren<QTimer*>(Qt::FindDirectChildrenOnly)); }

void AnswerNextModal(std::function<void(QWidget*)> aAnswer)
{
    WaitForModal([aAnswer](QWidget* w) {
        aAnswer(w);
        return true;
    });
}

void AnswerNextMessageBox(std::function<void(QMessageBox*)> aAnswer)
{
    WaitForModal([aAnswer](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box)
            aAnswer(box);
        // False for another kind of window keeps the poll going until a box is on top.
        return box != nullptr;
    });
}

void AnswerModalWhen(std::function<bool(QWidget*)> aReady, std::function<void(QWidget*)> aAnswer)
{
    WaitForModal([aReady, aAnswer](QWidget* w) {
        if (!aReady(w))
            return false;
        aAnswer(w);
        return true;
    });
}

void ClickMessageBox(QWidget* aW, QMessageBox::StandardButton aButton)
{
    auto* box = qobject_cast<QMessageBox*>(aW);
    // A failed assertion leaves only this function; the caller goes on.
    ASSERT_NE(box, nullptr);
    box->button(aButton)->click();
}

namespace {

// Each answer sets up the one after it. With two buttons, aNext goes 0, 1, 2, and at 2 nothing
// more is awaited.
void AnswerInTurn(std::shared_ptr<QStringList> aAsked, std::vector<QMessageBox::StandardButton> aAnswers, size_t aNext)
{
    if (aNext >= aAnswers.size())
        return;
    AnswerNextMessageBox([aAsked, aAnswers, aNext](QMessageBox* aBox) {
        aAsked->append(aBox->text());
        // Watched for before the press, which may bring the next box at once.
        AnswerInTurn(aAsked, aAnswers, aNext + 1);
        ClickMessageBox(aBox, aAnswers[aNext]);
    });
}

}   // namespace

std::shared_ptr<QStringList> AnswerMessageBoxes(std::vector<QMessageBox::StandardButton> aAnswers)
{
    auto asked = std::make_shared<QStringList>();
    AnswerInTurn(asked, std::move(aAnswers), 0);
    return asked;
}

void ChooseFileInDialog(QFileDialog* aDialog, const QString& aFile)
{
    auto* name = aDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // Typing deselects the listed files that the new name does not name: a file the proposed name
    // selected would otherwise be the dialog's choice over the typed name.
    if (auto* files = aDialog->findChild<QAbstractItemView*>(QStringLiteral("listView")))
        files->clearSelection();
    name->setText(aFile);
    // Called by name because accept is protected in QFileDialog.
    QMetaObject::invokeMethod(aDialog, "accept");
    // Still visible means the name was not taken, so it is tried again after 20 ms. With the
    // dialog as context, the retry lapses if the dialog is destroyed first.
    if (aDialog->isVisible())
        QTimer::singleShot(20, aDialog, [aDialog, aFile] { ChooseFileInDialog(aDialog, aFile); });
}

std::shared_ptr<TFileDialogAnswer> AnswerFileDialog(const QString& aName, const std::string& aFile)
{
    auto answer = std::make_shared<TFileDialogAnswer>();
    AnswerNextModal([answer, aName, aFile](QWidget* aW) {
        auto* d = qobject_cast<QFileDialog*>(aW);
        // Another window uses up this answer too: it is left open and Offered stays false.
        answer->Offered = d && d->objectName() == aName;
        if (!answer->Offered)
            return;
        // Noted before choosing, which overwrites the name field.
        answer->Folder = d->directory().absolutePath().toStdString();
        if (const auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
            answer->Name = name->text().toStdString();
        ChooseFileInDialog(d, QString::fromStdString(aFile));
    });
    return answer;
}

QString SettingsNotWrittenReport(const std::function<void()>& aAction)
{
    const std::string file = ConfigFileName();
    // A folder cannot be created where the file still stands.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    // Shared with the answer, and still empty if no box comes.
    auto reported = std::make_shared<QString>();
    AnswerNextMessageBox([reported](QMessageBox* aBox) {
        *reported = aBox->text();
        aBox->accept();
    });
    aAction();
    // Drops every waiting answer, including those the caller set up earlier.
    DropModalAnswers();
    std::filesystem::remove(file);
    return *reported;
}
