#pragma once
// The effects of the effects library are made through this table, which that library fills at
// start: the filter library lies below it and cannot name its classes. Each catalogue id (such
// as "fiEqu") gets the maker of the filter window that runs the effect over a selection and the
// maker of its live effect, which the effects rack and the recorder's live slots run: the engine
// and the window that edits it.
#include "filters/base/ArvFilterForm.h"
#include "filters/base/LiveEffect.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

struct TEffectMakers {
    // Either may be empty: the effect then has no such window.
    std::function<std::unique_ptr<TFilterForm>(QWidget* aOwner)> MakeFilter;
    // The engine runs the current settings; its window (owned by Owner's window as well) shows
    // them.
    std::function<TLiveEffectParts(QWidget* aOwner)> MakeLive;
};

// Registers (or replaces) the makers of Id.
void RegisterEffect(const std::string& aId, TEffectMakers aMakers);
// The makers registered for Id, whatever its letter case; none when nothing is registered.
const TEffectMakers* RegisteredEffect(const std::string& aId);
