#pragma once
// The window of an effect that runs live, as its owner (the effects rack, a recorder slot)
// places and shows it, and the live effect as its owner holds it: the engine the chain runs and
// the window that edits its settings. Hiding or closing the window leaves the engine running;
// the owner decides what a close means.
#include "filterengines/base/LiveEngine.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

class TLiveEditor {
public:
    using TLiveEvent = std::function<void()>;

    virtual ~TLiveEditor() = default;

    virtual QWidget& Window() = 0;
    // Shows the live window at a screen position chosen by its owner.
    virtual void ShowRealTimeAt(int aLeft, int aTop) = 0;
    // Loads the settings profile Name; an empty name loads the current settings.
    virtual void LoadProfile(const std::string& aName) = 0;
    // Opens the window's own settings dialog, modal; false when it has none and the owner shows
    // the window itself.
    virtual bool ShowSetup() { return false; }

    // Set by the owner: the window asks to be hidden (OK, minimise) or tells that it closed.
    TLiveEvent OnLiveHide;
    TLiveEvent OnLiveClose;
    // Set by the owner: the user changed what the effect holds back (its latency).
    TLiveEvent OnLiveChange;
};

// Apart from each other: either may go first.
struct TLiveEffectParts {
    std::unique_ptr<TLiveEditor> Editor;
    std::unique_ptr<TLiveEngine> Engine;
};

// The live effect Engine runs, with a new window TWindow (owned by Owner's window as well) that
// shows the engine's settings and hands it every change.
template <class TWindow, class TEngine>
TLiveEffectParts EditedLive(QWidget* aOwner, std::unique_ptr<TEngine> aEngine)
{
    auto window = std::make_unique<TWindow>(aOwner);
    window->EditLive(aEngine->HandOver());
    return {std::move(window), std::move(aEngine)};
}

// That live effect, whose window also shows the levels the engine measures.
template <class TWindow, class TEngine>
TLiveEffectParts MeteredLive(QWidget* aOwner, std::unique_ptr<TEngine> aEngine)
{
    auto window = std::make_unique<TWindow>(aOwner);
    window->EditLive(aEngine->HandOver());
    window->ShowMeterOf(aEngine->Meter());
    return {std::move(window), std::move(aEngine)};
}
