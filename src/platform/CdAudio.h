#pragma once
// A CD drive as an audio player: the drive plays the disc through its own analogue or digital
// output, commanded with the MMC audio commands (PLAY AUDIO MSF, PAUSE/RESUME, STOP PLAY/SCAN,
// READ SUB-CHANNEL, READ TOC, TEST UNIT READY, START STOP UNIT), all of which a read-only open of
// the drive's node allows. Positions and lengths are milliseconds counted from the disc's first
// sector (75 sectors a second). Every call answers with a result and never shows anything: a
// failed command reads as false, 0 or "no disc".
//
// Like the players of other systems it keeps a position of its own while the drive does not
// play: a seek only moves it, and the next play starts there and runs to the end of the disc.
// Window thread only.
#include "platform/ScsiPassThrough.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TCdAudio {
public:
    using TOpener = std::function<std::unique_ptr<TScsiTransport>(const std::string& aNode, int& aErrno)>;

    explicit TCdAudio(TOpener aOpen = OpenScsiPassThrough);
    ~TCdAudio();
    TCdAudio(const TCdAudio&) = delete;
    TCdAudio& operator=(const TCdAudio&) = delete;

    // Opens the drive's node ("/dev/sr0"); a device open before is closed first.
    bool Open(const std::string& aNode);
    // Closes the node; the drive goes on with whatever it does.
    bool Close();
    bool IsOpen() const { return transport != nullptr; }

    // Plays from the position to the end of the disc.
    bool Play();
    bool Stop();
    bool Pause();
    // Goes on where a pause held the drive; false when it was not paused.
    bool Resume();
    // Moves the position (clamped to the disc); a drive that plays or pauses stops.
    bool Seek(int64_t aMs);
    bool SetDoor(bool aOpen);

    bool MediaPresent();
    // The disc's length from its first track to its end; 0 without a disc.
    int64_t Length();
    // A track's length (tracks count from 1); 0 for a track the disc does not have.
    int64_t TrackLength(int aTrack);
    int64_t Position();

private:
    enum class TState { Idle, Playing, Paused };

    bool Send(std::vector<uint8_t> aCdb, std::span<uint8_t> aData = {}, uint32_t aTimeoutMs = 5000);
    bool ReadToc();
    // The disc's table has to be read again, and the drive no longer plays.
    void Forget();
    // The drive's own position while it plays or pauses; false when it no longer does.
    bool DrivePosition(int32_t& aSector);

    TOpener open;
    std::unique_ptr<TScsiTransport> transport;
    std::vector<int32_t> starts;   // first sector of each track, then the lead-out; empty: not read
    TState state = TState::Idle;
    int32_t cursor = 0;   // the position while the drive does not play, a sector
};
