/*
 * Carries out a track processor run: the tracks of the chosen range are brought one after another
 * into a sample store of their own, taken through the switched-on steps and saved under their
 * target names. Run checks the targets and counts the steps before ProcessTrack does the work,
 * while RunTrack handles one track alone. A track's samples come from the open document or from
 * its own file; a file track that needs no sample work can skip the store and only have its tags
 * written or its file copied. The steps hand on one job, and a stop asked for through any step's
 * sink ends up in cancelRequested, which they all share.
 */
#include "trackprocessor/TrackProcessorJob.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvLoadSaveTags.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "platform/SaveBeside.h"
#include "dsp/WavResample.h"
#include "effects/loudness/ArvLoudness.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/TxtRscAbstract.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Frames the resampler is given at a time; what it does not take is offered again. A divisor of
// the store's block, so that a step never straddles two of them.
constexpr int64_t ResampleInputBlock = 8192;

// The steps read and write their stores a block at a time; progress, the label and a cancel
// are looked at once per block.
constexpr int64_t BlockFrames = WavTmpBlockFrames;
using TFrameBlock = std::vector<TStereoSample>;
TFrameBlock NewBlock() { return TFrameBlock(size_t(BlockFrames)); }
static_assert(BlockFrames % ResampleInputBlock == 0);

// Frames appended to an empty store, written a whole block at a time.
class TBlockAppender {
public:
    // The store is only referred to and must outlive the appender. It must be empty too, because
    // the block numbers are worked out from the appender's own count, which starts at 0.
    explicit TBlockAppender(TWavTmp& aStore) : store(aStore) {}
    // Takes pieces of any length, so short reads and the resampler's uneven output need no care
    // from the caller. Frames stay in the block until it is full; without a closing Finish the
    // last partial block never reaches the store.
    void Append(std::span<const TStereoSample> aFrames)
    {
        while (!aFrames.empty()) {
            // The mask gives the place within the block and the shift by 16 below gives the
            // block's number. The two agree only for blocks of 65536 frames, so a change of block
            // size has to change both.
            const size_t at = size_t(count & (BlockFrames - 1));
            const size_t n = std::min(aFrames.size(), block.size() - at);
            std::copy_n(aFrames.begin(), n, block.begin() + ptrdiff_t(at));
            count += int64_t(n);
            aFrames = aFrames.subspan(n);
            // The count already includes the frames just copied, hence the minus one: when the
            // first block fills, count is 65536 and 65535 >> 16 gives block 0, not 1.
            if (at + n == block.size())
                store.WriteBlock(int32_t((count - 1) >> 16), block.data());
        }
    }
    // The last block, as far as it is filled, silence after.
    void Finish()
    {
        const size_t at = size_t(count & (BlockFrames - 1));
        // A count that ends on a block border has had its last block written by Append, and an
        // empty store gets no block at all.
        if (at == 0)
            return;
        // The tail still holds frames of the block before. With 70000 frames appended, 4464 lie in
        // block 1 and the other 61072 are set to silence here.
        std::fill(block.begin() + ptrdiff_t(at), block.end(), TStereoSample{0, 0});
        store.WriteBlock(int32_t(count >> 16), block.data());
    }
    // The frames really appended, without the silence Finish adds. Callers take the job's length
    // from this.
    int64_t Count() const { return count; }

private:
    TWavTmp& store;
    TFrameBlock block = NewBlock();
    int64_t count = 0;
};

// The label shows a load's percentage three spaces after its text, the other steps' one.
constexpr char LoadingGap[] = "  ";

// Rounds to the nearest whole number, so 2 of 3 gives 67. An empty total counts as finished, which
// also keeps the division from zero. The result may pass 100 if more arrives than was announced;
// TStepSink clamps it.
int Percent(int64_t aDone, int64_t aTotal)
{
    return aTotal > 0 ? int(std::lround(double(aDone) * 100.0 / double(aTotal))) : 100;
}

std::string Quoted(const std::string& aText) { return "\"" + aText + "\""; }

// Batch jobs on several threads write the one log file: each line goes in whole.
std::mutex& LogFileLock()
{
    // A local static is built once on first use, even when several threads get here together.
    static std::mutex lock;
    return lock;
}

// A tag the copy passes on: only one the user changed, switched on and not empty; otherwise
// switched off, so the file keeps its own.
template <typename TTag>
void PassedTag(const std::unique_ptr<TTag>& aTrackTag, TTag& aPassed)
{
    // All four conditions must hold. A tag that was changed and then emptied is therefore not
    // passed on either, and the copy keeps what the source file has.
    if (aTrackTag && aTrackTag->Modified() && aTrackTag->Enabled() && !aTrackTag->IsEmpty())
        aPassed.Assign(*aTrackTag);
    else
        aPassed.SetEnabled(false);
}

// Source copied to Target through a file beside it, so that a failed copy leaves Target as it
// was. Empty on success, else the reason.
std::string CopyFileBeside(const std::string& aSource, const std::string& aTarget)
{
    const fs::path target = ResolveSaveTarget(aTarget);
    std::string temp, why;
    // The temporary file is reserved beside the target so that the final replacement stays within
    // one folder and need not copy across drives.
    if (!ReserveBeside(target, ".tmp", temp, why))
        return why;
    // From here on every early return removes the temporary file; only the Keep after a successful
    // replacement calls that off.
    TRemoveFileOnExit removeTemp(temp);
    {
        // The streams live in a scope of their own so that both files are closed before the
        // replacement; Windows may refuse to move a file that is still open.
        std::ifstream in(aSource, std::ios::binary);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!in)
            return aSource + " cannot be read";
        out << in.rdbuf();
        // Flushed before the test, since an error of the last buffered bytes, such as a full disk,
        // would otherwise show only on closing, when nobody looks.
        out.flush();
        if (!out || in.bad())
            return temp + " cannot be written";
    }
    if (!ReplaceTarget(temp, target, why))
        return why;
    // The temporary name has become the target by now, so there is nothing left to remove.
    removeTemp.Keep();
    return {};
}

}   // namespace

