/*
 * Moves the noise reduction's settings between the settings file, the filter and their displayed
 * form, and runs the filter offline over a range. RunFFTDNR configures and resets the filter,
 * feeds it frame by frame and writes each output frame back by the filter's delay, so the result
 * lines up with the input. FFTDNRFilterEngine wraps that run with a filter of its own.
 */
#include "filterengines/fftdnr/ArvFilterFFTDNREngine.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

TFFTDNRSettings ReadFFTDNRSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    const TFFTDNRSettings d;
    // Flags go through the same clamp: a stored 5 becomes 1 and reads as true, a stored -3 becomes
    // 0 and reads as false.
    const auto read = [&](const char* aKey, int aDefault, int aLow, int aHigh) {
        return std::clamp(aIni.ReadInteger(aSection, aKey, aDefault), aLow, aHigh);
    };
    TFFTDNRSettings s;
    s.Lowpass = read("Lowpass", d.Lowpass, 0, 1) != 0;
    s.LowpassFrequency = read("LowpassFrequency", d.LowpassFrequency, 4000, 96000);
    s.BandPassAttackTimeX10 = read("BandPassAttackTimeX10", d.BandPassAttackTimeX10, 1, 100);
    s.BandPassDecayTimeX10 = read("BandPassDecayTimeX10", d.BandPassDecayTimeX10, 10, 10000);
    s.BandPassHoldTimeX10 = read("BandPassHoldTimeX10", d.BandPassHoldTimeX10, 100, 10000);
    s.NoiseMinimum = read("NoiseMinimum", d.NoiseMinimum, -120, -80);
    s.ExtractNoise = read("ExtractNoise", d.ExtractNoise, 0, 1) != 0;
    return s;
}

void WriteFFTDNRSettings(TCustomIniFile& aIni, const std::string& aSection, const TFFTDNRSettings& aSettings)
{
    const TFFTDNRSettings& s = aSettings;
    aIni.WriteInteger(aSection, "Lowpass", s.Lowpass ? 1 : 0);
    aIni.WriteInteger(aSection, "LowpassFrequency", s.LowpassFrequency);
    aIni.WriteInteger(aSection, "BandPassAttackTimeX10", s.BandPassAttackTimeX10);
    aIni.WriteInteger(aSection, "BandPassDecayTimeX10", s.BandPassDecayTimeX10);
    aIni.WriteInteger(aSection, "BandPassHoldTimeX10", s.BandPassHoldTimeX10);
    aIni.WriteInteger(aSection, "NoiseMinimum", s.NoiseMinimum);
    aIni.WriteInteger(aSection, "ExtractNoise", s.ExtractNoise ? 1 : 0);
}

void ApplyFFTDNRSettings(TFFTDNRFilter& aEngine, const TFFTDNRSettings& aSettings)
{
    aEngine.Lowpass = aSettings.Lowpass;
    aEngine.SetLowpassFrequency(aSettings.LowpassFrequency);
    aEngine.SetBandPassAttackTime(aSettings.BandPassAttackTimeX10 / 10.0f);
    aEngine.SetBandPassDecayTime(aSettings.BandPassDecayTimeX10 / 10.0f);
    aEngine.SetBandPassHoldTime(aSettings.BandPassHoldTimeX10 / 10.0f);
    aEngine.SetNoiseMinimumDB(float(aSettings.NoiseMinimum));
    aEngine.ExtractNoise = aSettings.ExtractNoise;
}

TFFTDNRSettings FFTDNRSettingsOf(const TFFTDNRFilter& aEngine)
{
    TFFTDNRSettings s;
    s.Lowpass = aEngine.Lowpass;
    s.LowpassFrequency = aEngine.LowpassFrequency();
    // Rounding undoes the division by 10 in ApplyFFTDNRSettings: 0.1 ms has no exact float, yet
    // comes back as 1.
    s.BandPassAttackTimeX10 = int(std::lrint(aEngine.BandPassAttackTime() * 10));
    s.BandPassDecayTimeX10 = int(std::lrint(aEngine.BandPassDecayTime() * 10));
    s.BandPassHoldTimeX10 = int(std::lrint(aEngine.BandPassHoldTime() * 10));
    s.NoiseMinimum = int(std::lrint(aEngine.NoiseMinimumDB()));
    s.ExtractNoise = aEngine.ExtractNoise;
    return s;
}

TFFTDNRSettings FFTDNRSettingsAsShown(TFFTDNRSettings aSettings)
{
    // In the default rounding mode lrint takes ties to even, so 805 tenths (80.5 ms) become 800
    // and 815 become 820.
    const auto wholeMs = [](int aTenths) { return int(std::lrint(aTenths / 10.0)) * 10; };
    aSettings.BandPassDecayTimeX10 = wholeMs(aSettings.BandPassDecayTimeX10);
    aSettings.BandPassHoldTimeX10 = wholeMs(aSettings.BandPassHoldTimeX10);
    aSettings.LowpassFrequency = int(std::lrint(aSettings.LowpassFrequency / 100.0)) * 100;
    return aSettings;
}

TTaskResult RunFFTDNR(TFFTDNRFilter& aEngine, TFilterRun& aRun, int32_t aRate, const std::string& aText,
                      const std::function<void()>& aOnBlock)
{
    const TFrameRange range = aRun.Range();
    aEngine.SetStereo(aRun.Channels().Stereo);
    aEngine.SetFrequency(aRate);
    aEngine.Reset();
    // Asked for only after SetFrequency, which chooses the block size.
    const int64_t d = aEngine.GetDelaySize();
    // With Start 100000 at 44100 Hz, feeding begins at frame 11800. The loop includes i = End + d,
    // so frame End is written too. The write trails the read by d, so a frame has been read before
    // it is replaced.
    for (int64_t i = std::max<int64_t>(range.Start - 2 * int64_t(aEngine.Frequency()), 0); i <= range.End + d; ++i) {
        const TStereoSample out = aEngine.ProcessFrame(aRun.ReadFrame(i));
        if (i >= range.Start + d)
            aRun.WriteFrame(i - d, out);
        if (i % 4096 == 0) {
            // During the pre-roll i - d lies before the range, so the start of the range is
            // reported instead.
            if (!aRun.ReportProgress(aText, std::max(i - d, range.Start)))
                break;
            if (aOnBlock)
                aOnBlock();
        }
    }
    return aRun.Result();
}

TFilterEngine FFTDNRFilterEngine(const TFFTDNRSettings& aSettings, int32_t aRate, bool aStereo, bool aByPass,
                                 std::string aText)
{
    return [aSettings, aRate, aStereo, aByPass, text = std::move(aText)](TFilterRun& aRun) {
        // Built inside the lambda, so each call gets its own followers and delay line. RunFFTDNR
        // sets the rate again, but an unchanged rate returns early and leaves the settings applied
        // here alone.
        TFFTDNRFilter filter;
        filter.SetStereo(aStereo);
        filter.SetFrequency(aRate);
        ApplyFFTDNRSettings(filter, aSettings);
        filter.ByPass = aByPass;
        return RunFFTDNR(filter, aRun, aRate, text);
    };
}
