#pragma once
// Does a device really move samples at its nominal rate? The test opens it on a worker thread,
// keeps it fed (playback) or drained (recording) and counts the frames that pass per second of
// wall-clock time; the verdict is good within 92 % to 108 % of the rate asked for, and only for
// a measurement in which the device lost no sound (it ran dry, or overran).
#include "platform/WavIOFactoryType.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class TWavIO;

// Created, configured and started on the window thread, it reports there too (OnResult, 10 ms
// after the worker ended). A worker is never killed: Stop raises its stop flag, waits up to 3 s
// and then leaves a worker still inside the device to end on its own, with its own state, never
// to report. A device that throws while opening or running counts as failed.
class TAudioTestWavIO : public QObject {
    Q_OBJECT
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    using TDeviceMaker = std::function<std::unique_ptr<TWavIO>(TWavIOFactoryType aKind, bool aRecorder)>;

    explicit TAudioTestWavIO(QObject* aOwner = nullptr);
    ~TAudioTestWavIO() override;   // stops a running test without a report

    TWavIOFactoryType AudioDriverMode = TWavIOFactoryType::Pcm;
    bool AudioRecorder = false;
    int DevNr = 0;
    int Frequency = 44100;
    int BitsPerSample = 16;
    int Channels = 2;
    QObject* Window = nullptr;   // handed to the device
    // Where the device under test and the time come from; the factory and the steady clock
    // unless a test puts its own in.
    TDeviceMaker MakeDevice;
    TClock Now;

    bool Result() const { return result; }   // verdict of the last finished test
    bool Done() const { return done; }       // the last started test has ended

    // Stops a running test silently and starts a new one; returns at once.
    void Start();
    // Ends a running test without a report; nothing when idle.
    void Stop();
    // Frees the component 10 ms later, so that it may be released from its own OnResult.
    void Release();

signals:
    void OnResult(TAudioTestWavIO* aSender);

private:
    struct TThreadState;
    void ThreadFinished(unsigned aRun);
    void DeliverResult();

    bool result = false;
    bool done = false;
    unsigned run = 0;   // tells a report of a stopped run from the current one
    std::shared_ptr<TThreadState> state;
    std::thread worker;
    QTimer deliverTimer;
};
