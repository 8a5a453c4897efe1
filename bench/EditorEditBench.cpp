// The editor's edits on a one-hour stereo 44,100 Hz document kept in temporary files: the cut of
// one minute from the middle (its frames kept for undo and put on the clipboard), the undo of
// that cut, and the paste of ten minutes into the middle; beside sox cutting the same minute out
// of the hour's WAV file with trim into a new file. Every run is timed in real time.
#include <benchmark/benchmark.h>

#include "HourOfMusic.h"
#include "editor/ArvClipBoard.h"
#include "editor/ArvUndo.h"
#include "samplestore/WavTmpTempFiles.h"
#include "support/Tools.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int64_t HourFrames = int64_t(HourSeconds) * HourRate;
constexpr int ToolTimeoutMs = 3600 * 1000;   // no run of sox takes longer
constexpr int64_t Minute = 60 * int64_t(HourRate);
constexpr int64_t Middle = HourFrames / 2;

fs::path Folder()
{
    static const fs::path folder = BenchFolder("aurivestra-editor-bench");
    return folder;
}

class TQuietHost final : public TRangeHost {
public:
    bool Report(const TTaskProgress&) override { return true; }
    bool AskAbortRangeOperation() override { return false; }
};

// The hour as the editor holds it after loading: every block in the store's temporary files.
class TEditorDocument {
public:
    TEditorDocument()
    {
        if (!StoreHourOfMusic(Wav, job.Buffers))
            return;
        Undo.SetDepth(10);
        Undo.SetRedoEnabled(true);
    }

    // The editor's cut with undo on: the minute is kept for undo, then cut to the clipboard.
    bool Cut()
    {
        return Undo.SaveRange(Wav, Middle, Middle + Minute - 1, 0, HourFrames - 1, true, job) == TTaskOutcome::Done &&
               Clipboard.Cut(Wav, Middle, Middle + Minute - 1, job).Frames == Minute;
    }
    bool UndoLast()
    {
        TUndoSelection selection;
        return Undo.Undo(Wav, job, selection) == TTaskOutcome::Done;
    }
    bool Paste()
    {
        const int64_t count = Clipboard.Length();
        Undo.BeginStep(Wav, Middle, Middle + count - 1, 0, Wav.NumSamples - 1);
        return Clipboard.Paste(Wav, Middle, job).Frames == count;
    }
    bool CopyTenMinutes() { return Clipboard.Copy(Wav, 0, 10 * Minute - 1, job).Frames == 10 * Minute; }

    // The document holds the hour's frames First..Last, taken from Shift frames further on.
    bool Holds(int64_t aFirst, int64_t aLast, int64_t aShift)
    {
        TSignalLoader original(HourFrames, HourRate, MusicLike(HourRate));
        std::vector<TStereoSample> expected(size_t(aLast - aFirst + 1));
        original.SetPosition(aFirst + aShift);
        original.ReadSamples(expected.data(), int64_t(expected.size()));
        for (int64_t i = aFirst; i <= aLast; ++i) {
            const TStereoSample f = Wav.Store->GetFrame(i), e = expected[size_t(i - aFirst)];
            if (f.Left != e.Left || f.Right != e.Right)
                return false;
        }
        return true;
    }

    TWav Wav;
    TArvUndo Undo;
    TArvClipBoard Clipboard;

private:
    TQuietHost host;
    TRangeJob job{host, TSampleBufferSettings{1, 0, false, Folder().string()}};
};

TEditorDocument& Document()
{
    static TEditorDocument document;
    return document;
}

// Before anything is timed: the cut leaves the hour without the minute, its undo gives the hour
// back, and a pasted minute sits in the middle.
bool EditsAreRight(TEditorDocument& aDoc)
{
    static const bool right = [&] {
        if (aDoc.Wav.NumSamples != HourFrames || !aDoc.Cut() || aDoc.Wav.NumSamples != HourFrames - Minute ||
            !aDoc.Holds(Middle - 100, Middle - 1, 0) || !aDoc.Holds(Middle, Middle + 100, Minute))
            return false;
        if (!aDoc.UndoLast() || aDoc.Wav.NumSamples != HourFrames ||
            !aDoc.Holds(Middle - 100, Middle + Minute + 100, 0))
            return false;
        // The pasted minute is the one that was cut: the hour then holds it twice over.
        return aDoc.Paste() && aDoc.Holds(Middle - 100, Middle + Minute - 1, 0) &&
               aDoc.Holds(Middle + Minute, Middle + Minute + 100, -Minute) && aDoc.UndoLast() &&
               aDoc.Wav.NumSamples == HourFrames && aDoc.Holds(Middle - 100, Middle + Minute + 100, 0);
    }();
    return right;
}

void Figures(benchmark::State& aState)
{
    static const double checksum = FileChecksum(HourOfMusicWav(Folder()));
    aState.counters["checksum"] = checksum;
}

// Times Edit alone: the undo that puts the document back for the next round is not counted.
template <typename TEdit>
void TimeEditThenUndo(benchmark::State& aState, TEditorDocument& aDoc, TEdit aEdit, const char* aFailed)
{
    for (auto _ : aState) {
        if (!aEdit()) {
            aState.SkipWithError(aFailed);
            return;
        }
        aState.PauseTiming();
        const bool back = aDoc.UndoLast();
        aState.ResumeTiming();
        if (!back) {
            aState.SkipWithError("the undo failed");
            return;
        }
    }
    Figures(aState);
}

void OursCutMinute(benchmark::State& aState)
{
    TEditorDocument& doc = Document();
    if (!EditsAreRight(doc)) {
        aState.SkipWithError("the edits do not give the expected document");
        return;
    }
    TimeEditThenUndo(
        aState, doc, [&] { return doc.Cut(); }, "the cut failed");
}

void OursUndoCut(benchmark::State& aState)
{
    TEditorDocument& doc = Document();
    if (!EditsAreRight(doc)) {
        aState.SkipWithError("the edits do not give the expected document");
        return;
    }
    for (auto _ : aState) {
        aState.PauseTiming();
        const bool cut = doc.Cut();
        aState.ResumeTiming();
        if (!cut || !doc.UndoLast()) {
            aState.SkipWithError("the cut or its undo failed");
            return;
        }
    }
    Figures(aState);
}

void OursPasteTenMinutes(benchmark::State& aState)
{
    TEditorDocument& doc = Document();
    if (!EditsAreRight(doc) || !doc.CopyTenMinutes()) {
        aState.SkipWithError("the edits do not give the expected document");
        return;
    }
    TimeEditThenUndo(
        aState, doc, [&] { return doc.Paste(); }, "the paste failed");
}

void SoxTrimMinute(benchmark::State& aState)
{
    const std::string source = HourOfMusicWav(Folder()), target = (Folder() / "trimmed.wav").string();
    const std::string from = "=" + std::to_string(Middle) + "s", to = "=" + std::to_string(Middle + Minute) + "s";
    const auto run = [&] {
        return RunTool("sox", {source, target, "trim", "0", from, to}, ToolTimeoutMs).ExitCode == 0;
    };
    if (source.empty() || !run() || fs::file_size(target) != fs::file_size(source) - uint64_t(Minute) * 4) {
        aState.SkipWithError("sox is missing or cut something else");
        return;
    }
    for (auto _ : aState)
        if (!run()) {
            aState.SkipWithError("sox failed");
            return;
        }
    Figures(aState);
}

}   // namespace

BENCHMARK(OursCutMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(OursUndoCut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(OursPasteTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SoxTrimMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
