#pragma once
// One source file's frames appended to the track processor's store: read in blocks, written
// after what the store holds, the progress told after each block. A file that ends before the
// frames it promised has failed, and so has a store closed after a storage error.
#include "platform/TaskProgress.h"

#include <cstdint>
#include <string_view>

class TWavLoad;
class TWavTmp;

inline constexpr int64_t AppendBlockFrames = 65536;

// Reads Frames frames from Loader into Store from frame At on. Sink hears Text and the frames
// of this file read so far (Percent: their share of Frames) after each block.
TTaskResult AppendSourceFrames(TWavLoad& aLoader, int64_t aFrames, TWavTmp& aStore, int64_t aAt, TProgressSink& aSink,
                               std::string_view aText);
