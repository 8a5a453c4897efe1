/*
 * Runs one preview on its own thread: open the file, describe it, open the output device, then
 * loop until asked to stop. The window thread leaves its wishes as flags in the shared record;
 * each pass of Execute takes them over under the lock, carries them out without it, feeds the
 * device and publishes position and playing state. Loader, device and the playback fields belong
 * to the worker thread, so they are used without the lock.
 */
#include "filedialogs/WavOpenDialogWorker.h"

#include "audiofiles/ArvLoadSave.h"
#include "devices/WavIOFactory.h"
#include "devices/WavOut.h"
#include "filedialogs/WavDialogTexts.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <cmath>
#include <algorithm>
#include <exception>
#include <span>

std::unique_ptr<TWavLoad> OpenPreviewLoader(const std::string& aFileName, std::string& aWhy)
{
    TWav wav;
    InitWav(nullptr, wav, aFileName, 44100, 16, true, 1, 1, true);
    std::unique_ptr<TWavLoad> loader;
    // Any result but OpenOk yields no loader, whatever the call has put there. There is no early
    // return, so the record below is freed on both paths.
    if (OpenAudioFile(aFileName, wav, loader, &aWhy) != OpenOk)
        loader.reset();
    FreeWav(wav);
    return loader;
}

namespace {

using namespace std::chrono_literals;

constexpr int64_t GoToEndBefore = 3000;   // go to end plays the last three seconds
// Must match the step in WindStep, which moves the loader by one second of frames and the shown
// time by this value.
constexpr int WindStepMs = 1000;

}   // namespace

TMyWavLoadThread::TMyWavLoadThread(TPreviewSettings aSettings)
    : settings(std::move(aSettings)), thread([this](const std::stop_token& s) { Execute(s); })
{
}

TMyWavLoadThread::~TMyWavLoadThread()
{
    // The wait in Execute takes the stop token, so this wakes it at once. A file or device that is
    // just being opened is still waited for.
    thread.request_stop();
    thread.join();
}

int64_t TMyWavLoadThread::GetPosition() const
{
    const std::scoped_lock guard(lock);
    return shared.Position;
}

int64_t TMyWavLoadThread::GetLength() const
{
    const std::scoped_lock guard(lock);
    return shared.Length;
}

bool TMyWavLoadThread::IsPlaying() const
{
    const std::scoped_lock guard(lock);
    return shared.HasDevice && shared.Playing;
}

void TMyWavLoadThread::RequestPlay()
{
    const std::scoped_lock guard(lock);
    if (shared.Playing)
        return;
    // Asked before the device has opened, the wish waits for it.
    shared.Start = true;
    shared.Requests[size_t(TRequest::Stop)] = false;   // the later wish wins
    wake.notify_one();
}

void TMyWavLoadThread::Request(TRequest aRequest)
{
    const std::scoped_lock guard(lock);
    shared.Requests[size_t(aRequest)] = true;
    if (aRequest == TRequest::Stop)
        shared.Start = false;
    wake.notify_one();
}

std::unique_ptr<TWavLoad> TMyWavLoadThread::OpenLoader(std::string& aWhy) const
{
    const TWavOpenDialogLoadEvent& event = settings.OnLoadFromThread ? settings.OnLoadFromThread : settings.OnLoad;
    // With no handler the reason stays empty, and the preview shows just the general error text.
    if (!event)
        return nullptr;
    // The handler is the caller's code on this thread: what it throws becomes the reason shown.
    try {
        return event(settings.FileName, aWhy);
    } catch (const std::exception& e) {
        aWhy = e.what();
    }
    return nullptr;
}

// Needs a loader, whose frequency and channels set up the device; Execute calls it only with one.
void TMyWavLoadThread::OpenDevice()
{
    device = TWavIOFactory::CreateOutput(settings.AudioDriverMode);
    device->SetWindow(settings.Window);
    device->SetDevNr(settings.DevNr);
    device->SetFrequency(loader->Frequency());
    device->SetBitsPerSample(16);
    device->SetChannels(loader->Stereo() ? 2 : 1);
    device->SetBufferSize(int64_t(loader->Frequency()) * 2);
    device->SetPreProcessLimit(device->BufferSize());
    device->SetOpen(true);
    // Whether opening worked is read back from the device.
    if (device->Open())
        return;
    // Playing stays impossible; the preview says why instead of failing silently.
    const std::string why = device->LastError();
    // The reason was copied before this, because the device that holds it goes here. A null device
    // is what the rest of the worker takes as "cannot play".
    device.reset();
    if (settings.OnDeviceFailed)
        settings.OnDeviceFailed(why);
}

void TMyWavLoadThread::StartPlayback()
{
    // A device that already runs is left alone, so a second wish does not restart the sound.
    if (!device || device->Start())
        return;
    // After the end was reached, play begins again from the start.
    if (position >= length)
        position = 0;
    // Milliseconds to frames: 1500 ms at 44100 Hz is frame 66150.
    loader->SetPosition(int64_t(std::nearbyint(double(position) / 1000.0 * loader->Frequency())));
    // Execute adds the device's time to Tag, so a start at 5000 ms with 250 ms played shows 5250.
    device->Tag = position;
    pendingFrames = 0;
    // Left set from the last run, this would make the next pass stop playback again.
    reachedEnd = false;
    device->SetStart(true);
}

