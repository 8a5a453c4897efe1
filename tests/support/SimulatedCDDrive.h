#pragma once
// A CD drive in software: it answers the MMC commands of CD reading (INQUIRY, MODE SENSE, READ
// TOC, READ CD, START STOP UNIT, PREVENT ALLOW MEDIUM REMOVAL) and of audio play (TEST UNIT READY,
// PLAY AUDIO MSF, PAUSE/RESUME, STOP PLAY/SCAN, READ SUB-CHANNEL) with reply bytes laid out as
// the MMC tables lay them out, keeps a log of the command blocks it received and fails commands on
// request. A play moves on with its clock, which a test can set. TSimulatedCDMachine lists such
// drives in a fake sysfs tree and puts them below the CD layer in place of the kernel.
#include "platform/ScsiPassThrough.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TSimulatedCDDrive {
public:
    enum class TFault {
        MediumError,     // every read of the sectors fails (sense key 3)
        FailOnce,        // the next read of the sectors fails, later ones work
        NotReady,        // sense key 2, no disc
        UnitAttention,   // sense key 6, once: the disc changed
        Busy,            // target status busy, once
        HostTimeout,     // the adapter gave up waiting, once
        ShortTransfer,   // one sector fewer than asked arrives, once
    };
    struct TTrack {
        int32_t Start = 0;   // sector
        bool Data = false;
    };

    std::string Vendor = "ARVSIM", Product = "CD-SIM 2352";
    bool InquiryFails = false;
    uint8_t ModeSenseForms = 0x0F;   // bit n: form n accepted (bit 0 10-byte form with DBD,
                                     // 1 6-byte with DBD, 2 10-byte without, 3 6-byte without)
    uint16_t BufferSizeKb = 1024;
    int OpenErrno = 0;                 // opening its node fails with this
    bool PreventAllowRefused = true;   // the kernel's filter on a read-only node answers EPERM

    // The disc: raw CD-DA bytes (16-bit little-endian stereo) and its tracks; the lead-out is
    // where the bytes end, rounded up to a whole sector.
    void SetDisc(std::vector<uint8_t> aImage, std::vector<TTrack> aTracks);
    void RemoveDisc()
    {
        hasDisc = false;
        audio = TAudio::None;
    }
    int32_t LeadOut() const { return int32_t((image.size() + 2351) / 2352); }

    // Fails READ CD commands that touch sectors First..Last.
    void InjectRead(int32_t aFirst, int32_t aLast, TFault aFault) { readFaults.push_back({aFirst, aLast, aFault}); }
    // Fails the next command of any kind.
    void InjectNext(TFault aFault) { nextFaults.push_back(aFault); }

    const std::vector<std::vector<uint8_t>>& Log() const { return log; }
    void ClearLog() { log.clear(); }
    int Count(uint8_t aOpcode) const;   // commands of the log with this operation code
    int Opens = 0;
    bool TrayOpen = false;

    // Audio play: the position runs at 75 sectors a second of Clock (milliseconds; unset: the
    // steady clock) from where the play began to where it ends.
    enum class TAudio { None, Playing, Paused, Completed };
    std::function<int64_t()> Clock;
    TAudio Audio() const;
    int32_t AudioSector() const;   // the sector the drive plays or paused at

    TScsiReply Execute(const TScsiRequest& aRequest);

private:
    struct TReadFault {
        int32_t First, Last;
        TFault Fault;
    };
    TScsiReply Reply(const TScsiRequest& aRequest, std::vector<uint8_t> aBytes) const;
    TScsiReply ReadCD(const TScsiRequest& aRequest);
    bool ApplyFault(TFault aFault, TScsiReply& aReply) const;
    TScsiReply AudioCommand(const TScsiRequest& aRequest);
    int64_t Now() const;
    // A play that reached its end has completed.
    void Advance() const;

    std::vector<uint8_t> image;
    std::vector<TTrack> tracks;
    bool hasDisc = false;
    std::vector<TReadFault> readFaults;
    std::deque<TFault> nextFaults;
    std::vector<std::vector<uint8_t>> log;
    mutable TAudio audio = TAudio::None;
    mutable int32_t playFrom = 0;   // sectors
    int32_t playEnd = 0;
    int64_t playSince = 0;   // Clock when the drive began at playFrom
};

// The fixed-form sense bytes of a check condition.
std::vector<uint8_t> SimulatedSense(uint8_t aKey, uint8_t aAsc, uint8_t aAscq = 0);

// A machine whose sysfs tree lists the drives and whose device nodes lead to them, for as long as
// the object lives; the CD layer is unbound before and after.
class TSimulatedCDMachine {
public:
    struct TSlot {
        std::string Block = "sr0";     // block node name
        std::string Generic = "sg0";   // generic node name; empty without one
        std::string Address = "0:0:0:0";
        int MaxSectorsKb = 512;
        int Type = 5;
    };
    // GenericDriver: the generic SCSI driver is loaded (the "library" layer can bind).
    explicit TSimulatedCDMachine(bool aGenericDriver = true);
    ~TSimulatedCDMachine();
    TSimulatedCDMachine(const TSimulatedCDMachine&) = delete;
    TSimulatedCDMachine& operator=(const TSimulatedCDMachine&) = delete;

    TSimulatedCDDrive& Add(const TSlot& aSlot);
    const std::filesystem::path& SysfsRoot() const { return root; }
    std::vector<std::string> OpenedNodes;   // in the order the layer opened them

private:
    std::filesystem::path root;
    bool genericDriver;
    std::vector<std::unique_ptr<TSimulatedCDDrive>> drives;
    std::map<std::string, TSimulatedCDDrive*> nodes;   // "/dev/sr0", "/dev/sg0" -> its drive
};

// A disc image for the simulated drive: sox-made 16-bit stereo sound (a sweep with a tone
// beside it, so that no two sectors are alike) of Sectors sectors; empty when sox fails.
std::vector<uint8_t> SoxDiscImage(int32_t aSectors);
// Writes the cue sheet of a disc whose image lies beside it, named after it (disc.cue, disc.bin),
// with audio tracks starting at the given sectors, for the outside CD tools.
void WriteCueSheet(const std::string& aCue, const std::vector<int32_t>& aStarts);
// Writes Image as that .bin and its cue sheet.
void WriteCueBin(const std::string& aCue, const std::vector<uint8_t>& aImage, const std::vector<int32_t>& aStarts);
