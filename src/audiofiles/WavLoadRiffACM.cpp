/*
 * Plays WAVE data through a codec and presents it as 16-bit sound of one or two channels. The RIFF
 * parser runs first; Open then starts the decoder on the same stream, trims the length to what the
 * blocks can hold and lets CheckBlocks look for damage. Only after that are the format fields
 * rewritten to describe the decoded sound. framePos mirrors the decoder's place, so reads and
 * seeks must move both together.
 */
#include "audiofiles/WavLoadRiffACM.h"

#include "audiofiles/DamagedPlaces.h"

#include <algorithm>

bool TWavLoadRiffACM::Open(const std::string& aFileName)
{
    if (!TWavLoadRiff::Open(aFileName))
        return false;
    if (CodecFormat().FormatTag == 0)
        return Fail("has an extensible format record whose sub-format no codec reads");
    const int64_t dataStart = FDataOffset;
    decoder = std::make_unique<TMyACMLoad>();
    std::string why;
    if (!decoder->Start(FStream.get(), dataStart, DataSize(), CodecFormat(), why))
        return Fail(why);
    // A frame count past what the data can hold would only add silence.
    const int perBlock = CodecFormat().FramesPerBlock();
    if (perBlock > 0) {
        // Rounds up, so a partial last block counts: 1,000 bytes in blocks of 256 make 4 blocks,
        // and at 505 frames each the limit is 2,020. FBlockAlign must still be the file's own
        // here.
        const int64_t blocks = (DataSize() + FBlockAlign - 1) / FBlockAlign;
        FNumSamples = std::min(FNumSamples, blocks * perBlock);
        if (FNumSamples <= 0)
            return Fail("holds no audio");
    }
    if (perBlock > 1 && !CheckBlocks(perBlock))
        return false;
    FDataOffset = 0;
    FBitsPerSample = 16;
    // Wider layouts count as two channels: 6 channels give 4 bytes, mono gives 2.
    FBlockAlign = std::min(Channels(), 2) * 2;
    FSamplesPerBlock = std::max(FSamplesPerBlock, 1);
    framePos = 0;
    return true;
}

bool TWavLoadRiffACM::CheckBlocks(int aFramesPerBlock)
{
    // Only the blocks that hold counted frames matter.
    const int64_t counted = (FNumSamples + aFramesPerBlock - 1) / aFramesPerBlock;
    std::vector<int64_t> refused = decoder->ScanRefusedBlocks();
    // With 1,000 frames at 505 per block, 2 blocks are counted; of refused blocks 1 and 3 only
    // block 1 is reported.
    std::erase_if(refused, [counted](int64_t aBlock) { return aBlock >= counted; });
    if (refused.empty())
        return true;
    // Some damaged blocks leave a usable file, but with all of them refused it would be nothing
    // but silence.
    if (int64_t(refused.size()) == counted)
        return Fail("holds no block the codec can decode: all " + std::to_string(counted) + " are damaged");
    NoteDamage(NameDamagedPlaces("block", "blocks", refused) + (refused.size() == 1 ? " is" : " are") +
               " damaged and read as silence");
    return true;
}

void TWavLoadRiffACM::Close()
{
    // The decoder was started on FStream's raw pointer, so it goes before the base class closes
    // the file.
    decoder.reset();
    framePos = 0;
    TWavLoadRiff::Close();
}

std::unique_ptr<TWavLoad> TWavLoadRiffACM::Clone() { return CloneAs<TWavLoadRiffACM>(); }

void TWavLoadRiffACM::SetPosition(int64_t aFrame)
{
    // Reading on in order needs no seek, so the decoder is left undisturbed when it already stands
    // there.
    if (!decoder || aFrame == framePos)
        return;
    framePos = std::max<int64_t>(aFrame, 0);
    decoder->SeekRequest(framePos);
}

int64_t TWavLoadRiffACM::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    if (!decoder)
        return 0;
    const int64_t n = std::min(aCount, FNumSamples - framePos);
    if (n <= 0)
        return n;
    decoder->NextFrames(aBuffer, n);
    // Keeps framePos level with the decoder; otherwise SetPosition would skip a seek that is
    // needed.
    framePos += n;
    return n;
}

void TWavLoadRiffACM::ReadSample(TStereoSample& aFrame)
{
    // Anything but 1 means no frame was delivered, at the end or with no file open, and silence is
    // given.
    if (ReadSamples(&aFrame, 1) != 1)
        aFrame = {0, 0};
}

bool TWavLoadRiffACM::GetDriverDetails(TAudioCodecInfo& aDetails) const
{
    return decoder && FindAudioCodec(CodecFormat().FormatTag, aDetails);
}

bool TWavLoadRiffACM::GetFormatDetails(TAudioCodecFormat& aDetails) const
{
    if (!decoder)
        return false;
    // Describes the file's own record, while the driver lookup above goes by the codec's tag.
    aDetails = {WaveFormat(), AudioFormatName(WaveFormat())};
    return true;
}
