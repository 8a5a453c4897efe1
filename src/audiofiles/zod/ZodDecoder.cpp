/*
 * Reads one step of coded sub-bands from a bit stream into a spectrum that the bands view as
 * adjoining slices.
 */
#include "audiofiles/zod/ZodDecoder.h"

#include <algorithm>

TZodDecoder::TZodDecoder() : spectrum(ownSpectrum) { SetSpectrum(ownSpectrum); }

void TZodDecoder::SetBandCount(int aCount)
{
    bandCount = std::clamp(aCount, 1, TZodSubBand::Bands);
    for (int b = bandCount; b < TZodSubBand::Bands; ++b)
        bands[size_t(b)].SetResolution(0);
}

void TZodDecoder::SetSpectrum(std::span<float, SpectrumSize> aSpectrum)
{
    spectrum = aSpectrum;
    for (int b = 0; b < TZodSubBand::Bands; ++b)
        bands[size_t(b)].SetCoefficients(aSpectrum.subspan(size_t(b) * TZodSubBand::Size).first<TZodSubBand::Size>());
}

bool TZodDecoder::CodeStep(TZodBitStream& aStream)
{
    // Clearing first leaves the bands that the step does not carry silent.
    std::fill(spectrum.begin(), spectrum.end(), 0.0f);
    codedBands = 0;
    // The 5 bits hold the count less one, so 29 means 30 bands.
    const int count = int(aStream.ReadBits(CountBits)) + 1;
    if (aStream.Overrun())
        return false;
    codedBands = count;
    for (int b = 0; b < count; ++b)
        if (bands[size_t(b)].ReadBand(aStream) == TZodSubBand::TReadResult::Corrupt)
            return false;
    return true;
}
