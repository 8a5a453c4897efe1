/*
 * Turns a run of frames of differing byte size into stereo float samples at any position. Open
 * decodes frame 0, which fixes samplesPerFrame, then walks the frame heads to fill offsets and
 * trims FNumSamples to what is there. A read goes from ReadSamples to BlockAtPosition, which
 * answers from the cache or lets FindFrame ready the decoder and DecodeFrameAt fill a block. The
 * decoder carries state from frame to frame, and decodedLast says which frame that state belongs
 * to. Faults found on the way are collected, and Retell rebuilds the error text from them.
 */
#include "audiofiles/WavLoadArvZOD.h"

#include "audiofiles/DamagedPlaces.h"

#include <algorithm>

namespace {

// What the saver writes into the header's format fields; the frames say how they were coded.
constexpr int32_t ZodHeaderBits = 16;

std::string FrameName(int64_t aIndex) { return "ZOD frame " + std::to_string(aIndex); }

}   // namespace

TWavLoadArvZOD::TWavLoadArvZOD() : frameBytes(size_t(ZodMaxFrameBytes)), cache(std::make_unique<TCache>())
{
    FFormatType = ArvFormatZod;
    FBitsPerSample = FBlockAlign = FSamplesPerBlock = 1;
}

bool TWavLoadArvZOD::AcceptFormat()
{
    if (FFormatType != ArvFormatZod)
        return RefuseKind("holds no ZOD frames");
    // Frames are read byte by byte, so a block of one byte is what the reads rely on.
    if (FBitsPerSample != ZodHeaderBits || FBlockAlign != 1 || FSamplesPerBlock != 1)
        return Fail("has ZOD fields that do not fit its frames");
    // Open goes on to decode frame 0 whatever the count is, so a header without frames is turned
    // away here.
    if (Header().NumFrames <= 0)
        return Fail("counts no ZOD frames");
    return true;
}

bool TWavLoadArvZOD::Open(const std::string& aFileName)
{
    if (!TWavLoadArv::Open(aFileName))
        return false;
    // Retell builds the text from scratch each time, so what the base class reported is kept apart
    // and put in front again.
    openText = ErrorText();
    notes.clear();
    damagedFrames.clear();
    unlikeFrames.clear();
    // Frame 0 begins at the data start. An entry is added once the head before it is read, so
    // offsets always holds one more entry than heads read.
    offsets.assign(1, 0);
    frame = 0;
    // A negative samplesPerFrame makes the next DecodeFrameAt take its frame as the model for all
    // others.
    decodedLast = brokenFrom = samplesPerFrame = -1;
    frameDecoder.Reset();
    if (const std::string why = DecodeFrameAt(0, cache->Victim()); !why.empty())
        return Fail(why);
    // The header keeps the rate in 16 bits; the frames name 96,000 Hz in full.
    if (frameDecoder.Frequency() > 0xFFFF && uint16_t(frameDecoder.Frequency()) == FFrequency)
        FFrequency = frameDecoder.Frequency();
    else if (frameDecoder.Frequency() != FFrequency)
        return Fail("has ZOD frames of " + std::to_string(frameDecoder.Frequency()) + " Hz where its header says " +
                    std::to_string(FFrequency) + " Hz");
    // The length is trimmed twice: here to the frames the header counts, and after the walk to the
    // frames that really begin in the file.
    if (const int64_t held = Header().NumFrames * samplesPerFrame; FNumSamples > held) {
        Note("counts " + std::to_string(FNumSamples) + " sample frames, more than its " +
             std::to_string(Header().NumFrames) + " ZOD frames hold");
        FNumSamples = held;
    }
    // Where the run of frames breaks off, the sound ends: the header's counts may claim more.
    std::string broken;
    const int64_t begun = WalkFrames(broken);
    if (const int64_t held = begun * samplesPerFrame; FNumSamples > held) {
        Note(broken + "; its " + std::to_string(begun) + " ZOD frames hold " + std::to_string(held) + " of its " +
             std::to_string(FNumSamples) + " sample frames");
        FNumSamples = held;
    }
    // offsets.back() is now the end of the last indexed frame or, after a break, the place where
    // the next one should have begun. Beyond the tag's start, it shows that frames reach into
    // those bytes.
    if (ID3v1().Enabled() && FDataOffset + offsets.back() > GetFileSize() - int64_t(TMP3ID3v1::Size)) {
        // The last bytes of the frames only look like a tag.
        ID3v1().Clear();
        ID3v1().SetEnabled(false);
    }
    return true;
}

