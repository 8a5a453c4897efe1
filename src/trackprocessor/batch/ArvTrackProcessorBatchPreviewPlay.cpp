/*
 * Plays excerpts of the files' tracks through a small state machine: Play reads a block of the
 * current segment, converts it into the output buffer and offers that to the sink until the sink
 * refuses. Once a segment's last block is used up, NextSegment chooses the end of the same track,
 * the next track or, through NextFile, the next file. Changes for the window go into a ring,
 * stamped with the frames handed over so far, and DueShows gives them out by device position.
 * Jumps take the same way and are carried out in DueShows. A negative file index means that
 * nothing is playing.
 */
#include "ArvTrackProcessorBatchPreviewPlay.h"

#include <algorithm>
#include <cmath>

namespace {

// A line the user clicked travels through the ring like any change, marked as a jump.
constexpr int JumpToFileFlag = 0x10000000;
constexpr int JumpToTrackFlag = 0x20000000;
constexpr int JumpFlags = JumpToFileFlag | JumpToTrackFlag;
constexpr double MinFadeLevel = 0.00003;
// Enough for one block in each of the few passes a tick makes without the device filling up.
constexpr size_t ResampleTarget = 500;

}   // namespace

void TBatchPreviewEventRing::Push(int64_t aTime, TBatchPreviewTarget aTarget, int aValue)
{
    // When the write index catches up with the read index, the oldest entry is given up. Equal
    // indexes mean an empty ring, so one slot stays free and at most 999 entries wait.
    entries[size_t(write)] = {aTime, {aTarget, aValue}};
    write = (write + 1) % Size;
    if (write == read)
        read = (read + 1) % Size;
}

bool TBatchPreviewEventRing::PopDue(int64_t aPosition, TBatchPreviewShow& aShow)
{
    // Looking at the oldest entry is enough: the player's frame count only grows until Stop, which
    // clears the ring as well.
    if (read == write || entries[size_t(read)].Time > aPosition)
        return false;
    aShow = entries[size_t(read)].Show;
    read = (read + 1) % Size;
    return true;
}

void FadeBlock(std::span<TStereoSample> aBlock, double aStartLevel, double aEndLevel)
{
    const double startDb = 20 * std::log10(std::clamp(aStartLevel, MinFadeLevel, 1.0));
    const double endDb = 20 * std::log10(std::clamp(aEndLevel, MinFadeLevel, 1.0));
    const size_t n = aBlock.size();
    for (size_t i = 0; i < n; ++i) {
        // A block of one frame takes the end level, which avoids a division by zero. A fade from 0
        // to 1 over three frames runs through about -90.5, -45.2 and 0 dB.
        const double db = n > 1 ? startDb + (endDb - startDb) * double(i) / double(n - 1) : endDb;
        const float gain = float(std::pow(10.0, 0.05 * db));
        aBlock[i].Left *= gain;
        aBlock[i].Right *= gain;
    }
}

TBatchPreviewPlayer::TBatchPreviewPlayer(TBatchPreviewFiles& aFiles) : files(aFiles) {}

bool TBatchPreviewPlayer::Start()
{
    Stop();
    if (files.Count() == 0)
        return false;
    // Stop has left the index at -1, so this opens file 0. If that file fails to load, NextFile
    // stops the player and Running gives false.
    NextFile(-1);
    return Running();
}

void TBatchPreviewPlayer::Stop()
{
    if (fileIndex >= 0)
        files.Release(fileIndex);
    fileIndex = -1;
    trackIndex = 0;
    tracks.clear();
    resampler.reset();
    block.clear();
    blockUsed = blockPosition = outputUsed = 0;
    silence = 0;
    segmentEnded = false;
    played = 0;
    gaugeActive = false;
    lastGauge = -1;
    state = TState::Read;
    // The frame count starts again at 0, so entries stamped with the old count would come due at
    // the wrong time.
    events.Clear();
}