void AppendTrackProcessorLog(const std::string& aLogFile, const std::string& aLine)
{
    // Write errors of the log never stop a run.
    const std::lock_guard guard(LogFileLock());
    // The file is opened and closed for each line, so lines from several runs can follow one
    // another and those already written survive a run that breaks off.
    std::ofstream log(aLogFile, std::ios::app);
    log << aLine << '\n';
}

// Maps a step's own percentage to the run's and asks the run's sink whether to go on.
class TTrackProcessorRunner::TStepSink final : public TProgressSink {
public:
    // From and To are the part of the step this sink covers. A step made of two passes uses two
    // sinks, 0 to 50 and 50 to 100, and so shows one rising percentage.
    TStepSink(TTrackProcessorRunner& aRun, std::string aCaption, int aFrom = 0, int aTo = 100)
        : run(aRun), caption(std::move(aCaption)), from(aFrom), to(aTo)
    {
    }
    // Returns false once a stop was asked for, and keeps doing so for every later sink of the run
    // until cancelRequested is cleared. The steps find out about a cancel by calling this
    // regularly.
    bool Report(const TTaskProgress& aProgress) override
    {
        // For a pass from 50 to 100 that is 40 percent through, this gives 50 + 50 * 40 / 100 =
        // 70.
        const int percent = from + (to - from) * std::clamp(aProgress.Percent, 0, 100) / 100;
        // The status text is sent only when the whole number changes, whereas the progress sink
        // below is asked at each call, so a cancel does not wait for the next percent.
        if (!caption.empty() && percent != shown && run.events.OnStatus)
            run.events.OnStatus(caption + " " + std::to_string(percent) + "%");
        shown = percent;
        if (run.events.Progress &&
            !run.events.Progress->Report({caption, aProgress.Position, run.OverallPercent(percent)}))
            run.cancelRequested = true;
        return !run.cancelRequested;
    }

private:
    TTrackProcessorRunner& run;
    std::string caption;
    int from, to;
    // No real percentage is -1, so the first report is shown even at 0.
    int shown = -1;
};

TTrackProcessorRunner::TTrackProcessorRunner(const TTrackProcessorSettings& aSettings,
                                             const TTrackProcessorTracks& aTracks, const TTrackOutputFormat& aFormat,
                                             const TCfg& aCfg, const TTxtRscAbstract& aTexts, TWav* aDocument,
                                             TEvents aEvents)
    : settings(aSettings), tracks(aTracks), format(aFormat), cfg(aCfg), texts(aTexts), document(aDocument),
      events(std::move(aEvents))
{
    // The steps and the step count go by these switches and by ResampleTarget, not by the settings
    // they are taken from here.
    const TPreProcessSettings& pre = settings.PreProcess;
    DoInverseRiaa = pre.iRIAA;
    // A speed of 100 % without a preset changes nothing and counts as off.
    DoSpeedCorrection = pre.Resample && (pre.ResampleIndex > 0 || pre.ResamplePercentX100 != 10000);
    // The speed is held in hundredths of a percent: 10000 is 100.00 % and off, 9950 is on. A
    // chosen preset counts as on whatever the percentage says.
    DoEqualization = pre.Equalization;
    DoResample = settings.Resample;
    ResampleTarget = {settings.ResampleFrequency, settings.ResampleBits, settings.ResampleStereo};
}

std::string TTrackProcessorRunner::Text(const char* aKey) const { return texts.GetText(aKey); }

// The track must exist, as the pointer is followed unchecked. Run and CheckTargets ask for it
// first; whoever calls RunTrack has to pass a number that has a track.
const TTrackProcessorTrack& TTrackProcessorRunner::Track(int aNumber) const { return *tracks.Track(aNumber); }

std::string TTrackProcessorRunner::TargetFile(int aNumber) const
{
    return TrackTargetFile(settings, Track(aNumber), aNumber, format.Extension);
}

std::string TTrackProcessorRunner::ExistingTargets() const
{
    std::vector<int> existing;
    for (int p = settings.FromTrack; p <= settings.ToTrack; ++p) {
        // The range is given in the numbers the user sees, the tracks are looked up counting from
        // 1. With a start number of 5, shown track 7 is track 3. The same conversion stands in
        // each loop over the range.
        const int number = p - settings.TrackStartNr + 1;
        // With an error code, exists reports a path it cannot look at as not there instead of
        // throwing.
        std::error_code ec;
        if (tracks.Track(number) && fs::exists(TargetFile(number), ec))
            existing.push_back(p);
    }
    return NumberRanges(existing);
}

bool TTrackProcessorRunner::AnyTags() const
{
    for (int p = settings.FromTrack; p <= settings.ToTrack; ++p) {
        const TTrackProcessorTrack* track = tracks.Track(p - settings.TrackStartNr + 1);
        if (track && ((track->ID3v1 && !track->ID3v1->IsEmpty()) || (track->ID3v2 && !track->ID3v2->IsEmpty())))
            return true;
    }
    return false;
}

