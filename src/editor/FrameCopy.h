#pragma once
// Frames of a document handed one by one to the documents made from them: its two channels
// apart, or one document per track. A store closed after a storage error, the source's or a
// target's, fails the copy; the progress sink's stop cancels it.
#include "platform/TaskProgress.h"
#include "dsp/StereoSample.h"

#include <cstdint>
#include <functional>
#include <span>

class TWavTmp;

inline constexpr int64_t FrameCopyBlock = 65536;

// Receives frame Index (counted from the start of the range) of the source.
using TFramePut = std::function<void(int64_t aIndex, TStereoSample aFrame)>;

// Hands frames Start..Stop (inclusive) of Source to Put, and tells Sink the frames handed and
// their share of the range after each block. Targets are the stores Put writes to.
TTaskResult CopyFrames(TWavTmp& aSource, int64_t aStart, int64_t aStop, std::span<TWavTmp* const> aTargets,
                       const TFramePut& aPut, TProgressSink& aSink);
