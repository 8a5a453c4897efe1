#pragma once
// The focus hold of the time track bar: a user who clicks it may use its keys for a few seconds,
// after which the keys go back to the window (Space plays, the arrows seek). The forms of the
// effects panel hand the keys back to the window as they go.
#include <QObject>

class QWidget;

class TMainFocusHold : public QObject {
public:
    // Watches the focus in Window; the control that takes the window's keys is made on Body.
    TMainFocusHold(QWidget& aWindow, QWidget* aBody);

    // On every housekeeping tick: the hold ends after a few of them.
    void CountDown();
    // A form that goes while it has the keys gives them to the window.
    void TakeFocusFrom(const QWidget& aLeaving);
    // The keys go to the window.
    void FocusWindow();

private:
    void Release();

    QWidget& window;
    QWidget* focusDummy;
    int hold = 0;
    bool tick = false;
};
