/*
 * Converts a list of audio files to CD format WAV files with a pool of workers. Run's workers draw
 * track indices from a shared counter, and ConvertToCdAudio opens each source and hands its loader
 * straight to the save code. A TTrackSink per track feeds one shared sum, from which Percent takes
 * the average, and carries the cancel flag back to the running save. A failed track raises that
 * same flag, so the other workers stop too.
 */
#include "cdburner/CdAudioConverter.h"

#include "audiofiles/ArvLoadSave.h"
#include "foundation/ArvCfgRecord.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

constexpr int CdRate = 44100;

// Adds a track's progress to the run's sum and passes the run's cancel on.
class TTrackSink final : public TProgressSink {
public:
    TTrackSink(std::atomic<int64_t>& aSum, const std::atomic<bool>& aCancel) : sum(aSum), cancel(aCancel) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        const int percent = std::clamp(aProgress.Percent, 0, 100);
        // Only the change since the last report is added: 30 and then 45 add 30 and 15, so the
        // track has put in 45.
        sum += percent - last;
        last = percent;
        return !cancel;
    }
    void Finish()
    {
        // Tops the track up to 100 whatever its last report was, so a finished track counts in
        // full.
        sum += 100 - last;
        last = 100;
    }

private:
    std::atomic<int64_t>& sum;
    const std::atomic<bool>& cancel;
    int last = 0;
};

std::string Quoted(const std::string& aFile) { return "\"" + aFile + "\""; }

}   // namespace

TTaskResult ConvertToCdAudio(const std::string& aSource, const std::string& aTarget, TProgressSink& aSink)
{
    TWav wav;
    InitWav(nullptr, wav, aSource, CdRate, 16, true, FileTypeRiff, 1, true);
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    const int8_t opened = OpenAudioFile(aSource, wav, loader, &why);
    if (opened == OpenFileNotFound)
        return TTaskResult::Failed(Quoted(aSource) + ": the file is not there");
    // An empty source is refused here because the save below ends at sample NumSamples - 1, which
    // would be -1.
    if (opened != OpenOk || !loader || wav.NumSamples <= 0)
        return TTaskResult::Failed(Quoted(aSource) + ": cannot be read" + (why.empty() ? "" : " (" + why + ")"));
    TWavSaveOptions options;
    options.PCMFormat.FormatTag = 1;
    options.PCMFormat.Channels = 2;
    options.PCMFormat.SamplesPerSec = CdRate;
    options.PCMFormat.BitsPerSample = 16;
    options.PCMFormat.BlockAlign = 4;
    options.PCMFormat.AvgBytesPerSec = CdRate * 4;
    options.PCMSet = true;
    const TCfg cfg;
    const TSaveRequest request{aTarget, loader.get(), &wav,     0,      wav.NumSamples - 1, FileTypeRiff, 1,
                               true,    &cfg,         &options, nullptr};
    TTaskResult result = SaveAudioFileRun(request, aSink);
    // Only a failure gets the file's name; done and cancelled pass through unchanged.
    if (result == TTaskOutcome::Failed)
        return TTaskResult::Failed(Quoted(aSource) + ": " + result.Reason());
    return result;
}

std::string TCdAudioConverter::TrackFileName(size_t aIndex)
{
    char name[24];
    std::snprintf(name, sizeof name, "track%02zu.wav", aIndex + 1);
    return name;
}

int TCdAudioConverter::Percent() const noexcept
{
    const size_t count = tracks;
    // Three tracks at 100, 50 and 0 give 150 / 3 = 50. The count is 0 until Run has set it.
    return count == 0 ? 0 : int(percentPoints / int64_t(count));
}

TTaskResult TCdAudioConverter::Run(const std::vector<std::string>& aSources, const std::string& aFolder, int aThreads)
{
    percentPoints = 0;
    tracks = aSources.size();
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::optional<TTaskResult> failure;
    auto work = [&] {
        // The atomic increment gives each index to one worker only. The cancel flag is not cleared
        // by Run, so a Cancel that comes just before it still counts.
        for (size_t i = next++; i < aSources.size() && !cancel; i = next++) {
            TTrackSink sink(percentPoints, cancel);
            const TTaskResult result =
                ConvertToCdAudio(aSources[i], (std::filesystem::path(aFolder) / TrackFileName(i)).string(), sink);
            if (result == TTaskOutcome::Done) {
                sink.Finish();
                continue;
            }
            const std::scoped_lock guard(lock);
            if (!failure && result == TTaskOutcome::Failed)
                failure = result;
            cancel = true;
        }
    };
    {
        std::vector<std::jthread> workers;
        // The calling thread is one of the workers: 8 threads for 3 sources give a count of 3, two
        // of them new. The inner max keeps the upper bound at 1 for an empty list.
        const size_t count = std::clamp<size_t>(size_t(std::max(aThreads, 1)), 1, std::max<size_t>(aSources.size(), 1));
        for (size_t i = 1; i < count; ++i)
            workers.emplace_back(work);
        work();
    }
    // The workers were joined at the end of the block above, so no lock is needed. The failure is
    // looked at first because it also set cancel.
    if (failure)
        return *failure;
    return cancel ? TTaskResult::Cancelled() : TTaskResult::Done();
}
