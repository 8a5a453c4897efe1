#pragma once
// The engines of the filters this library holds, as the registry starts with them.
#include "filters/catalogue/FilterEngineRegistry.h"

#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<std::string, TFilterEngineEntry>> BuiltInFilterEngines();
