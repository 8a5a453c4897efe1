#pragma once
// The open dialog's preview worker: one thread per selected file. It opens the file through the
// dialog's load event, describes it, and owns the loader and the output device, which no other
// thread ever touches; the window thread steers it only through request flags and reads the
// position and length, all under one lock.
#include "dsp/StereoSample.h"
#include "filedialogs/WavOpenDialogDescription.h"
#include "platform/WavIOFactoryType.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QObject;
class TWavLoad;
class TWavOut;

// Gives an opened loader for FileName, or none with Why saying why when it can. It runs on the
// preview's worker thread, so it must not touch windows or shared document state.
using TWavOpenDialogLoadEvent =
    std::function<std::unique_ptr<TWavLoad>(const std::string& aFileName, std::string& aWhy)>;
// The loader event of a window that keeps no document of its own for the preview: the file
// opened into a record of its own, which is dropped again; none when the file cannot be read.
std::unique_ptr<TWavLoad> OpenPreviewLoader(const std::string& aFileName, std::string& aWhy);

// What a worker is started with.
struct TPreviewSettings {
    std::string FileName;
    int Language = 0;
    TWavOpenDialogLoadEvent OnLoad;
    TWavOpenDialogLoadEvent OnLoadFromThread;   // asked in place of OnLoad when set
    TWavIOFactoryType AudioDriverMode = TWavIOFactoryType::Pcm;
    int DevNr = -1;
    QObject* Window = nullptr;   // receives the device's notifications
    bool AutoStart = false;
    // Called once on the worker thread with the finished description; the receiver hands it on
    // to its own thread.
    std::function<void(TPreviewDescription)> OnReady;
    // Called on the worker thread when the output device cannot be opened, with the reason.
    std::function<void(std::string)> OnDeviceFailed;
};

class TMyWavLoadThread {
public:
    enum class TRequest : uint8_t {
        GoToStart,
        GoToEnd,
        RewindPressed,
        RewindReleased,
        ForwardPressed,
        ForwardReleased,
        Stop,
        Count
    };

    // Starts the thread at once.
    explicit TMyWavLoadThread(TPreviewSettings aSettings);
    // Ends the thread and waits for it; the loader and the device are gone on return.
    ~TMyWavLoadThread();
    TMyWavLoadThread(const TMyWavLoadThread&) = delete;
    TMyWavLoadThread& operator=(const TMyWavLoadThread&) = delete;

    // Milliseconds; the length is 0 until the description is ready.
    int64_t GetPosition() const;
    int64_t GetLength() const;
    // The device exists and plays.
    bool IsPlaying() const;
    // Playback starts (from the beginning once the end was reached) unless it plays already;
    // asked while the device is still opening, it starts once the device is open.
    void RequestPlay();
    void Request(TRequest aRequest);

private:
    struct TShared {   // under lock
        std::array<bool, size_t(TRequest::Count)> Requests{};
        bool Start = false;
        int64_t Position = 0;
        int64_t Length = 0;
        bool HasDevice = false;
        bool Playing = false;
    };

    void Execute(const std::stop_token& aStop);
    std::unique_ptr<TWavLoad> OpenLoader(std::string& aWhy) const;
    void OpenDevice();
    void StartPlayback();
    void Seek(int64_t aPosition);
    void WindStep();
    void Feed(const std::stop_token& aStop);

    const TPreviewSettings settings;
    mutable std::mutex lock;
    std::condition_variable_any wake;   // a request has come
    TShared shared;

    // The worker's own; no other thread touches them.
    std::unique_ptr<TWavLoad> loader;
    std::unique_ptr<TWavOut> device;
    int64_t position = 0;   // copy of the shared position
    int64_t length = 0;
    int direction = 0;   // winding: -1, 0, +1
    std::chrono::steady_clock::time_point lastWindStep;
    std::array<TStereoSample, 1024> block{};
    int64_t pendingFrames = 0;   // frames of block the device has not taken yet
    bool reachedEnd = false;     // the loader ran dry and the device has played it all

    std::jthread thread;   // last: it starts once the fields above are set
};
