#pragma once
// Hands fresh settings from the window thread to an effect that runs on the audio thread. The
// window posts a whole settings value; the audio thread takes the freshest one at the start of
// its next call and never waits: while a post is under way it keeps what it has and takes the
// value one call later. Nothing is allocated or freed on the audio thread; a value it put aside
// is freed by the next post.
#include <memory>
#include <mutex>
#include <utility>

template <class TSettings>
class TLiveSettingsHandOver {
public:
    explicit TLiveSettingsHandOver(TSettings aInitial)
        : posted(std::make_shared<const TSettings>(std::move(aInitial))), inForce(posted)
    {
    }
    TLiveSettingsHandOver(const TLiveSettingsHandOver&) = delete;
    TLiveSettingsHandOver& operator=(const TLiveSettingsHandOver&) = delete;

    // Window thread: the settings posted last, which the effect runs with from its next call.
    const TSettings& Posted() const { return *posted; }
    void Post(TSettings aValue)
    {
        posted = std::make_shared<const TSettings>(std::move(aValue));
        std::shared_ptr<const TSettings> unused, putAside;
        {
            const std::lock_guard lock(mutex);
            unused = std::exchange(pending, posted);
            putAside = std::move(retired);
        }
    }

    // Audio thread: the settings posted since the last call, none when nothing new came or a
    // post is under way.
    const TSettings* TakeFresh()
    {
        const std::unique_lock lock(mutex, std::try_to_lock);
        if (!lock || !pending)
            return nullptr;
        // The value in force until now is freed by the next post.
        retired = std::exchange(inForce, std::move(pending));
        return inForce.get();
    }

private:
    std::shared_ptr<const TSettings> posted;   // window thread only
    std::mutex mutex;
    std::shared_ptr<const TSettings> pending;   // guarded by mutex
    std::shared_ptr<const TSettings> retired;   // guarded by mutex
    std::shared_ptr<const TSettings> inForce;   // audio thread only
};
