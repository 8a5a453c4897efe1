// The level meter of the master panel, fed with the newest frames the device plays.
#include "mainwindow/MainPlayback.h"

#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainWindowLink.h"

#include "controls/VclxAudioLevelVolumePanel.h"
#include "devices/PlayEngine.h"
#include "devices/WavOut.h"
#include "devices/WavOutFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A feed takes enough frames to cover its share of a second, within these bounds.
constexpr int FewestMeterFrames = 512;
constexpr int MostMeterFrames = 2048;
constexpr int MostPeekedFrames = 2047;
// Feeds closer together than this in play time add nothing.
constexpr int64_t MeterStepMs = 10;
constexpr int MeterFeedsPerSecond = 50;

}   // namespace

void TMainPlayback::UpdateLevelMeters(bool aReset)
{
    if (!window.Window().isVisible())
        return;
    if (aReset || !playEngine->Playing()) {
        audioLevelVolumePanel->Reset();
        if (displays)
            displays->ClearMini();
        return;
    }
    if (std::abs(playTime - meterLastTime) < MeterStepMs)
        return;
    meterLastTime = playTime;
    const int frequency = CurrentWav().Frequency;
    const int wanted = meterDivisor < 1 ? MostMeterFrames : frequency / meterDivisor;
    meterBlock.resize(size_t(std::min(std::clamp(wanted, FewestMeterFrames, MostMeterFrames), MostPeekedFrames)));
    if (!PlayingDevice().PeekFloat(meterBlock))
        return;
    if (displays)
        displays->FeedMini(meterBlock);
    // The meter's clock stands still within one feed, so only each channel's peak can move it.
    float left = 0, right = 0;
    for (const TStereoSample& frame : meterBlock) {
        left = std::max(left, std::fabs(frame.Left));
        right = std::max(right, std::fabs(frame.Right));
    }
    audioLevelVolumePanel->SetLevels(left, right);
}

TWavOut& TMainPlayback::PlayingDevice() const
{
    // While playback renders into a file, the file's device is the one that plays.
    return playFileDevice ? static_cast<TWavOut&>(*playFileDevice) : *output;
}

void TMainPlayback::ResetMeterFeed()
{
    meterLastTime = 0;
    meterDivisor = MeterFeedsPerSecond;
}
