#pragma once
// The two ends of an effect whose window edits its settings while it runs live: the engine takes
// the settings the window posted at the start of each of its calls, and the window shows the
// settings in force and posts every change.
#include "filterengines/base/LiveEngine.h"
#include "filterengines/base/LiveSettingsHandOver.h"

#include <memory>
#include <utility>

template <class TSettings>
class TSettingsLiveEngine : public TLiveEngine {
public:
    using THandOver = TLiveSettingsHandOver<TSettings>;

    // The window's end of the hand-over.
    const std::shared_ptr<THandOver>& HandOver() const { return handOver; }

protected:
    explicit TSettingsLiveEngine(TSettings aSettings) : handOver(std::make_shared<THandOver>(std::move(aSettings))) {}

    // The settings posted since the last call, none when nothing new came.
    const TSettings* FreshSettings() const { return handOver->TakeFresh(); }

private:
    std::shared_ptr<THandOver> handOver;
};

template <class TSettings>
class TLiveSettingsEditor {
public:
    using THandOver = TLiveSettingsHandOver<TSettings>;

    // From now on every change goes to the engine at the other end of HandOver; first the window
    // shows the settings it runs with.
    void EditLive(std::shared_ptr<THandOver> aHandOver)
    {
        handOver = std::move(aHandOver);
        ShowLiveSettings(handOver->Posted());
    }

protected:
    ~TLiveSettingsEditor() = default;

    // The controls show Settings; what they change goes out through PostLive.
    virtual void ShowLiveSettings(const TSettings& aSettings) = 0;
    void PostLive(const TSettings& aSettings)
    {
        if (handOver)
            handOver->Post(aSettings);
    }

private:
    std::shared_ptr<THandOver> handOver;
};
