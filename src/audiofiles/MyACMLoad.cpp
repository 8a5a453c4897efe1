#include "audiofiles/MyACMLoad.h"

#include <algorithm>

bool TMyACMLoad::Start(std::FILE* Stream, int64_t DataStart, int64_t DataSize, const TWaveFormat& Format,
                       std::string& Why)
{
    *this = TMyACMLoad{};
    decoder = TAudioDecoder::Open(Format, Why);
    if (!decoder)
        return false;
    stream = Stream;
    dataStart = DataStart;
    dataSize = DataSize;
    format = Format;
    // Enough compressed input for at least 64 KB of PCM per step, but whole blocks of at most
    // 1 MB (or one block): a header claiming few frames in large blocks must not size it.
    constexpr int64_t MaxSourceBytes = 1 << 20;
    const int64_t block = Format.BlockAlign;
    sourceBufferSize = std::min(decoder->InputBytesFor(65536), std::max<int64_t>(MaxSourceBytes / block, 1) * block);
    source.resize(size_t(sourceBufferSize));
    return true;
}

bool TMyACMLoad::DecodeStep(bool Convert, bool Index)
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
    if (Index) {
        if (seekIndex.size() <= indexCursor)
            seekIndex.resize(indexCursor + 256);
        seekIndex[indexCursor++] = {startOffset, nextFrame};
        indexCount = std::max(indexCount, indexCursor);
    }
    const int64_t count = int64_t(pcm.size()) / format.Channels;
    bufferFirstFrame = nextFrame;
    nextFrame += count;
    readIndex = 0;
    if (Convert) {
        frames.resize(size_t(count));
        PcmToStereoSamples(pcm.data(), int64_t(pcm.size()) * 2, 16, format.Channels, frames.data());
        bufferFrames = count;
    } else {
        bufferFrames = 0;
    }
    return true;
}

void TMyACMLoad::Restart(size_t Entry)
{
    readOffset = Entry < indexCount ? seekIndex[Entry].Offset : 0;
    nextFrame = Entry < indexCount ? seekIndex[Entry].FirstFrame : 0;
    indexCursor = std::min(Entry, indexCount);
    bufferFrames = 0;
    readIndex = 0;
    startFlag = true;
}

void TMyACMLoad::Seek(int64_t Frame)
{
    Frame = std::max<int64_t>(Frame, 0);
    if (Frame == 0) {
        Restart(0);
        return;
    }
    // Extend the index until a step starts at or after the frame, or the data ends.
    if (indexCount == 0 || seekIndex[indexCount - 1].FirstFrame < Frame) {
        Restart(indexCount == 0 ? 0 : indexCount - 1);
        while (DecodeStep(false, true) && seekIndex[indexCursor - 1].FirstFrame < Frame) {
        }
    }
    size_t i = 0;
    while (i + 1 < indexCount && seekIndex[i + 1].FirstFrame <= Frame)
        ++i;
    if (indexCount == 0) {
        Restart(0);
        return;
    }
    Restart(i >= 3 ? i - 3 : 0);
    while (indexCursor < i && DecodeStep(false, true)) {
    }
    DecodeStep(true, true);
    readIndex = std::max<int64_t>(Frame - bufferFirstFrame, 0);
}

void TMyACMLoad::SeekRequest(int64_t Frame)
{
    if (bufferFrames > 0 && Frame >= bufferFirstFrame && Frame < bufferFirstFrame + bufferFrames) {
        readIndex = Frame - bufferFirstFrame;
        pendingSeek = -1;
        return;
    }
    pendingSeek = Frame;
}

void TMyACMLoad::NextFrames(TStereoSample* Frames, int64_t Count)
{
    if (!decoder) {
        std::fill_n(Frames, Count, TStereoSample{0, 0});
        return;
    }
    if (pendingSeek >= 0) {
        const int64_t target = pendingSeek;
        pendingSeek = -1;
        Seek(target);
    }
    while (Count > 0) {
        if (readIndex >= bufferFrames)
            DecodeStep(true, true);
        const int64_t n = std::min(Count, bufferFrames - readIndex);
        std::copy_n(frames.data() + readIndex, n, Frames);
        readIndex += n;
        Frames += n;
        Count -= n;
    }
}
