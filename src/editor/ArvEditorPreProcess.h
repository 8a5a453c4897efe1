#pragma once
// Pre-processing of a record transfer over a whole document, in a fixed order: the inverse RIAA
// curve of a transfer made without a phono pre-amplifier, resampling to the right turntable
// speed, another historical equalisation curve, and a scale to a target peak. The two curve steps
// run the program's RIAA plug-in; the settings live in the settings file and are read afresh for
// every run and every set-up. The track processor runs the single steps.
#include "platform/TaskProgress.h"
#include "trackprocessor/PreProcessSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;
class TFilterForm;
class TPluginFilterForm;
class TWavTmp;
struct TCfg;
struct TWav;

inline constexpr char PreProcessSection[] = "EditorPreProcess";
// The plug-in's file name among the catalogue's plug-ins.
inline constexpr char RiaaPluginName[] = "aurivestra_riaa";

// The plug-in's version text as this program reads it: the short name from its first digit on
// when the version's major number is below 2.
std::string RiaaVersionText(const std::string& aVersionText, const std::string& aShortName);
// The plug-in's version "M.mm" is 6.40 or later, compared as numbers.
bool RiaaVersionUsable(const std::string& aVersion);
// A text the plug-in hands out one character per parameter from Index on, ended by 0; at most
// 255 characters are read.
std::string ReadPluginText(TPluginFilterForm& aPlugin, int32_t aFirstIndex);

// One equalisation curve of the plug-in, with its description.
struct TPreProcessCurve {
    std::string Name, Description;
};

class TWavEditorPreProcess {
public:
    using TPluginMaker = std::function<std::unique_ptr<TFilterForm>(std::string& aWhy)>;

    TWavEditorPreProcess();
    ~TWavEditorPreProcess();

    TPreProcessSettings Settings;
    TWav* Document = nullptr;
    const TCfg* Cfg = nullptr;
    bool Valid = false;   // the plug-in is usable
    std::string PluginNotInstalledText;
    std::function<void(int aPercent)> OnProgress;
    // Where the resampling and the scale report and learn of a cancel; none: they run unseen.
    TProgressSink* Progress = nullptr;
    bool AllowShowProgress = true;
    bool ForceShowFilterWindow = false;
    bool ForceProgressBarMode = false;
    // Makes the plug-in's window; the catalogue's entry unless a caller puts another in.
    TPluginMaker MakePlugin;

    void ReadSettings(const TCustomIniReader& aIni, const std::string& aSection);
    void WriteSettings(TCustomIniFile& aIni, const std::string& aSection) const;
    void LoadSettings();
    // False when the settings file could not be written.
    bool SaveSettings() const;

    TTaskResult Run();
    // Single steps over the whole progress range.
    TTaskResult RunInverseRiaa() { return InverseRiaaStep(0, 100); }
    TTaskResult RunResample();
    TTaskResult RunEqualization() { return EqualizationStep(0, 100); }

private:
    // A step's own progress of 0..100 reported as its share of the run.
    class TStepProgress;

    TTaskResult InverseRiaaStep(int aStart, int aSpan);
    TTaskResult EqualizationStep(int aStart, int aSpan);
    // Curve 0 with Inverse undoes the recording curve, any curve without it equalises.
    TTaskResult CurveStep(const std::string& aCaption, int aCurve, int aLevel, bool aInverse, bool aRumble,
                          bool aCurveName, int aStart, int aSpan);
    TTaskResult ResampleStep(int aStart, int aSpan);
    TTaskResult VolumeScaleStep(int aStart, int aSpan);
    TTaskResult ExecuteFilter(TFilterForm& aForm, int aStart, int aSpan);
    // Runs Steps and puts the document's store back when it failed after the resampling.
    TTaskResult RestoringStore(const std::function<TTaskResult()>& aSteps);
    // False once the run is to stop.
    bool Report(const std::string& aCaption, int64_t aPosition, int aPercent, int& aShown);
    std::string Text(const std::string& aKey) const;

    // The document's store before the resampling replaced it, kept until the run's end.
    std::unique_ptr<TWavTmp> replaced;
};

// The equalisation curves the plug-in that MakePlugin makes offers, in its order, those without a
// name left out; none without the plug-in.
std::vector<TPreProcessCurve> ListEqualizationCurves(const TWavEditorPreProcess::TPluginMaker& aMakePlugin);
