/*
 * Runs a CD drive's own audio playback and turns its position into events. Switching on opens the
 * drive, reads the track table and starts the status timer, whose ticks poll the position while
 * playing and watch for a disc coming or going. Seeks pause a running drive, move it and leave the
 * restart to the resume timer. The last reported track and seconds are shared by the report
 * methods, so an event fires only on a change; clearing them forces the next report. Calls and
 * timer ticks change the same state without locks, so they must stay on one thread.
 */
#include "cdtools/CDPlayer.h"

#include "cdtools/AspiNTScsi.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr const char* DriveSection = "CDPlayer";
constexpr const char* DriveKey = "DefaultDrive";
constexpr int64_t EarlyTrackMs = 1500;     // a track counts as begun this long before its start
constexpr int64_t FirstTrackLeadMs = 50;   // the first track starts this far after the disc
constexpr int64_t PrevRestartMs = 2000;    // Prev further into a track goes to its start
constexpr int64_t SeekStepMs = 1000, SeekFastStepMs = 5000;
// Counted in repeats of 55 ms: stepping begins about 0.6 s after the button goes down, and the
// fast steps after about 1.65 s.
constexpr int SeekStepTick = 11, SeekFastTick = 30;
constexpr int OpenWaitMs = 500, CloseWaitMs = 50;

}   // namespace

// The window's timers.
class TCDPlayerQtTimers final : public TCDPlayerTimers {
public:
    explicit TCDPlayerQtTimers(TCDPlayer& aPlayer)
    {
        for (const TCDPlayerTimer t : {TCDPlayerTimer::Status, TCDPlayerTimer::Resume, TCDPlayerTimer::SeekRepeat}) {
            QTimer& timer = Timer(t);
            timer.setSingleShot(t == TCDPlayerTimer::Resume);
            // The lambda keeps a reference to the player. That holds because the player owns this
            // object, so the timers and their connections go before the player's memory does.
            QObject::connect(&timer, &QTimer::timeout, [&aPlayer, t] { aPlayer.TimerFired(t); });
        }
    }
    void Start(TCDPlayerTimer aTimer, int aIntervalMs) override { Timer(aTimer).start(aIntervalMs); }
    void Stop(TCDPlayerTimer aTimer) override { Timer(aTimer).stop(); }
    bool Active(TCDPlayerTimer aTimer) const override { return timers[size_t(aTimer)].isActive(); }
    void Wait(int aMs) override { std::this_thread::sleep_for(std::chrono::milliseconds(aMs)); }

private:
    QTimer& Timer(TCDPlayerTimer aTimer) { return timers[size_t(aTimer)]; }
    std::array<QTimer, 3> timers;
};

TCDPlayerDrives CDLayerDrives()
{
    // The platform is looked up at each call, so one set later is used from the next listing or
    // opening on.
    return {[] { return ListOpticalDrives(GetAspiPlatform().SysfsRoot); },
            [](const std::string& aNode, int& aErrno) { return GetAspiPlatform().Open(aNode, aErrno); }};
}

// Without a List the given Open is ignored too, and both come from the CD layer. The members are
// initialised in the order of their declaration, which matters here: audio takes its opener from
// drives, and timers may point into ownTimers.
TCDPlayer::TCDPlayer(TCDPlayerDrives aDrives, TCDPlayerTimers* aTimers)
    : drives(aDrives.List ? std::move(aDrives) : CDLayerDrives()),
      ownTimers(aTimers ? nullptr : std::make_unique<TCDPlayerQtTimers>(*this)),
      timers(aTimers ? aTimers : ownTimers.get()), audio(drives.Open),
      devNr(ReadIntFromFile(ConfigFileName(), DriveSection, DriveKey, -1))
{
}

TCDPlayer::~TCDPlayer()
{
    // SwitchOff reports zeros through the events, so they are cleared first; otherwise their
    // receivers would be called during destruction.
    OnPositionChange = nullptr;
    OnTrackPositionChange = nullptr;
    OnTrackChange = nullptr;
    OnStop = nullptr;
    SwitchOff();
}

void TCDPlayer::StoreDevNr(int aValue)
{
    // The settings are written only when the number differs, and a missing key reads as -1.
    if (ReadIntFromFile(ConfigFileName(), DriveSection, DriveKey, -1) != aValue)
        WriteIntToFile(ConfigFileName(), DriveSection, DriveKey, aValue);
    devNr = aValue;
}

