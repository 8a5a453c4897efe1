#pragma once
// CD drives spoken to with SCSI/MMC commands: the drive list, the drive object with its table of
// contents, raw CD-DA reads and tray commands, and the result code every command ends with. The
// commands go through the layer of AspiNTScsi; the parsers of the drive's replies are in
// AspiCDReplies.
#include "cdtools/AspiCDReplies.h"
#include "platform/ScsiPassThrough.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Per-drive command settings; every command leaves its sense data here.
struct TAspiCommandSettings {
    uint32_t CommandTimeout = 1000;   // ms, every command but reads and tray commands
    uint32_t ReadTimeout = 10000;     // ms, READ CD
    uint32_t TrayTimeout = 10000;     // ms, START STOP UNIT
    uint8_t PageControl = 0;          // MODE SENSE page control (0: current values)
    uint8_t Sense[128] = {};          // sense data of the last command
    int SystemError = 0;              // errno of the last command when the system refused it
};

// Runs one SCSI command on the drive at Address with Settings' CommandTimeout and returns its
// AspiResult; the sense buffer is cleared first. Of a data-in buffer, the bytes the drive did not
// send (all of them when the command failed) are zero afterwards. Received, when given, gets the
// bytes the drive sent.
TAspiResult AspiExecCommand(TAspiDriveAddress aAddress, std::span<const uint8_t> aCdb, TAspiCommandSettings& aSettings,
                            TScsiDirection aDirection, std::span<uint8_t> aData, int64_t* aReceived = nullptr);

class TAspiCDDrives;

// Calls Found for every device of the wanted SCSI type (11: any below 10) in the order adapter,
// target, LUN, with its MODE SENSE form already found; stops when Found answers false. The number
// of devices reported, -1 without host adapters.
int AspiEnumDevices(int aWantedType, const std::function<bool(TAspiCDDrives&, TAspiDriveAddress)>& aFound,
                    TAspiCDDrives& aDrives);

class TAspiCDDrive {
public:
    explicit TAspiCDDrive(TAspiDriveAddress aAddress);
    ~TAspiCDDrive();   // lets the tray open again
    TAspiCDDrive(const TAspiCDDrive&) = delete;
    TAspiCDDrive& operator=(const TAspiCDDrive&) = delete;

    TAspiDriveAddress Address() const { return address; }
    TAspiCommandSettings& Settings() { return settings; }
    TAspiResult LastError() const { return lastError; }
    void SetLastError(TAspiResult aResult) { lastError = aResult; }

    // The disc's table of contents; a cleared one (no entries) when the command fails.
    void ReadTOC(TAspiCDTOCData& aToc);
    // Bytes 12-13 of the capabilities page (2Ah); 0 when the page cannot be read.
    uint16_t GetBufferSize();
    // Count raw CD-DA sectors from Start into Buffer (at least Count x 2352 bytes); true when the
    // drive delivered all of them.
    bool ReadCDDA(int32_t aStart, int32_t aCount, std::span<uint8_t> aBuffer);
    void LoadMedium(bool aImmediate);
    void EjectMedium(bool aImmediate);
    void AllowMediumRemoval();
    // Most bytes one command may move on this drive.
    int64_t MaxTransferBytes() const;

private:
    TAspiResult Exec(std::span<const uint8_t> aCdb, TScsiDirection aDirection, std::span<uint8_t> aData,
                     uint32_t aTimeoutMs, int64_t* aReceived = nullptr);

    TAspiDriveAddress address;
    TAspiCommandSettings settings;
    TAspiResult lastError = AspiOk;
};

// The CD drives of the machine as they were when the list was made.
class TAspiCDDrives {
public:
    TAspiCDDrives();    // enumerates the CD-ROM devices when a layer can be bound
    ~TAspiCDDrives();   // every drive, made for the purpose if need be, lets its tray open
    TAspiCDDrives(const TAspiCDDrives&) = delete;
    TAspiCDDrives& operator=(const TAspiCDDrives&) = delete;

    int Count() const { return int(entries.size()); }
    TAspiCDDrive& Drives(int aIndex);   // made on first use
    TAspiDriveAddress Addresses(int aIndex) const { return entries.at(size_t(aIndex)).Address; }
    const std::string& ProductNames(int aIndex) const { return entries.at(size_t(aIndex)).Product; }
    const std::string& VendorNames(int aIndex) const { return entries.at(size_t(aIndex)).Vendor; }

    // Adds a drive found by AspiEnumDevices, naming it from its INQUIRY answer.
    void Add(TAspiDriveAddress aAddress);

private:
    struct TEntry {
        std::string Vendor, Product;
        TAspiDriveAddress Address = 0;
        std::unique_ptr<TAspiCDDrive> Drive;
    };
    std::vector<TEntry> entries;
};
