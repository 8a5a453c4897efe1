/*
 * Turns player calls into SCSI commands for a transport that Open obtains. ReadToc fills the table
 * of track starts once and puts the cursor on the first track; DrivePosition asks the drive where
 * it is and brings the remembered state in line with the answer. Play, Stop and Position copy that
 * answer into the cursor, which stands for the position while the drive is idle. Forget empties
 * the table and sets the state to idle, so the next call that needs the table reads it again.
 */
#include "platform/CdAudio.h"

#include <algorithm>

namespace {

constexpr int SectorsPerSecond = 75;
constexpr int32_t MsfOffset = 150;   // MSF addresses count the two seconds before sector 0
constexpr uint32_t TrayTimeoutMs = 10000;
constexpr int MaxTracks = 99;
constexpr uint8_t LeadOutTrack = 0xAA;

// Audio status of READ SUB-CHANNEL.
constexpr uint8_t AudioPlaying = 0x11, AudioPaused = 0x12, AudioCompleted = 0x13;
// Sense keys of a check condition.
constexpr uint8_t UnitAttention = 0x06;

int64_t MsOfSectors(int64_t aSectors) { return aSectors * 1000 / SectorsPerSecond; }
// Multiplies before dividing and rounds down: 13 ms gives sector 0, 14 ms gives sector 1.
int32_t SectorsOfMs(int64_t aMs) { return int32_t(aMs * SectorsPerSecond / 1000); }

int32_t BigEndian32(const uint8_t* aBytes)
{
    return int32_t(uint32_t(aBytes[0]) << 24 | uint32_t(aBytes[1]) << 16 | uint32_t(aBytes[2]) << 8 | aBytes[3]);
}

// Writes minute, second and frame as three plain binary bytes. Sector 4500 becomes 4650 with the
// offset, hence 1, 2 and 0; sector 0 becomes 0, 2 and 0.
void PutMsf(std::vector<uint8_t>& aCdb, size_t aAt, int32_t aSector)
{
    const int32_t a = aSector + MsfOffset;
    aCdb[aAt] = uint8_t(a / (60 * SectorsPerSecond));
    aCdb[aAt + 1] = uint8_t(a / SectorsPerSecond % 60);
    aCdb[aAt + 2] = uint8_t(a % SectorsPerSecond);
}

// The sense key is the low half of byte 2 in fixed-format sense data; a reply too short to hold it
// counts as having none.
uint8_t SenseKey(const TScsiReply& aReply) { return aReply.SenseLength > 2 ? aReply.Sense[2] & 0x0F : 0; }

bool Succeeded(const TScsiReply& aReply)
{
    return aReply.Errno == 0 && aReply.Status == 0 && aReply.HostStatus == 0 && (aReply.DriverStatus & 0x0F) == 0;
}

}   // namespace

TCdAudio::TCdAudio(TOpener aOpen) : open(std::move(aOpen)) {}

TCdAudio::~TCdAudio() = default;

bool TCdAudio::Open(const std::string& aNode)
{
    Close();
    int error = 0;
    transport = open(aNode, error);
    return transport != nullptr;
}

bool TCdAudio::Close()
{
    const bool wasOpen = IsOpen();
    transport.reset();
    Forget();
    return wasOpen;
}

bool TCdAudio::Send(std::vector<uint8_t> aCdb, std::span<uint8_t> aData, uint32_t aTimeoutMs)
{
    if (!transport)
        return false;
    TScsiRequest request;
    request.Cdb = aCdb;
    request.Direction = aData.empty() ? TScsiDirection::None : TScsiDirection::In;
    request.Data = aData;
    request.TimeoutMs = aTimeoutMs;
    TScsiReply reply = transport->Execute(request);
    // A changed disc is told once, to whatever command comes first; the command itself is
    // worth a second try on the new disc.
    if (SenseKey(reply) == UnitAttention) {
        // The table and the play state belong to the disc that was there before.
        Forget();
        reply = transport->Execute(request);
    }
    return Succeeded(reply);
}

void TCdAudio::Forget()
{
    starts.clear();
    state = TState::Idle;
}

