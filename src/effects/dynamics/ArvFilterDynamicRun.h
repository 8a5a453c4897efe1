#pragma once
// The plain half of the dynamics filter: the compressor driven over a run's range and its
// look-ahead beyond, in blocks, each frame written back where it came from.
#include "effects/dynamics/DynamicCompressor.h"
#include "filters/base/ArvFilterFormRun.h"

#include <cstdint>
#include <string_view>

// Frames at and after DocumentLength (past the range's end at least) are read as silence. The
// compressor is used as it stands: its settings, rate, channels and state are the caller's.
TTaskResult RunDynamicFilter(TFilterRun& aRun, TDynamicCompressor& aEngine, int64_t aDocumentLength,
                             std::string_view aText);
