#pragma once
// The editor's conversions of a whole document without a window: its rate, resolution and
// channel count, the speed of a record played at the wrong turntable speed, the speed as if it
// had another rate (optionally with its pitch held), and a transposition by semitones and cents
// at the same length. Also the arithmetic of the speed and pitch controls.
#include "filterengines/base/ArvFilterFormRun.h"
#include "platform/TaskProgress.h"

#include <cstdint>
#include <string>

class TWavTransposerBaseStereo;
struct TSampleBufferSettings;
struct TWav;

// The turntable speeds of the vinyl sheet, in their order: 16, 33,3, 45 and 78 rpm.
inline constexpr int VinylSpeedCount = 4;
// The nominal rate of a speed's index: 16000, 33333, 45000, and 78000 for any other index.
int VinylRate(int aIndex);
// A speed as the settings file keeps it (16, 33, 45 or 78) and back; any other value is Default.
int VinylSettingToIndex(int aValue, int aDefaultIndex);
int VinylIndexToSetting(int aIndex);
// [Flags] TransposerQuality as the quality box's index: 1, 2 and 3 as such, anything else 0.
int TransposerQualityIndex(int aValue);
// The transposition of Semitones and Cents as a frequency ratio.
double PitchRatio(int aSemitones, int aCents);
// The rate an item such as "22050 Hz" names; Fallback when it names none.
int RateOfItem(const std::string& aText, int aFallback);

// The speed sheet: a document of Frequency played as if its rate were Source, in percent of its
// speed; the track bar's position (0..200 for 50 %..200 %) for a percentage and back; the source
// rate that gives a percentage.
double SpeedPercent(int aFrequency, int aSource);
int SpeedTrackPosition(double aPercent);
double TrackPositionPercent(int aPosition);
int SourceRateForPercent(int aFrequency, double aPercent);

// A format conversion: the document's format as the source groups show it, and the target.
struct TFormatChoice {
    int SourceRate = 44100, DestRate = 44100;
    int SourceBits = 16, DestBits = 16;
    bool SourceStereo = true, DestStereo = true;
    bool Float = false;   // the target's IEEE float flag
};

// Converts the document to the choice: a new rate or channel count through a new store, then
// the resolution and float flag, which apply when it is saved. Done with Changed telling whether
// anything changed; Cancelled or Failed leave the document exactly as it was.
TTaskResult ConvertDocumentFormat(TWav& aWav, const TFormatChoice& aChoice, const TSampleBufferSettings& aBuffers,
                                  TProgressSink& aSink, const std::string& aCaption, bool& aChanged);

// A record made at SourceIndex played at PlayedIndex (vinyl sheet indices): the document is
// resampled from the one nominal rate to the other and keeps its Frequency.
TTaskResult ConvertVinylDocument(TWav& aWav, int aSourceIndex, int aPlayedIndex, const TSampleBufferSettings& aBuffers,
                                 TProgressSink& aSink, const std::string& aCaption);

// The document played as if its rate were Source: its length grows by Source / Frequency and its
// Frequency stays. With a transposer (borrowed, set up by the caller with the ratio
// Source / Frequency) the pitch is held.
TTaskResult ConvertSpeedDocument(TWav& aWav, int aSource, TWavTransposerBaseStereo* aTransposer,
                                 const TSampleBufferSettings& aBuffers, TProgressSink& aSink,
                                 const std::string& aCaption);

// The transposition of a range in place at its length: each frame passes the transposer, whose
// delay is compensated and whose tail is flushed with silence up to the range's end.
class TPitchShift {
public:
    explicit TPitchShift(TWavTransposerBaseStereo& aTransposer) : transposer(aTransposer) {}
    TTaskResult Run(TFilterRun& aRun);

private:
    TWavTransposerBaseStereo& transposer;
};
