#pragma once
// The wobble monitor's sound-card input: a recording device of one 16-bit channel, opened and
// started when the monitor first needs it and read in blocks of 882 samples.
#include "devices/WavInp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TWobbleCapture {
public:
    // Device: the recording device of the configured kind; none when that kind has none.
    explicit TWobbleCapture(std::unique_ptr<TWavInp> aDevice);
    ~TWobbleCapture();
    TWobbleCapture(const TWobbleCapture&) = delete;
    TWobbleCapture& operator=(const TWobbleCapture&) = delete;

    // Taken at the next opening.
    void SetFrequency(int aRate);
    bool Running() const;
    // Opens and starts the device unless it runs; false, with the reason in Why, when it cannot
    // (the device is closed again then).
    bool Run(std::string& aWhy);
    // Every whole block that has arrived, appended to Samples; the number of blocks.
    int ReadBlocks(std::vector<int16_t>& aSamples);
    void Close();

private:
    std::unique_ptr<TWavInp> device;
};
