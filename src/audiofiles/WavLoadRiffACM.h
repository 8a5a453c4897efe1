#pragma once
// Reads RIFF WAVE files of compressed data (every format tag but PCM and float that a codec can
// decode, also as the sub-format of an extensible record) as 16-bit frames at the file's rate.
// The length comes from the "fact" chunk. A block the codec refuses reads as silence in its
// place, and the open names it: ErrorText tells what is wrong with a file that opened.
#include "audiofiles/MyACMLoad.h"
#include "audiofiles/WavLoadRiff.h"

class TWavLoadRiffACM : public TWavLoadRiff {
public:
    ~TWavLoadRiffACM() override { Close(); }

    bool Open(const std::string& aFileName) override;
    void Close() override;
    std::unique_ptr<TWavLoad> Clone() override;

    int64_t GetPosition() override { return framePos; }
    void SetPosition(int64_t aFrame) override;
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;

    // The decoding codec and the file's format; false without a decoder.
    bool GetDriverDetails(TAudioCodecInfo& aDetails) const;
    bool GetFormatDetails(TAudioCodecFormat& aDetails) const;

private:
    // Names the blocks the codec refuses in the reason; false when it refuses every one.
    bool CheckBlocks(int aFramesPerBlock);

    std::unique_ptr<TMyACMLoad> decoder;
    int64_t framePos = 0;
};
