#pragma once
// The editor's automatic scaling: the loudness of the range is measured in a reading pass of its
// own (its peaks, their average or the ear's weighting), and the chosen channels are then scaled
// by the factors the loudness settings give for it.
#include "filterengines/base/ArvFilterFormRun.h"

class TArvLoudness;

class TAutoScale {
public:
    // Loudness holds the settings (read and written with its own section) and the measurement;
    // the run leaves its channel choice in it.
    explicit TAutoScale(TArvLoudness& aLoudness) : loudness(aLoudness) {}
    TTaskResult Run(TFilterRun& aRun);

private:
    // Measures the range; false when the run stopped or failed on the way.
    bool Measure(TFilterRun& aRun);

    TArvLoudness& loudness;
};
