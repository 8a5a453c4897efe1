#include "audiofiles/MP3StreamDecoder.h"

#include "audiofiles/MP3FileFrame.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The bytes frames may leave between them before the run counts as broken.
constexpr size_t MostGap = 4;

uint32_t HeaderAt(const uint8_t* aBytes)
{
    return uint32_t(aBytes[0]) << 24 | uint32_t(aBytes[1]) << 16 | uint32_t(aBytes[2]) << 8 | aBytes[3];
}

// Bytes of an ID3v2 tag (header and footer included) from its first ten bytes; 0 when they do
// not begin one.
size_t TagBytes(const uint8_t* aHead)
{
    if (std::memcmp(aHead, "ID3", 3) != 0 || aHead[3] == 0xFF || aHead[4] == 0xFF ||
        ((aHead[6] | aHead[7] | aHead[8] | aHead[9]) & 0x80) != 0)
        return 0;
    const size_t body = size_t(aHead[6]) << 21 | size_t(aHead[7]) << 14 | size_t(aHead[8]) << 7 | aHead[9];
    const bool footer = (aHead[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

}   // namespace

bool TMP3StreamDecoder::Open(std::string& aWhy)
{
    // Stereo until the first frame tells otherwise.
    decoder = TMP3Decoder::Open(2, aWhy);
    pending.clear();
    tagPossible = true;
    tagLeft = 0;
    locked = false;
    fed = 0;
    decodedFrames = 0;
    lostAt = -1;
    lostFrame = 0;
    firstDamage.clear();
    damagedPlaces = 0;
    values.clear();
    firstInfo = {};
    runFrequency = 0;
    frequency = 0;
    stereo = false;
    errorText.clear();
    return decoder != nullptr;
}

void TMP3StreamDecoder::Feed(std::span<const uint8_t> aBytes)
{
    if (!decoder)
        return;
    fed += int64_t(aBytes.size());
    for (const uint8_t byte : aBytes) {
        if (tagLeft > 0) {
            --tagLeft;
            continue;
        }
        pending.push_back(byte);
        if (!tagPossible)
            continue;
        // A stream may begin with a tag, whose bytes could pass for a frame header.
        if (pending.size() == 3 && std::memcmp(pending.data(), "ID3", 3) != 0) {
            tagPossible = false;
        } else if (pending.size() == 10) {
            tagPossible = false;
            if (const size_t tag = TagBytes(pending.data()); tag > 0) {
                tagLeft = tag - pending.size();
                pending.clear();
            }
        }
    }
    if (!tagPossible)
        TakeFrames(false);
}

std::vector<int16_t> TMP3StreamDecoder::TakeValues() { return std::exchange(values, {}); }

std::string TMP3StreamDecoder::Damage() const
{
    if (damagedPlaces <= 1)
        return firstDamage;
    return firstDamage + ", and is damaged at " + std::to_string(damagedPlaces - 1) +
           (damagedPlaces == 2 ? " more place" : " more places");
}

void TMP3StreamDecoder::NoteCut(size_t aAt, size_t aLength, size_t aFrameBytes)
{
    if (aFrameBytes >= aLength)
        return;
    const size_t cut = aLength - aFrameBytes;
    NoteDamage("lacks " + std::to_string(cut) + (cut == 1 ? " byte" : " bytes") + " of the MPEG frame at byte " +
               std::to_string(StreamByte(aAt)) + " (sample frame " + std::to_string(decodedFrames) + ")");
}

void TMP3StreamDecoder::NoteDamage(std::string aWhat)
{
    if (damagedPlaces++ == 0)
        firstDamage = std::move(aWhat);
}

void TMP3StreamDecoder::Finish()
{
    if (!decoder)
        return;
    tagPossible = false;
    TakeFrames(true);
    TMP3FrameInfo info;
    if (locked && pending.size() >= 4 && mp3decInfo(HeaderAt(pending.data()), info))
        NoteDamage("is cut off inside its last MPEG frame (sample frame " + std::to_string(decodedFrames) + ")");
    pending.clear();
    locked = false;
}

TMP3StreamDecoder::TRun TMP3StreamDecoder::RunAt(size_t aAt, bool aEnd) const
{
    TMP3FrameInfo info;
    if (pending.size() - aAt < 4 || !HeaderOfRun(aAt, info))
        return TRun::No;
    const size_t length = size_t(info.Length) + 4;
    if (pending.size() - aAt < length + MostGap + 4)
        return aEnd ? TRun::No : TRun::Unknown;
    TMP3FrameInfo next;
    for (size_t gap = 0; gap <= MostGap; ++gap)
        if (mp3decInfo(HeaderAt(&pending[aAt + length + gap]), next) && next.Frequency == info.Frequency &&
            next.Version == info.Version && next.Layer == info.Layer)
            return TRun::Yes;
    return TRun::No;
}

bool TMP3StreamDecoder::HeaderOfRun(size_t aAt, TMP3FrameInfo& aInfo) const
{
    return mp3decInfo(HeaderAt(&pending[aAt]), aInfo) && size_t(aInfo.Length) + 4 <= MaxFrameBytes &&
           (!locked || aInfo.Frequency == runFrequency);
}

void TMP3StreamDecoder::TakeFrames(bool aEnd)
{
    size_t at = 0;
    while (decoder && pending.size() - at >= 4) {
        TMP3FrameInfo info;
        if (!HeaderOfRun(at, info)) {
            if (locked) {
                // Frames may leave a few bytes between them, as the file's index allows.
                if (!aEnd && pending.size() - at < MostGap + 4)
                    break;
                TMP3FrameInfo next;
                size_t gap = 1;
                while (gap <= MostGap && pending.size() - at >= gap + 4 && !HeaderOfRun(at + gap, next))
                    ++gap;
                if (gap <= MostGap && pending.size() - at >= gap + 4) {
                    at += gap;
                    continue;
                }
                // A header the run cannot read (free format, a reserved value) where the next
                // frame belongs stands for a frame like the first one, as the file's index has it.
                if (const uint32_t header = HeaderAt(&pending[at]);
                    MP3HeaderLike(header) && !mp3decInfo(header, info)) {
                    const size_t frameBytes = FrameBytes(at, size_t(firstInfo.Length) + 4, aEnd);
                    if (frameBytes == 0)
                        break;
                    // One place for the frame, however many bytes it lacks besides.
                    NoteDamage(
                        "holds a frame whose header gives no bit rate (free format) or a reserved value at byte " +
                        std::to_string(StreamByte(at)) + " (sample frame " + std::to_string(decodedFrames) + ")");
                    Decode(std::span(pending).subspan(at, frameBytes), firstInfo.Samples);
                    at += frameBytes;
                    continue;
                }
                // A run of another rate may begin right here.
                lostAt = StreamByte(at);
                lostFrame = decodedFrames;
                locked = false;
                continue;
            }
            ++at;
            continue;
        }
        const size_t length = size_t(info.Length) + 4;
        if (!locked) {
            // Any four bytes may look like a header: only one whose frame is followed by the
            // next header of the same kind, a few bytes apart at most, starts the run of frames.
            const TRun run = RunAt(at, aEnd);
            if (run == TRun::Unknown)
                break;
            if (run == TRun::No) {
                ++at;
                continue;
            }
            locked = true;
            if (lostAt >= 0 && StreamByte(at) > lostAt)
                NoteDamage("holds " + std::to_string(StreamByte(at) - lostAt) +
                           " bytes that are no MPEG audio at byte " + std::to_string(lostAt) + " (sample frame " +
                           std::to_string(lostFrame) + ")");
            lostAt = -1;
            // The frames of another rate are kept, as the file keeps them; the stream plays them
            // at its first rate.
            if (runFrequency != 0 && info.Frequency != runFrequency)
                NoteDamage("changes its sample rate from " + std::to_string(runFrequency) + " Hz to " +
                           std::to_string(info.Frequency) + " Hz at byte " + std::to_string(StreamByte(at)) +
                           " (sample frame " + std::to_string(decodedFrames) + ")");
            runFrequency = info.Frequency;
        }
        const size_t frameBytes = FrameBytes(at, length, aEnd);
        if (frameBytes == 0)
            break;
        if (frequency == 0) {
            firstInfo = info;
            frequency = info.Frequency;
            stereo = info.Channels == 2;
            if (!stereo)
                Renew();
        }
        NoteCut(at, length, frameBytes);
        const int64_t firstFrame = decodedFrames;
        // A frame that lacks bytes is noted already.
        if (!Decode(std::span(pending).subspan(at, frameBytes), info.Samples) && frameBytes == length)
            NoteDamage("holds a frame the decoder cannot read at byte " + std::to_string(StreamByte(at)) +
                       " (sample frame " + std::to_string(firstFrame) + ")");
        at += frameBytes;
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
}

size_t TMP3StreamDecoder::FrameBytes(size_t aAt, size_t aLength, bool aEnd) const
{
    if (pending.size() - aAt < aLength)
        return 0;
    if (pending.size() - aAt < aLength + MostGap + 4)
        return aEnd ? aLength : 0;
    TMP3FrameInfo next;
    for (size_t gap = 0; gap <= MostGap; ++gap)
        if (HeaderOfRun(aAt + aLength + gap, next))
            return aLength;
    for (size_t cut = MostGap; cut > 0; --cut) {
        const TRun run = RunAt(aAt + aLength - cut, aEnd);
        if (run == TRun::Unknown)
            return 0;
        if (run == TRun::Yes)
            return aLength - cut;
    }
    return aLength;
}

bool TMP3StreamDecoder::Decode(std::span<const uint8_t> aFrame, int32_t aSamples)
{
    if (!decoder)
        return true;
    const int64_t bytes = decoder->Process(aFrame, pcm);
    // As many frames as the header counts, whatever the decoder gave: a frame it rejects plays as
    // silence, so that the frames behind it keep their place.
    const size_t wanted = size_t(aSamples) * (stereo ? 2 : 1);
    const size_t got = std::min(size_t(std::max<int64_t>(bytes, 0)) / 2, wanted);
    values.insert(values.end(), pcm.begin(), pcm.begin() + std::ptrdiff_t(got));
    values.insert(values.end(), wanted - got, int16_t(0));
    decodedFrames += aSamples;
    if (bytes >= 0)
        return true;
    // The instance is spoilt by a frame it rejects; the next frame starts a fresh one.
    Renew();
    return false;
}

bool TMP3StreamDecoder::Renew()
{
    decoder = TMP3Decoder::Open(stereo ? 2 : 1, errorText);
    return decoder != nullptr;
}
