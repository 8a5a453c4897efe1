#pragma once
// What the threads of one batch source file share: its loader, read by the overview, the track
// scan, the player and the preview, and the overview's levels, written by the overview thread
// and painted by the window. Each has a lock of its own; no thread holds both at once, so there
// is no order to keep. Nothing here is shared between files, so each file's threads run free of
// every other file's.
#include <QPoint>

#include <cstdint>
#include <mutex>
#include <vector>

class TWavLoad;

class TTrackProcessorBatchWaveFormData {
public:
    // Every position-and-read of the loader happens under this lock, and repositions first:
    // another thread may have moved it since.
    [[nodiscard]] std::unique_lock<std::mutex> LockLoader() { return std::unique_lock(loaderLock); }
    [[nodiscard]] std::unique_lock<std::mutex> LockOverview() { return std::unique_lock(overviewLock); }

    // The opened source file; set and owned by the batch element, valid while any thread reads.
    TWavLoad* Loader = nullptr;
    // Under the overview lock: one level per cell, the peak of the absolute sample value × 255.
    std::vector<uint8_t> Overview;
    // Under the overview lock: the painter's work array, kept between paints.
    std::vector<QPoint> PolygonPoints;

private:
    std::mutex loaderLock;
    std::mutex overviewLock;
};
