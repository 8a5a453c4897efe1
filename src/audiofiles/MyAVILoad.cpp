#include "audiofiles/MyAVILoad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The chunks of an AVI file's sound as the compressed-audio reader's data: a piece joins chunks
// in order until it holds PieceBytes, so that the three steps of a seek's warm-up hold more than
// a codec remembers (an MP3 frame may take its data from 511 bytes before it, several small
// frames back). A piece's position is the stream sample its first chunk starts at. A codec whose
// frames carry no sync gets each chunk, one packet, as a piece of its own.
class TAviChunkSource final : public TMyACMLoad::TSource {
public:
    TAviChunkSource(TAviFile& aAvi, bool aWholeChunks) : avi(aAvi), wholeChunks(aWholeChunks) {}
    std::span<const uint8_t> Read(int64_t aPosition, int64_t& aNext) override
    {
        constexpr size_t PieceBytes = 8192;
        piece.clear();
        if (aPosition != next && !avi.Seek(aPosition)) {
            next = -1;
            return {};
        }
        next = -1;
        TAviChunk chunk;
        while (piece.size() < PieceBytes && avi.Read(chunk))
            if (chunk.Start >= aPosition && !chunk.Data.empty()) {
                piece.insert(piece.end(), chunk.Data.begin(), chunk.Data.end());
                next = aNext = chunk.Start + 1;
                if (wholeChunks)
                    break;
            }
        return piece;
    }

private:
    TAviFile& avi;
    const bool wholeChunks;
    int64_t next = 0;   // where the file is: a read from here needs no seek
    std::vector<uint8_t> piece;
};

bool PlainPcm(const TWaveFormat& f)
{
    return (f.BitsPerSample == 8 || f.BitsPerSample == 16 || f.BitsPerSample == 24 || f.BitsPerSample == 32) &&
           f.Channels >= 1 && f.BlockAlign == f.Channels * f.BitsPerSample / 8;
}

// Why the file lacks bytes its RIFF header counts; empty when they are all there.
std::string CutOff(const std::string& aFileName)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(aFileName.c_str(), "rb"), &std::fclose);
    uint8_t head[8] = {};
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(aFileName, ec);
    if (!f || ec || std::fread(head, 1, sizeof head, f.get()) != sizeof head || std::memcmp(head, "RIFF", 4) != 0)
        return {};
    const uint64_t counted =
        8 + (uint64_t(head[4]) | uint64_t(head[5]) << 8 | uint64_t(head[6]) << 16 | uint64_t(head[7]) << 24);
    if (bytes >= counted)
        return {};
    return "is cut off: " + std::to_string(bytes) + " of its " + std::to_string(counted) +
           " bytes are there, and the sound ends early";
}

}   // namespace

bool TMyAVILoad::Open(const std::string& aFileName, std::string& aWhy)
{
    *this = TMyAVILoad{};
    avi = TAviFile::Open(aFileName, aWhy);
    if (!avi)
        return false;
    damage = CutOff(aFileName);
    const bool cut = !damage.empty();
    if (!avi->IndexFault().empty())
        NoteDamage("its index (idx1) " + avi->IndexFault() + "; the sound is read from its chunks in their order");
    const TWaveFormat& f = avi->Format();
    const TAviStreamInfo& info = avi->StreamInfo();
    scale = info.Scale;
    rate = info.Rate;
    if (f.SamplesPerSec == 0 || f.Channels == 0 || (!info.TimingMissing && (scale <= 0 || rate <= 0))) {
        aWhy = "holds sound without a rate or channels";
        return false;
    }
    if (info.TimingMissing) {
        NoteDamage("has no timing in its stream header (scale or rate 0), so its length is taken from the sound it "
                   "holds");
        // A stream sample of PCM is one block, one frame.
        scale = 1;
        rate = f.SamplesPerSec;
    }
    numSamples = info.TimingMissing ? 0 : FrameOf(info.Length);
    if (f.FormatTag == WaveFormatPcm) {
        if (!PlainPcm(f)) {
            aWhy = "holds PCM sound of " + std::to_string(f.BitsPerSample) + " bits in blocks of " +
                   std::to_string(f.BlockAlign) + " bytes, which cannot be read";
            return false;
        }
        // The chunks hold the frames; a stream header that counts others would add silence or
        // hide sound.
        const int64_t held = FrameOf(HeldStreamSamples());
        if (!info.TimingMissing && numSamples != held && !cut)
            NoteDamage("counts " + std::to_string(numSamples) + " sample frames in its stream header, but holds " +
                       std::to_string(held));
        numSamples = held;
    } else {
        std::unique_ptr<TAudioDecoder> decoder = TAudioDecoder::OpenAnyCodec(f, aWhy);
        if (!decoder) {
            aWhy = "holds sound that no codec reads: " + aWhy;
            return false;
        }
        if (TAviChunk first; avi->Read(first)) {
            aWhy = decoder->CheckFirstPacket(first.Data);
            avi->Seek(0);
            if (!aWhy.empty())
                return false;
        }
        if (info.TimingMissing) {
            // Only decoding tells how many frames the chunks hold; spread over the stream samples
            // they span, that gives the stream's positions their time.
            std::unique_ptr<TAudioDecoder> counter = TAudioDecoder::OpenAnyCodec(f, aWhy);
            const int64_t held = HeldStreamSamples();
            scale = counter ? DecodedFrames(*counter) : 0;
            rate = int64_t(f.SamplesPerSec) * std::max<int64_t>(held, 1);
        }
        // The stream header's length may claim anything; the chunks say what the file holds.
        const int64_t held = FrameOf(HeldStreamSamples());
        if (numSamples > held && held > 0) {
            if (!cut)
                NoteDamage("counts " + std::to_string(numSamples) + " sample frames in its stream header, but holds " +
                           std::to_string(held));
            numSamples = held;
        } else if (numSamples <= 0) {
            numSamples = held;
        }
        acm = std::make_unique<TMyACMLoad>();
        const bool wholeChunks = decoder->WholePackets();
        acm->Start(std::make_unique<TAviChunkSource>(*avi, wholeChunks), std::move(decoder));
    }
    if (numSamples <= 0) {
        aWhy = "holds no sound";
        return false;
    }
    return true;
}

