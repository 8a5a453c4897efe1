#pragma once
// Writes one step of the ZOD stream: the bands of the spectrum at the resolutions the allocation
// gives them, within BitRate bits at a constant rate.
#include "audiofiles/zod/ZodPsycho.h"

class TZodEncoder : public TZodPsycho {
public:
    TZodEncoder();

    // Bit budget of the next step.
    int BitRate() const noexcept { return bitRate; }
    void SetBitRate(int aValue) noexcept { bitRate = aValue; }
    // Every band at resolution 6, without allocation.
    bool FullRate() const noexcept { return fullRate; }
    void SetFullRate(bool aValue) noexcept { fullRate = aValue; }
    bool VBR() const noexcept { return vbr; }
    void SetVBR(bool aValue) noexcept { vbr = aValue; }

    // Writes the step; false when the stream had no room for it.
    bool CodeStep(TZodBitStream& aStream) override;

private:
    int bitRate = 2000;
    bool fullRate = false;
    bool vbr = false;
};
