#pragma once
// The plain half of the dynamics filters: an engine with a look-ahead driven over a run's range
// and the look-ahead beyond, in blocks, each frame written back where it came from.
#include "effects/dynamics/DynamicCompressor.h"
#include "filterengines/base/FilterDocumentWork.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

using TEffectBlockProcess = std::function<void(std::span<TStereoSample> aFrames)>;

// Process takes each block of at most BlockFrames in place; its output lags by Delay frames.
// Frames at and after DocumentLength (past the range's end at least) are read as silence.
TTaskResult RunDelayedEffect(TFilterRun& aRun, int aDelay, int64_t aBlockFrames, const TEffectBlockProcess& aProcess,
                             int64_t aDocumentLength, std::string_view aText);

// The compressor is used as it stands: its settings, rate, channels and state are the caller's.
TTaskResult RunDynamicFilter(TFilterRun& aRun, TDynamicCompressor& aEngine, int64_t aDocumentLength,
                             std::string_view aText);

// The settings of the dynamics profile Name (empty: those in use), read as the dynamics window
// reads them.
TDynamicSettings ReadDynamicProfile(const std::string& aName);
// The dynamics filter with those settings over a document of Rate and Stereo, on the run's
// channels; every run starts afresh.
TDocumentWork DynamicFilterWork(const std::string& aProfile, int32_t aRate, bool aStereo, std::string aText);
