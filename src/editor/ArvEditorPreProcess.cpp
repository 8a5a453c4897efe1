/*
 * Runs up to four processing steps over a document and stops at the first that does not end as
 * done. The curve steps create a plug-in form, set it up through numbered parameters and let it
 * work on the document's store. Resampling writes a new store and swaps it in, while scaling
 * rewrites the frames in place. The store that was swapped out waits in replaced until
 * RestoringStore either drops it or puts it back. Document must be set before a run; Cfg, Progress
 * and OnProgress may be left empty.
 */
#include "editor/ArvEditorPreProcess.h"

#include "effects/transposer/DocumentResample.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/CacheIniFile.h"
#include "foundation/Txtrsc.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpTempFiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

constexpr int MaxPluginText = 255;
constexpr int64_t ScaleReportFrames = 65536;

// Plug-in parameters.
constexpr int32_t ParCurveCount = 10, ParTextCurve = 91, ParName = 100, ParDescription = 200;
constexpr int32_t ParReset = -1, ParCurve = 11, ParLevel = 12, ParInverse = 13, ParRumble = 14;

}   // namespace

std::string RiaaVersionText(const std::string& aVersionText, const std::string& aShortName)
{
    // Old builds answered 0.xx or 1.xx and carried their version in the short name; a major
    // number is read whole, so that 10.00 stays itself.
    if (std::atoi(aVersionText.c_str()) > 1)
        return aVersionText;
    // A short name such as "Riaa 6.40" becomes "6.40". One without a digit becomes empty, which
    // RiaaVersionUsable refuses because it has no point.
    std::string version = aShortName;
    version.erase(version.begin(),
                  std::find_if(version.begin(), version.end(), [](unsigned char c) { return std::isdigit(c) != 0; }));
    return version;
}

bool RiaaVersionUsable(const std::string& aVersion)
{
    int major = 0, minor = 0;
    char dot = 0;
    const size_t point = aVersion.find('.');
    // All three parts must be read: "6" has no point and "6." lacks its minor number, so both are
    // refused.
    if (point == std::string::npos || std::sscanf(aVersion.c_str(), "%d%c%d", &major, &dot, &minor) != 3)
        return false;
    // "6.4" is 6.40: the minor part counts in hundredths.
    if (aVersion.size() - point - 1 == 1)
        minor *= 10;
    // "10.00" passes here, though as text it would sort before "6.40". "6.05" has two digits after
    // the point, so its minor part stays 5 and it fails.
    return major > 6 || (major == 6 && minor >= 40);
}

std::string ReadPluginText(TPluginFilterForm& aPlugin, int32_t aFirstIndex)
{
    std::string text;
    for (int i = 0; i < MaxPluginText; ++i) {
        const int32_t c = aPlugin.GetParameter(aFirstIndex + i);
        // A value above 255 does not fit one character and ends the text just as 0 does.
        if (c <= 0 || c > 255)
            break;
        text += char(c);
    }
    return text;
}

std::vector<TPreProcessCurve> ListEqualizationCurves(const TWavEditorPreProcess::TPluginMaker& aMakePlugin)
{
    std::vector<TPreProcessCurve> curves;
    std::string why;
    // An empty maker gives a null form, and the cast below turns both null and a form of another
    // type into null, so each of these cases ends in an empty list.
    const std::unique_ptr<TFilterForm> form = aMakePlugin ? aMakePlugin(why) : nullptr;
    auto* plugin = dynamic_cast<TPluginFilterForm*>(form.get());
    if (!plugin)
        return curves;
    const int count = plugin->GetParameter(10);
    for (int i = 0; i < count; ++i) {
        // The curve has to be selected first: the name and description parameters carry no curve
        // number of their own.
        plugin->SetParameter(91, i);
        if (std::string name = ReadPluginText(*plugin, 100); !name.empty())
            curves.push_back({std::move(name), ReadPluginText(*plugin, 200)});
    }
    return curves;
}

TWavEditorPreProcess::TWavEditorPreProcess()
    : MakePlugin([](std::string& aWhy) { return CreatePluginFilterForm(nullptr, RiaaPluginName, &aWhy); })
{
}

