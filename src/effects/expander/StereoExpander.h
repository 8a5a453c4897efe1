#pragma once
// The stereo expander without its window: one setting blends each frame between its mid signal
// (both channels become the mean), the frame as it is, and its side signal alone.
#include "filterengines/base/FilterEngine.h"

#include <span>
#include <string>
#include <string_view>

class TCustomIniFile;
class TCustomIniReader;

// Section "StereoExpanderFilter", key "Value": the slider position.
constexpr int StereoExpanderMaximum = 100;
constexpr int StereoExpanderDefault = 50;
// The stored position held to 0 .. StereoExpanderMaximum.
int ReadStereoExpanderValue(const TCustomIniReader& aIni, const std::string& aSection);
void WriteStereoExpanderValue(TCustomIniFile& aIni, const std::string& aSection, int aValue);

// Why the expander cannot work on Channels: a mono document or a single channel; empty when it can.
std::string StereoExpanderRefusal(const TChannelChoice& aChannels);

class TStereoExpander {
public:
    // Position of a slider running from 0 to Maximum: 0 mono, half way unchanged, Maximum the
    // side signal alone.
    void SetPosition(int aPosition, int aMaximum = StereoExpanderMaximum);
    float Expansion() const noexcept { return expansion; }
    float Gain() const noexcept { return gain; }

    TStereoSample ExpandFrame(TStereoSample aFrame) const noexcept;
    void ProcessBlock(std::span<TStereoSample> aFrames) const noexcept;
    // The offline run over the range; both channels are rewritten. A run it refuses
    // (StereoExpanderRefusal) fails with the reason and writes nothing.
    TTaskResult Run(TFilterRun& aRun, std::string_view aProcessingText) const;

private:
    float expansion = 0.5f;
    float gain = 1;
};

// The offline run of Expander as an engine.
TFilterEngine StereoExpanderEngine(TStereoExpander aExpander, std::string aProcessingText);
