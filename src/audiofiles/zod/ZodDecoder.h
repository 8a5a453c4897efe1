#pragma once
// Codes one step of the ZOD stream: the 5-bit count of coded sub-bands and the bands themselves,
// in a spectrum of 2,048 coefficients that the 32 sub-bands share. This class reads a step; the
// encoder derives from it and writes one.
#include "audiofiles/zod/ZodBitstream.h"
#include "audiofiles/zod/ZodSubBand.h"

#include <array>
#include <cstdint>
#include <span>

class TZodDecoder {
public:
    static constexpr int SpectrumSize = TZodSubBand::Bands * TZodSubBand::Size;
    static constexpr int CountBits = 5;

    TZodDecoder();
    virtual ~TZodDecoder() = default;
    TZodDecoder(const TZodDecoder&) = delete;
    TZodDecoder& operator=(const TZodDecoder&) = delete;

    int32_t Frequency() const noexcept { return frequency; }
    int BandCount() const noexcept { return bandCount; }
    // Sub-bands the step read last carried; those above are silent.
    int CodedBands() const noexcept { return codedBands; }
    TZodSubBand& Band(int aIndex) { return bands[size_t(aIndex)]; }
    const TZodSubBand& Band(int aIndex) const { return bands[size_t(aIndex)]; }

    virtual void SetFrequency(int32_t aValue) { frequency = aValue; }
    // Bands from Count on are silent.
    virtual void SetBandCount(int aCount);
    // Points band b at coefficients 64 b .. 64 b + 63; the spectrum must outlive the steps coded in it.
    void SetSpectrum(std::span<float, SpectrumSize> aSpectrum);
    // Reads a step into the spectrum. False when the step is corrupt (a code the books lack, or
    // bits past the stream's end): the spectrum then holds only the bands read before the fault.
    virtual bool CodeStep(TZodBitStream& aStream);

protected:
    std::span<float, SpectrumSize> Spectrum() const noexcept { return spectrum; }

private:
    std::array<float, SpectrumSize> ownSpectrum{};   // until a caller points the bands elsewhere
    std::span<float, SpectrumSize> spectrum;
    int32_t frequency = 44100;
    int bandCount = 30;
    int codedBands = 0;
    std::array<TZodSubBand, TZodSubBand::Bands> bands;
};
