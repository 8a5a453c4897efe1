#pragma once
// The editor's fade: over the range the level rises from a volume to full level (fade in) or
// falls from full level to it (fade out), linearly or along a logarithmic curve, in the chosen
// channels.
#include "filterengines/base/ArvFilterFormRun.h"

struct TVolumeFadeSettings {
    bool FadeIn = true;
    int Volume = 0;   // the level at the quiet end, 0..32767 (full level); clamped into it
    bool Logarithmic = false;
    bool operator==(const TVolumeFadeSettings&) const = default;
};

class TVolumeFade {
public:
    explicit TVolumeFade(const TVolumeFadeSettings& aSettings) : settings(aSettings) {}
    TTaskResult Run(TFilterRun& aRun) const;

private:
    TVolumeFadeSettings settings;
};
