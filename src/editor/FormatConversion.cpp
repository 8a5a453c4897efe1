/*
 * Turns the choices of the rate, vinyl and speed controls into numbers and applies them to a
 * document. The three conversions fill a TDocumentResample and hand it to ResampleDocument, which
 * works on the samples. The format conversion then updates the document's own fields, while the
 * vinyl and speed ones leave Frequency alone, so that the changed number of frames is heard as a
 * changed speed. TPitchShift works differently: it sends the run's range block by block through a
 * borrowed transposer.
 */
#include "editor/FormatConversion.h"

#include "effects/transposer/DocumentResample.h"
#include "effects/transposer/WavTransposeBase.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <vector>

namespace {

constexpr std::array VinylRates = {16000, 33333, 45000, 78000};
constexpr std::array VinylSettings = {16, 33, 45, 78};
constexpr int64_t PitchBlock = 4096;

}   // namespace

int VinylRate(int aIndex) { return aIndex >= 0 && aIndex < VinylSpeedCount ? VinylRates[size_t(aIndex)] : 78000; }

int VinylSettingToIndex(int aValue, int aDefaultIndex)
{
    const auto* found = std::find(VinylSettings.begin(), VinylSettings.end(), aValue);
    return found == VinylSettings.end() ? aDefaultIndex : int(found - VinylSettings.begin());
}

int VinylIndexToSetting(int aIndex) { return VinylSettings[size_t(std::clamp(aIndex, 0, VinylSpeedCount - 1))]; }

int TransposerQualityIndex(int aValue) { return aValue >= 1 && aValue <= 3 ? aValue : 0; }

// An octave is 1200 cents and doubles the frequency: 12 semitones and 0 cents give 2.0, -12
// semitones give 0.5.
double PitchRatio(int aSemitones, int aCents) { return std::pow(2.0, (aSemitones * 100.0 + aCents) / 1200.0); }

int RateOfItem(const std::string& aText, int aFallback)
{
    std::string upper(aText);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // Without "HZ" the whole text is taken, so a bare "44100" works, while "44.1 kHz" leaves a K
    // and gives the fallback.
    const std::string number = upper.substr(0, upper.find("HZ"));
    // Digit groups may be written with a point or a comma ("22.050 Hz").
    std::string digits;
    for (char c : number)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c != '.' && c != ',' && !std::isspace(static_cast<unsigned char>(c)))
            return aFallback;
    // Nine digits stay below the largest 32-bit int, so std::stoi cannot throw here.
    if (digits.empty() || digits.size() > 9)
        return aFallback;
    return std::stoi(digits);
}

double SpeedPercent(int aFrequency, int aSource) { return double(aFrequency) / double(aSource) * 100.0; }

int SpeedTrackPosition(double aPercent)
{
    if (aPercent >= 100)
        return int(std::lround(std::min(aPercent, 200.0)));
    // The lower half of the bar is stretched: 50 % to 100 % covers positions 0 to 100, so 75 %
    // stands at 50. From 100 % on, position and percentage are equal.
    return int(std::lround((std::max(aPercent, 50.0) - 50.0) * 2.0));
}

double TrackPositionPercent(int aPosition) { return aPosition >= 100 ? aPosition : aPosition / 2.0 + 50.0; }

// The inverse of SpeedPercent: 200 % of 44100 gives 22050. The percentage must not be 0.
int SourceRateForPercent(int aFrequency, double aPercent) { return int(std::lround(aFrequency / (aPercent / 100.0))); }