void TBatchPreviewPlayer::NextFile(int aIndex)
{
    if (fileIndex >= 0)
        files.Release(fileIndex);
    trackIndex = 0;
    Queue(TBatchPreviewTarget::StartGauge, 0);
    Queue(TBatchPreviewTarget::StopGauge, 0);
    gaugeActive = true;
    stopGaugeActive = false;
    fileIndex = aIndex < 0 ? fileIndex + 1 : aIndex;
    if (fileIndex >= files.Count()) {
        // Past the last file the preview starts over.
        fileIndex = -1;
        // The old file has been released above, and the index of -1 keeps the nested call from
        // releasing it a second time.
        if (files.Count() == 0)
            Stop();
        else
            NextFile(0);
        return;
    }
    Queue(TBatchPreviewTarget::FileList, fileIndex);
    if (!files.Load(fileIndex)) {
        Stop();
        return;
    }
    rate = files.Rate(fileIndex);
    frames = files.Frames(fileIndex);
    tracks = files.Tracks(fileIndex);
    // File frames used up per output frame. A file at 88,200 Hz with a speed ratio of 1 gives 2:
    // the resampler goes from 44,100 to 22,050, and a snippet of 10 seconds is 882,000 file
    // frames.
    const double factor = files.SpeedRatio(fileIndex) * rate / OutputRate;
    resampler.reset();
    if (factor != 1.0) {
        resampler = std::make_unique<TWavResample>();
        resampler->SetStereo(true);
        resampler->SetFromFrequency(OutputRate);
        resampler->SetToFrequency(int(std::rint(OutputRate / factor)));
        resampler->Init();
    }
    // A fifth of a second at the file's own rate, 8,820 frames at 44,100 Hz.
    block.assign(size_t(std::max(1, rate / 5)), TStereoSample{});
    blockUsed = blockPosition = 0;
    Queue(TBatchPreviewTarget::FileList, -1);
    snippet = int64_t(std::rint(double(seconds) * OutputRate * factor));
    if (tracks.empty())
        StartSegment(0, std::min(snippet, frames - 1));
    else
        StartSegment(tracks[0].Start, std::min(tracks[0].Start + snippet, tracks[0].Stop));
}

void TBatchPreviewPlayer::StartSegment(int64_t aStart, int64_t aEnd)
{
    segmentStart = readPosition = aStart;
    segmentEnd = aEnd;
}

void TBatchPreviewPlayer::NextSegment(int aIndex)
{
    // Counted in file frames like the block, so at 44,100 Hz it lasts five blocks. NextFile leaves
    // it alone, so the pause is also heard before the next file.
    silence = rate;
    if (aIndex < 0 && trackIndex < int(tracks.size())) {
        const TBatchTrackSpan& track = tracks[size_t(trackIndex)];
        // The end is played only if the first snippet was read in full and the last one starts
        // beyond it. With a snippet of 441,000, a track from 0 to 1,000,000 goes on at 559,000,
        // while one of 800,000 does not. After the end snippet the second test fails, and the next
        // track follows.
        if (readPosition >= track.Start + snippet && track.Stop - snippet > readPosition) {
            StartSegment(track.Stop - snippet, track.Stop);
            stopGaugeActive = true;
            return;
        }
    }
    stopGaugeActive = false;
    Queue(TBatchPreviewTarget::StartGauge, 0);
    Queue(TBatchPreviewTarget::StopGauge, 0);
    trackIndex = aIndex < 0 ? trackIndex + 1 : aIndex;
    // A file without tracks also comes through here after its single segment, as index 1 is past
    // an empty list.
    if (trackIndex >= int(tracks.size())) {
        NextFile(-1);
        return;
    }
    Queue(TBatchPreviewTarget::TrackList, trackIndex);
    const TBatchTrackSpan& track = tracks[size_t(trackIndex)];
    StartSegment(track.Start, std::min(track.Start + snippet, track.Stop));
}

