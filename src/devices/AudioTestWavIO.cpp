#include "devices/AudioTestWavIO.h"

#include "devices/WavIOFactory.h"
#include "devices/WavInp.h"
#include "devices/WavOut.h"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>

namespace {

using namespace std::chrono_literals;
using TTime = std::chrono::steady_clock::time_point;

constexpr int PumpFrames = 256;
constexpr auto WarmUpLimit = 5s;
constexpr auto ShortestMeasurement = 100ms;
constexpr auto LongestMeasurement = 1s;
constexpr auto StopWait = 3s;
constexpr int DeliverDelayMs = 10;

// What the worker needs; copied before it starts, so that it touches nothing of the component.
struct TTestSetup {
    TWavIOFactoryType Kind;
    bool Recorder;
    int DevNr, Frequency, Bits, Channels;
    QObject* Window;
    TAudioTestWavIO::TDeviceMaker Make;
    TAudioTestWavIO::TClock Now;
};

// Keeps the device busy: playback gets faint noise until it is full, a recording is drained
// until nothing is left. A device that never says "full" or "empty" (one that is not paced by
// a clock) is given at most a second per call, so that the stop flag and the time limit still
// get their turn.
class TPump {
public:
    TPump(TWavIO& aDevice, bool aRecorder, const std::atomic<bool>& aStop)
        : device(aDevice), recorder(aRecorder), stop(aStop)
    {
    }
    void operator()()
    {
        for (int64_t moved = 0; moved < device.Frequency() && !stop; moved += PumpFrames) {
            if (recorder) {
                if (!device.ReadFloat(block))
                    return;
                continue;
            }
            for (TStereoSample& s : block)
                s = {noise(random), noise(random)};
            if (!device.WriteFloat(block))
                return;
        }
    }

private:
    TWavIO& device;
    bool recorder;
    const std::atomic<bool>& stop;
    std::array<TStereoSample, PumpFrames> block{};
    std::minstd_rand random{std::random_device{}()};
    std::uniform_real_distribution<float> noise{0.0f, 0.001f};   // about -60 dB
};

double Seconds(std::chrono::steady_clock::duration aTime) { return std::chrono::duration<double>(aTime).count(); }

// How often the device has lost sound so far: a playback that ran dry, a recording not read in
// time. A device that skips what it ran out of keeps its pace, so the rate alone would pass it.
int64_t Losses(TWavIO& aDevice)
{
    if (auto* output = dynamic_cast<TWavOut*>(&aDevice))
        return output->GetUnderruns();
    if (auto* input = dynamic_cast<TWavInp*>(&aDevice))
        return input->GetOverruns();
    return 0;
}

// The verdict of one test; false as soon as the stop flag is raised.
bool RunTest(const TTestSetup& aSetup, const std::atomic<bool>& aStop)
{
    const std::unique_ptr<TWavIO> device = aSetup.Make(aSetup.Kind, aSetup.Recorder);
    device->SetDevNr(aSetup.DevNr);
    device->SetWindow(aSetup.Window);
    device->SetFrequency(aSetup.Frequency);
    device->SetBitsPerSample(aSetup.Bits);
    device->SetChannels(aSetup.Channels);
    device->SetBufferSize(int64_t(aSetup.Frequency) * aSetup.Channels * (aSetup.Bits / 8));
    device->SetOpen(true);
    device->SetStart(true);
    if (!device->Start())
        return false;

    TPump pump(*device, aSetup.Recorder, aStop);
    const auto pass = [&] {
        std::this_thread::sleep_for(1ms);
        pump();
        return aSetup.Now();
    };
    const int rate = device->Frequency();
    const int64_t lower = std::llrint(0.92 * rate), upper = std::llrint(1.08 * rate);
    pump();
    const TTime t0 = aSetup.Now();
    while (!aStop) {
        // Warm-up: half a second must have moved; on a later round the position is past it,
        // which takes a fresh start of the measurement at once.
        int64_t p0 = 0, losses0 = 0;
        TTime tm;
        for (;;) {
            if (aStop)
                return false;
            const TTime t = pass();
            if (t - t0 > WarmUpLimit)
                return false;
            p0 = device->GetPosition();
            if (p0 >= rate / 2) {
                tm = t;
                losses0 = Losses(*device);
                break;
            }
        }
        for (;;) {
            if (aStop)
                return false;
            const auto d = pass() - tm;
            if (d >= ShortestMeasurement) {
                const int64_t measured = std::llrint(double(device->GetPosition() - p0) / Seconds(d));
                if (measured >= lower && measured <= upper && Losses(*device) == losses0)
                    return true;
            }
            if (d > LongestMeasurement)
                break;
        }
    }
    return false;
}

}   // namespace

