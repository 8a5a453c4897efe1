#pragma once
// The playback loop: lets the user hear the recording signal by writing the frames of an input
// device (its own, or those the record engine hands over) to an output device, which may run
// on another clock. Block by block it doubles or drops a few frames to keep the output's fill
// between 45 % and 55 % of its half-second buffer.
#include "devices/WavInp.h"
#include "devices/WavOut.h"
#include "platform/WavIOFactoryType.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QObject;
class QTimer;

// Window thread only (its timer and its callers).
class TArvPlayBackLoop {
public:
    static constexpr int PumpInterval = 10;   // ms
    static constexpr int PumpBlock = 64;      // frames moved at a time from the own input

    TArvPlayBackLoop();
    ~TArvPlayBackLoop();
    TArvPlayBackLoop(const TArvPlayBackLoop&) = delete;
    TArvPlayBackLoop& operator=(const TArvPlayBackLoop&) = delete;

    int Frequency = 44100;
    int BitsPerSample = 16;   // the devices are opened with 16 bits whatever this says
    int Channels = 2;
    TWavIOFactoryType TypOut = TWavIOFactoryType::Pcm;
    TWavIOFactoryType TypInp = TWavIOFactoryType::Pcm;
    int DevNrOut = -1;
    int DevNrInp = -1;
    bool ExternInput = false;    // frames come from outside through WriteFrames
    QObject* Window = nullptr;   // handed to both devices

    // Builds and starts the output and, without ExternInput, the input with its 10 ms pump.
    // False, with everything freed again, when either does not start.
    bool Start();
    // Frees the pump, the output and the input (each stops and closes itself).
    void Stop();
    // Writes a block of input frames to the output with drift control; a block the output does
    // not take is dropped (counted in RefusedBlocks). Waiting: the frames the feeder's source
    // still holds behind this block. They are on their way to the output and count into its
    // fill, so a feeder that comes late (and then hands over a burst of blocks while the output
    // has run low) is not taken for an input whose clock runs slow.
    void WriteFrames(std::span<const TStereoSample> aFrames, int64_t aWaiting = 0);
    // The pump's handler: moves everything the own input holds, in 64-frame blocks.
    void Pump();

    TWavOut* Output() const { return output.get(); }
    TWavInp* Input() const { return input.get(); }
    // The smoothed fill in bytes (the output's, plus what the own input still holds) and the
    // marks it is held between.
    int64_t SmoothedFill() const { return smoothedFill; }
    int64_t LowMark() const { return lowMark; }
    int64_t HighMark() const { return highMark; }
    // Since the start: frames doubled, frames left out, blocks the output refused.
    int64_t InsertedFrames() const { return inserted; }
    int64_t DroppedFrames() const { return dropped; }
    int64_t RefusedBlocks() const { return refused; }

private:
    void Resize(std::span<const TStereoSample> aFrames, int64_t aK, bool aInsert);

    std::unique_ptr<TWavOut> output;
    std::unique_ptr<TWavInp> input;
    std::unique_ptr<QTimer> timer;
    std::vector<TStereoSample> resized;   // kept between blocks
    std::vector<TStereoSample> block;     // the pump's block
    int64_t lowMark = 0, highMark = 0, smoothedFill = 0;
    int64_t inserted = 0, dropped = 0, refused = 0;
};
