#pragma once
// The engines of the filters this library holds, as the registry starts with them.
#include "filters/catalogue/FilterEngineRegistry.h"
#include "filters/limiter/ArvFilterLimiterLive.h"

#include <memory>

#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<std::string, TFilterEngineEntry>> BuiltInFilterEngines();

// The live limiter with the settings of Profile (empty: those in use).
std::unique_ptr<TLimiterLiveEngine> LimiterLive(const std::string& aProfile);