TWavEditorPreProcess::~TWavEditorPreProcess() = default;

std::string TWavEditorPreProcess::Text(const std::string& aKey) const
{
    // The text file is the one the set-up dialog uses. It is opened for each call, with the
    // language asked for anew.
    return TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arveditorpreprocessconfig.txr").GetText(aKey);
}

void TWavEditorPreProcess::ReadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    Settings = ReadPreProcessSettings(aIni, aSection);
}

void TWavEditorPreProcess::WriteSettings(TCustomIniFile& aIni, const std::string& aSection) const
{
    WritePreProcessSettings(aIni, aSection, Settings);
}

void TWavEditorPreProcess::LoadSettings() { ReadSettings(TCacheIniFile(ConfigFileName()), PreProcessSection); }

bool TWavEditorPreProcess::SaveSettings() const
{
    TCacheIniFile ini(ConfigFileName());
    WriteSettings(ini, PreProcessSection);
    return ini.UpdateFile();
}

TTaskResult TWavEditorPreProcess::Run()
{
    return RestoringStore([this] {
        TTaskResult result = TTaskResult::Done();
        // Once a step fails or is cancelled, the later ones are skipped and its result is the one
        // returned.
        const auto step = [&result](bool aWanted, const std::function<TTaskResult()>& aStep) {
            if (aWanted && result == TTaskOutcome::Done)
                result = aStep();
        };
        // Each step owns a fixed quarter of the progress, wanted or not: with the scale alone
        // switched on, the progress begins at 75.
        step(Settings.iRIAA, [this] { return InverseRiaaStep(0, 25); });
        step(Settings.Resample, [this] { return ResampleStep(25, 25); });
        step(Settings.Equalization, [this] { return EqualizationStep(50, 25); });
        step(Settings.AutoScale, [this] { return VolumeScaleStep(75, 25); });
        return result;
    });
}

TTaskResult TWavEditorPreProcess::RunResample()
{
    // Wrapped although it is a single step, because a successful ResampleStep leaves the old store
    // in replaced and RestoringStore is what empties it.
    return RestoringStore([this] { return ResampleStep(0, 100); });
}

TTaskResult TWavEditorPreProcess::RestoringStore(const std::function<TTaskResult()>& aSteps)
{
    // Noted before the steps run, since a successful resampling overwrites NumSamples and the old
    // store needs its old length back.
    const int64_t length = Document->NumSamples;
    const TTaskResult result = aSteps();
    // Moving it out leaves the member empty for the next run. It stays null when no resampling
    // succeeded, and then there is nothing to put back.
    std::unique_ptr<TWavTmp> old = std::move(replaced);
    if (!old || result == TTaskOutcome::Done)
        return result;   // a replaced store goes with Old
    // The document as it was before the resampling; what the curve steps wrote into it stays.
    const int peaks = Document->Store->Peaks();
    // The peaks are detached before the assignment to Store below destroys the resampled store.
    Document->Store->SetPeaks(0);
    old->SetPeaks(peaks);
    Document->Store = std::move(old);
    Document->NumSamples = length;
    return result;
}

TTaskResult TWavEditorPreProcess::ExecuteFilter(TFilterForm& aForm, int aStart, int aSpan)
{
    const bool windowsVisible = Cfg && Cfg->FilterWindowsVisible;
    aForm.SetProgressWindowEnabled(!windowsVisible);
    aForm.SetSampleRate(Document->Frequency);
    aForm.SetStereo(Document->Stereo);
    aForm.Job.Store = Document->Store.get();
    aForm.Job.RangeStart = 0;
    // The range includes its last frame: 1000 frames run from 0 to 999.
    aForm.Job.RangeEnd = Document->NumSamples - 1;
    aForm.Job.DocumentLength = Document->NumSamples;
    aForm.SetChannelEnabled(0, true);
    aForm.SetChannelEnabled(1, true);
    // The form is given this step's share of the run as its range, so the percentage it reports is
    // passed on without further scaling.
    aForm.SetProgressRange(aStart, aStart + aSpan);
    aForm.Job.OnProgress = [this](TFilterForm&, int aPercent) {
        if (OnProgress)
            OnProgress(aPercent);
    };
    // The filter's own window shows when the configuration asks for it and this run allows it, or
    // when it is forced. ForceProgressBarMode matters when the configuration wants filter windows
    // but this run does not show them: it turns back on the progress window switched off above.
    if ((windowsVisible && AllowShowProgress) || ForceShowFilterWindow)
        aForm.show();
    else if (ForceProgressBarMode)
        aForm.SetProgressWindowEnabled(true);
    if (aForm.Execute())
        return TTaskResult::Done();
    if (aForm.Cancelled())
        return TTaskResult::Cancelled();
    const TTaskResult& run = aForm.RunResult();
    // Execute has returned false here, so a run result that still says done is turned into a
    // failure; otherwise the next step would start.
    return run == TTaskOutcome::Done ? TTaskResult::Failed("the plug-in did not complete its run") : run;
}

