#include "audiofiles/MyACMLoad.h"

#include <algorithm>

bool TMyACMLoad::Start(std::FILE* aStream, int64_t aDataStart, int64_t aDataSize, const TWaveFormat& aFormat,
                       std::string& aWhy)
{
    *this = TMyACMLoad{};
    decoder = TAudioDecoder::Open(aFormat, aWhy);
    if (!decoder)
        return false;
    stream = aStream;
    dataStart = aDataStart;
    dataSize = aDataSize;
    format = aFormat;
    // Enough compressed input for at least 64 KB of PCM per step, but whole blocks of at most
    // 1 MB (or one block): a header claiming few frames in large blocks must not size it.
    constexpr int64_t MaxSourceBytes = 1 << 20;
    const int64_t block = aFormat.BlockAlign;
    sourceBufferSize = std::min(decoder->InputBytesFor(65536), std::max<int64_t>(MaxSourceBytes / block, 1) * block);
    source.resize(size_t(sourceBufferSize));
    return true;
}

bool TMyACMLoad::DecodeStep(bool aConvert, bool aIndex)
{
    const int64_t startOffset = readOffset;
    pcm.clear();
    for (;;) {
        // Only the data chunk is audio; whatever chunks follow it are not.
        const int64_t wanted = std::min(sourceBufferSize, dataSize - readOffset);
        size_t got = 0;
        if (wanted > 0 && ::fseeko(stream, dataStart + readOffset, SEEK_SET) == 0)
            got = std::fread(source.data(), 1, size_t(wanted), stream);
        if (got == 0)
            break;
        if (startFlag) {
            decoder->Reset();
            startFlag = false;
        }
        const bool decoded = decoder->Decode(std::span(source).first(got), pcm);
        readOffset += int64_t(got);
        if (!pcm.empty() || !decoded)
            break;
    }
    if (pcm.empty()) {
        frames.assign(1024, TStereoSample{0, 0});
        bufferFirstFrame = nextFrame;
        bufferFrames = 1024;
        readIndex = 0;
        return false;
    }
    if (aIndex) {
        if (seekIndex.size() <= indexCursor)
            seekIndex.resize(indexCursor + 256);
        seekIndex[indexCursor++] = {startOffset, nextFrame};
        indexCount = std::max(indexCount, indexCursor);
    }
    const int64_t count = int64_t(pcm.size()) / format.Channels;
    bufferFirstFrame = nextFrame;
    nextFrame += count;
    readIndex = 0;
    if (aConvert) {
        frames.resize(size_t(count));
        PcmToStereoSamples(pcm.data(), int64_t(pcm.size()) * 2, 16, format.Channels, frames.data());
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
    bufferFrames = 0;
    readIndex = 0;
    startFlag = true;
}

void TMyACMLoad::Seek(int64_t aFrame)
{
    aFrame = std::max<int64_t>(aFrame, 0);
    if (aFrame == 0) {
        Restart(0);
        return;
    }
    // Extend the index until a step starts at or after the frame, or the data ends.
    if (indexCount == 0 || seekIndex[indexCount - 1].FirstFrame < aFrame) {
        Restart(indexCount == 0 ? 0 : indexCount - 1);
        while (DecodeStep(false, true) && seekIndex[indexCursor - 1].FirstFrame < aFrame) {
        }
    }
    size_t i = 0;
    while (i + 1 < indexCount && seekIndex[i + 1].FirstFrame <= aFrame)
        ++i;
    if (indexCount == 0) {
        Restart(0);
        return;
    }
    Restart(i >= 3 ? i - 3 : 0);
    while (indexCursor < i && DecodeStep(false, true)) {
    }
    DecodeStep(true, true);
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
