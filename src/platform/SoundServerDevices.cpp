/*
 * Asks the PulseAudio server which sinks or sources it has and which is its default. Each query
 * builds a TServerConnection, which connects and then drives its own main loop on the calling
 * thread until the request finishes or the deadline passes. The server's answers come through
 * callbacks that run inside that loop and fill structures on the caller's stack. The bound flag is
 * the only state that outlives a call.
 */
#include "platform/SoundServerDevices.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using TClock = std::chrono::steady_clock;

struct TMainloopDeleter {
    void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};
struct TContextDeleter {
    void operator()(pa_context* c) const
    {
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};
// Cancelling a request that is still running keeps its callback from later writing into a listing
// that has gone out of scope.
struct TOperationDeleter {
    void operator()(pa_operation* o) const
    {
        if (pa_operation_get_state(o) == PA_OPERATION_RUNNING)
            pa_operation_cancel(o);
        pa_operation_unref(o);
    }
};

// One short connection with a private main loop, so that no call shares state with
// another and none waits past its deadline.
class TServerConnection {
public:
    // One deadline covers the connection and every later request: of 1500 ms, a connection that
    // took 400 leaves 1100 for the rest.
    explicit TServerConnection(std::chrono::milliseconds aTimeout) : deadline(TClock::now() + aTimeout)
    {
        loop.reset(pa_mainloop_new());
        if (!loop)
            return;
        context.reset(pa_context_new(pa_mainloop_get_api(loop.get()), "Aurivestra"));
        if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        // The wait also ends when the connection fails, so the state is looked at again.
        ready = RunUntil([this] {
                    const pa_context_state_t s = pa_context_get_state(context.get());
                    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
                }) &&
                pa_context_get_state(context.get()) == PA_CONTEXT_READY;
    }

    bool Ready() const { return ready; }
    pa_context* Context() const { return context.get(); }

    // Waits for a request to finish; False when it fails, the server goes or time runs out.
    bool Await(pa_operation* aRaw)
    {
        const std::unique_ptr<pa_operation, TOperationDeleter> op(aRaw);
        if (!op)
            return false;
        return RunUntil([&] { return pa_operation_get_state(op.get()) != PA_OPERATION_RUNNING; }) &&
               pa_operation_get_state(op.get()) == PA_OPERATION_DONE;
    }

private:
    template <class TDone>
    bool RunUntil(TDone aDone)
    {
        while (!aDone()) {
            // A remainder below one microsecond counts as run out. The check also keeps a negative
            // time from reaching the prepare call, where it would mean waiting without limit.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - TClock::now());
            if (left.count() <= 0 || pa_mainloop_prepare(loop.get(), int(left.count())) < 0 ||
                pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0)
                return false;
        }
        return true;
    }

    TClock::time_point deadline;
    std::unique_ptr<pa_mainloop, TMainloopDeleter> loop;
    // Declared after the loop so that it is destroyed first, since it works through the loop's
    // API.
    std::unique_ptr<pa_context, TContextDeleter> context;
    bool ready = false;
};

struct TListing {
    std::vector<TSoundDevice> devices;
    bool failed = false;
};

// Called once for each device with aEol 0, then once more with a positive value at the end or a
// negative one on an error. The strings are copied because they last only for the call. A missing
// description becomes an empty name, which MakeDeviceNamesUnique replaces with the Id.
template <class TInfo>
void CollectDevice(pa_context*, const TInfo* aInfo, int aEol, void* aUser)
{
    auto* listing = static_cast<TListing*>(aUser);
    if (aEol < 0)
        listing->failed = true;
    else if (!aEol && aInfo && aInfo->name)
        listing->devices.push_back({aInfo->name, aInfo->description ? aInfo->description : ""});
}

struct TDefaultName {
    bool playback;
    std::string name;
};

void CollectDefault(pa_context*, const pa_server_info* aInfo, void* aUser)
{
    auto* wanted = static_cast<TDefaultName*>(aUser);
    const char* name = !aInfo ? nullptr : wanted->playback ? aInfo->default_sink_name : aInfo->default_source_name;
    wanted->name = name ? name : "";
}

std::atomic<bool> bound{false};

}   // namespace

bool SoundServerAnswers(std::chrono::milliseconds aTimeout) { return TServerConnection(aTimeout).Ready(); }

bool BindSoundServer()
{
    // A failed probe leaves the flag false, so the next call asks again.
    if (!bound)
        bound = SoundServerAnswers();
    return bound;
}

bool UnbindSoundServer()
{
    bound = false;
    return true;
}

std::vector<TSoundDevice> ListSoundServerDevices(TSoundDirection aDirection, std::chrono::milliseconds aTimeout)
{
    TServerConnection server(aTimeout);
    if (!server.Ready())
        return {};
    const bool playback = aDirection == TSoundDirection::Playback;
    TListing listing;
    pa_operation* request =
        playback ? pa_context_get_sink_info_list(server.Context(), CollectDevice<pa_sink_info>, &listing)
                 : pa_context_get_source_info_list(server.Context(), CollectDevice<pa_source_info>, &listing);
    // A list that broke off is dropped whole rather than returned in part.
    if (!server.Await(request) || listing.failed)
        return {};

    TDefaultName defaultName{playback, {}};
    // Without an answer here the list still stands, in the server's order.
    if (server.Await(pa_context_get_server_info(server.Context(), CollectDefault, &defaultName))) {
        auto& devices = listing.devices;
        const auto found = std::find_if(devices.begin(), devices.end(),
                                        [&](const TSoundDevice& d) { return d.Id == defaultName.name; });
        if (found != devices.end())
            std::rotate(devices.begin(), found, found + 1);
    }
    MakeDeviceNamesUnique(listing.devices);
    return std::move(listing.devices);
}

std::optional<std::string> SoundServerDeviceId(TSoundDirection aDirection, int aDevNr)
{
    // The default needs no listing, so this succeeds even when no server answers.
    if (aDevNr < 0)
        return std::string();
    // Listed anew on each call, so a number means whichever device holds that place now.
    const std::vector<TSoundDevice> devices = ListSoundServerDevices(aDirection);
    if (size_t(aDevNr) >= devices.size())
        return std::nullopt;
    return devices[size_t(aDevNr)].Id;
}