// Looks at all targets before a sample is touched, so a clash in the last track does not come to
// light after the others were written. Paths are compared as spelled.
TTaskResult TTrackProcessorRunner::CheckTargets() const
{
    std::map<std::string, int> seen;
    for (int p = settings.FromTrack; p <= settings.ToTrack; ++p) {
        const int number = p - settings.TrackStartNr + 1;
        if (!tracks.Track(number))
            continue;
        const std::string target = TargetFile(number);
        // When the name is already in the map, nothing is added and the entry found holds the
        // earlier track. If tracks 2 and 5 both lead to a.wav, the reason names 2, 5 and a.wav.
        if (const auto [at, added] = seen.emplace(target, p); !added)
            return TTaskResult::Failed(Text("ErrSameTargetFile") + " " + std::to_string(at->second) + ", " +
                                       std::to_string(p) + ": " + target);
        // Only tracks cut from the document are refused its file as target. In file mode a track
        // may well be its own target, which is what SameFile is for.
        if (!settings.FileMode && document && !document->FileName.empty() && target == document->FileName)
            return TTaskResult::Failed(Text("ErrTargetIsSource") + " " + std::to_string(p) + ": " + target);
    }
    return TTaskResult::Done();
}

int TTrackProcessorRunner::OverallPercent(int aStepPercent) const
{
    if (stepsTotal <= 0)
        return 0;
    // The finished steps plus the running step's share, over all steps: with 2 of 5 done and the
    // third at 50 percent, 2.5 / 5 gives 50. Each step must raise stepsDone exactly as often as
    // TrackSteps counted it, or the display jumps or stops short.
    return std::clamp(int(std::lround((stepsDone + aStepPercent / 100.0) / stepsTotal * 100.0)), 0, 100);
}

std::string TTrackProcessorRunner::LogFileName() const
{
    // The file name is joined on directly, so PathSave has to end in a separator. Without a
    // PathSave there is no log file, whatever the settings say.
    return cfg.PathSave.empty() ? std::string() : cfg.PathSave + "Aurivestra.log";
}

void TTrackProcessorRunner::StartLogFile()
{
    logToFile = settings.LogFile && !LogFileName().empty();
    // With AppendLogFile the existing file is left as it is and no heading is written. Otherwise
    // each call starts the file anew, and RunTrack calls this for every track.
    if (!logToFile || AppendLogFile)
        return;
    // Write errors of the log never stop a run.
    const std::lock_guard guard(LogFileLock());
    std::ofstream log(LogFileName(), std::ios::trunc);
    log << "Aurivestra Track Processor LOGFILE\n\n";
}

void TTrackProcessorRunner::AddLogLine(const std::string& aText)
{
    const QLocale locale = StampLocale ? *StampLocale : QLocale::system();
    const QString when = locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    const std::string line = when.toStdString() + " " + aText;
    if (events.OnLog)
        events.OnLog(line);
    if (!logToFile)
        return;
    // A handler takes over the writing altogether, so a line is not written twice. The lock is not
    // held while it runs, and it may call AppendTrackProcessorLog itself.
    if (events.OnLogFileLine)
        events.OnLogFileLine(LogFileName(), line);
    else
        AppendTrackProcessorLog(LogFileName(), line);
}

void TTrackProcessorRunner::LogTrackStatus(const std::string& aText)
{
    // The prefix is made from the current track, so this can be used only after ProcessTrack has
    // set it. StartRun and EndRun speak for no track and use AddLogLine instead.
    const std::string line = TrackLogPrefix(settings, Track(current), current) + aText;
    if (events.OnStatus)
        events.OnStatus(line);
    AddLogLine(line);
}

// Logs the reason as well as returning it, so callers simply pass the result on and must not log
// it again. aKey is a text key, aDetail goes behind the text as it is.
TTaskResult TTrackProcessorRunner::Fail(const std::string& aKey, const std::string& aDetail)
{
    const std::string reason = aDetail.empty() ? Text(aKey.c_str()) : Text(aKey.c_str()) + " " + aDetail;
    LogTrackStatus(reason);
    return TTaskResult::Failed(reason);
}

int TTrackProcessorRunner::TrackSteps(int aNumber) const
{
    const TTrackProcessorTrack* track = tracks.Track(aNumber);
    if (!track)
        return 0;
    // The 2 are loading and saving. Scaling and syncing the final volume is done in one step and
    // counts once. With inverse RIAA, one filter repeated three times and a final scale this gives
    // 2 + 1 + 3 + 1 = 7.
    int steps = 2 + int(DoInverseRiaa) + int(DoSpeedCorrection) + int(DoEqualization) + int(DoResample) +
                int(track->Options.StartScale) + int(track->Options.FinalScale || track->Options.FinalSync);
    if (track->Options.UseFilters)
        for (const TTrackProcessorChainEntry& entry : track->Filters)
            if (!entry.FilterName.empty())
                steps += std::max(entry.RepeatCount, 0);
    return steps;
}

void TTrackProcessorRunner::CountSteps(int aFrom, int aTo)
{
    stepsTotal = 0;
    for (int p = aFrom; p <= aTo; ++p)
        stepsTotal += TrackSteps(p - settings.TrackStartNr + 1);
    stepsDone = 0;
}

