#pragma once
// The scan of a whole document for its tracks: every frame of its store goes through a track
// splitter, which is finished when all were seen. Progress goes to a sink; a store that closes
// under the scan after a storage error fails it.
#include "platform/TaskProgress.h"

#include <cstdint>

class TTrackSplit;
class TWavTmp;

// Frames 0 .. Length - 1 of Store into Split. Cancelled when the sink asks to stop; Split is
// then left unfinished.
TTaskResult ScanTracks(TWavTmp& aStore, int64_t aLength, TTrackSplit& aSplit, TProgressSink& aSink);
