#pragma once
// The batch track editor's player: one source file played from a frame on through an output
// device of its own, on a thread of its own, faster or slower by the file's speed ratio. The
// window thread only starts it, reads where it is and whether it failed, and ends it.
#include "dsp/StereoSample.h"
#include "platform/WavIOFactoryType.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QObject;
class TTrackProcessorBatchWaveFormData;
class TWavOut;

// Frames of one step.
inline constexpr int64_t PlayBlockFrames = 1024;

// Source frames read per step: the speed ratio times a block, less two so that the converter's
// output never outgrows the block, kept within 1 .. a block.
int64_t PlayReadCount(double aSpeedRatio);
// The rate the converter turns the file's rate into, so that the device, still run at the
// file's rate, plays it the speed ratio faster.
int32_t PlayConversionRate(int32_t aRate, double aSpeedRatio);

struct TMyPlayThreadSettings {
    TTrackProcessorBatchWaveFormData* Data = nullptr;   // the file's; its loader is read under its lock
    TWavIOFactoryType DriverMode = TWavIOFactoryType::Pcm;
    int32_t PlaybackDevice = -1;   // -1: the default device
    QObject* Window = nullptr;     // the device's notifications
    double SpeedRatio = 1.0;
    int64_t StartFrame = 0;
};

class TMyPlayThread {
public:
    // Starts playing at once, a step above normal priority where the system allows the program
    // that (otherwise at normal priority).
    explicit TMyPlayThread(const TMyPlayThreadSettings& aSettings);
    // Ends the thread and waits for it; the device is closed on return.
    ~TMyPlayThread();
    TMyPlayThread(const TMyPlayThread&) = delete;
    TMyPlayThread& operator=(const TMyPlayThread&) = delete;

    // The source frame now heard: the device's own count times the speed ratio, from the start
    // frame on. Past the file's end it goes on counting the silence that follows.
    int64_t GetPosition() const;
    // Why playing stopped (the device did not open, stopped, or took nothing for two seconds);
    // empty while it plays.
    std::string Failure() const;

private:
    void Execute(const std::stop_token& aStop);
    bool OpenDevice(int32_t aRate);
    // Hands Frames of the play buffer to the device, retrying every 10 ms; false when the
    // thread ends or the device fails.
    bool Write(const std::stop_token& aStop, int64_t aFrames);
    void Fail(std::string aWhy);

    const TMyPlayThreadSettings settings;
    // Guards the device and the fields below between the player and the window thread.
    mutable std::mutex lock;
    std::unique_ptr<TWavOut> device;
    int64_t playPosition = 0;
    std::string failure;

    // The player's own.
    std::array<TStereoSample, PlayBlockFrames> playBuffer{};
    std::array<TStereoSample, PlayBlockFrames> inputBuffer{};
    int64_t readPosition = 0;

    std::jthread thread;   // last: it starts once the fields above are set
};
