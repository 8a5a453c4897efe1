#include "audiofiles/MP3FileFrame.h"

#include <cmath>
#include <limits>

namespace {

// Sync, a layer, and a bit-rate index that is not the forbidden one. The sync is 11 bits wide,
// so that MPEG-2.5 frames are found too.
bool LooksLikeHeader(uint8_t b1, uint8_t b2, uint8_t b3)
{
    return b1 == 0xFF && (b2 & 0xE0) == 0xE0 && (b2 & 0x06) != 0 && (b3 & 0xF0) != 0xF0;
}

}   // namespace

uint32_t TMP3FileFrame::NextHeader(int64_t aLimit)
{
    uint8_t b1 = cache.ReadByte(), b2 = cache.ReadByte(), b3 = cache.ReadByte();
    while (!cache.Eof() && cache.Position() - 3 <= aLimit) {
        const uint8_t b4 = cache.ReadByte();
        if (LooksLikeHeader(b1, b2, b3))
            return uint32_t(b1) << 24 | uint32_t(b2) << 16 | uint32_t(b3) << 8 | b4;
        b1 = b2;
        b2 = b3;
        b3 = b4;
    }
    return 0;
}

int64_t TMP3FileFrame::FindFirstFrame(int64_t aStart)
{
    constexpr int64_t Anywhere = std::numeric_limits<int64_t>::max();
    int64_t scan = aStart;
    for (;;) {
        cache.SetPosition(scan);
        const uint32_t h1 = NextHeader(Anywhere);
        if (h1 == 0)
            return -1;
        const int64_t first = cache.Position() - 4;
        scan = cache.Position();
        TMP3FrameInfo info[3];
        if (!mp3decInfo(h1, info[0]))
            continue;
        // The next two headers follow where the frames before them end, give or take 4 bytes.
        bool confirmed = true;
        int64_t expected = first + 4 + info[0].Length;
        for (int i = 1; i < 3 && confirmed; ++i) {
            cache.SetPosition(expected);
            const uint32_t h = NextHeader(expected + 4);
            confirmed = h != 0 && mp3decInfo(h, info[i]) && info[i].Frequency == info[0].Frequency &&
                        info[i].Samples == info[0].Samples;
            expected = cache.Position() + info[i].Length;
        }
        if (confirmed) {
            firstInfo = info[0];
            return first;
        }
    }
}

int64_t TMP3FileFrame::BuildIndex(int64_t aFirst, int64_t aEstimate)
{
    index.clear();
    index.reserve(size_t(std::clamp<int64_t>(aEstimate, 0, 2000000) + 10));
    vbr = false;
    damage.clear();
    int64_t total = 0;
    cache.SetPosition(aFirst);
    uint32_t header = NextHeader(aFirst);
    while (header != 0) {
        TEntry e;
        e.Offset = cache.Position() - 4;
        e.FirstSample = total;
        TMP3FrameInfo info;
        const bool readable = mp3decInfo(header, info);
        if (damage.empty() && !readable)
            damage = "holds a frame whose header gives no bit rate (free format) or a reserved value at byte " +
                     std::to_string(e.Offset) + " (sample frame " + std::to_string(total) + ")";
        else if (damage.empty() && info.Frequency != firstInfo.Frequency)
            damage = "changes its sample rate from " + std::to_string(firstInfo.Frequency) + " Hz to " +
                     std::to_string(info.Frequency) + " Hz at byte " + std::to_string(e.Offset) + " (sample frame " +
                     std::to_string(total) + ")";
        if (!readable)
            info = firstInfo;
        vbr = vbr || info.Bitrate != firstInfo.Bitrate;
        total += info.Samples;
        // A damaged length must not skip the frames behind it.
        const int64_t skip = std::min<int64_t>(info.Length, 3000);
        cache.SetPosition(e.Offset + 4 + skip);
        header = NextHeader(std::numeric_limits<int64_t>::max());
        e.Size = header != 0 ? cache.Position() - 4 - e.Offset : skip + 4;
        // Frames may leave a few bytes between them; more is a hole, and a last frame that runs
        // past the end of the file lost its end.
        const int64_t gap = e.Size - 4 - info.Length;
        if (damage.empty() && header != 0 && gap > 4)
            damage = "holds " + std::to_string(gap) + " bytes that are no MPEG audio at byte " +
                     std::to_string(e.Offset + 4 + info.Length) + " (sample frame " + std::to_string(total) + ")";
        else if (damage.empty() && header == 0 && e.Offset + 4 + info.Length > cache.Size())
            damage = "is cut off inside its last MPEG frame (sample frame " + std::to_string(e.FirstSample) + ")";
        index.push_back(e);
    }
    index.push_back({cache.Size(), 0, total});
    return Count();
}

bool TMP3FileFrame::Open(const std::string& aFileName, int64_t aAudioStart, std::string& aWhy)
{
    Close();
    if (!cache.Open(aFileName)) {
        aWhy = aFileName + ": cannot be read";
        return false;
    }
    firstFrame = FindFirstFrame(aAudioStart);
    if (firstFrame < 0) {
        Close();
        aWhy = aFileName + ": holds no MPEG audio (no three consecutive frames)";
        return false;
    }
    const double frameBytes = double(firstInfo.Samples) / firstInfo.Frequency * 1000.0 * firstInfo.Bitrate / 8.0;
    BuildIndex(firstFrame, std::llrint(double(cache.Size() - firstFrame) / frameBytes) + 1);
    position = 0;
    return true;
}

void TMP3FileFrame::Close()
{
    cache.Close();
    index.clear();
    firstFrame = -1;
    firstInfo = {};
    vbr = false;
    position = 0;
}

int64_t TMP3FileFrame::ReadFrame(uint8_t* aBuffer, int64_t aMax)
{
    if (Eof())
        return 0;
    const TEntry& e = index[size_t(position)];
    cache.SetPosition(e.Offset);
    ++position;
    return cache.Read(aBuffer, std::min(e.Size, aMax));
}

int64_t TMP3FileFrame::FrameOfSample(int64_t aSample, int64_t& aOffset)
{
    if (Count() <= 0) {
        aOffset = 0;
        return 0;
    }
    // The last frame starting at or before Sample; the closing entry is never chosen.
    const auto frames = index.begin() + Count();
    const auto after = std::upper_bound(index.begin(), frames, aSample, [](int64_t aValue, const TEntry& aEntry) {
        return aValue < aEntry.FirstSample;
    });
    position = after == index.begin() ? 0 : int64_t(after - index.begin()) - 1;
    aOffset = std::max<int64_t>(aSample - index[size_t(position)].FirstSample, 0);
    return position;
}
