#include "audiofiles/MP3StreamDecoder.h"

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
        TakeFrames();
}

std::vector<int16_t> TMP3StreamDecoder::TakeValues() { return std::exchange(values, {}); }

std::string TMP3StreamDecoder::Damage() const
{
    if (damagedPlaces <= 1)
        return firstDamage;
    return firstDamage + ", and is damaged at " + std::to_string(damagedPlaces - 1) +
           (damagedPlaces == 2 ? " more place" : " more places");
}

void TMP3StreamDecoder::NoteDamage(std::string aWhat)
{
    if (damagedPlaces++ == 0)
        firstDamage = std::move(aWhat);
}

void TMP3StreamDecoder::TakeFrames()
{
    size_t at = 0;
    // A frame header of the run's rate at the pending byte Pos.
    const auto headerAt = [&](size_t aPos, TMP3FrameInfo& aInfo) {
        return mp3decInfo(HeaderAt(&pending[aPos]), aInfo) && size_t(aInfo.Length) + 4 <= MaxFrameBytes &&
               (frequency == 0 || aInfo.Frequency == frequency);
    };
    while (decoder && pending.size() - at >= 4) {
        TMP3FrameInfo info;
        if (!headerAt(at, info)) {
            if (locked) {
                // Frames may leave a few bytes between them, as the file's index allows.
                if (pending.size() - at < MostGap + 4)
                    break;
                TMP3FrameInfo next;
                size_t gap = 1;
                while (gap <= MostGap && !headerAt(at + gap, next))
                    ++gap;
                if (gap <= MostGap) {
                    at += gap;
                    continue;
                }
                lostAt = StreamByte(at);
                lostFrame = decodedFrames;
            }
            locked = false;
            ++at;
            continue;
        }
        const size_t length = size_t(info.Length) + 4;
        if (!locked) {
            // Any four bytes may look like a header: only one whose frame is followed by the
            // next header of the same kind, a few bytes apart at most, starts the run of frames.
            if (pending.size() - at < length + MostGap + 4)
                break;
            TMP3FrameInfo next;
            size_t gap = 0;
            while (gap <= MostGap &&
                   !(mp3decInfo(HeaderAt(&pending[at + length + gap]), next) && next.Frequency == info.Frequency &&
                     next.Version == info.Version && next.Layer == info.Layer))
                ++gap;
            if (gap > MostGap) {
                ++at;
                continue;
            }
            locked = true;
            if (lostAt >= 0) {
                NoteDamage("holds " + std::to_string(StreamByte(at) - lostAt) +
                           " bytes that are no MPEG audio at byte " + std::to_string(lostAt) + " (sample frame " +
                           std::to_string(lostFrame) + ")");
                lostAt = -1;
            }
        } else if (pending.size() - at < length) {
            break;
        }
        // Within the run a frame is decoded as soon as it is whole, so the last one of a
        // stream comes out too.
        if (frequency == 0) {
            frequency = info.Frequency;
            stereo = info.Channels == 2;
            if (!stereo)
                Renew();
        }
        if (!Decode(std::span(pending).subspan(at, length)))
            NoteDamage("holds a frame the decoder cannot read at byte " + std::to_string(StreamByte(at)) +
                       " (sample frame " + std::to_string(decodedFrames) + ")");
        at += length;
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
}

bool TMP3StreamDecoder::Decode(std::span<const uint8_t> aFrame)
{
    if (!decoder)
        return true;
    const int64_t bytes = decoder->Process(aFrame, pcm);
    if (bytes < 0) {
        // The instance is spoilt by a frame it rejects; the next frame starts a fresh one.
        Renew();
        return false;
    }
    values.insert(values.end(), pcm.begin(), pcm.begin() + bytes / 2);
    decodedFrames += bytes / (stereo ? 4 : 2);
    return true;
}

bool TMP3StreamDecoder::Renew()
{
    decoder = TMP3Decoder::Open(stereo ? 2 : 1, errorText);
    return decoder != nullptr;
}