void TMyWavLoadThread::Seek(int64_t aPosition)
{
    if (!device)
        return;
    position = aPosition;
    // Read before the device is stopped, so that only a running playback is resumed. Otherwise
    // just the position moves, and the next start uses it.
    const bool wasRunning = device->Start();
    device->SetStart(false);
    pendingFrames = 0;   // frames of the old place
    if (wasRunning)
        StartPlayback();
}

void TMyWavLoadThread::WindStep()
{
    const auto now = std::chrono::steady_clock::now();
    // Feed calls this before each new block; the limit allows at most one step of a second per 100
    // ms, about ten times normal speed.
    if (now - lastWindStep <= 100ms)
        return;
    lastWindStep = now;
    const int64_t to = loader->GetPosition() + int64_t(direction) * loader->Frequency();
    // A step beyond either end is skipped, not shortened: at 44100 Hz, going back from frame 66150
    // leads to 22050, and the next step back is refused.
    if (to < 0 || to > loader->NumSamples())
        return;
    loader->SetPosition(to);
    device->Tag += int64_t(direction) * WindStepMs;   // the shown position follows
}

void TMyWavLoadThread::Feed(const std::stop_token& aStop)
{
    while (!aStop.stop_requested() && loader && device && device->Start()) {
        if (pendingFrames == 0) {
            if (direction != 0)
                WindStep();
            // A negative result counts as no frames, which is handled as the end of the data.
            pendingFrames = std::max<int64_t>(loader->ReadSamples(block.data(), int64_t(block.size())), 0);
            if (pendingFrames == 0) {
                device->Poll();
                // The end can lie a millisecond off the length after a seek; an emptied device ends it.
                reachedEnd = device->GetEmpty();
                return;
            }
        }
        // Refused frames wait for the next pass, so requests are still answered meanwhile.
        if (!device->WriteFloat(std::span(block.data(), size_t(pendingFrames))))
            return;
        pendingFrames = 0;
    }
}

void TMyWavLoadThread::Execute(const std::stop_token& aStop)
{
    std::string why;
    loader = OpenLoader(why);
    // A loader without frames is dropped here, so no device is opened for it and the preview shows
    // the error text.
    if (loader && loader->NumSamples() < 1)
        loader.reset();
    const TWavOpenDialogTxtRsc table(settings.Language);
    TPreviewDescription description = DescribeAudioFile(settings.FileName, loader.get(), why, table);
    // Taken before the description is moved away below; the worker's own copy spares the loop the
    // lock.
    length = description.Length;
    {
        const std::scoped_lock guard(lock);
        shared.Length = length;
        shared.Position = 0;
    }
    if (settings.OnReady)
        settings.OnReady(std::move(description));

    // No device is opened for a file that has been deselected in the meantime.
    if (!aStop.stop_requested() && loader)
        OpenDevice();
    {
        const std::scoped_lock guard(lock);
        shared.HasDevice = device != nullptr;
        // Joined with the present value, so a play asked for during opening is not lost.
        shared.Start = shared.Start || settings.AutoStart;
    }

    while (!aStop.stop_requested()) {
        TShared requests;
        {
            // A pass every 10 ms, or at once when the window thread asks for something.
            std::unique_lock guard(lock);
            wake.wait_for(guard, aStop, 10ms,
                          [this] { return shared.Start || std::ranges::any_of(shared.Requests, std::identity{}); });
            requests = shared;
            // Cleared under the same lock as the copy, so a request that comes later is kept for
            // the next pass.
            shared.Requests = {};
            shared.Start = false;
        }
        bool stop = false;
        // The position is refreshed only while the device runs; otherwise it keeps what Seek or
        // the end has set.
        if (device && device->Start()) {
            position = device->GetTime() + device->Tag;
            if (position >= length || reachedEnd) {
                // Exactly the length, which is what makes the next StartPlayback begin at 0.
                position = length;
                stop = true;
            }
        }
        const auto asked = [&requests](TRequest r) { return requests.Requests[size_t(r)]; };
        if (requests.Start)
            StartPlayback();
        if ((stop || asked(TRequest::Stop)) && device)
            device->SetStart(false);
        if (asked(TRequest::RewindPressed))
            direction = -1;
        // Tested after the press, so a click that begins and ends within one pass leaves no
        // winding behind. Forward works the same way.
        if (asked(TRequest::RewindReleased))
            direction = 0;
        if (asked(TRequest::ForwardPressed))
            direction = 1;
        if (asked(TRequest::ForwardReleased))
            direction = 0;
        if (asked(TRequest::GoToStart) && loader)
            Seek(0);
        // A shorter file ignores the request, as the target would lie before its start: 10000 ms
        // leads to 7000, but 2500 would give -500.
        if (asked(TRequest::GoToEnd) && length > GoToEndBefore)
            Seek(length - GoToEndBefore);
        Feed(aStop);
        const std::scoped_lock guard(lock);
        // Once this turns false, the player's timer raises the play button.
        shared.Playing = device && device->Start();
        shared.Position = position;
    }
    // Both are released here, on the thread that created them, and not in the destructor on the
    // window thread.
    device.reset();
    loader.reset();
}
