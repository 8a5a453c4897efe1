#include "audiofiles/MP3FileFrame.h"

#include <cmath>
#include <limits>

namespace {

// The bytes frames may leave between them before the run counts as broken.
constexpr int64_t MostGap = 4;

}   // namespace

uint32_t TMP3FileFrame::NextHeader(int64_t aLimit)
{
    uint8_t b1 = cache.ReadByte(), b2 = cache.ReadByte(), b3 = cache.ReadByte();
    while (!cache.Eof() && cache.Position() - 3 <= aLimit) {
        const uint8_t b4 = cache.ReadByte();
        if (const uint32_t header = uint32_t(b1) << 24 | uint32_t(b2) << 16 | uint32_t(b3) << 8 | b4;
            MP3HeaderLike(header))
            return header;
        b1 = b2;
        b2 = b3;
        b3 = b4;
    }
    return 0;
}

int64_t TMP3FileFrame::FindRun(int64_t aStart, int aFollowers, int32_t aFrequency, TMP3FrameInfo& aInfo)
{
    constexpr int64_t Anywhere = std::numeric_limits<int64_t>::max();
    int64_t scan = aStart;
    for (;;) {
        cache.SetPosition(scan);
        const uint32_t h1 = NextHeader(Anywhere);
        if (h1 == 0)
            return -1;
        const int64_t first = cache.Position() - 4;
        scan = cache.Position() - 3;
        TMP3FrameInfo info[3];
        if (!mp3decInfo(h1, info[0]) || (aFrequency != 0 && info[0].Frequency != aFrequency))
            continue;
        // The next headers follow where the frames before them end, give or take 4 bytes.
        int64_t at = first;
        int i = 0;
        while (i < aFollowers && (at = Follower(at, info[i], info[i + 1])) >= 0)
            ++i;
        if (i == aFollowers) {
            aInfo = info[0];
            return first;
        }
    }
}

int64_t TMP3FileFrame::Follower(int64_t aAt, const TMP3FrameInfo& aInfo, TMP3FrameInfo& aNext)
{
    const int64_t expected = aAt + 4 + aInfo.Length;
    cache.SetPosition(expected);
    const uint32_t h = NextHeader(expected + MostGap);
    if (h == 0 || !mp3decInfo(h, aNext) || aNext.Frequency != aInfo.Frequency || aNext.Samples != aInfo.Samples)
        return -1;
    return cache.Position() - 4;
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
        const int64_t end = e.Offset + 4 + skip;
        // Frames may leave a few bytes between them.
        cache.SetPosition(end);
        header = NextHeader(end + MostGap);
        int64_t next = header != 0 ? cache.Position() - 4 : -1;
        // A header of another rate than this frame's starts frames of that rate only when the
        // next one follows where it says: on its own it is a damaged header, whose length would
        // skip good frames. The last frame of a run of another rate has no follower to show.
        if (TMP3FrameInfo other, follower;
            next >= 0 && mp3decInfo(header, other) && other.Frequency != info.Frequency) {
            if (Follower(next, other, follower) < 0) {
                header = 0;
                next = -1;
            } else {
                // The look at the follower moved on: the frame of the new rate is the next entry.
                cache.SetPosition(next + 4);
            }
        }
        if (header == 0 && end < cache.Size()) {
            // Damage: the run goes on at the first header that a next one confirms. Bytes cut
            // out of this frame put it a few bytes in front of the frame's end; anything past
            // the end that is no run of frames is a hole.
            TMP3FrameInfo found;
            next = FindRun(std::max(end - MostGap, e.Offset + 1), 1, 0, found);
            if (next >= 0) {
                cache.SetPosition(next);
                header = NextHeader(next);
            }
            if (damage.empty() && next >= 0 && next < end)
                damage = "lacks " + std::to_string(end - next) + (end - next == 1 ? " byte" : " bytes") +
                         " of the MPEG frame at byte " + std::to_string(e.Offset) + " (sample frame " +
                         std::to_string(e.FirstSample) + ")";
            else if (damage.empty() && next >= end)
                damage = "holds " + std::to_string(next - end) + " bytes that are no MPEG audio at byte " +
                         std::to_string(end) + " (sample frame " + std::to_string(total) + ")";
        }
        e.Size = next >= 0 ? next - e.Offset : skip + 4;
        // A last frame that runs past the end of the file lost its end.
        if (damage.empty() && next < 0 && end > cache.Size())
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
    // A first frame confirmed by two more.
    firstFrame = FindRun(aAudioStart, 2, 0, firstInfo);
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