TTaskResult TWavEditorPreProcess::InverseRiaaStep(int aStart, int aSpan)
{
    return CurveStep(Text("InverseRIAA"), 0, Settings.iRIAAvolume, true, false, false, aStart, aSpan);
}

TTaskResult TWavEditorPreProcess::EqualizationStep(int aStart, int aSpan)
{
    return CurveStep(Text("Equalization"), Settings.EqualizationType, Settings.EqualizationVolume, false,
                     Settings.EqualizationRumbleFilter, true, aStart, aSpan);
}

TTaskResult TWavEditorPreProcess::CurveStep(const std::string& aCaption, int aCurve, int aLevel, bool aInverse,
                                            bool aRumble, bool aCurveName, int aStart, int aSpan)
{
    std::string why;
    std::unique_ptr<TFilterForm> form = MakePlugin(why);
    auto* plugin = dynamic_cast<TPluginFilterForm*>(form.get());
    // A reason given by the maker wins over the general text.
    if (!plugin)
        return TTaskResult::Failed(why.empty() ? std::string(RiaaPluginName) + " is no filter plug-in" : why);
    std::string caption = aCaption;
    if (aCurveName) {
        // Selects the curve whose name is read for the caption. ParCurve, set further down, is a
        // separate parameter, so both are needed.
        plugin->SetParameter(ParTextCurve, aCurve);
        caption += " - " + ReadPluginText(*plugin, ParName);
    }
    plugin->setWindowTitle(QString::fromStdString(caption));
    plugin->SetParameter(ParReset, 0);
    plugin->SetParameter(ParCurve, aCurve);
    plugin->SetParameter(ParLevel, aLevel);
    plugin->SetParameter(ParInverse, aInverse ? 1 : 0);
    plugin->SetParameter(ParRumble, aRumble ? 1 : 0);
    const TTaskResult result = ExecuteFilter(*plugin, aStart, aSpan);
    // Written after every run, also a failed or cancelled one, which is why the result is held in
    // a variable first.
    plugin->SetParameter(ParReset, -1);
    return result;
}

bool TWavEditorPreProcess::Report(const std::string& aCaption, int64_t aPosition, int aPercent, int& aShown)
{
    // aShown belongs to the caller and starts at -1, so that 0 percent is reported too. A repeated
    // percentage returns without asking the sink, so a cancel is noticed when the number next
    // changes.
    if (aPercent == aShown)
        return true;
    aShown = aPercent;
    if (OnProgress)
        OnProgress(aPercent);
    // Without a sink, or with progress not allowed, the answer is true and the step runs on to its
    // end.
    return !Progress || !AllowShowProgress || Progress->Report({aCaption, aPosition, aPercent});
}

class TWavEditorPreProcess::TStepProgress final : public TProgressSink {
public:
    TStepProgress(TWavEditorPreProcess& aRun, int aStart, int aSpan) : run(aRun), start(aStart), span(aSpan) {}

    bool Report(const TTaskProgress& aProgress) override
    {
        // For a step with start 25 and span 25, its own 50 percent becomes 25 + lround(12.5) = 38
        // of the run.
        return run.Report(std::string(aProgress.Text), aProgress.Position,
                          start + int(std::lround(aProgress.Percent * span / 100.0)), shown);
    }

private:
    TWavEditorPreProcess& run;
    const int start, span;
    int shown = -1;
};

