#include "audiofiles/MyACMLoad.h"

#include <algorithm>

namespace {

// The data chunk of a RIFF WAVE file, read in pieces of whole codec blocks.
class TWaveDataSource final : public TMyACMLoad::TSource {
public:
    TWaveDataSource(std::FILE* aStream, int64_t aDataStart, int64_t aDataSize, int64_t aPieceBytes)
        : stream(aStream), dataStart(aDataStart), dataSize(aDataSize), buffer(size_t(aPieceBytes))
    {
    }
    std::span<const uint8_t> Read(int64_t aPosition, int64_t& aNext) override
    {
        // Only the data chunk is audio; whatever chunks follow it are not.
        const int64_t wanted = std::min(int64_t(buffer.size()), dataSize - aPosition);
        size_t got = 0;
        if (wanted > 0 && ::fseeko(stream, dataStart + aPosition, SEEK_SET) == 0)
            got = std::fread(buffer.data(), 1, size_t(wanted), stream);
        aNext = aPosition + int64_t(got);
        return std::span(buffer).first(got);
    }

private:
    std::FILE* stream;
    int64_t dataStart, dataSize;
    std::vector<uint8_t> buffer;
};

}   // namespace

bool TMyACMLoad::Start(std::FILE* aStream, int64_t aDataStart, int64_t aDataSize, const TWaveFormat& aFormat,
                       std::string& aWhy)
{
    std::unique_ptr<TAudioDecoder> codec = TAudioDecoder::Open(aFormat, aWhy);
    if (!codec)
        return false;
    // Enough compressed input for at least 64 KB of PCM per step, but whole blocks of at most
    // 1 MB (or one block): a header claiming few frames in large blocks must not size it.
    constexpr int64_t MaxSourceBytes = 1 << 20;
    const int64_t block = aFormat.BlockAlign;
    const int64_t piece = std::min(codec->InputBytesFor(65536), std::max<int64_t>(MaxSourceBytes / block, 1) * block);
    Start(std::make_unique<TWaveDataSource>(aStream, aDataStart, aDataSize, piece), std::move(codec));
    return true;
}

void TMyACMLoad::Start(std::unique_ptr<TSource> aSource, std::unique_ptr<TAudioDecoder> aDecoder)
{
    *this = TMyACMLoad{};
    source = std::move(aSource);
    decoder = std::move(aDecoder);
}

bool TMyACMLoad::DecodePiece(bool& aDecoded)
{
    int64_t next = readOffset;
    const std::span<const uint8_t> piece = source->Read(readOffset, next);
    if (piece.empty()) {
        if (flushed || startFlag)
            return false;
        flushed = true;
        aDecoded = decoder->Flush(pcm);
        return aDecoded;
    }
    if (startFlag) {
        decoder->Reset();
        startFlag = false;
    }
    aDecoded = decoder->Decode(piece, pcm);
    readOffset = next;
    return true;
}

std::vector<int64_t> TMyACMLoad::ScanRefusedBlocks()
{
    std::vector<int64_t> refused;
    const int64_t block = decoder->Format().BlockAlign;
    Restart(0);
    for (bool decoded = true;;) {
        const int64_t pieceStart = readOffset;
        pcm.clear();
        if (!DecodePiece(decoded))
            break;
        for (const size_t i : decoder->RefusedBlocks())
            refused.push_back(pieceStart / block + int64_t(i));
    }
    Restart(0);
    return refused;
}

bool TMyACMLoad::DecodeStep(bool aConvert, bool aIndex)
{
    const int64_t startOffset = readOffset;
    pcm.clear();
    bool decoded = true;
    while (DecodePiece(decoded) && pcm.empty() && decoded) {
    }
    if (pcm.empty()) {
        frames.assign(1024, TStereoSample{0, 0});
        bufferFirstFrame = nextFrame;
        bufferFrames = 1024;
        readIndex = 0;
        return false;
    }
    if (aIndex) {
        if (indexCursor < indexCount && seekIndex[indexCursor].Offset == startOffset) {
            // A step decoded before starts where it started then, whatever a restarted codec
            // made of the data before it.
            nextFrame = seekIndex[indexCursor].FirstFrame;
        } else {
            if (seekIndex.size() <= indexCursor)
                seekIndex.resize(indexCursor + 256);
            seekIndex[indexCursor] = {startOffset, nextFrame};
            indexCount = indexCursor + 1;   // entries after a new one need not follow it
        }
        ++indexCursor;
    }
    const int64_t count = int64_t(pcm.size()) / decoder->Format().Channels;
    bufferFirstFrame = nextFrame;
    nextFrame += count;
    readIndex = 0;
    if (aConvert) {
        frames.resize(size_t(count));
        PcmToStereoSamples(pcm.data(), int64_t(pcm.size()) * 2, 16, decoder->Format().Channels, frames.data());
        bufferFrames = count;
    } else {
        bufferFrames = 0;
    }
    return true;
}

