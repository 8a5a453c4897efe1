#pragma once
// The windows of the effects of the effects library are made through this table, which that
// library fills at start: the filter library lies below it and cannot name its classes. Each
// catalogue id (such as "fiEqu") gets the maker of the filter window that runs the effect over a
// selection and the maker of the window that edits its live engine, which the engine catalogue
// makes with no window for the effects rack and the recorder's live slots.
#include "filters/base/ArvFilterForm.h"
#include "filters/base/LiveEffect.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

struct TEffectMakers {
    // Either may be empty: the effect then has no such window.
    std::function<std::unique_ptr<TFilterForm>(QWidget* aOwner)> MakeFilter;
    // The window (owned by Owner's window as well) that shows the settings the running Engine
    // runs with and hands it every change; none when Engine is not this effect's.
    std::function<std::unique_ptr<TLiveEditor>(QWidget* aOwner, TLiveEngine& aEngine)> MakeLiveEditor;
};

// Registers (or replaces) the makers of Id.
void RegisterEffect(const std::string& aId, TEffectMakers aMakers);
// The makers registered for Id, whatever its letter case; none when nothing is registered.
const TEffectMakers* RegisteredEffect(const std::string& aId);
