#pragma once
// The layer under the CD drive commands: it lists the optical drives, gives each a SCSI address
// and carries commands to its device node. Two layers can serve: the generic SCSI driver's nodes
// (/dev/sgN, the "library" layer, taken when the driver is there) and the drives' own block nodes
// (/dev/srN, the built-in "native" layer, the fallback). The layer is program-wide and used from
// one thread only.
#include "cdtools/AspiCDReplies.h"
#include "platform/OpticalDrives.h"
#include "platform/ScsiPassThrough.h"

#include <functional>
#include <memory>
#include <string>

// Where the layer finds drives and how it opens their nodes; tests put a simulated drive here.
struct TAspiPlatform {
    std::string SysfsRoot = "/sys";
    std::function<std::unique_ptr<TScsiTransport>(const std::string& aNode, int& aErrno)> Open = OpenScsiPassThrough;
};
// Unbinds the layer and uses Platform from the next binding on.
void SetAspiPlatform(TAspiPlatform aPlatform);
// The platform the layer binds on; the CD player opens its drives there too.
const TAspiPlatform& GetAspiPlatform();

bool LoadAspiLayer();     // true when a layer was bound
bool UnloadAspiLayer();   // closes every node; true when anything was bound
void SetAspiNativeNT(bool aNative);
bool IsAspiNativeNT();
bool AspiAvailable();   // binds a layer when none is
// "native" for the block nodes, else the generic driver's sysfs folder; empty when none is bound.
std::string GetAspiLayerName();

// The drives of the bound layer, in the order adapter, target, LUN.
struct TAspiLayerDrive {
    TAspiDriveAddress Address = 0;   // without the MODE SENSE bits
    TOpticalDrive Drive;
};
int AspiLayerDriveCount();
const TAspiLayerDrive& AspiLayerDrive(int aIndex);
// Most bytes one command moves on the drive at Address (64 KiB when the kernel does not say).
int64_t AspiMaxTransfer(TAspiDriveAddress aAddress);

// Carries one command to the drive at Address, opening its node on first use. A drive that
// reports a changed disc (unit attention) or lost its node is opened and asked again once.
// Errno of the system, when it refused, goes to SystemError.
TScsiReply AspiLayerExecute(TAspiDriveAddress aAddress, const TScsiRequest& aRequest, int& aSystemError);