int64_t TWavLoadArvZOD::WalkFrames(std::string& aBroken)
{
    // Only heads are read. When all are found, offsets has NumFrames + 1 entries, the last being
    // the end of the run. A final frame whose body is cut off still counts as begun; decoding it
    // finds that out.
    while (int64_t(offsets.size()) <= Header().NumFrames) {
        int body = 0;
        if (aBroken = ReadFrameHead(int64_t(offsets.size()) - 1, body); !aBroken.empty())
            return int64_t(offsets.size()) - 1;
        offsets.push_back(offsets.back() + ZodFrameHeadBytes + body);
    }
    return Header().NumFrames;
}

void TWavLoadArvZOD::Note(const std::string& aWhy)
{
    if (std::find(notes.begin(), notes.end(), aWhy) == notes.end())
        notes.push_back(aWhy);
    Retell();
}

// The binary search keeps the list ascending and free of duplicates, since a frame that has left
// the cache is decoded, and reported, again.
void TWavLoadArvZOD::NoteFrame(std::vector<int64_t>& aFrames, int64_t aIndex)
{
    const auto at = std::lower_bound(aFrames.begin(), aFrames.end(), aIndex);
    if (at != aFrames.end() && *at == aIndex)
        return;
    aFrames.insert(at, aIndex);
    Retell();
}

void TWavLoadArvZOD::Retell()
{
    // With openText "X" and notes "a" and "b" the result is "X; a; b"; without openText the file
    // name and a colon lead instead.
    std::string text = openText.empty() ? FileName() + ": " : openText + "; ";
    std::vector<std::string> parts = notes;
    const auto frames = [&parts](const std::vector<int64_t>& aFrames, const std::string& aOne,
                                 const std::string& aMany) {
        if (!aFrames.empty())
            parts.push_back(NameDamagedPlaces("ZOD frame", "ZOD frames", aFrames) +
                            (aFrames.size() == 1 ? aOne : aMany));
    };
    frames(damagedFrames, " is damaged and reads as silence", " are damaged and read as silence");
    frames(unlikeFrames, " is unlike the first one and reads as silence",
           " are unlike the first one and read as silence");
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : "; ") + parts[i];
    SetErrorText(text);
}

void TWavLoadArvZOD::Close()
{
    TWavLoadArv::Close();
    FBitsPerSample = 1;
    // Blocks are looked up by position alone, so any left here could answer for another file
    // opened later in this object.
    cache->Clear();
    offsets = {};
}

// Needs offsets[aIndex] to be known already. DecodeFrameAt reads the body straight after this
// call, relying on the file standing behind the head.
std::string TWavLoadArvZOD::ReadFrameHead(int64_t aIndex, int& aBodyBytes)
{
    SeekData(offsets[size_t(aIndex)]);
    if (ReadRaw(frameBytes.data(), ZodFrameHeadBytes) != ZodFrameHeadBytes)
        return "is cut off at " + FrameName(aIndex);
    if (!std::equal(ZodFrameMagic.begin(), ZodFrameMagic.end(), frameBytes.begin()))
        return "has no ZOD frame where frame " + std::to_string(aIndex) + " should begin";
    // The low byte comes first: 0x34 then 0x12 gives 0x1234, a body of 4,660 bytes.
    aBodyBytes = frameBytes[4] | frameBytes[5] << 8;
    return {};
}

std::string TWavLoadArvZOD::DecodeFrameAt(int64_t aIndex, TCache::TBlock& aBlock)
{
    int body = 0;
    if (std::string why = ReadFrameHead(aIndex, body); !why.empty())
        return why;
    if (ReadRaw(frameBytes.data() + ZodFrameHeadBytes, body) != body)
        return "is cut off inside " + FrameName(aIndex);
    const int got =
        frameDecoder.DecodeFrame(std::span(frameBytes).first(size_t(ZodFrameHeadBytes + body)), aBlock.Data);
    if (samplesPerFrame < 0) {
        // The first frame sets the length of every frame; its channels must be the header's.
        if (got == 0)
            return FrameName(aIndex) + " is too short to hold its flags";
        if (frameDecoder.Stereo() != FStereo)
            return "has ZOD frames of other channels than its header says";
        samplesPerFrame = got;
    }
    // The silence has the expected length, not the frame's own, so later frames keep their place
    // at index x samplesPerFrame. The reset keeps the odd frame's state out of the next one.
    if (got != samplesPerFrame || frameDecoder.Stereo() != FStereo) {
        NoteFrame(unlikeFrames, aIndex);
        std::fill_n(aBlock.Data.begin(), samplesPerFrame * (FStereo ? 2 : 1), 0.0f);
        frameDecoder.Reset();
    } else if (frameDecoder.Corrupt()) {
        NoteFrame(damagedFrames, aIndex);
    }
    // With 1,000 samples per frame, frame 2 covers 2,000 to 2,999.
    aBlock.First = aIndex * samplesPerFrame;
    aBlock.Last = aBlock.First + samplesPerFrame - 1;
    decodedLast = aIndex;
    return {};
}

