#pragma once
// The CD player without its window: it has a CD drive play the disc through the drive's own
// output (so that a record can be taken from it with the ordinary recorder), keeps the disc's
// track table in milliseconds and tells position, track and the end of play through its events.
// Its drive number lives in the user's settings ([CDPlayer] DefaultDrive). Window thread only:
// all work happens in calls and in its three timers, which a TCDPlayerTimers runs.
#include "platform/CdAudio.h"
#include "platform/OpticalDrives.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class TCDPlayerTimer { Status, Resume, SeekRepeat };

class TCDPlayer;
class TCDPlayerQtTimers;

// The player's timers and short waits: the window's own timers by default, a test's clock in
// the tests. A started timer calls TCDPlayer::TimerFired every Interval ms until it is stopped;
// the resume timer fires once.
class TCDPlayerTimers {
public:
    virtual void Start(TCDPlayerTimer aTimer, int aIntervalMs) = 0;
    virtual void Stop(TCDPlayerTimer aTimer) = 0;
    virtual bool Active(TCDPlayerTimer aTimer) const = 0;
    // Holds the window thread for a moment, as a drive needs after some commands.
    virtual void Wait(int aMs) = 0;

protected:
    ~TCDPlayerTimers() = default;
};

// Where the player finds its drives and how it opens them.
struct TCDPlayerDrives {
    std::function<std::vector<TOpticalDrive>()> List;
    TCdAudio::TOpener Open;
};
// The drives of the CD layer's platform (the system's, or a simulated machine's).
TCDPlayerDrives CDLayerDrives();

class TCDPlayer {
public:
    static constexpr int MaxTracks = 99;
    static constexpr int StatusPlayingMs = 900, StatusIdleMs = 2000, ResumeDelayMs = 1000, SeekRepeatMs = 55;

    // Drives: the CD layer's platform when none is given. Timers: the window's own when none
    // is given; given ones must outlive the player and call TimerFired.
    explicit TCDPlayer(TCDPlayerDrives aDrives = {}, TCDPlayerTimers* aTimers = nullptr);
    // The events are cleared and the player switched off.
    ~TCDPlayer();
    TCDPlayer(const TCDPlayer&) = delete;
    TCDPlayer& operator=(const TCDPlayer&) = delete;

    // The drives the player can choose from, in order: DevNr indexes them.
    std::vector<TOpticalDrive> Drives() const { return drives.List(); }

    int DevNr() const { return devNr; }
    void SetDevNr(int aValue);
    bool Enabled() const { return enabled; }
    void SetEnabled(bool aValue);
    bool Play() const { return play; }
    void SetPlay(bool aValue);
    bool Pause() const { return pause; }
    void SetPause(bool aValue);
    bool Eject() const { return eject; }
    void SetEject(bool aValue);
    bool MediaPresent() const { return mediaPresent; }
    int64_t TotalLength() const { return totalLength; }
    int TrackCount() const { return trackCount; }
    int64_t TrackStart(int aTrack) const { return trackStart.at(size_t(aTrack)); }
    int64_t TrackLength(int aTrack) const { return trackLength.at(size_t(aTrack)); }
    // The current track: a track counts as begun 1.5 s before its start; 0 while disabled.
    int Track();
    void SetTrack(int aValue);
    int64_t Position();
    void SetPosition(int64_t aMs);
    int64_t TrackPosition();
    void SetTrackPosition(int64_t aMs);

    // Back and Forward held down (Direction -1 or 1) and released.
    void StartSeek(int aDirection);
    void StopSeek();
    void NextTrack();
    void PrevTrack();

    // Minutes and seconds of the position, and of the position within the track, each when it
    // moved to another second; the current track when it changed (0: no disc); the end of the
    // disc reached while playing, or the disc gone.
    std::function<void(int aMinutes, int aSeconds)> OnPositionChange;
    std::function<void(int aMinutes, int aSeconds)> OnTrackPositionChange;
    std::function<void(int aTrack)> OnTrackChange;
    std::function<void()> OnStop;

    void TimerFired(TCDPlayerTimer aTimer);

private:
    void SwitchOn();
    void SwitchOff();
    bool ReadTOC();
    void ClearTOC();
    void Refresh();
    // Go on after a pause: the drive resumes and plays.
    bool Resume();
    void StoreDevNr(int aValue);
    int TrackAt(int64_t aPosition) const;
    int64_t DiscEnd() const { return discStart + totalLength; }
    // Read the position and report what changed; Position stops a play at the end of the disc.
    int64_t ReportPosition();
    void ReportTrackPosition(int64_t aPosition);
    void ReportTrack(int64_t aPosition);
    void ReportNothing();
    void ForgetReported();
    void StatusTimerTimer();
    void SeekTimerTimer();

    TCDPlayerDrives drives;
    std::unique_ptr<TCDPlayerQtTimers> ownTimers;
    TCDPlayerTimers* timers;
    TCdAudio audio;
    int devNr = -1;
    bool enabled = false, play = false, pause = false, eject = false, mediaPresent = false;
    int64_t totalLength = 0;
    int trackCount = 0;
    int64_t discStart = 0;
    std::array<int64_t, MaxTracks + 2> trackStart{}, trackLength{};
    int lastTrack = -1;
    int64_t lastSecond = -1, lastTrackSecond = -1;
    int seekDirection = 1, seekCount = 0;
};
