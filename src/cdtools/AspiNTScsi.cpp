/*
 * Keeps one program-wide table of optical drives and sends SCSI commands to their device nodes.
 * AspiAvailable binds on demand: it picks the generic or the native mode, scans sysfs and fills
 * the table. Commands then find their entry by address, open its node if it is closed and, after a
 * unit attention or a lost node, try once more on a fresh handle. Unbinding drops the entries with
 * their open transports, so pointers and references into the table end there.
 */
#include "cdtools/AspiNTScsi.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr size_t ProbeInquiryBytes = 36;
constexpr uint32_t ProbeTimeoutMs = 5000;
constexpr int64_t DefaultMaxTransfer = 65536;
// Masking with this drops bits 0 to 12, so an address carrying the MODE SENSE bits still finds its
// drive: 0x01026001 becomes 0x01026000, which is adapter 1, target 2, LUN 3.
constexpr TAspiDriveAddress DeviceBits = 0xFFFFE000;   // adapter, target and LUN

struct TEntry {
    TAspiLayerDrive Info;
    std::string Node;
    std::unique_ptr<TScsiTransport> Transport;
    std::vector<uint8_t> Inquiry;   // the native layer answers INQUIRY from its probe
};

struct TLayer {
    TAspiPlatform Platform;
    bool Bound = false;
    bool Native = false;
    std::string LibraryPath;
    std::vector<TEntry> Drives;
};

TLayer& Layer()
{
    static TLayer layer;
    return layer;
}

// Opens the entry's node when it is closed; false with Errno when it cannot.
bool OpenEntry(TEntry& aEntry, int& aErrno)
{
    aErrno = 0;
    if (!aEntry.Transport)
        aEntry.Transport = Layer().Platform.Open(aEntry.Node, aErrno);
    // An opener that fails without giving a reason still yields a nonzero error, so callers can
    // rely on Errno after false.
    if (!aEntry.Transport && aErrno == 0)
        aErrno = ENODEV;
    return aEntry.Transport != nullptr;
}

// Asks the drive who it is; a drive of the native layer that does not answer is not used.
bool Probe(TEntry& aEntry)
{
    int err = 0;
    if (!OpenEntry(aEntry, err))
        return false;
    std::vector<uint8_t> data(ProbeInquiryBytes);
    TAspiCdb cdb = CdbInquiry(aEntry.Info.Address);
    // The allocation length must match the 36-byte buffer, whatever length the ready-made command
    // block carries.
    cdb.Bytes[4] = uint8_t(ProbeInquiryBytes);
    const TScsiReply reply = aEntry.Transport->Execute({cdb.View(), TScsiDirection::In, data, ProbeTimeoutMs});
    // A Resid of 36 or more means that no byte arrived, which counts as no answer even when the
    // result is ok. Inquiry is replaced only after success.
    if (AspiResultOf(reply) != AspiOk || reply.Resid >= int32_t(data.size()))
        return false;
    aEntry.Inquiry = std::move(data);
    return true;
}

void Scan(TLayer& aLayer)
{
    const std::vector<TOpticalDrive> found = ListOpticalDrives(aLayer.Platform.SysfsRoot);
    // Adapters are the (host, channel) pairs of the drives and the first one, always there.
    std::set<std::pair<int, int>> adapters{{0, 0}};
    for (const TOpticalDrive& d : found)
        adapters.emplace(d.Host, d.Channel);
    for (const TOpticalDrive& d : found) {
        // The adapter number is the pair's place in the sorted set: drives on hosts 2 and 5,
        // channel 0, get adapters 1 and 2, since (0, 0) holds 0.
        const auto adapter = std::distance(adapters.begin(), adapters.find({d.Host, d.Channel}));
        // An address has room for 256 adapters and targets and 8 LUNs; other drives are not reached.
        if (adapter > 255 || d.Target > 255 || d.Lun > 7)
            continue;
        TEntry e;
        e.Info = {AspiMakeAddress(int(adapter), d.Target, d.Lun), d};
        // The block node also serves a drive of the generic layer that has no generic node.
        e.Node = aLayer.Native || d.GenericNode.empty() ? d.BlockNode : d.GenericNode;
        if (aLayer.Native && !Probe(e))
            continue;
        aLayer.Drives.push_back(std::move(e));
    }
}