void TCDPlayer::SetDevNr(int aValue)
{
    if (enabled) {
        SwitchOff();
        // Set directly, because SwitchOn stores the number itself. The player stays off if the new
        // drive cannot be used.
        devNr = aValue;
        SwitchOn();
    } else {
        StoreDevNr(aValue);
    }
}

void TCDPlayer::SetEnabled(bool aValue)
{
    if (aValue == enabled)
        return;
    if (aValue)
        SwitchOn();
    else
        SwitchOff();
}

void TCDPlayer::SwitchOn()
{
    StoreDevNr(devNr);
    eject = false;
    const std::vector<TOpticalDrive> list = drives.List();
    if (devNr >= 0 && devNr < int(list.size()) && audio.Open(list[size_t(devNr)].BlockNode)) {
        timers->Wait(OpenWaitMs);
        mediaPresent = audio.MediaPresent();
        if (mediaPresent) {
            // A disc without a readable track table leaves the player off, while an empty drive
            // counts as on and waits for the status timer to find a disc.
            enabled = ReadTOC();
        } else {
            audio.SetDoor(false);
            enabled = true;
        }
        // A drive the player does not use stays closed.
        if (!enabled)
            audio.Close();
    }
    if (enabled && mediaPresent) {
        Refresh();
    } else {
        timers->Start(TCDPlayerTimer::Status, StatusIdleMs);
        ReportNothing();
    }
}

void TCDPlayer::SwitchOff()
{
    // The order matters: SetPlay stops the drive only while enabled is still true, and it restarts
    // the status timer, so the timers are stopped after it.
    SetPlay(false);
    // A pause would outlive the switch: the next Play would only set its flag.
    pause = false;
    timers->Wait(CloseWaitMs);
    audio.Close();
    timers->Wait(CloseWaitMs);
    for (const TCDPlayerTimer t : {TCDPlayerTimer::Status, TCDPlayerTimer::Resume, TCDPlayerTimer::SeekRepeat})
        timers->Stop(t);
    enabled = false;
    mediaPresent = false;
    ClearTOC();
    ReportNothing();
}

bool TCDPlayer::ReadTOC()
{
    trackCount = 0;
    totalLength = audio.Length();
    if (totalLength > 0)
        for (int n = 1; n <= MaxTracks; ++n) {
            const int64_t length = audio.TrackLength(n);
            // The first track without a length ends the table, so tracks 1 to trackCount have
            // lengths of at least 1 ms and their starts ascend.
            if (length < 1)
                break;
            trackLength[size_t(n)] = length;
            trackCount = n;
        }
    if (trackCount == 0)
        return false;
    discStart = audio.Position();
    trackStart[1] = discStart + FirstTrackLeadMs;
    // Starts are added up from the lengths: with the disc at 2000 ms and a first track of 200000
    // ms, track 1 starts at 2050 and track 2 at 202050.
    for (size_t n = 2; n <= size_t(trackCount); ++n)
        trackStart[n] = trackStart[n - 1] + trackLength[n - 1];
    return true;
}

void TCDPlayer::ClearTOC()
{
    trackCount = 0;
    totalLength = 0;
    discStart = 0;
    trackStart.fill(0);
    trackLength.fill(0);
}

void TCDPlayer::Refresh()
{
    ForgetReported();
    const int64_t position = ReportPosition();
    ReportTrack(position);
    ReportTrackPosition(position);
    // The play flag is read only now, because ReportPosition may have ended the play.
    timers->Start(TCDPlayerTimer::Status, play ? StatusPlayingMs : StatusIdleMs);
}

void TCDPlayer::ForgetReported()
{
    lastTrack = -1;
    lastSecond = -1;
    lastTrackSecond = -1;
}

void TCDPlayer::ReportNothing()
{
    ForgetReported();
    // Zero rather than -1, since the events below tell exactly these values and a later report of
    // 0 need not repeat them.
    lastTrack = 0;
    lastSecond = 0;
    lastTrackSecond = 0;
    if (OnTrackChange)
        OnTrackChange(0);
    if (OnPositionChange)
        OnPositionChange(0, 0);
    if (OnTrackPositionChange)
        OnTrackPositionChange(0, 0);
}