// Shared by the component and its worker; the worker keeps it alive after a detach.
struct TAudioTestWavIO::TThreadState {
    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;
    bool Verdict = false;
    TAudioTestWavIO* ReportTo = nullptr;   // cleared by Stop: a stopped test never reports
    std::atomic<bool> Terminated{false};
};

TAudioTestWavIO::TAudioTestWavIO(QObject* aOwner) : QObject(aOwner)
{
    deliverTimer.setSingleShot(true);
    deliverTimer.setInterval(DeliverDelayMs);
    connect(&deliverTimer, &QTimer::timeout, this, &TAudioTestWavIO::DeliverResult);
}

TAudioTestWavIO::~TAudioTestWavIO() { Stop(); }

void TAudioTestWavIO::Start()
{
    Stop();
    result = false;
    done = false;
    state = std::make_shared<TThreadState>();
    state->ReportTo = this;
    const unsigned thisRun = ++run;
    TTestSetup setup{AudioDriverMode, AudioRecorder, DevNr,      Frequency, BitsPerSample,
                     Channels,        Window,        MakeDevice, Now};
    if (!setup.Make)
        setup.Make = [](TWavIOFactoryType aKind, bool aRecorder) -> std::unique_ptr<TWavIO> {
            if (aRecorder)
                return TWavIOFactory::CreateInput(aKind);
            return TWavIOFactory::CreateOutput(aKind);
        };
    if (!setup.Now)
        setup.Now = [] { return std::chrono::steady_clock::now(); };
    worker = std::thread([shared = state, setup = std::move(setup), thisRun] {
        bool verdict = false;
        try {
            verdict = RunTest(setup, shared->Terminated);
        } catch (...) {
            verdict = false;   // a device that throws has failed the test
        }
        const std::scoped_lock lock(shared->Lock);
        shared->Done = true;
        shared->Verdict = verdict;
        if (TAudioTestWavIO* owner = shared->ReportTo)
            QMetaObject::invokeMethod(
                owner, [owner, thisRun] { owner->ThreadFinished(thisRun); }, Qt::QueuedConnection);
        shared->Finished.notify_all();
    });
}

void TAudioTestWavIO::Stop()
{
    deliverTimer.stop();
    if (!worker.joinable())
        return;
    bool ended = false;
    {
        std::unique_lock lock(state->Lock);
        state->ReportTo = nullptr;
        state->Terminated = true;
        ended = state->Finished.wait_for(lock, StopWait, [this] { return state->Done; });
    }
    // A worker held inside a device that does not come back is left to end on its own; it owns
    // its state and the device, and reports to no one.
    if (ended)
        worker.join();
    else
        worker.detach();
    state.reset();
    done = true;
}

void TAudioTestWavIO::Release() { QTimer::singleShot(DeliverDelayMs, this, &QObject::deleteLater); }

void TAudioTestWavIO::ThreadFinished(unsigned aRun)
{
    if (aRun != run || !state)
        return;   // a report of a run stopped after it had been sent
    {
        const std::scoped_lock lock(state->Lock);
        result = state->Verdict;
    }
    deliverTimer.start();
}

void TAudioTestWavIO::DeliverResult()
{
    Stop();
    done = true;
    emit OnResult(this);
}
