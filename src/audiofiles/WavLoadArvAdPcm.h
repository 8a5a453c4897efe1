#pragma once
// Reads ".arv" files whose payload is the own ADPCM code, decoding whole blocks into a cache.
#include "audiofiles/AdpcmCodec.h"
#include "audiofiles/WavLoadArv.h"

class TWavLoadArvAdPcm : public TWavLoadArv {
public:
    TWavLoadArvAdPcm() { FFormatType = ArvFormatAdpcm; }
    ~TWavLoadArvAdPcm() override { Close(); }

    bool Open(const std::string& aFileName) override;
    std::unique_ptr<TWavLoad> Clone() override { return CloneAs<TWavLoadArvAdPcm>(); }
    // A block that cannot be decoded (a step index outside the table) reads as silence, and
    // ErrorText names the first one.
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;

protected:
    bool AcceptFormat() override;

private:
    using TCache = TArvBlockCache<int16_t, 2048>;

    const TCache::TBlock* BlockAtPosition();

    TCache cache;
};
