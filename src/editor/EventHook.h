#pragma once
// A handler for the events of one object, without a subclass of it: the hook is the object's
// child and goes with it. A handler that returns true swallows the event.
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

class TEventHook final : public QObject {
public:
    using THandler = std::function<bool(QEvent& aEvent)>;

    static void Install(QObject* aTarget, THandler aHandler)
    {
        aTarget->installEventFilter(new TEventHook(aTarget, std::move(aHandler)));   // the target owns it
    }

protected:
    bool eventFilter(QObject* /*aWatched*/, QEvent* aEvent) override { return handler(*aEvent); }

private:
    TEventHook(QObject* aTarget, THandler aHandler) : QObject(aTarget), handler(std::move(aHandler)) {}

    THandler handler;
};
