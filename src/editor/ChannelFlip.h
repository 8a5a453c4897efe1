#pragma once
// The editor's channel flip: the left and right channels of the range change places. It needs
// both channels of a stereo document.
#include "filterengines/base/ArvFilterFormRun.h"

#include <string>

class TChannelFlip {
public:
    // Why a channel choice is refused, or empty when its channels can be flipped.
    static std::string RefusedChoice(const TChannelChoice& aChannels);
    TTaskResult Run(TFilterRun& aRun) const;
};
