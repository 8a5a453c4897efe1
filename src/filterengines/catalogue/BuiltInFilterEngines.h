#pragma once
// The engines of the filters this library holds, as the registry starts with them.
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filterengines/fftdnr/FFTDNRLiveEngine.h"
#include "filterengines/limiter/ArvFilterLimiterLive.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<std::string, TFilterEngineEntry>> BuiltInFilterEngines();

// The noise-profile filter's engine for the user profile or preset Profile (empty: the settings in
// use), drawing its blocks as Generator would.
TFilterEngine FFTNoiseRegistryEngine(const std::string& aProfile, int32_t aRate, const std::mt19937& aGenerator);

// The live limiter with the settings of Profile (empty: those in use).
std::unique_ptr<TLimiterLiveEngine> LimiterLive(const std::string& aProfile);

// The live FFT noise reduction with the settings of Profile (empty: those in use), as its window
// shows them.
std::unique_ptr<TFFTDNRLiveEngine> FFTDNRLive(const std::string& aProfile);
