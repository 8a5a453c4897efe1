#pragma once
// SCSI commands sent straight to a device node through the kernel's pass-through (SG_IO). The
// command layer of CD reading sends every command through TScsiTransport, so that a simulated
// drive can stand in for the kernel.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

enum class TScsiDirection { None, In, Out };

struct TScsiRequest {
    std::span<const uint8_t> Cdb;   // at most 16 bytes
    TScsiDirection Direction = TScsiDirection::None;
    std::span<uint8_t> Data;     // in or out buffer; empty without data
    uint32_t TimeoutMs = 1000;   // the kernel aborts the command after this time
};

struct TScsiReply {
    int Errno = 0;               // the pass-through call itself failed (0: it ran)
    uint8_t Status = 0;          // SCSI status byte of the target (02h check condition, ...)
    uint16_t HostStatus = 0;     // the adapter's status (the kernel's DID_ codes)
    uint16_t DriverStatus = 0;   // the driver's status (the kernel's DRIVER_ codes)
    uint8_t SenseLength = 0;     // bytes of sense data written
    uint8_t Sense[64] = {};
    int32_t Resid = 0;   // bytes of the data buffer not transferred
};

// One open device that carries out SCSI commands. Calls come from one thread at a time.
class TScsiTransport {
public:
    virtual ~TScsiTransport() = default;
    virtual TScsiReply Execute(const TScsiRequest& aRequest) = 0;
};

// Opens Node (a /dev/sgN or /dev/srN) read-only and non-blocking, so that a drive without a disc
// opens too and membership of the drive's group is enough; none with Errno set when it cannot.
std::unique_ptr<TScsiTransport> OpenScsiPassThrough(const std::string& aNode, int& aErrno);