// The last track whose early start has passed wins. With track 2 at 202050 ms, it is current from
// 200550 on; anything before that, even ahead of the first track's start, is track 1. Without a
// table the answer is 0.
int TCDPlayer::TrackAt(int64_t aPosition) const
{
    int track = trackCount > 0 ? 1 : 0;
    for (int n = 2; n <= trackCount; ++n)
        if (trackStart[size_t(n)] - EarlyTrackMs <= aPosition)
            track = n;
    return track;
}

int64_t TCDPlayer::Position() { return enabled ? audio.Position() : 0; }

int TCDPlayer::Track() { return TrackAt(Position()); }

int64_t TCDPlayer::TrackPosition()
{
    const int64_t position = Position();
    const int track = TrackAt(position);
    // Inside the early 1.5 s the position lies before the track's start, so the difference is
    // negative and is held at 0.
    return track > 0 ? std::max<int64_t>(0, position - trackStart[size_t(track)]) : 0;
}

int64_t TCDPlayer::ReportPosition()
{
    const int64_t position = Position();
    // Whole seconds are compared, so polling more often than that does not repeat the event. A
    // position of 125400 ms is told as 2 minutes and 5 seconds.
    if (position / 1000 != lastSecond) {
        lastSecond = position / 1000;
        if (OnPositionChange)
            OnPositionChange(int(position / 60000), int(position / 1000 % 60));
    }
    // The end is where the disc ends, not its length counted from 0: a first track after the
    // disc's first sector would otherwise lose the last seconds.
    if (play && trackCount > 0 && position >= DiscEnd()) {
        // The play is ended before OnStop, so its handler already sees Play as false.
        SetPlay(false);
        if (OnStop)
            OnStop();
    }
    return position;
}

void TCDPlayer::ReportTrackPosition(int64_t aPosition)
{
    const int track = TrackAt(aPosition);
    const int64_t inTrack = track > 0 ? std::max<int64_t>(0, aPosition - trackStart[size_t(track)]) : 0;
    if (inTrack / 1000 != lastTrackSecond) {
        lastTrackSecond = inTrack / 1000;
        if (OnTrackPositionChange)
            OnTrackPositionChange(int(inTrack / 60000), int(inTrack / 1000 % 60));
    }
}

void TCDPlayer::ReportTrack(int64_t aPosition)
{
    const int track = TrackAt(aPosition);
    if (track != lastTrack) {
        lastTrack = track;
        if (OnTrackChange)
            OnTrackChange(track);
    }
}

void TCDPlayer::SetPosition(int64_t aMs)
{
    if (!enabled || trackCount == 0)
        return;
    // The limits are in order because a nonzero trackCount implies a positive totalLength.
    const int64_t target = std::clamp(aMs, discStart, DiscEnd());
    if (target == Position())
        return;
    // Taken before the timer is stopped, so that a seek during the delay of an earlier one still
    // leads to a restart.
    const bool goOn = play || timers->Active(TCDPlayerTimer::Resume);
    timers->Stop(TCDPlayerTimer::Resume);
    if (play && !pause)
        audio.Pause();
    audio.Seek(target);
    // A seek to the very end stops the play here; the resume timer may still be started below, but
    // it does nothing once play is false.
    const int64_t position = ReportPosition();
    // A seek to another track is told at once: while stopped no timer would tell it.
    ReportTrack(position);
    ReportTrackPosition(position);
    // Rapid seeks start playback again only once, a second after the last.
    if (goOn)
        timers->Start(TCDPlayerTimer::Resume, ResumeDelayMs);
}

void TCDPlayer::SetTrack(int aValue)
{
    if (trackCount == 0)
        return;
    const int track = std::clamp(aValue, 1, trackCount);
    if (track == Track())
        return;
    const bool wasPlaying = play;
    // With play off, SetPosition neither pauses the drive nor asks for a delayed restart on
    // account of it; SetPlay below starts the new track at once.
    if (play)
        SetPlay(false);
    ForgetReported();
    SetPosition(trackStart[size_t(track)]);
    ReportTrackPosition(Position());
    if (wasPlaying)
        SetPlay(true);
}

void TCDPlayer::SetTrackPosition(int64_t aMs)
{
    const int track = Track();
    if (track == 0)
        return;
    const int64_t length = trackLength[size_t(track)];
    // The upper limit is one millisecond short of the next track's start. Positions in the last
    // 1.5 s before that start are already read back as the next track.
    SetPosition(trackStart[size_t(track)] + std::clamp<int64_t>(aMs, 0, length - 1));
}

