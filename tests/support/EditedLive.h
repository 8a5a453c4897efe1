#pragma once
// An effect on as the effects rack holds it: its live engine from the engine catalogue, and the
// window the rack makes for that engine once the user shows it. The test programs that include it
// link the filter catalogue.
#include "filters/catalogue/ArvFilterProcessBlock.h"

#include <memory>
#include <string>

struct TEditedLive {
    std::unique_ptr<TLiveEditor> Editor;   // freed after the engine, as the rack frees them
    std::unique_ptr<TLiveEngine> Engine;
};

// Both for the effect or filter Id; none of either when no engine can be made.
inline TEditedLive EditedLive(const std::string& aId)
{
    TEditedLive live;
    live.Engine = MakeLiveEngine(aId);
    if (live.Engine)
        live.Editor = MakeLiveEditor(nullptr, aId, *live.Engine);
    return live;
}
