/*
 * Fires a player's timers in simulated time. Start and Stop only edit a table indexed by timer,
 * and Advance walks it from one due time to the next. Player must be set before an Advance that
 * reaches a due timer.
 */
#include "support/CDPlayerClock.h"

#include "support/SimulatedCDDrive.h"

#include <limits>

TCDPlayerClock::TCDPlayerClock(TSimulatedCDDrive& aDrive)
{
    // The lambda holds this, so the clock must outlive the drive's last call of Clock.
    aDrive.Clock = [this] { return Now; };
}

void TCDPlayerClock::Start(TCDPlayerTimer aTimer, int aIntervalMs)
{
    entries[size_t(aTimer)] = {true, aIntervalMs, Now + aIntervalMs};
}

void TCDPlayerClock::Stop(TCDPlayerTimer aTimer) { entries[size_t(aTimer)].Active = false; }

bool TCDPlayerClock::Active(TCDPlayerTimer aTimer) const { return entries[size_t(aTimer)].Active; }

void TCDPlayerClock::Advance(int64_t aMs)
{
    const int64_t end = Now + aMs;
    for (;;) {
        size_t next = entries.size();
        int64_t due = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Active && entries[i].Due <= end && entries[i].Due < due) {
                next = i;
                due = entries[i].Due;
            }
        if (next == entries.size())
            break;
        Now = due;
        TEntry& e = entries[next];
        // Settled before TimerFired, so a Start or Stop made in there has the last word. A
        // repeating timer of 100 ms started at 0 fires at 100 and 200 in Advance(250).
        if (TCDPlayerTimer(next) == TCDPlayerTimer::Resume)
            e.Active = false;
        else
            e.Due += e.Interval;
        Player->TimerFired(TCDPlayerTimer(next));
    }
    Now = end;
}

void SetPlayerDisc(TSimulatedCDDrive& aDrive, const std::vector<int32_t>& aStarts, int32_t aLeadOut)
{
    std::vector<TSimulatedCDDrive::TTrack> tracks;
    for (const int32_t start : aStarts)
        tracks.push_back({start, false});
    aDrive.SetDisc(std::vector<uint8_t>(size_t(aLeadOut) * 2352), std::move(tracks));
}
