#pragma once
// Reconstructs a damaged span of one channel held in its own buffer: the disturbance inside the
// span is isolated, its magnitude spectrum above a low corner is taken off the spectrum of the
// block around it, and the result is blended back into the span. A repair that would make the
// span louder is undone.
#include "dsp/fft.h"

#include <cstdint>
#include <memory>
#include <vector>

class TClickRepair {
public:
    TClickRepair();

    int32_t Frequency() const { return frequency; }
    // A new rate sets both analysis sizes and drops both analysers.
    void SetFrequency(int32_t aValue);
    bool Pop = false;   // repair mode: false click, true pop
    int32_t BufferSize() const { return bufferSize; }
    // The buffer grows to the size and never shrinks.
    void SetBufferSize(int32_t aValue);
    int32_t ClickFFTSize() const { return clickFFTSize; }
    int32_t PopFFTSize() const { return popFFTSize; }
    // The analysis size of the current mode.
    int32_t AnalysisSize() const { return Pop ? popFFTSize : clickFFTSize; }

    float GetSample(int32_t aIndex) const;          // 0 outside the buffer
    void SetSample(int32_t aIndex, float aValue);   // ignored outside the buffer

    // Repairs First..Last of the buffer in place; true when the repair was kept. Only the
    // samples ChangedFirst..ChangedLast can differ afterwards.
    bool RepairRange(int32_t aFirst, int32_t aLast);
    // Locates the damaged span in the whole buffer with a detector in measuring mode and
    // repairs it; true when a repair was kept.
    bool DetectAndRepair();

    int32_t ChangedFirst() const { return changedFirst; }
    int32_t ChangedLast() const { return changedLast; }

private:
    TFFT& Analyzer();

    int32_t frequency = 0;
    int32_t bufferSize = 0;
    std::vector<float> buffer;
    std::unique_ptr<TFFT> clickAnalyzer;
    std::unique_ptr<TFFT> popAnalyzer;
    int32_t clickFFTSize = 0;
    int32_t popFFTSize = 0;
    int32_t changedFirst = 0;
    int32_t changedLast = -1;
    // Working copies, sized by the analysis size.
    std::vector<float> backup, savedRe, savedIm, savedMag, isolated;
};
