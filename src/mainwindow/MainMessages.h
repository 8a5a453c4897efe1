#pragma once
// The messages the main window posts to itself. Each start-up stage posts the next, so the
// window paints and takes input in between; the numbers are the ones the program's parts know
// them by.

#include <QCoreApplication>
#include <QEvent>

#include <cstdint>

namespace MainMessage {
constexpr int StartupInit = 0x464;
constexpr int StartupConfig = 0x465;
constexpr int HideToTray = 0x469;
constexpr int StartupFiles = 0x470;
constexpr int StartPlayback = 0x479;       // WParam backward, LParam speed factor
constexpr int PlaybackEnd = 0x47A;         // WParam 1: rewind as well
constexpr int StopRecording = 0x47B;       // LParam ShutDownAfterStop: then switch the computer off
constexpr int AskClearClipboard = 0x483;   // WParam 1: clear it without asking
constexpr int UpdateMenuChecks = 0x484;
constexpr int ReloadClosedDocument = 0x485;   // WParam 1: silently; LParam the position
constexpr int64_t ShutDownAfterStop = 12345678;
}   // namespace MainMessage

class TMainMessageEvent : public QEvent {
public:
    explicit TMainMessageEvent(int aMessage, int aWParam = 0, int64_t aLParam = 0)
        : QEvent(EventType()), Message(aMessage), WParam(aWParam), LParam(aLParam)
    {
    }
    static QEvent::Type EventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    const int Message;
    const int WParam;
    const int64_t LParam;   // wide enough for a frame position
};

inline void PostMainMessage(QObject* aWindow, int aMessage, int aWParam = 0, int64_t aLParam = 0)
{
    QCoreApplication::postEvent(aWindow, new TMainMessageEvent(aMessage, aWParam, aLParam));   // the queue owns it
}