TTaskResult TTrackProcessorRunner::Run()
{
    if (TTaskResult check = StartRun(); check != TTaskOutcome::Done)
        return check;
    TTaskResult result = TTaskResult::Done();
    // The flag is looked at before each track too, so a stop that arrives as a track finishes
    // keeps the next one from starting.
    for (int p = settings.FromTrack; p <= settings.ToTrack && !cancelRequested; ++p) {
        const int number = p - settings.TrackStartNr + 1;
        // Gaps in the numbering are passed over without a message.
        if (!tracks.Track(number))
            continue;
        result = ProcessTrack(number);
        // The first track that fails or is cancelled ends the whole run. Its result is kept, so
        // EndRun can tell a failure from a cancel.
        if (result != TTaskOutcome::Done)
            cancelRequested = true;
    }
    return EndRun(result);
}

TTaskResult TTrackProcessorRunner::StartRun()
{
    cancelRequested = false;
    samplesChanged = false;
    StartLogFile();
    AddLogLine(Text("Start_"));
    // This comes after the log was started so that the reason for refusing the run is in it.
    if (TTaskResult check = CheckTargets(); check != TTaskOutcome::Done) {
        AddLogLine(check.Reason());
        AddLogLine(Text("aborted"));
        return check;
    }
    CountSteps(settings.FromTrack, settings.ToTrack);
    return TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::EndRun(const TTaskResult& aResult)
{
    // The answer to this last report is ignored: the run is over and can no longer be stopped. It
    // is sent for aborted runs as well, so the display does not stay halfway.
    if (events.Progress)
        events.Progress->Report({{}, 0, 100});
    if (cancelRequested || aResult != TTaskOutcome::Done) {
        AddLogLine(Text("aborted"));
        // A failure keeps its reason. A run stopped between two tracks arrives here with Done and
        // is turned into Cancelled.
        return aResult == TTaskOutcome::Failed ? aResult : TTaskResult::Cancelled();
    }
    AddLogLine(Text("done"));
    return TTaskResult::Done();
}

// Does not check the targets or write the start and end lines of a run; a caller that needs those
// has to see to them. The progress covers this one track from 0 to 100.
TTaskResult TTrackProcessorRunner::RunTrack(int aNumber)
{
    cancelRequested = false;
    samplesChanged = false;
    StartLogFile();
    const int p = aNumber + settings.TrackStartNr - 1;
    CountSteps(p, p);
    const TTaskResult result = ProcessTrack(aNumber);
    // A stop that came too late to interrupt the last step is still reported as a cancel.
    return result == TTaskOutcome::Done && cancelRequested ? TTaskResult::Cancelled() : result;
}

TTaskResult TTrackProcessorRunner::ProcessTrack(int aNumber)
{
    // This must come first: the target name, the log prefix and the track's options are all looked
    // up through current.
    current = aNumber;
    if (events.OnTrack)
        events.OnTrack(current);
    // If no resampling settles the bit depth, the save is asked through Force16 to use at least 16
    // bits.
    atLeast16Bits = !settings.Resample;
    return settings.FileMode ? ProcessFileTrack() : ProcessRangeTrack();
}

TTaskResult TTrackProcessorRunner::ProcessRangeTrack()
{
    if (!document || !document->Store)
        return Fail("ErrNoDocument", {});
    TProcessJob job;
    const TTrackProcessorTrack& track = Track(current);
    // Start and Stop are both part of the track. The job is local, so its store goes when the
    // track is done, however it ended.
    TTaskResult result = CopyRangeToJob(job, track.Start, track.Stop);
    if (result == TTaskOutcome::Done)
        result = ProcessJob(job);
    if (result == TTaskOutcome::Done)
        result = SaveTrackJob(job);
    return result;
}

TTaskResult TTrackProcessorRunner::ProcessFileTrack()
{
    const TTrackProcessorTrack& track = Track(current);
    if (track.FileName.empty())
        return Fail("ErrNoTrackFile", {});
    TWav source;
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    // Opening can succeed and still give a reason, so why is looked at in the good case too.
    // Everything but OpenOk returns from here, and below the switch the loader can be used.
    switch (OpenAudioFile(track.FileName, source, loader, &why)) {
    case OpenOk:
        // Only the readable part of a damaged file opened: its track would come out cut short.
        if (!why.empty())
            return Fail("ErrSourceDamaged", Quoted(track.FileName) + ": " + why);
        break;
    case OpenUnsupportedExtensible:
        return Fail("ErrInvalidFileFormat", Quoted(track.FileName));
    case OpenNoLoader:
        return Fail("ErrReadFile", Quoted(track.FileName) + (why.empty() ? "" : ": " + why));
    default:
        return Fail("File", Quoted(track.FileName) + " " + Text("notfound"));
    }
    if (source.NumSamples <= 0)
        return Fail("ErrReadFile", Quoted(track.FileName));

    const std::string target = TargetFile(current);
    // Paths compare as they are spelled.
    const bool sameFile = track.FileName == target;
    // Entries without a name do nothing, so a chain made only of these still counts as empty.
    const bool noFilters =
        !track.Options.UseFilters ||
        std::none_of(track.Filters.begin(), track.Filters.end(), [](const auto& e) { return !e.FilterName.empty(); });
    // True only if no step would touch the samples and the file keeps its format; the audio need
    // not then be decoded and encoded again. File mode 0 always takes the full way.
    const bool shortcut = settings.TrackFileMode > 0 && !DoInverseRiaa && !DoSpeedCorrection && !DoEqualization &&
                          !DoResample && noFilters && !track.Options.StartScale && !track.Options.FinalScale &&
                          !track.Options.FinalSync && !settings.UseOutputFormat;
    if (shortcut) {
        // The loader is let go before anything is written, since the target may be the very file
        // it reads.
        loader.reset();
        return sameFile ? WriteTagsInPlace(target, source.FileType) : CopyWithNewTags(track.FileName, source.FileType);
    }
    // A file track keeps its own type and format only with a file mode above 0 and no output
    // format asked for; otherwise the run's format applies.
    const bool ownFormat = settings.TrackFileMode > 0 && !settings.UseOutputFormat;
    const int32_t fileType = ownFormat ? source.FileType : format.FileType;
    const int32_t fileFormat = ownFormat ? source.FileFormat : format.FileFormat;

    TProcessJob job;
    job.SameFile = sameFile;
    TTaskResult result = LoadFileToJob(job, *loader, source);
    // The samples are in the job by now. The source file has to be free before SaveFileJob, which
    // may write over it.
    loader.reset();
    if (result == TTaskOutcome::Done)
        result = ProcessJob(job);
    if (result == TTaskOutcome::Done)
        result = SaveFileJob(job, fileType, fileFormat);
    return result;
}

TTaskResult TTrackProcessorRunner::ProcessJob(TProcessJob& aJob)
{
    // The order matters. The final volume may leave its scaling pending in the job, and only the
    // resampling carries that out, so no step that reads the store may come between these two.
    // Steps that are switched off return Done at once.
    for (auto step : {&TTrackProcessorRunner::PreprocessJob, &TTrackProcessorRunner::StartVolumeJob,
                      &TTrackProcessorRunner::FilterChainJob, &TTrackProcessorRunner::FinalVolumeJob,
                      &TTrackProcessorRunner::ResampleStepJob}) {
        if (cancelRequested)
            return TTaskResult::Cancelled();
        if (TTaskResult result = (this->*step)(aJob); result != TTaskOutcome::Done)
            return result;
    }
    return cancelRequested ? TTaskResult::Cancelled() : TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::PreprocessJob(TProcessJob& aJob)
{
    const TPreProcessSettings& pre = settings.PreProcess;
    // The table sets the order: inverse RIAA, then speed, then equalization. The work itself is
    // done by the PreProcess handler on the job's own samples.
    const std::pair<bool, TPreProcessStep> steps[] = {{DoInverseRiaa, TPreProcessStep::InverseRiaa},
                                                      {DoSpeedCorrection, TPreProcessStep::Resample},
                                                      {DoEqualization, TPreProcessStep::Equalization}};
    for (const auto& [on, step] : steps) {
        if (!on)
            continue;
        std::string text;
        if (step == TPreProcessStep::InverseRiaa) {
            text = Text("PreprocessingInverseRiaa");
        } else if (step == TPreProcessStep::Resample) {
            char value[32];
            // A preset is kept as a factor of the length, and the log shows speed: a length factor
            // of 0.8 is shown as 125.00%.
            const double percent = pre.ResampleIndex > 0 ? 100.0 / ResampleLengthFactor(pre.ResampleIndex)
                                                         : pre.ResamplePercentX100 / 100.0;
            std::snprintf(value, sizeof value, "%.2f%%", percent);
            text = Text("PreprocessingResample") + " " + value;
        } else {
            text = Text("PreprocessingEqualization") + " " + std::to_string(pre.EqualizationType);
        }
        LogTrackStatus(text);
        if (!events.PreProcess)
            return Fail("ErrPreprocessing", {});
        TStepSink sink(*this, text);
        TTaskResult result = events.PreProcess(step, aJob.Wav, sink);
        // Counted before the result is looked at, like in the filter chain, because the handler
        // has returned and its sink reports no more.
        ++stepsDone;
        if (result == TTaskOutcome::Failed)
            return Fail("ErrPreprocessing", result.Reason());
        if (result != TTaskOutcome::Done || cancelRequested)
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::StartVolumeJob(TProcessJob& aJob)
{
    const TTrackProcessorTrackOptions& options = Track(current).Options;
    if (!options.StartScale)
        return TTaskResult::Done();
    const std::string caption = Text("startupvolumescale");
    LogTrackStatus(caption);
    return ScaleVolume(aJob, caption, false, options.StartVolume, false);
}

TTaskResult TTrackProcessorRunner::FinalVolumeJob(TProcessJob& aJob)
{
    const TTrackProcessorTrackOptions& options = Track(current).Options;
    if (!options.FinalScale && !options.FinalSync)
        return TTaskResult::Done();
    const std::string caption = Text("finalvolumescale");
    LogTrackStatus(caption);
    // The resampling comes next and reads every frame anyway: one pass over the store less.
    return ScaleVolume(aJob, caption, options.FinalSync, options.FinalVolume, DoResample);
}

TTaskResult TTrackProcessorRunner::FilterChainJob(TProcessJob& aJob)
{
    const TTrackProcessorTrack& track = Track(current);
    if (!track.Options.UseFilters)
        return TTaskResult::Done();
    // The handler is given the log because this step writes no line for an entry itself.
    const TTextEvent log = [this](const std::string& aText) { LogTrackStatus(aText); };
    for (const TTrackProcessorChainEntry& entry : track.Filters) {
        if (entry.FilterName.empty())
            continue;
        for (int i = 0; i < entry.RepeatCount; ++i) {
            // Set before the filter runs, because a filter that fails or is stopped midway may
            // already have changed part of the store.
            samplesChanged = true;
            if (!events.Filter)
                return Fail("ErrFilterChain", entry.FilterName);
            TStepSink sink(*this, entry.FilterName);
            // A repeat works on what the pass before left in the job's store, so the passes build
            // on one another.
            TTaskResult result = events.Filter(entry, aJob.Wav, sink, log);
            ++stepsDone;
            if (result == TTaskOutcome::Failed)
                return Fail("ErrFilterChain", entry.FilterName + ": " + result.Reason());
            if (result != TTaskOutcome::Done || cancelRequested)
                return TTaskResult::Cancelled();
        }
    }
    return TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::ResampleStepJob(TProcessJob& aJob)
{
    if (!DoResample)
        return TTaskResult::Done();
    LogTrackStatus(Text("Resampling") + " " + std::to_string(ResampleTarget.Frequency) + " Hz, " +
                   std::to_string(ResampleTarget.Bits) + " Bit, " + Text(ResampleTarget.Stereo ? "Stereo" : "Mono"));
    TTaskResult result = ResampleJob(aJob);
    // Counted here, so ResampleJob with its several returns must not count itself.
    ++stepsDone;
    return result;
}

TTaskResult TTrackProcessorRunner::NewJob(TProcessJob& aJob, const TWav& aSource)
{
    // The job works with at least 16 bits: an 8-bit source is carried as 16, a 24-bit one stays at
    // 24.
    InitWav(&tagKeeper, aJob.Wav, "", aSource.Frequency, std::max(aSource.BitsPerSample, 16), aSource.Stereo,
            format.FileType, format.FileFormat, true);
    const TSampleBufferSettings buffers{cfg.TempFiles, cfg.TempFileLimit, cfg.WindowsWriteCache, cfg.PathTemp};
    if (!OpenSampleBuffer(*aJob.Wav.Store, nullptr, buffers))
        return Fail("ErrOpenJobStore", {});
    return TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::CopyRangeToJob(TProcessJob& aJob, int64_t aFirst, int64_t aLast)
{
    if (TTaskResult result = NewJob(aJob, *document); result != TTaskOutcome::Done)
        return result;
    const std::string caption = Text("Loading");
    LogTrackStatus(caption);
    TStepSink sink(*this, caption + LoadingGap);
    TWavTmp& source = *document->Store;
    TWavTmp& target = *aJob.Wav.Store;
    // Both ends are included, so 1000 to 1999 makes 1000 frames. A range that ends before it
    // starts gives an empty job, and nothing is copied.
    const int64_t count = std::max<int64_t>(aLast - aFirst + 1, 0);
    const auto copy = [&] {
        // An empty unique_lock holds nothing, so without a DocumentLock the copy runs unlocked.
        // With one, the document is held only while it is read and is free again for the later
        // steps.
        std::unique_lock<std::mutex> reading;
        if (DocumentLock)
            reading = std::unique_lock(*DocumentLock);
        return CopyRange(source, target, aFirst, aLast, &sink);
    };
    const TTaskResult copied = count > 0 ? copy() : TTaskResult::Done();
    aJob.Wav.NumSamples = count;
    ++stepsDone;
    if (copied == TTaskOutcome::Failed)
        return Fail("ErrReadFile", copied.Reason());
    // A stopped copy is recognised by the flag its sink has set, not by the result of the copy.
    return cancelRequested ? TTaskResult::Cancelled() : TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::LoadFileToJob(TProcessJob& aJob, TWavLoad& aLoader, const TWav& aSource)
{
    if (TTaskResult result = NewJob(aJob, aSource); result != TTaskOutcome::Done)
        return result;
    aJob.Wav.FileType = aSource.FileType;
    aJob.Wav.FileFormat = aSource.FileFormat;
    const std::string caption = Text("Loading");
    LogTrackStatus(caption);
    TStepSink sink(*this, caption + LoadingGap);
    TWavTmp& target = *aJob.Wav.Store;
    TFrameBlock block = NewBlock();
    TBlockAppender job(target);
    // Back to the start, so the load does not depend on where opening left the loader.
    aLoader.SetPosition(0);
    // The announced length serves only for the percentage. Reading goes on until the loader gives
    // nothing more, and the job's length is what really came.
    while (sink.Report({{}, job.Count(), Percent(job.Count(), aSource.NumSamples)})) {
        const int64_t read = aLoader.ReadSamples(block.data(), BlockFrames);
        if (read <= 0)
            break;
        job.Append(std::span(block.data(), size_t(read)));
    }
    job.Finish();
    const int64_t count = job.Count();
    aJob.Wav.NumSamples = count;
    ++stepsDone;
    if (target.Aborted())
        return Fail("ErrReadFile", WavTmpAbortedReason);
    if (cancelRequested)
        return TTaskResult::Cancelled();
    // A file that announced samples but gave none is an error, not an empty track.
    return count > 0 ? TTaskResult::Done() : Fail("ErrReadFile", Quoted(aSource.FileName));
}

TTaskResult TTrackProcessorRunner::ScaleVolume(TProcessJob& aJob, const std::string& aCaption, bool aSync,
                                               int aVolumePercent, bool aLeaveToResampling)
{
    samplesChanged = true;
    const TTrackProcessorTrackOptions& options = Track(current).Options;
    TWav& wav = aJob.Wav;
    // Shared, because the pending scaling set up below is called from ResampleJob, after this
    // method has returned; the function stored in the job keeps the measurement alive.
    const auto measured = std::make_shared<TArvLoudness>();
    TArvLoudness& loudness = *measured;
    loudness.SetFrequency(wav.Frequency);
    loudness.SetStereo(wav.Stereo);
    // The option is in percent, the loudness works with a factor: 80 becomes 0.8.
    loudness.SetVolume(float(aVolumePercent) / 100.0f);
    loudness.SetPeakMode(options.MeanScale ? TArvLoudnessPeakMode::pmAvg : TArvLoudnessPeakMode::pmMax);
    loudness.SetMaintainStereoRatio(options.MaintainStereoRatio);
    loudness.SetHumanMode(options.HumanScale);
    loudness.SetScaleMode(aSync ? TArvLoudnessScaleMode::smSync : TArvLoudnessScaleMode::smScale);
    loudness.SetClippingProtection(options.ClippingProtection);
    loudness.ResetTrack();

    TWavTmp& store = *wav.Store;
    const int64_t count = wav.NumSamples;
    // A job of one frame or none is left as it is, but still counts as a step done.
    if (count > 1) {
        TFrameBlock block = NewBlock();
        const auto frames = [&](int64_t aFirst) {
            // The last block is only partly the track's: with 100000 frames the second has 34464.
            // Measuring or scaling beyond that would take in frames that are not part of it.
            return std::span(block.data(), size_t(std::min(BlockFrames, count - aFirst)));
        };
        TStepSink analysis(*this, aCaption, 0, 50);
        for (int64_t i = 0; i < count && analysis.Report({{}, i, Percent(i, count)}); i += BlockFrames) {
            store.ReadBlock(int32_t(i >> 16), block.data());
            loudness.AnalyzeFrames(frames(i));
        }
        // The factors depend on the peaks of the whole track, so linking and computing must wait
        // until every block was analysed. A stopped analysis computes no factors and changes
        // nothing.
        loudness.LinkStereoPeaks();
        if (!cancelRequested && aLeaveToResampling) {
            loudness.ComputeScaleFactors();
            // From here until ResampleJob has run, the store holds the unscaled frames. The second
            // pass falls away, so the step's display ends near 50 percent.
            aJob.PendingScale = [measured](std::span<TStereoSample> aFrames) { measured->ScaleFrames(aFrames); };
        } else if (!cancelRequested) {
            loudness.ComputeScaleFactors();
            TStepSink scaling(*this, aCaption, 50, 100);
            for (int64_t i = 0; i < count && scaling.Report({{}, i, Percent(i, count)}); i += BlockFrames) {
                store.ReadBlock(int32_t(i >> 16), block.data());
                loudness.ScaleFrames(frames(i));
                store.WriteBlock(int32_t(i >> 16), block.data());
            }
        }
    }
    ++stepsDone;
    if (store.Aborted())
        return Fail("ErrFileWrite", WavTmpAbortedReason);
    return cancelRequested ? TTaskResult::Cancelled() : TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::ResampleJob(TProcessJob& aJob)
{
    TWav& wav = aJob.Wav;
    if (wav.Frequency <= 0 || ResampleTarget.Frequency <= 0)
        return Fail("ErrResample", std::to_string(ResampleTarget.Frequency) + " Hz");
    // The result goes to a store of its own, as the length changes and the source is still being
    // read. Until the exchange at the end the job stays as it was.
    auto resampled = std::make_unique<TWavTmp>();
    const TSampleBufferSettings buffers{cfg.TempFiles, cfg.TempFileLimit, cfg.WindowsWriteCache, cfg.PathTemp};
    if (!OpenSampleBuffer(*resampled, nullptr, buffers))
        return Fail("ErrOpenJobStore", {});
    TWavResample resampler;
    resampler.SetFromFrequency(wav.Frequency);
    resampler.SetToFrequency(ResampleTarget.Frequency);
    resampler.SetStereo(ResampleTarget.Stereo);
    resampler.Init();

    TStepSink sink(*this, Text("Resampling"));
    TWavTmp& source = *wav.Store;
    TFrameBlock input = NewBlock();
    // Room for one input piece at the new rate and a little more. From 44100 to 48000 Hz, 8192
    // frames make 8916.5, rounded up to 8917, plus 16.
    const auto capacity = size_t(std::ceil(double(ResampleInputBlock) * ResampleTarget.Frequency / wav.Frequency)) + 16;
    std::vector<TStereoSample> output(capacity);
    TBlockAppender target(*resampled);
    int64_t read = 0;
    while (read < wav.NumSamples) {
        if (!sink.Report({{}, read, Percent(read, wav.NumSamples)}))
            return TTaskResult::Cancelled();
        const int64_t at = read & (BlockFrames - 1);
        // A block is read once and then used up in pieces of 8192 frames. The pending scale is
        // applied right after reading, so each frame is scaled exactly once.
        if (at == 0) {
            source.ReadBlock(int32_t(read >> 16), input.data());
            if (aJob.PendingScale)
                aJob.PendingScale(std::span(input.data(), size_t(std::min(BlockFrames, wav.NumSamples - read))));
        }
        const int64_t take = std::min(ResampleInputBlock, wav.NumSamples - read);
        read += take;
        // However far the rate goes up, the converter takes what fits into the output and the
        // rest of the input is offered again.
        std::span<const TStereoSample> pending(input.data() + at, size_t(take));
        while (!pending.empty()) {
            int64_t used = 0;
            const int64_t made = resampler.Process(pending, output, &used);
            target.Append(std::span(output.data(), size_t(made)));
            pending = pending.subspan(size_t(used));
        }
    }
    target.Finish();
    const int64_t written = target.Count();
    // This has to be tested before the exchange below: source refers to the store that is then
    // replaced and must not be used afterwards.
    if (source.Aborted() || resampled->Aborted())
        return Fail("ErrFileWrite", WavTmpAbortedReason);
    wav.Store = std::move(resampled);
    // The new store holds scaled frames; a scale left standing here would be applied again by a
    // further resampling.
    aJob.PendingScale = nullptr;
    wav.NumSamples = written;
    wav.Frequency = ResampleTarget.Frequency;
    wav.BitsPerSample = ResampleTarget.Bits;
    wav.Stereo = ResampleTarget.Stereo;
    return TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::SaveJob(TProcessJob& aJob, int32_t aFileType, int32_t aFileFormat)
{
    const TTrackProcessorTrack& track = Track(current);
    // Assigned only where both the track and the job have such a tag; otherwise the job's own
    // stays.
    if (track.ID3v1 && aJob.Wav.ID3v1)
        aJob.Wav.ID3v1->Assign(*track.ID3v1);
    if (track.ID3v2 && aJob.Wav.ID3v2)
        aJob.Wav.ID3v2->Assign(*track.ID3v2);
    TSaveRequest request;
    request.FileName = TargetFile(current);
    request.Wav = &aJob.Wav;
    request.Start = 0;
    // The last frame is included, so 1000 frames are saved as 0 to 999.
    request.Stop = aJob.Wav.NumSamples - 1;
    request.FileType = aFileType;
    request.FileFormat = aFileFormat;
    request.Force16 = atLeast16Bits;
    request.Cfg = &cfg;
    TStepSink sink(*this, Text("saveas"));
    TTaskResult result = SaveAudioFileRun(request, sink);
    ++stepsDone;
    if (result == TTaskOutcome::Failed)
        return Fail("ErrFileWrite", result.Reason().empty() ? request.FileName : result.Reason());
    // The flag is set as well, so that the rest of the run sees the stop and not just the direct
    // caller.
    if (result != TTaskOutcome::Done)
        cancelRequested = true;
    return result;
}

TTaskResult TTrackProcessorRunner::SaveTrackJob(TProcessJob& aJob)
{
    LogTrackStatus(Text("saveas") + " " + TargetFile(current));
    return SaveJob(aJob, format.FileType, format.FileFormat);
}

TTaskResult TTrackProcessorRunner::SaveFileJob(TProcessJob& aJob, int32_t aFileType, int32_t aFileFormat)
{
    const std::string target = TargetFile(current);
    // In mode 1 the backup is made of the file about to be written over, which is the target and
    // not necessarily the source. It must come before the save.
    if (settings.TrackFileMode == 1)
        if (TTaskResult backup = Backup(target); backup != TTaskOutcome::Done)
            return backup;
    LogTrackStatus(Text(aJob.SameFile ? "save" : "saveas") + " " + target);
    return SaveJob(aJob, aFileType, aFileFormat);
}

TTaskResult TTrackProcessorRunner::Backup(const std::string& aFile)
{
    const std::string backup = aFile + ".bak";
    LogTrackStatus(Text("backup") + " " + aFile);
    LogTrackStatus(Text("backup") + " " + backup);
    std::error_code ec;
    // A target that does not exist yet has nothing to lose, so this is a success.
    if (!fs::exists(aFile, ec))
        return TTaskResult::Done();
    // Without its backup the file is not touched.
    if (std::string why = CopyFileBeside(aFile, backup); !why.empty())
        return Fail("ErrBackup", backup + ": " + why);
    return TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::WriteTagsInPlace(const std::string& aFile, int32_t aFileType)
{
    if (settings.TrackFileMode == 1)
        if (TTaskResult backup = Backup(aFile); backup != TTaskOutcome::Done)
            return backup;
    const TTrackProcessorTrack& track = Track(current);
    LogTrackStatus(Text("save") + " " + aFile);
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    // Unlike the copy, which passes on only changed tags, this takes over the track's tags as they
    // stand.
    if (track.ID3v1)
        v1.Assign(*track.ID3v1);
    if (track.ID3v2)
        v2.Assign(*track.ID3v2);
    // Files of other kinds carry no tags of ours: there is nothing to write.
    const bool tagged = aFileType == FileTypeArv || aFileType == FileTypeMP3;
    if (tagged && !WriteFileTags(aFile, aFileType, v1, v2))
        return Fail("ErrFileWrite", aFile);
    // Stands for the loading and the saving left out. The shortcut is taken only when no other
    // step is on, so TrackSteps has counted exactly these 2.
    stepsDone += 2;
    return TTaskResult::Done();
}

TTaskResult TTrackProcessorRunner::CopyWithNewTags(const std::string& aFile, int32_t aFileType)
{
    const std::string target = TargetFile(current);
    if (settings.TrackFileMode == 1)
        if (TTaskResult backup = Backup(target); backup != TTaskOutcome::Done)
            return backup;
    LogTrackStatus(Text("saveas") + " " + target);
    const TTrackProcessorTrack& track = Track(current);
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    PassedTag(track.ID3v1, v1);
    PassedTag(track.ID3v2, v2);
    TStepSink sink(*this, Text("saveas"));
    TTaskResult result = TTaskResult::Done();
    // The chain does the work in its conditions. MP3 files are copied and tagged in one go; any
    // other file is copied unchanged, and only if that succeeded does an Arv file get its tags. If
    // writing those fails, the copy already stands at the target.
    if (aFileType == FileTypeMP3) {
        result = CopyMP3WithNewTagsRun(aFile, target, v1, v2, sink);
    } else if (std::string why = CopyFileBeside(aFile, target); !why.empty()) {
        result = TTaskResult::Failed(why);
    } else if (aFileType == FileTypeArv && (v1.Enabled() || v2.Enabled()) &&
               !WriteFileTags(target, aFileType, v1, v2)) {
        result = TTaskResult::Failed(target);
    }
    stepsDone += 2;
    if (result == TTaskOutcome::Failed)
        return Fail("ErrFileWrite", result.Reason());
    if (result != TTaskOutcome::Done)
        cancelRequested = true;
    return result;
}
