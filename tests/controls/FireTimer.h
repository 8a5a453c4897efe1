#pragma once
#include <QTimer>

// Fires a timer's timeout once, as if its interval had passed: timed behaviour is driven tick
// by tick instead of by waiting.
inline void FireTimer(QTimer* aTimer, int aTimes = 1)
{
    for (int i = 0; i < aTimes; ++i)
        QMetaObject::invokeMethod(aTimer, "timeout");
}