void TMyACMLoad::Restart(size_t aEntry)
{
    readOffset = aEntry < indexCount ? seekIndex[aEntry].Offset : 0;
    nextFrame = aEntry < indexCount ? seekIndex[aEntry].FirstFrame : 0;
    indexCursor = std::min(aEntry, indexCount);
    bufferFirstFrame = nextFrame;
    bufferFrames = 0;
    readIndex = 0;
    startFlag = true;
    flushed = false;
}

void TMyACMLoad::RestartWarm(size_t aEntry)
{
    // The codec settles on the data of up to three steps before the entry; their samples go.
    Restart(aEntry >= 3 ? aEntry - 3 : 0);
    bool decoded = true;
    while (readOffset < seekIndex[aEntry].Offset) {
        pcm.clear();
        if (!DecodePiece(decoded))
            break;
    }
    readOffset = seekIndex[aEntry].Offset;
    nextFrame = seekIndex[aEntry].FirstFrame;
    indexCursor = aEntry;
}

void TMyACMLoad::Seek(int64_t aFrame)
{
    aFrame = std::max<int64_t>(aFrame, 0);
    if (aFrame == 0) {
        Restart(0);
        return;
    }
    if (decoder->ExactOnlyFromStart()) {
        SeekFromStart(aFrame);
        return;
    }
    // Extend the index until a step starts at or after the frame, or the data ends; decoding
    // goes on from where the index ends, settled first unless it is there already.
    if (indexCount == 0 || seekIndex[indexCount - 1].FirstFrame < aFrame) {
        if (indexCursor != indexCount)
            RestartWarm(indexCount - 1);
        while (DecodeStep(false, true) && seekIndex[indexCursor - 1].FirstFrame < aFrame) {
        }
    }
    if (indexCount == 0) {
        Restart(0);
        return;
    }
    size_t i = 0;
    while (i + 1 < indexCount && seekIndex[i + 1].FirstFrame <= aFrame)
        ++i;
    RestartWarm(i);
    DecodeStep(true, true);
    readIndex = std::max<int64_t>(aFrame - bufferFirstFrame, 0);
}

void TMyACMLoad::SeekFromStart(int64_t aFrame)
{
    // Decoding only ever goes on from the start, so a frame ahead is reached by decoding on; a
    // frame behind what was decoded starts it all again.
    if (aFrame < bufferFirstFrame)
        Restart(0);
    while (aFrame >= bufferFirstFrame + bufferFrames && DecodeStep(true, true)) {
    }
    readIndex = std::max<int64_t>(aFrame - bufferFirstFrame, 0);
}

void TMyACMLoad::SeekRequest(int64_t aFrame)
{
    if (bufferFrames > 0 && aFrame >= bufferFirstFrame && aFrame < bufferFirstFrame + bufferFrames) {
        readIndex = aFrame - bufferFirstFrame;
        pendingSeek = -1;
        return;
    }
    pendingSeek = aFrame;
}

void TMyACMLoad::NextFrames(TStereoSample* aFrames, int64_t aCount)
{
    if (!decoder) {
        std::fill_n(aFrames, aCount, TStereoSample{0, 0});
        return;
    }
    if (pendingSeek >= 0) {
        const int64_t target = pendingSeek;
        pendingSeek = -1;
        Seek(target);
    }
    while (aCount > 0) {
        if (readIndex >= bufferFrames)
            DecodeStep(true, true);
        const int64_t n = std::min(aCount, bufferFrames - readIndex);
        std::copy_n(frames.data() + readIndex, n, aFrames);
        readIndex += n;
        aFrames += n;
        aCount -= n;
    }
}
