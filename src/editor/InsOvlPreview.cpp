/*
 * Plays a computed result straight to the output device, without rendering it to a store first.
 * The loop pulls a block of frames from the result, offers it to the device until it is taken, and
 * after each try tells the host how far the device has played. Two counts run side by side: next
 * is what has been handed over, position what the device reports as played.
 */
#include "editor/InsOvlPreview.h"

#include "devices/WavOut.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr int PreviewBlockFrames = 256;
constexpr int RetryMs = 10;
constexpr int PreviewTailFraction = 4;   // a quarter second

std::string OverlayDeviceReason(const TWavOut& aOutput, const char* aFallback)
{
    return aOutput.LastError().empty() ? aFallback : aOutput.LastError();
}

// Stops and closes the device on every way out of the preview.
class TOpenOutput {
public:
    explicit TOpenOutput(TWavOut& aOutput) : output(aOutput) {}
    ~TOpenOutput()
    {
        output.SetStart(false);
        output.SetOpen(false);
    }
    TOpenOutput(const TOpenOutput&) = delete;
    TOpenOutput& operator=(const TOpenOutput&) = delete;

private:
    TWavOut& output;
};

}   // namespace

TTaskResult PlayInsOvlPreview(TWavOut& aOutput, const TInsOvlPreviewDevice& aDevice, int aRate,
                              const TInsOvlResult& aResult, int64_t aNeedle, TInsOvlPreviewHost& aHost)
{
    // Bytes in one second of two channels: 16 bits at 44100 give 2 * 44100 * 2 = 176400.
    const int64_t second = int64_t(aDevice.Bits / 8) * aRate * 2;
    aOutput.SetDevNr(aDevice.Device);
    aOutput.SetFrequency(aRate);
    aOutput.SetBitsPerSample(aDevice.Bits);
    aOutput.SetChannels(2);
    aOutput.SetBufferSize(second);
    aOutput.SetPreProcessLimit(second);
    // Declared before the device is opened, so that a failed open or start also closes it.
    const TOpenOutput open(aOutput);
    aOutput.SetOpen(true);
    if (!aOutput.Open())
        return TTaskResult::Failed(OverlayDeviceReason(aOutput, "the device did not open"));
    aOutput.SetStart(true);
    if (!aOutput.Start())
        return TTaskResult::Failed(OverlayDeviceReason(aOutput, "the device did not start"));

    const int64_t first = std::clamp<int64_t>(aNeedle, 0, aResult.Length());
    std::array<TStereoSample, PreviewBlockFrames> block{};
    int64_t next = first;
    bool blockReady = false;
    for (;;) {
        if (!blockReady) {
            // Frames past the result's end read as silence, which pads the last block and feeds
            // the tail.
            for (int i = 0; i < PreviewBlockFrames; ++i)
                block[size_t(i)] = aResult.Frame(next + i);
            blockReady = true;
        }
        // A refused block is kept and offered again on the next turn, so no frame is skipped.
        const bool taken = aOutput.WriteFloat(block);
        if (taken) {
            next += PreviewBlockFrames;
            blockReady = false;
        }
        if (!aOutput.Start())
            return TTaskResult::Failed(OverlayDeviceReason(aOutput, "the device stopped"));
        // A busy sound server plays behind the position the device reports: the preview runs on
        // in silence for a moment past its end, so that its last frames are heard before the
        // device stops.
        const int64_t position = first + aOutput.GetPosition();
        const int64_t needle = std::min(position, aResult.Length());
        // At a rate of 44100 the tail is 11025 frames.
        const bool played = position >= aResult.Length() + aRate / PreviewTailFraction;
        if (!aHost.KeepPlaying(needle, taken || played ? 0 : RetryMs))
            return TTaskResult::Cancelled();
        if (played)
            return TTaskResult::Done();
    }
}