void TCDPlayer::SetPlay(bool aValue)
{
    if (aValue) {
        if (!enabled || !mediaPresent || trackCount == 0) {
            play = false;
            return;
        }
        // While paused only the flag is set and the drive gets no command; SetPause(false) then
        // makes it go on.
        play = pause ? true : audio.Play();
        timers->Start(TCDPlayerTimer::Status, StatusPlayingMs);
    } else {
        if (enabled)
            audio.Stop();
        play = false;
        if (enabled)
            timers->Start(TCDPlayerTimer::Status, StatusIdleMs);
    }
    // Lets the next status tick tell track and times again even if they did not change.
    ForgetReported();
}

bool TCDPlayer::Resume()
{
    audio.Resume();
    return audio.Play();
}

void TCDPlayer::SetPause(bool aValue)
{
    if (!enabled)
        return;
    // A stopped drive gets no command; only the flag below changes.
    if (play) {
        if (aValue)
            audio.Pause();
        else
            Resume();
    }
    pause = aValue;
}

void TCDPlayer::SetEject(bool aValue)
{
    if (!enabled)
        return;
    if (aValue) {
        // The pause flag is cleared and the drive stopped before the door opens. With mediaPresent
        // false afterwards, the status timer does not take the missing disc for a loss, so an
        // eject does not call OnStop.
        SetPause(false);
        SetPlay(false);
        audio.SetDoor(true);
        // The disc is out of the player's reach until the status timer finds one again.
        mediaPresent = false;
        ClearTOC();
        ReportNothing();
    } else {
        // The table is not read here; the status timer does that once the drive reports a disc.
        audio.SetDoor(false);
    }
    eject = aValue;
}

void TCDPlayer::StartSeek(int aDirection)
{
    // Zero counts as forward.
    seekDirection = aDirection < 0 ? -1 : 1;
    SetPosition(Position() + seekDirection * SeekStepMs);
    seekCount = 0;
    timers->Start(TCDPlayerTimer::SeekRepeat, SeekRepeatMs);
}

void TCDPlayer::StopSeek() { timers->Stop(TCDPlayerTimer::SeekRepeat); }

// The first ten ticks only count, so a short press moves by the single step StartSeek made. Each
// later step goes through SetPosition, which restarts the resume delay, so playback stays held
// while the button is down.
void TCDPlayer::SeekTimerTimer()
{
    ++seekCount;
    if (seekCount >= SeekFastTick)
        SetPosition(Position() + seekDirection * SeekFastStepMs);
    else if (seekCount >= SeekStepTick)
        SetPosition(Position() + seekDirection * SeekStepMs);
}

void TCDPlayer::NextTrack()
{
    const int track = Track();
    if (track > 0 && track < trackCount)
        SetTrack(track + 1);
}

void TCDPlayer::PrevTrack()
{
    const int track = Track();
    // 2500 ms into track 3 goes back to its start, 1200 ms into it goes to track 2. Early in track
    // 1 nothing happens.
    if (TrackPosition() > PrevRestartMs)
        SetTrackPosition(0);
    else if (track > 1)
        SetTrack(track - 1);
}

void TCDPlayer::StatusTimerTimer()
{
    // The track before the position within it, so that a display of both shows them together.
    if (play) {
        const int64_t position = ReportPosition();
        ReportTrack(position);
        ReportTrackPosition(position);
    }
    // Checked on every tick, playing or not, as this poll is how a changed disc is noticed.
    const bool present = audio.IsOpen() && audio.MediaPresent();
    if (present && !mediaPresent) {
        mediaPresent = true;
        if (ReadTOC())
            Refresh();
    } else if (!present && mediaPresent) {
        SetPlay(false);
        pause = false;
        eject = true;
        mediaPresent = false;
        ClearTOC();
        ReportNothing();
        // Told when the disc vanishes even if it was not playing.
        if (OnStop)
            OnStop();
    }
}

void TCDPlayer::TimerFired(TCDPlayerTimer aTimer)
{
    switch (aTimer) {
    case TCDPlayerTimer::Status:
        StatusTimerTimer();
        break;
    case TCDPlayerTimer::Resume:
        // Playback may have been stopped or paused during the delay, and then the drive must stay
        // silent.
        if (play && !pause)
            Resume();
        break;
    case TCDPlayerTimer::SeekRepeat:
        SeekTimerTimer();
        break;
    }
}
