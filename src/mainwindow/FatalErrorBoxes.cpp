/*
 * Puts fatal errors to the user in critical message boxes, which OnWindowThread runs directly on
 * the window thread or, for a worker, queues there while the worker blocks.
 */
#include "mainwindow/FatalErrorBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {

// Runs Show on the window thread and gives its result.
template <typename TShow>
auto OnWindowThread(TShow aShow)
{
    // Without this test a call from the window thread would deadlock, waiting for an event that it
    // has to process itself.
    if (QThread::currentThread() == qApp->thread())
        return aShow();
    decltype(aShow()) result{};
    QMetaObject::invokeMethod(
        qApp, [&] { result = aShow(); }, Qt::BlockingQueuedConnection);
    return result;
}

QMessageBox::StandardButton Box(const std::string& aText, QMessageBox::StandardButtons aButtons)
{
    return QMessageBox::critical(QApplication::activeWindow(), "FATAL ERROR", QString::fromStdString(aText), aButtons);
}

}   // namespace

TFatalErrorAnswer TFatalErrorBoxes::AskAbortRetryIgnore(const std::string& aText)
{
    const QMessageBox::StandardButton answer =
        OnWindowThread([&] { return Box(aText, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore); });
    if (answer == QMessageBox::Retry)
        return TFatalErrorAnswer::Retry;
    // Any answer but Retry or Ignore counts as Abort.
    return answer == QMessageBox::Ignore ? TFatalErrorAnswer::Ignore : TFatalErrorAnswer::Abort;
}

void TFatalErrorBoxes::ShowError(const std::string& aText)
{
    OnWindowThread([&] { return Box(aText, QMessageBox::Ok); });
}