// FindFrame turns away targets at or past brokenFrom, so a later call can only lower it.
// decodedLast is dropped because the decoder may just have been reset for a jump; a stale value
// would make the frame after it look ready to decode.
void TWavLoadArvZOD::BreakOff(int64_t aIndex, const std::string& aWhy)
{
    brokenFrom = aIndex;
    decodedLast = -1;
    Note(aWhy + "; from sample frame " + std::to_string(aIndex * samplesPerFrame) + " on it reads as silence");
}

int64_t TWavLoadArvZOD::FindFrame(int64_t aPosition, TCache::TBlock& aBlock)
{
    const int64_t target = aPosition / samplesPerFrame;
    auto broken = [&] { return brokenFrom >= 0 && target >= brokenFrom; };
    if (broken())
        return -1;
    while (int64_t(offsets.size()) <= target) {
        const int64_t i = int64_t(offsets.size()) - 1;
        int body = 0;
        if (const std::string why = ReadFrameHead(i, body); !why.empty()) {
            BreakOff(i, why);
            return -1;
        }
        offsets.push_back(offsets.back() + ZodFrameHeadBytes + body);
    }
    // Frame 0 has no predecessor, so an empty decoder is all it needs. A jump from frame 3 to
    // frame 7 decodes frame 6 first, while going on to frame 4 needs no preparation.
    if (target == 0) {
        frameDecoder.Reset();
    } else if (target != decodedLast + 1) {
        // The frame crossfades with the one before it: decode that one once, and drop its
        // samples, which lack their own warm-up.
        frameDecoder.Reset();
        if (const std::string why = DecodeFrameAt(target - 1, aBlock); !why.empty())
            BreakOff(target - 1, why);
        // Left filled, the block would later be found in the cache as a good copy of the frame
        // before the target.
        aBlock.First = aBlock.Last = -1;
    }
    // Asked again because decoding the frame before may have just broken the run.
    return broken() ? -1 : target;
}

const TWavLoadArvZOD::TCache::TBlock* TWavLoadArvZOD::BlockAtPosition()
{
    // A hit leaves the decoder and decodedLast alone, so after rereading an older block the next
    // new frame can still follow on directly.
    if (const TCache::TBlock* hit = cache->Find(position))
        return hit;
    TCache::TBlock& b = cache->Victim();
    const int64_t index = FindFrame(position, b);
    if (index < 0)
        return nullptr;
    frame = index;
    if (const std::string why = DecodeFrameAt(index, b); !why.empty()) {
        BreakOff(index, why);
        return nullptr;
    }
    return &b;
}

int64_t TWavLoadArvZOD::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    int64_t done = 0;
    while (done < aCount && position < FNumSamples) {
        const int64_t wanted = std::min(aCount - done, FNumSamples - position);
        const TCache::TBlock* b = BlockAtPosition();
        // The silence counts as delivered and position moves on, so callers get the full length.
        if (!b) {
            // No frame from here on can be reached.
            std::fill_n(aBuffer + done, wanted, TStereoSample{0.0f, 0.0f});
            done += wanted;
            position += wanted;
            break;
        }
        // A run ends with its block: at position 1,990 in a block ending at 1,999, at most 10
        // sample frames are copied before the next block is fetched.
        const int64_t run = std::min(wanted, b->Last - position + 1);
        const float* v = b->Data.data() + (position - b->First) * (FStereo ? 2 : 1);
        for (int64_t i = 0; i < run; ++i)
            aBuffer[done + i] = FStereo ? TStereoSample{v[2 * i], v[2 * i + 1]} : TStereoSample{v[i], v[i]};
        done += run;
        position += run;
    }
    return done;
}