bool TBatchPreviewPlayer::ReadBlock()
{
    const int64_t length = int64_t(block.size());
    blockPosition = 0;
    if (silence > 0) {
        std::fill(block.begin(), block.end(), TStereoSample{});
        blockUsed = block.size();
        silence -= length;
        return true;
    }
    const bool last = readPosition >= segmentEnd - length;
    int64_t n = length;
    // Shortens the last but one read so that the final block is a full one and the fade-out has
    // its whole length. With blocks of 100 and a segment from 0 to 250, the reads start at 0, 100
    // and 150 and take 100, 50 and 100 frames.
    if (!last && readPosition + length > segmentEnd - length)
        n = segmentEnd - length - readPosition;
    n = std::max<int64_t>(n, 2);
    const bool first = readPosition == segmentStart;
    const int64_t got = files.Read(fileIndex, readPosition, std::span(block).first(size_t(n)));
    // The read position stays where it is, so unless this was the segment's last block, the next
    // call asks for the same frames again.
    if (got <= 0) {
        std::fill(block.begin(), block.end(), TStereoSample{});
        blockUsed = block.size();
    } else {
        blockUsed = size_t(got);
        readPosition += got;
    }
    const std::span<TStereoSample> read(block.data(), blockUsed);
    if (first)
        FadeBlock(read, 0.0, 1.0);
    if (last)
        FadeBlock(read, 1.0, 0.0);
    if (gaugeActive && segmentEnd > segmentStart) {
        const int p = int(std::rint(double(readPosition - segmentStart) / double(segmentEnd - segmentStart) * 100));
        if (p != lastGauge) {
            lastGauge = p;
            Queue(stopGaugeActive ? TBatchPreviewTarget::StopGauge : TBatchPreviewTarget::StartGauge, p);
        }
    }
    // The next segment follows once this block has been played: a new file gets a new buffer.
    segmentEnded = last;
    return got > 0;
}

bool TBatchPreviewPlayer::Convert()
{
    const std::span<const TStereoSample> rest(block.data() + blockPosition, blockUsed - blockPosition);
    const std::span<TStereoSample> room(output.data() + outputUsed, output.size() - outputUsed);
    if (resampler) {
        int64_t used = 0;
        const std::span<TStereoSample> wanted = room.first(std::min(room.size(), ResampleTarget));
        outputUsed += size_t(resampler->Process(rest, wanted, &used));
        blockPosition += size_t(used);
    } else {
        const size_t n = std::min(rest.size(), room.size());
        std::copy_n(rest.begin(), n, room.begin());
        outputUsed += n;
        blockPosition += n;
    }
    // The resampler may take input without giving output yet; Play then stays in Convert and
    // offers it the rest of the block.
    return outputUsed > 0;
}

void TBatchPreviewPlayer::Play(const TBatchPreviewSink& aSink)
{
    while (Running()) {
        // The state and the output buffer outlast the call, so after a refused write the next call
        // resumes with the same frames.
        switch (state) {
        case TState::Read:
            if (segmentEnded) {
                segmentEnded = false;
                NextSegment(-1);
                if (!Running())
                    return;
            }
            if (!ReadBlock() && aSink.Poll)
                aSink.Poll();
            if (!Running())
                return;
            state = TState::Convert;
            break;
        case TState::Convert:
            if (blockPosition >= blockUsed) {
                state = TState::Read;
                break;
            }
            if (Convert())
                state = TState::Write;
            break;
        case TState::Write:
            if (outputUsed == 0)
                return;
            if (!aSink.Write(std::span<const TStereoSample>(output.data(), outputUsed)))
                return;   // full: the same frames again on the next tick
            played += int64_t(outputUsed);
            outputUsed = 0;
            state = TState::Convert;
            break;
        }
    }
}

void TBatchPreviewPlayer::JumpToFile(int aLine) { Queue(TBatchPreviewTarget::FileList, aLine | JumpToFileFlag); }

void TBatchPreviewPlayer::JumpToTrack(int aLine) { Queue(TBatchPreviewTarget::TrackList, aLine | JumpToTrackFlag); }

std::vector<TBatchPreviewShow> TBatchPreviewPlayer::DueShows(int64_t aDevicePosition)
{
    std::vector<TBatchPreviewShow> shows;
    TBatchPreviewShow show;
    // A jump to a file that fails to load stops the player, which ends the loop.
    while (Running() && events.PopDue(aDevicePosition, show)) {
        // The sign is tested first because -1, the request to fill the track list, has all bits
        // set and would pass for a jump.
        if (show.Value >= 0 && (show.Value & JumpToFileFlag))
            NextFile(show.Value & ~JumpFlags);
        else if (show.Value >= 0 && (show.Value & JumpToTrackFlag))
            NextSegment(show.Value & ~JumpFlags);
        else
            shows.push_back(show);
    }
    return shows;
}