TTaskResult TWavEditorPreProcess::ResampleStep(int aStart, int aSpan)
{
    TWav& doc = *Document;
    auto fresh = std::make_unique<TWavTmp>();
    const TSampleBufferSettings buffers =
        Cfg ? TSampleBufferSettings{Cfg->TempFiles, Cfg->TempFileLimit, Cfg->WindowsWriteCache, Cfg->PathTemp}
            : TSampleBufferSettings{};
    if (!OpenSampleBuffer(*fresh, nullptr, buffers))
        return TTaskResult::Failed("no sample store could be opened for the resampled document");
    TDocumentResample settings;
    // The document keeps its Frequency. The speed change lies wholly in the input rate the old
    // frames are taken to have, so the result differs in length but not in sample rate.
    settings.InputRate = ResampleInputRate(doc.Frequency, Settings);
    settings.OutputRate = doc.Frequency;
    settings.Stereo = doc.Stereo;
    settings.Caption = Text("Resample");
    TStepProgress progress(*this, aStart, aSpan);
    TWavTmp& old = *doc.Store;
    const TTaskResult result = ResampleStore(old, doc.NumSamples, *fresh, settings, progress);
    // Up to here the document still has its old store and length, so leaving now needs no undoing;
    // the new store is freed with fresh.
    if (result != TTaskOutcome::Done)
        return result;
    // The new store takes over the view's peaks; the old one waits for the end of the run.
    fresh->SetPeaks(old.Peaks());
    old.SetPeaks(0);
    // The old store moves into replaced instead of being destroyed. NumSamples must follow at
    // once, because the later steps take their range from it.
    replaced = std::exchange(doc.Store, std::move(fresh));
    doc.NumSamples = ResampledLength(doc.NumSamples, settings.InputRate, settings.OutputRate);
    return result;
}

TTaskResult TWavEditorPreProcess::VolumeScaleStep(int aStart, int aSpan)
{
    TWav& doc = *Document;
    TWavTmp& store = *doc.Store;
    const int64_t n = doc.NumSamples;
    const std::string caption = Text("VolumeScale");
    int shown = -1;
    // aShare runs from 0 to 1 within this step: start 75, span 25 and share 0.5 give 87.5, shown
    // as 88.
    const auto report = [&](int64_t aAt, double aShare) {
        return Report(caption, aAt, int(std::lround(aStart + aShare * aSpan)), shown);
    };
    // The largest value either way: a negative peak clips as well as a positive one.
    float peak = 1.0f / 32767.0f;
    // The first pass only looks for the peak and fills the first half of the step's progress, the
    // second applies the gain and fills the other half. A cancel during this one leaves the frames
    // as they were. An empty document skips both loops, so n is never a zero divisor.
    for (int64_t i = 0; i < n; ++i) {
        if (i % ScaleReportFrames == 0 && !report(i, double(i) / n / 2))
            return TTaskResult::Cancelled();
        const TStereoSample f = store.GetFrame(i);
        peak = std::max(peak, std::abs(f.Left));
        if (doc.Stereo)
            peak = std::max(peak, std::abs(f.Right));
    }
    // A target of 90 percent and a peak of 0.45 give a gain of 2. As peak starts at 1/32767,
    // silence yields a finite gain instead of a division by zero.
    const float gain = float(Settings.AutoScalePercent * 0.01 / peak);
    for (int64_t i = 0; i < n; ++i) {
        if (i % ScaleReportFrames == 0 && !report(i, 0.5 + double(i) / n / 2))
            return TTaskResult::Cancelled();
        TStereoSample f = store.GetFrame(i);
        f.Left *= gain;
        // In mono the right channel copies the left, which the line above has already scaled.
        f.Right = doc.Stereo ? f.Right * gain : f.Left;
        store.PutFrame(i, f);
    }
    store.Flush();
    // Asked after the flush, so that a failure while the last frames are written out counts as
    // well.
    if (store.Aborted())
        return TTaskResult::Failed(WavTmpAbortedReason);
    report(n, 1.0);
    return TTaskResult::Done();
}
