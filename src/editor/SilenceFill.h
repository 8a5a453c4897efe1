#pragma once
// The editor's fill with silence: the chosen channels of the range become zero samples or a
// faint noise floor (-80 dB), with the noise independent per channel.
#include "filterengines/base/ArvFilterFormRun.h"

struct TSilenceFillSettings {
    bool Noise = false;   // the noise floor instead of zero samples
    bool operator==(const TSilenceFillSettings&) const = default;
};

class TSilenceFill {
public:
    explicit TSilenceFill(const TSilenceFillSettings& aSettings) : settings(aSettings) {}
    TTaskResult Run(TFilterRun& aRun) const;

private:
    TSilenceFillSettings settings;
};