bool TCdAudio::ReadToc()
{
    if (!starts.empty())
        return true;
    // Room for the 4-byte header and 8 bytes for each of 99 tracks and the lead-out, 804 bytes;
    // the command carries that size as high byte 3 and low byte 36.
    std::vector<uint8_t> toc(4 + 8 * (MaxTracks + 1));
    if (!Send({0x43, 0, 0, 0, 0, 0, 0, uint8_t(toc.size() >> 8), uint8_t(toc.size()), 0}, toc))
        return false;
    // The length field does not count its own two bytes. Three tracks and a lead-out report 34, so
    // 36 bytes are valid and the entries start at 4, 12, 20 and 28.
    const size_t length = std::min(toc.size(), size_t(toc[0] << 8 | toc[1]) + 2);
    std::vector<int32_t> tracks;
    int32_t leadOut = -1;
    for (size_t at = 4; at + 8 <= length; at += 8) {
        const int32_t start = BigEndian32(&toc[at + 4]);
        if (toc[at + 2] == LeadOutTrack)
            leadOut = start;
        else if (toc[at + 2] >= 1 && toc[at + 2] <= MaxTracks)
            tracks.push_back(start);
    }
    // A table whose starts do not rise to the lead-out is no disc this player can play.
    if (tracks.empty() || leadOut < 0 || !std::is_sorted(tracks.begin(), tracks.end()) || tracks.back() >= leadOut)
        return false;
    // Stored only after the checks, because a table that is not empty is taken as read and valid.
    starts = std::move(tracks);
    // With the lead-out as last entry, the last track's length is a difference of neighbours like
    // the others.
    starts.push_back(leadOut);
    cursor = starts.front();
    return true;
}

bool TCdAudio::DrivePosition(int32_t& aSector)
{
    // An idle drive is not asked, so the caller's cursor stands.
    if (state == TState::Idle)
        return false;
    std::vector<uint8_t> data(16);
    if (!Send({0x42, 0, 0x40, 0x01, 0, 0, 0, 0, uint8_t(data.size()), 0}, data)) {
        state = TState::Idle;
        return false;
    }
    aSector = BigEndian32(&data[8]);
    switch (data[1]) {
    case AudioPlaying:
        state = TState::Playing;
        return true;
    case AudioPaused:
        state = TState::Paused;
        return true;
    case AudioCompleted:
        // The play reached the end of the disc: the position stays there.
        state = TState::Idle;
        cursor = aSector;
        return true;
    default:
        state = TState::Idle;
        return false;
    }
}

bool TCdAudio::Play()
{
    if (!ReadToc())
        return false;
    // A drive that still plays or is paused supplies the starting point, so a repeated Play goes
    // on from where the drive is.
    int32_t from = cursor;
    if (DrivePosition(from))
        cursor = from;
    std::vector<uint8_t> cdb(10, 0);
    cdb[0] = 0x47;
    PutMsf(cdb, 3, cursor);
    PutMsf(cdb, 6, starts.back());
    if (!Send(cdb, {}, TrayTimeoutMs))
        return false;
    state = TState::Playing;
    return true;
}

bool TCdAudio::Stop()
{
    if (!IsOpen())
        return false;
    int32_t at = cursor;
    // Nothing plays, so there is nothing to stop and that counts as success. Otherwise the
    // position is fetched before the stop, since an idle drive is no longer asked for it.
    if (!DrivePosition(at))
        return true;
    cursor = at;
    state = TState::Idle;
    return Send({0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

bool TCdAudio::Pause()
{
    if (!IsOpen())
        return false;
    if (state != TState::Playing)
        return true;
    if (!Send({0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        return false;
    state = TState::Paused;
    return true;
}

// The command is the one Pause sends; the 1 in its byte 8 asks for going on instead of pausing.
bool TCdAudio::Resume()
{
    if (state != TState::Paused || !Send({0x4B, 0, 0, 0, 0, 0, 0, 0, 1, 0}))
        return false;
    state = TState::Playing;
    return true;
}

bool TCdAudio::Seek(int64_t aMs)
{
    // Stop must run before the cursor is set, because it overwrites the cursor with the drive's
    // position.
    if (!ReadToc() || !Stop())
        return false;
    cursor = std::clamp(SectorsOfMs(std::max<int64_t>(aMs, 0)), starts.front(), starts.back());
    return true;
}

bool TCdAudio::SetDoor(bool aOpen)
{
    // Done whether or not the command succeeds: the disc may be another one afterwards.
    Forget();
    return Send({0x1B, 0, 0, 0, uint8_t(aOpen ? 0x02 : 0x03), 0}, {}, TrayTimeoutMs);
}

bool TCdAudio::MediaPresent()
{
    if (Send({0x00, 0, 0, 0, 0, 0}))
        return true;
    Forget();
    return false;
}

int64_t TCdAudio::Length() { return ReadToc() ? MsOfSectors(starts.back() - starts.front()) : 0; }

int64_t TCdAudio::TrackLength(int aTrack)
{
    // The table has one entry more than there are tracks. With starts 0, 7500 and 15000, track 2
    // lasts 7500 sectors or 100000 ms, and track 3 is refused.
    if (!ReadToc() || aTrack < 1 || aTrack >= int(starts.size()))
        return 0;
    return MsOfSectors(starts[size_t(aTrack)] - starts[size_t(aTrack) - 1]);
}

int64_t TCdAudio::Position()
{
    if (!IsOpen())
        return 0;
    // The answer is kept in the cursor, so the last known place remains when the drive stops
    // answering.
    int32_t at = cursor;
    if (DrivePosition(at))
        cursor = at;
    return MsOfSectors(cursor);
}
