#pragma once
// The optical drives the kernel knows, as sysfs lists them under class/block/sr*.
#include <cstdint>
#include <string>
#include <vector>

struct TOpticalDrive {
    std::string Vendor, Model;                        // as the drive told the kernel, blanks trimmed
    int Host = 0, Channel = 0, Target = 0, Lun = 0;   // the SCSI address H:C:T:L
    int DeviceType = 5;                               // SCSI peripheral type (5: CD-ROM)
    std::string BlockNode;                            // "/dev/srN"
    std::string GenericNode;                          // "/dev/sgN"; empty without the generic driver
    int64_t MaxTransferBytes = 0;                     // most bytes one command moves; 0 when not known
};

// The drives in the order of their SCSI addresses. Root is the sysfs mount ("/sys" on a running
// system); a drive whose address cannot be read is left out.
std::vector<TOpticalDrive> ListOpticalDrives(const std::string& aSysfsRoot = "/sys");