TTaskResult ConvertDocumentFormat(TWav& aWav, const TFormatChoice& aChoice, const TSampleBufferSettings& aBuffers,
                                  TProgressSink& aSink, const std::string& aCaption, bool& aChanged)
{
    aChanged = false;
    if (aWav.NumSamples <= 0)
        return TTaskResult::Done();
    const bool toStereo = !aChoice.SourceStereo && aChoice.DestStereo;
    const bool toMono = aChoice.SourceStereo && !aChoice.DestStereo;
    if (aChoice.SourceRate != aChoice.DestRate || toStereo || toMono) {
        TDocumentResample settings;
        settings.InputRate = aChoice.SourceRate;
        settings.OutputRate = aChoice.DestRate;
        settings.Stereo = aChoice.DestStereo;
        settings.Channels = toMono     ? TDocumentResample::TChannels::Average
                            : toStereo ? TDocumentResample::TChannels::LeftToBoth
                                       : TDocumentResample::TChannels::Keep;
        settings.Caption = aCaption;
        // No field has been written yet, so after a stop or failure the document's description
        // still matches its old samples.
        if (TTaskResult result = ResampleDocument(aWav, settings, aBuffers, aSink); result != TTaskOutcome::Done)
            return result;
        aWav.Frequency = aChoice.DestRate;
        aWav.Stereo = aChoice.DestStereo;
        aWav.Store->SetPeaks(aWav.Stereo ? 2 : 1);
        aChanged = true;
    }
    if (aChoice.SourceBits != aChoice.DestBits) {
        aWav.BitsPerSample = aChoice.DestBits;
        aChanged = true;
    }
    if (aChoice.Float != aWav.Float) {
        aWav.Float = aChoice.Float;
        // 3 is the WAV format tag for IEEE float, 1 the one for PCM.
        aWav.FileFormat = aChoice.Float ? 3 : 1;
        aChanged = true;
    }
    return TTaskResult::Done();
}

TTaskResult ConvertVinylDocument(TWav& aWav, int aSourceIndex, int aPlayedIndex, const TSampleBufferSettings& aBuffers,
                                 TProgressSink& aSink, const std::string& aCaption)
{
    TDocumentResample settings;
    // A record made at 33 and played at 45 goes from 33333 to 45000, 1.35 times the frames, which
    // slows it down again at the unchanged Frequency.
    settings.InputRate = VinylRate(aSourceIndex);
    settings.OutputRate = VinylRate(aPlayedIndex);
    settings.Stereo = aWav.Stereo;
    settings.Caption = aCaption;
    return ResampleDocument(aWav, settings, aBuffers, aSink);
}

TTaskResult ConvertSpeedDocument(TWav& aWav, int aSource, TWavTransposerBaseStereo* aTransposer,
                                 const TSampleBufferSettings& aBuffers, TProgressSink& aSink,
                                 const std::string& aCaption)
{
    TDocumentResample settings;
    settings.InputRate = aWav.Frequency;
    // For a 44100 document and a Source of 22050 half the frames remain, which plays at 200 %, as
    // SpeedPercent has it.
    settings.OutputRate = aSource;
    settings.Stereo = aWav.Stereo;
    settings.Transposer = aTransposer;
    settings.Caption = aCaption;
    return ResampleDocument(aWav, settings, aBuffers, aSink);
}

TTaskResult TPitchShift::Run(TFilterRun& aRun)
{
    transposer.Reset();
    if (std::string why = transposer.Failure(); !why.empty())
        return TTaskResult::Failed(why);
    const TFrameRange range = aRun.Range();
    std::vector<TStereoSample> block(static_cast<size_t>(PitchBlock));
    // The first callback fills the block and the second hands out its frames, so the buffer must
    // not be smaller than the block length passed here.
    aRun.ProcessDelayedBlocks(
        {}, transposer.GetSampleDelay(), PitchBlock,
        [&](int64_t aFirst, int64_t aCount) {
            for (int64_t j = 0; j < aCount; ++j) {
                // Past the range the transposer's tail is flushed with silence.
                const int64_t at = aFirst + j;
                const TStereoSample in = at <= range.End ? aRun.ReadFrame(at) : TStereoSample{0, 0};
                transposer.ProcessFrame(in, block[size_t(j)]);
            }
            return true;
        },
        [&](int64_t j) { return block[size_t(j)]; });
    return aRun.Result();
}
