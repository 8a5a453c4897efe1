#pragma once
// The window of an effect that runs live, as its owner (the effects rack, a recorder slot, the
// plug-in list) places and shows it. It only edits the settings of an engine its owner holds and
// runs: the owner makes it when the user asks to see the effect, and hiding, closing or freeing it
// leaves the engine running.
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

// A new window TWindow (owned by Owner's window as well) that edits Engine, a TEngine, while it
// runs: first it shows the settings Engine runs with, then hands it every change; Follow (when
// given) lets it show what the engine measures. None when Engine is of another kind.
template <class TWindow, class TEngine>
std::unique_ptr<TLiveEditor> LiveEditorOf(QWidget* aOwner, TLiveEngine& aEngine,
                                          void (*aFollow)(TWindow& aWindow, TEngine& aEngine) = nullptr)
{
    auto* engine = dynamic_cast<TEngine*>(&aEngine);
    if (!engine)
        return nullptr;
    auto window = std::make_unique<TWindow>(aOwner);
    window->EditLive(engine->HandOver());
    if (aFollow)
        aFollow(*window, *engine);
    return window;
}

// For LiveEditorOf: the window shows the levels the engine measures.
template <class TWindow, class TEngine>
void ShowsMeter(TWindow& aWindow, TEngine& aEngine)
{
    aWindow.ShowMeterOf(aEngine.Meter());
}
