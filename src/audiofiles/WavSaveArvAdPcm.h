#pragma once
// Writes ".arv" files whose payload is the own ADPCM code: blocks of 1,024 bytes, each starting
// from the step indices the block before it ended with.
#include "audiofiles/AdpcmCodec.h"
#include "audiofiles/WavSaveArv.h"

class TWavSaveArvAdPcm : public TWavSaveArv {
public:
    TWavSaveArvAdPcm() { FFormatType = ArvFormatAdpcm; }
    ~TWavSaveArvAdPcm() override { Close(); }

    bool Open(const std::string& aFileName) override;
    // Codes the buffered frames, completed with silence, as one block.
    bool FlushBlock() override;
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override { return BufferFrames(aBuffer, aCount); }
    bool WriteSample(const TStereoSample& aFrame) override { return BufferFrame(aFrame); }

private:
    int carried = 0;   // the step index (mono), or left | right << 8
};