TEntry* FindEntry(TAspiDriveAddress aAddress)
{
    for (TEntry& e : Layer().Drives)
        if (e.Info.Address == (aAddress & DeviceBits))
            return &e;
    return nullptr;
}

bool MustReopen(const TScsiReply& aReply)
{
    return AspiResultOf(aReply) == AspiUnitAttention || aReply.Errno == ENODEV || aReply.Errno == EBADF ||
           aReply.Errno == ENXIO;
}

}   // namespace

void SetAspiPlatform(TAspiPlatform aPlatform)
{
    UnloadAspiLayer();
    Layer().Platform = std::move(aPlatform);
}

const TAspiPlatform& GetAspiPlatform() { return Layer().Platform; }

bool LoadAspiLayer()
{
    TLayer& l = Layer();
    if (l.Bound)
        return true;
    if (!l.Native) {
        const std::filesystem::path generic = std::filesystem::path(l.Platform.SysfsRoot) / "class" / "scsi_generic";
        // The error_code form does not throw, so a folder that cannot be examined counts as
        // absent.
        std::error_code ec;
        if (std::filesystem::is_directory(generic, ec))
            l.LibraryPath = generic.string();
        else
            l.Native = true;   // no generic driver: the drives' own nodes take over
    }
    Scan(l);
    l.Bound = true;
    return true;
}

bool UnloadAspiLayer()
{
    TLayer& l = Layer();
    const bool was = l.Bound;
    l.Drives.clear();
    l.LibraryPath.clear();
    l.Bound = false;
    return was;
}

void SetAspiNativeNT(bool aNative)
{
    if (aNative == Layer().Native)
        return;
    UnloadAspiLayer();
    Layer().Native = aNative;
}

bool IsAspiNativeNT() { return Layer().Native; }

bool AspiAvailable() { return Layer().Bound || LoadAspiLayer(); }

std::string GetAspiLayerName()
{
    if (!AspiAvailable())
        return {};
    return Layer().Native ? "native" : Layer().LibraryPath;
}

int AspiLayerDriveCount() { return AspiAvailable() ? int(Layer().Drives.size()) : 0; }

// Does not bind a layer itself; an index outside the table, negative ones included, throws
// std::out_of_range.
const TAspiLayerDrive& AspiLayerDrive(int aIndex) { return Layer().Drives.at(size_t(aIndex)).Info; }

int64_t AspiMaxTransfer(TAspiDriveAddress aAddress)
{
    const TEntry* e = FindEntry(aAddress);
    return e && e->Info.Drive.MaxTransferBytes > 0 ? e->Info.Drive.MaxTransferBytes : DefaultMaxTransfer;
}

TScsiReply AspiLayerExecute(TAspiDriveAddress aAddress, const TScsiRequest& aRequest, int& aSystemError)
{
    TScsiReply reply;
    TEntry* e = AspiAvailable() ? FindEntry(aAddress) : nullptr;
    if (!e) {
        reply.Errno = aSystemError = ENODEV;
        return reply;
    }
    if (Layer().Native && !aRequest.Cdb.empty() && aRequest.Cdb[0] == 0x12 && !e->Inquiry.empty()) {
        // The copy stops at the shorter of the two buffers and Resid tells the rest: a 255-byte
        // request with 36 bytes kept gives Resid 219.
        const size_t n = std::min(aRequest.Data.size(), e->Inquiry.size());
        std::copy_n(e->Inquiry.begin(), n, aRequest.Data.begin());
        reply.Resid = int32_t(aRequest.Data.size() - n);
        aSystemError = 0;
        return reply;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OpenEntry(*e, aSystemError)) {
            reply.Errno = aSystemError;
            return reply;
        }
        reply = e->Transport->Execute(aRequest);
        aSystemError = reply.Errno;
        if (attempt > 0 || !MustReopen(reply))
            break;
        // The disc changed or the node went away: open it afresh and ask once more.
        e->Transport.reset();
        // Probe refreshes the kept INQUIRY data and leaves the new node open for the second
        // attempt. Its failure is not final, because the loop tries the node once more itself.
        if (Layer().Native)
            Probe(*e);
    }
    return reply;
}
