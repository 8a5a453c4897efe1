/*
 * Reads ADPCM payloads by decoding a whole block at a time into the cache and copying stereo
 * frames out of it. Open, inherited from TWavLoadArv, calls AcceptFormat, whose checks let the
 * rest rely on fixed block sizes. Unlike the PCM reader, the cache ranges here count frames, not
 * bytes.
 */
#include "audiofiles/WavLoadArvAdPcm.h"

#include <algorithm>

bool TWavLoadArvAdPcm::Open(const std::string& aFileName)
{
    cache.Clear();
    return TWavLoadArv::Open(aFileName);
}

bool TWavLoadArvAdPcm::AcceptFormat()
{
    if (FFormatType != ArvFormatAdpcm)
        return RefuseKind("holds no ADPCM");
    const int frames = FStereo ? AdpcmStereoFrames : AdpcmMonoFrames;
    // The decoders get spans of fixed length, so a header with any other layout is refused.
    if (FBitsPerSample != 4 || FBlockAlign != AdpcmBlockBytes || FSamplesPerBlock != frames)
        return Fail("has ADPCM fields that do not fit its blocks");
    return true;
}

const TWavLoadArvAdPcm::TCache::TBlock* TWavLoadArvAdPcm::BlockAtPosition()
{
    if (const TCache::TBlock* hit = cache.Find(position))
        return hit;
    TCache::TBlock& b = cache.Victim();
    // Decoding begins at a block's start, so a position inside block 2 reads all of block 2, and
    // its range is set from there.
    const int64_t number = position / FSamplesPerBlock;
    std::array<uint8_t, AdpcmBlockBytes> bytes;
    SeekData(number * AdpcmBlockBytes);
    if (ReadRaw(bytes.data(), AdpcmBlockBytes) != AdpcmBlockBytes)
        return nullptr;
    const bool decoded = FStereo ? AdpcmDecodeStereoBlock(bytes, std::span(b.Data).first<2 * AdpcmStereoFrames>())
                                 : AdpcmDecodeMonoBlock(bytes, std::span(b.Data).first<AdpcmMonoFrames>());
    if (!decoded) {
        Complain("block " + std::to_string(number) +
                 " is damaged (its step index is out of range); it reads as silence");
        // The silence is cached like decoded sound, so reading on within the block does not decode
        // it again.
        b.Data.fill(0);
    }
    b.First = number * FSamplesPerBlock;
    b.Last = b.First + FSamplesPerBlock - 1;
    return &b;
}

int64_t TWavLoadArvAdPcm::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    int64_t done = 0;
    const int channels = FStereo ? 2 : 1;
    while (done < aCount && position < FNumSamples) {
        const TCache::TBlock* b = BlockAtPosition();
        if (!b) {
            Complain("cannot be read at sample frame " + std::to_string(position));
            break;
        }
        // The last block may decode to more frames than the sound has; the bound by FNumSamples
        // leaves those out.
        const int64_t run = std::min({aCount - done, b->Last - position + 1, FNumSamples - position});
        // The offset counts 16-bit values and the length counts bytes, hence the factor 2: 100
        // stereo frames are 400 bytes.
        PcmToStereoSamples(b->Data.data() + (position - b->First) * channels, run * channels * 2, 16, channels,
                           aBuffer + done);
        done += run;
        position += run;
    }
    return done;
}