void TMyAVILoad::NoteDamage(const std::string& aWhy) { damage += (damage.empty() ? "" : "; ") + aWhy; }

int64_t TMyAVILoad::HeldStreamSamples()
{
    // A chunk of compressed sound is one block, or as many as its bytes fill.
    const int64_t block = std::max<int64_t>(avi->Format().BlockAlign, 1);
    int64_t end = 0;
    TAviChunk chunk;
    while (avi->Read(chunk))
        end = std::max(end, chunk.Start + std::max<int64_t>(int64_t(chunk.Data.size()) / block, 1));
    avi->Seek(0);
    return end;
}

int64_t TMyAVILoad::DecodedFrames(TAudioDecoder& aDecoder)
{
    const int64_t channels = std::max<int64_t>(avi->Format().Channels, 1);
    int64_t frames = 0;
    std::vector<int16_t> pcm;
    TAviChunk chunk;
    while (avi->Read(chunk)) {
        pcm.clear();
        aDecoder.Decode(chunk.Data, pcm);   // a chunk the codec refuses adds nothing, as when it is played
        frames += int64_t(pcm.size()) / channels;
    }
    pcm.clear();
    aDecoder.Flush(pcm);
    avi->Seek(0);
    return frames + int64_t(pcm.size()) / channels;
}

int TMyAVILoad::BitsPerSample() const { return acm ? 16 : avi->Format().BitsPerSample; }
int TMyAVILoad::BlockAlign() const { return acm ? avi->Format().Channels * 2 : avi->Format().BlockAlign; }

int64_t TMyAVILoad::FrameOf(int64_t aStreamSample) const
{
    return std::llround((long double)aStreamSample * scale * avi->Format().SamplesPerSec / rate);
}

void TMyAVILoad::Silence()
{
    block.assign(1024, TStereoSample{0, 0});
    readIndex = 0;
}

int64_t TMyAVILoad::ChunkFrames(const TAviChunk& aChunk) const
{
    return int64_t(aChunk.Data.size()) / avi->Format().BlockAlign;
}

void TMyAVILoad::TakePcmChunk(const TAviChunk& aChunk, int64_t aFirst, int64_t aReadIndex)
{
    const TWaveFormat& f = avi->Format();
    const int64_t count = ChunkFrames(aChunk);
    block.resize(size_t(count));
    PcmToStereoSamples(aChunk.Data.data(), count * f.BlockAlign, f.BitsPerSample, f.Channels, block.data());
    blockFirst = aFirst;
    readIndex = aReadIndex;
}

void TMyAVILoad::NextPcmBlock()
{
    TAviChunk chunk;
    while (avi->Read(chunk))
        if (ChunkFrames(chunk) > 0) {
            TakePcmChunk(chunk, FrameOf(chunk.Start), 0);
            return;
        }
    blockFirst += int64_t(block.size());
    Silence();
}

void TMyAVILoad::SeekPcm(int64_t aFrame)
{
    const auto start = int64_t((long double)aFrame * rate / ((long double)scale * avi->Format().SamplesPerSec));
    TAviChunk chunk;
    if (avi->Seek(start))
        while (avi->Read(chunk)) {
            const int64_t first = FrameOf(chunk.Start);
            if (first + ChunkFrames(chunk) <= aFrame)
                continue;   // wholly before the frame: not converted
            TakePcmChunk(chunk, first, std::max<int64_t>(aFrame - first, 0));
            return;
        }
    blockFirst = aFrame;
    Silence();
}

void TMyAVILoad::SeekRequest(int64_t aFrame)
{
    aFrame = std::max<int64_t>(aFrame, 0);
    if (acm) {
        acm->SeekRequest(aFrame);
        return;
    }
    if (aFrame >= blockFirst && aFrame < blockFirst + int64_t(block.size())) {
        readIndex = aFrame - blockFirst;
        pendingSeek = -1;
        return;
    }
    pendingSeek = aFrame;
}

void TMyAVILoad::NextFrames(TStereoSample* aFrames, int64_t aCount)
{
    if (acm) {
        acm->NextFrames(aFrames, aCount);
        return;
    }
    if (pendingSeek >= 0) {
        const int64_t target = pendingSeek;
        pendingSeek = -1;
        SeekPcm(target);
    }
    while (aCount > 0) {
        if (readIndex >= int64_t(block.size()))
            NextPcmBlock();
        const int64_t n = std::min(aCount, int64_t(block.size()) - readIndex);
        std::copy_n(block.data() + readIndex, n, aFrames);
        readIndex += n;
        aFrames += n;
        aCount -= n;
    }
}
