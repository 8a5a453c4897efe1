/*
 * Measures an overview on a worker thread by halving the distance between points: later passes
 * overwrite the coarse fills of earlier ones with levels from nearer points. Run sizes the cells
 * and chooses the points, MeasureAt reads one of them. The loader lock and the overview lock are
 * taken one after the other, never together, so painting does not wait for a read.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormThread.h"

#include "samplestore/WavLoad.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

TTrackProcessorBatchWaveFormThread::TTrackProcessorBatchWaveFormThread(TTrackProcessorBatchWaveFormData& aData,
                                                                       int32_t aMinCells)
    : data(aData), minCells(aMinCells)
{
}

void TTrackProcessorBatchWaveFormThread::Start()
{
    worker.Start(TTrackProcessorBatchWorker::TPriority::Idle, [this] { Run(); });
}

void TTrackProcessorBatchWaveFormThread::Run()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int64_t frames = 0;
    int64_t cells = 0;
    {
        const auto lock = data.LockLoader();
        if (!data.Loader)
            return;
        frames = data.Loader->NumSamples();
        const int64_t framesPerCell = std::max<int64_t>(1, std::llrint(data.Loader->Frequency() / 1000.0 * 500));
        // An hour at 44100 gives 158760000 / 22050 = 7200 cells; a short file still gets minCells.
        cells = std::max<int64_t>(std::llrint(double(frames) / double(framesPerCell)), minCells);
    }
    {
        const auto lock = data.LockOverview();
        data.Overview.assign(size_t(cells), 0);
    }
    std::vector<bool> visited(size_t(cells), false);
    int64_t done = 0;
    worker.SetProgress(0);
    int64_t step = cells;
    int64_t points = 1;
    while (step > 0) {
        for (int64_t k = 0; k < points; ++k) {
            worker.Yield();
            if (worker.Terminated())
                return;
            // The middle of stretch k. With 8 cells the passes visit 4, then 2 and 6, then 1, 3, 5
            // and 7, then 0; visited points are not read again.
            const int64_t point = step / 2 + k * step;
            if (visited[size_t(point)])
                continue;
            visited[size_t(point)] = true;
            done = std::min(done + 1, cells);
            worker.SetProgress(int(std::lrint(double(done) * 100 / double(cells))));
            const uint8_t level = MeasureAt(std::llrint(double(point) / double(cells) * double(frames)));
            const auto lock = data.LockOverview();
            std::fill_n(data.Overview.begin() + k * step, step, level);
        }
        if (step < 2)
            break;
        points = cells / (step / 2);
        step /= 2;
    }
}

uint8_t TTrackProcessorBatchWaveFormThread::MeasureAt(int64_t aFrame)
{
    std::array<TStereoSample, size_t(ReadFrames)> frames;
    int64_t read = 0;
    {
        const auto lock = data.LockLoader();
        // Seek and read share one lock, as another user of the loader could move its position in
        // between.
        data.Loader->SetPosition(aFrame);
        read = data.Loader->ReadSamples(frames.data(), ReadFrames);
    }
    float peak = 0;
    // The read may be short near the end of the file; nothing read gives level 0.
    for (int64_t i = 0; i < read; ++i)
        peak = std::max({peak, std::fabs(frames[size_t(i)].Left), std::fabs(frames[size_t(i)].Right)});
    return uint8_t(std::lrint(std::min(peak, 1.0f) * 255));
}
