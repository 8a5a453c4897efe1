/*
 * Passes events through a guard that turns an exception into an error window and the answer false.
 */
#include "mainwindow/ArvApplication.h"

#include "mainwindow/ExceptionForm.h"

#include <stdexcept>

bool TArvApplication::notify(QObject* aReceiver, QEvent* aEvent)
{
    return DeliverGuarded(aReceiver, [&] { return QApplication::notify(aReceiver, aEvent); });
}

bool DeliverGuarded(QObject* aReceiver, const std::function<bool()>& aDeliver)
{
    try {
        return aDeliver();
    } catch (const std::exception& e) {
        ShowExceptionWindow(aReceiver, e);
    } catch (...) {
        // A thrown value that is no std::exception has no text to show, so one is supplied.
        ShowExceptionWindow(aReceiver, std::runtime_error("an exception of unknown kind"));
    }
    return false;
}
