#pragma once
// The CD player's timers on a test's own clock, which the simulated drive's play follows too:
// Advance moves the clock and fires every timer that falls due on the way, in time order.
#include "cdtools/CDPlayer.h"

#include <array>
#include <cstdint>
#include <vector>

class TSimulatedCDDrive;

class TCDPlayerClock final : public TCDPlayerTimers {
public:
    // The drive's play runs on this clock from now on.
    explicit TCDPlayerClock(TSimulatedCDDrive& aDrive);

    TCDPlayer* Player = nullptr;   // whose timers fire
    int64_t Now = 0;               // ms

    void Start(TCDPlayerTimer aTimer, int aIntervalMs) override;
    void Stop(TCDPlayerTimer aTimer) override;
    bool Active(TCDPlayerTimer aTimer) const override;
    // The window thread is held: time passes and no timer fires.
    void Wait(int aMs) override { Now += aMs; }
    void Advance(int64_t aMs);

private:
    struct TEntry {
        bool Active = false;
        int Interval = 0;
        int64_t Due = 0;
    };
    std::array<TEntry, 3> entries{};
};

// A disc for the player: silent audio tracks starting at the given sectors, ending at LeadOut.
void SetPlayerDisc(TSimulatedCDDrive& aDrive, const std::vector<int32_t>& aStarts, int32_t aLeadOut);
