#pragma once
// Where the specials window's signal goes: blocks of 128 summed frames into a sound device
// without a time limit, or into a file until a number of seconds is reached. Driven from a
// timer of the window thread, a batch of blocks per tick, so that no loop holds the window.
#include "dsp/StereoSample.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class QObject;
class TWavIO;
class TWavOut;
class TWavSave;

enum class TSignalOutputState { Running, LimitReached, Failed };

class TSignalOutput {
public:
    static constexpr int BlockFrames = 128;
    // Blocks written into a file per tick; a service step follows each batch.
    static constexpr int DiskBlocksPerTick = 16;
    // The sound card runs without an end; a file too when its limit is 0 or less.
    static constexpr double NoLimit = 1000000;

    TSignalOutput();
    ~TSignalOutput();
    TSignalOutput(const TSignalOutput&) = delete;
    TSignalOutput& operator=(const TSignalOutput&) = delete;

    // Fills one block with the next frames of the sum.
    std::function<void(std::span<TStereoSample>)> FillBlock;

    // The output device of the configured kind and device at Rate, opened and started; false,
    // with the reason, when it does not start (nothing is kept then).
    bool StartSound(QObject* aWindow, int aRate, std::string& aWhy);
    // An opened saver; its own rate is the output rate.
    void StartDisk(std::unique_ptr<TWavSave> aSaver, double aLimitSeconds);
    // Ends the device or finishes the file; false, with the saver's reason, when the file could
    // not be finished.
    bool Stop(std::string& aWhy);

    bool Running() const { return device || saver; }
    // Blocks until the device is full or one batch went into the file.
    TSignalOutputState Tick();
    const std::string& Why() const { return why; }

    int Rate() const { return rate; }
    int64_t Frames() const { return frames; }
    double Seconds() const { return double(frames) / rate; }
    // The sound device while it plays (the displays follow it).
    TWavIO* Device() const;

private:
    // The next block into Block; false when it reaches the limit and is not to be written.
    bool NextBlock();

    std::unique_ptr<TWavOut> device;
    std::unique_ptr<TWavSave> saver;
    std::array<TStereoSample, BlockFrames> block{};
    bool blockWaiting = false;   // made, but the device has not taken it yet
    int rate = 44100;
    double limit = NoLimit;
    int64_t frames = 0;
    std::string why;
};
