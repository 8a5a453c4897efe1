#pragma once
// The messages the main window posts to itself. Each start-up stage posts the next, so the
// window paints and takes input in between; the numbers are the ones the program's parts know
// them by.

#include <QCoreApplication>
#include <QEvent>

namespace MainMessage {
constexpr int StartupInit = 0x464;
constexpr int StartupConfig = 0x465;
constexpr int HideToTray = 0x469;
constexpr int StartupFiles = 0x470;
}   // namespace MainMessage

class TMainMessageEvent : public QEvent {
public:
    explicit TMainMessageEvent(int aMessage) : QEvent(EventType()), Message(aMessage) {}
    static QEvent::Type EventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    const int Message;
};

inline void PostMainMessage(QObject* aWindow, int aMessage)
{
    QCoreApplication::postEvent(aWindow, new TMainMessageEvent(aMessage));   // the queue owns it
}
