#pragma once
// The overview of one batch source file, built without reading the file whole: a worker thread
// measures one short read at evenly spread points, coarse first and finer with every pass, so
// that a file of hours shows its shape at once and sharpens while the window paints it.
#include "trackprocessor/batch/ArvTrackProcessorBatchWorker.h"

#include <cstdint>

class TTrackProcessorBatchWaveFormData;

class TTrackProcessorBatchWaveFormThread {
public:
    static constexpr int64_t ReadFrames = 512;
    static constexpr double CellSeconds = 0.5;

    // MinCells: the width in pixels of the window that shows the overview.
    TTrackProcessorBatchWaveFormThread(TTrackProcessorBatchWaveFormData& aData, int32_t aMinCells);

    // The overview runs at idle priority: it is a picture, never worth a scan's or a player's time.
    void Start();
    void Terminate() { worker.Terminate(); }
    void WaitFor() { worker.WaitFor(); }
    // Set when the thread ended, also when it was terminated; the cells stay as far as they were
    // measured.
    bool Finished() const { return worker.Finished(); }
    int Progress() const { return worker.Progress(); }

private:
    void Run();
    // The level of the frames at Frame: the peak of both channels of one short read, × 255.
    uint8_t MeasureAt(int64_t aFrame);

    TTrackProcessorBatchWaveFormData& data;
    const int32_t minCells;
    TTrackProcessorBatchWorker worker;   // last: joined before the rest goes
};
