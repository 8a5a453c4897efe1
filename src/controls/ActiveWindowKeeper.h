#pragma once
// Gives the activation back to the window that had it when a window of our own that took it
// (a filter's window, a question) is gone and the window system activated nothing else: the
// keys would otherwise go nowhere.
#include <QPointer>
#include <QWidget>

class TActiveWindowKeeper {
public:
    TActiveWindowKeeper();
    ~TActiveWindowKeeper();   // activates the window again when none is active by then
    TActiveWindowKeeper(const TActiveWindowKeeper&) = delete;
    TActiveWindowKeeper& operator=(const TActiveWindowKeeper&) = delete;

private:
    QPointer<QWidget> active;
};
