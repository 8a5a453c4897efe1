/*
 * Encodes frames into ADPCM blocks of fixed size. Each full pending buffer becomes 16-bit PCM,
 * then one block that starts with the two bytes carried over from the block before. Blocks
 * therefore depend on their order, and Open clears the carry.
 */
#include "audiofiles/WavSaveArvAdPcm.h"

#include <algorithm>

bool TWavSaveArvAdPcm::Open(const std::string& aFileName)
{
    FFormatType = ArvFormatAdpcm;
    const int framesPerBlock = FStereo ? AdpcmStereoFrames : AdpcmMonoFrames;
    FBitsPerSample = 4;   // the quantisers then work at 16 bits
    FBlockAlign = AdpcmBlockBytes;
    FSamplesPerBlock = framesPerBlock;
    SetBufferCapacity(framesPerBlock);
    carried = 0;
    return TWavSaveArv::Open(aFileName);
}

bool TWavSaveArvAdPcm::FlushBlock()
{
    if (filled == 0)
        return true;
    // Only the last block can be partly filled; silence completes it, while FNumSamples still
    // counts just the real frames.
    std::fill(pending.begin() + filled, pending.end(), TStereoSample{0.0f, 0.0f});
    filled = 0;
    const int framesPerBlock = int(BufferCapacity());
    const int channels = FStereo ? 2 : 1;
    std::array<int16_t, AdpcmMonoFrames> pcm{};   // room for either layout
    if (Dither()) {
        for (int i = 0; i < framesPerBlock; ++i)
            for (int c = 0; c < channels; ++c)
                pcm[size_t(i * channels + c)] =
                    int16_t(Quantizer(c).Quantize(c == 0 ? pending[size_t(i)].Left : pending[size_t(i)].Right));
    } else {
        StereoSamplesToPcm(pending.data(), framesPerBlock, 16, channels, pcm.data(), int64_t(sizeof pcm));
    }
    std::array<uint8_t, AdpcmBlockBytes> block{};
    block[0] = uint8_t(carried);
    block[1] = uint8_t(carried >> 8);
    // The old carry is already in the block when the encoder runs; its result is kept for the next
    // one.
    carried = FStereo ? AdpcmEncodeStereoBlock(std::span(pcm).first<2 * AdpcmStereoFrames>(), block)
                      : AdpcmEncodeMonoBlock(std::span(pcm).first<AdpcmMonoFrames>(), block);
    return WriteBytes(block.data(), AdpcmBlockBytes) == AdpcmBlockBytes;
}
