#pragma once
// The settings of a record transfer's pre-processing (inverse RIAA curve, turntable speed,
// equalisation curve, scale), shared by the editor, which runs it over a document, and the track
// processor, which runs it per track and keeps its own copy in its sessions.
#include <string>

class TCustomIniFile;
class TCustomIniReader;

struct TPreProcessSettings {
    bool iRIAA = false;
    int iRIAAvolume = -15;   // dB, -30..0
    bool Resample = false;
    int ResampleIndex = 0;             // 0 by percent, 1..12 a pair of turntable speeds
    int ResamplePercentX100 = 10000;   // 2000..50000 hundredths of a percent
    bool Equalization = false;
    int EqualizationType = 0;       // the plug-in's curve
    int EqualizationVolume = -15;   // dB, -30..0
    bool EqualizationRumbleFilter = false;
    bool AutoScale = false;
    int AutoScalePercent = 90;   // 1..100 % of full scale; -1 in the track processor, which scales by itself

    // Every value inside the range its control offers.
    void Limit();
    bool operator==(const TPreProcessSettings&) const = default;
};

// Missing keys read as the defaults above.
TPreProcessSettings ReadPreProcessSettings(const TCustomIniReader& aIni, const std::string& aSection);
// The scale's two keys are written only for a percentage of 0 or more.
void WritePreProcessSettings(TCustomIniFile& aIni, const std::string& aSection, const TPreProcessSettings& aSettings);

// The speed pairs of the resampling list; index 0 is the percentage.
inline constexpr int ResampleChoices = 13;
// The pairs as the lists show them, indices 1..12; each list names index 0 itself.
inline constexpr const char* SpeedPairTexts[ResampleChoices - 1] = {
    "16 rpm --> 33 1/3 rpm", "16 rpm --> 45 rpm",     "16 rpm --> 78 rpm",     "33 1/3 rpm --> 16 rpm",
    "33 1/3 rpm --> 45 rpm", "33 1/3 rpm --> 78 rpm", "45 rpm --> 16 rpm",     "45 rpm --> 33 rpm",
    "45 rpm --> 78 rpm",     "78 rpm --> 16 rpm",     "78 rpm --> 33 1/3 rpm", "78 rpm --> 45 rpm"};
// Source speed / target speed of a pair: the factor by which the length grows; 0 for index 0.
double ResampleLengthFactor(int aIndex);
// The rate the document is taken to have, so that resampling it to its own rate corrects the speed.
int ResampleInputRate(int aFrequency, const TPreProcessSettings& aSettings);
