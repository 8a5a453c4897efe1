#pragma once
// The program's application object: an exception that escapes an event handler is shown in the
// exception window instead of ending the program unexplained.
#include <QApplication>

#include <functional>

class TArvApplication : public QApplication {
    Q_OBJECT
public:
    TArvApplication(int& aArgc, char** aArgv) : QApplication(aArgc, aArgv) {}

    bool notify(QObject* aReceiver, QEvent* aEvent) override;
};

// Runs Deliver; an exception it throws is logged and shown with Receiver as its sender, and the
// event counts as not handled.
bool DeliverGuarded(QObject* aReceiver, const std::function<bool()>& aDeliver);
