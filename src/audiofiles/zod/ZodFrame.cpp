/*
 * Turns frame settings into the 16-bit flags word and back, storing step count and bit rate as
 * small codes and the sample rate as a table index.
 */
#include "audiofiles/zod/ZodFrame.h"

#include <algorithm>

int TZodFrameFlags::RateCode(int32_t aFrequency) noexcept
{
    const auto* at = std::find(ZodFrameRates.begin(), ZodFrameRates.end(), aFrequency);
    return at == ZodFrameRates.end() ? 0 : int(at - ZodFrameRates.begin());
}

uint16_t TZodFrameFlags::Pack() const noexcept
{
    const auto field = [](int aValue, int aMask, int aShift) { return unsigned(aValue & aMask) << aShift; };
    // The default settings give 7 | 15 << 3 | 5 << 11 = 0x287F; values out of range wrap, so 528
    // kbps comes back as 16.
    return uint16_t(field(StepsPerFrame / 2 - 1, 7, 0) | field(kbps / 16 - 1, 31, 3) | field(VBR, 1, 8) |
                    field(FullRate, 1, 9) | field(Stereo, 1, 10) | field(RateCode(Frequency), 7, 11));
}

TZodFrameFlags TZodFrameFlags::Unpack(uint16_t aWord) noexcept
{
    TZodFrameFlags f;
    f.StepsPerFrame = 2 * ((aWord & 7) + 1);
    f.kbps = 16 * (((aWord >> 3) & 31) + 1);
    f.VBR = (aWord >> 8) & 1;
    f.FullRate = (aWord >> 9) & 1;
    f.Stereo = (aWord >> 10) & 1;
    // Three bits name 0 to 7, which stays within the eight rates.
    f.Frequency = ZodFrameRates[(aWord >> 11) & 7];
    return f;
}
