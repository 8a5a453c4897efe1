/*
 * Sends SCSI commands to CD drives and keeps the list of drives found. A drive method builds a
 * command block with a Cdb function and hands it to TAspiCDDrive::Exec, which runs it through
 * AspiExecCommand and keeps the outcome as LastError. TAspiCDDrives fills itself in its
 * constructor through AspiEnumDevices, which probes each wanted device and stores the MODE SENSE
 * form it accepts as flag bits in the address. Later commands need only that address. Destroying a
 * drive sends the command that lets its tray open.
 */
#include "cdtools/AspiCDAudio.h"

#include "cdtools/AspiNTScsi.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint8_t CapabilitiesPage = 0x2A;
constexpr uint8_t AllPages = 0x3F;
// Fits only the ten-byte MODE SENSE; CdbModeSense cuts the request to 255 for a drive that takes
// the six-byte form.
constexpr size_t ModeSenseBytes = 391;

// A probe answer that shows the drive took the command form.
bool TakesForm(TAspiResult aResult)
{
    return aResult == AspiOk || aResult == AspiDataOverrun || aResult == AspiCorrected;
}

// The MODE SENSE form the drive at Address accepts, tried from the most usual to the least.
TAspiDriveAddress ProbeModeSense(TAspiDriveAddress aAddress)
{
    // 255 is the most the one-byte count of the six-byte form can ask for, so both forms are
    // probed with the same size.
    std::vector<uint8_t> reply(255);
    const auto tries = [&](TAspiDriveAddress a) {
        TAspiCommandSettings fresh;
        return TakesForm(
            AspiExecCommand(a, CdbModeSense(a, 0, AllPages, 255).View(), fresh, TScsiDirection::In, reply));
    };
    // Address bits are added, not replaced: ten-byte form first, then six-byte, then ten-byte
    // without the DBD bit.
    for (const TAspiDriveAddress form : {TAspiDriveAddress(0), AspiModeSense6, AspiNoDbd})
        if (tries(aAddress | form))
            return aAddress | form;
    // The last combination is not tried; it is what remains when the other three fail.
    return aAddress | AspiNoDbd | AspiModeSense6;
}

// An INQUIRY text field: up to its length or the first control byte, trailing blanks dropped.
std::string InquiryText(std::span<const uint8_t> aField)
{
    std::string s;
    for (const uint8_t c : aField) {
        if (c < 0x20)
            break;
        s += char(c);
    }
    // For a field of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}   // namespace

TAspiResult AspiExecCommand(TAspiDriveAddress aAddress, std::span<const uint8_t> aCdb, TAspiCommandSettings& aSettings,
                            TScsiDirection aDirection, std::span<uint8_t> aData, int64_t* aReceived)
{
    std::memset(aSettings.Sense, 0, sizeof aSettings.Sense);
    // AllowMediumRemoval looks at SystemError after its command, so an errno from an earlier one
    // must not linger.
    aSettings.SystemError = 0;
    if (aReceived)
        *aReceived = 0;
    if (!AspiAvailable())
        return AspiBadInstallation;
    const TScsiRequest request{aCdb.first(std::min<size_t>(aCdb.size(), 16)), aDirection, aData,
                               aSettings.CommandTimeout};
    const TScsiReply reply = AspiLayerExecute(aAddress, request, aSettings.SystemError);
    std::memcpy(aSettings.Sense, reply.Sense, std::min<size_t>(reply.SenseLength, sizeof reply.Sense));
    const TAspiResult result = AspiResultOf(reply);
    // The layer reports what was not transferred: 391 bytes asked with a Resid of 361 means 30
    // received. The clamp keeps an odd Resid from giving a negative count or one beyond the
    // buffer, since callers use it to cut spans.
    const int64_t received =
        reply.Errno == 0 ? int64_t(aData.size()) - std::clamp<int64_t>(reply.Resid, 0, int64_t(aData.size())) : 0;
    if (aReceived)
        *aReceived = received;
    // Zeroed after the command, not before: a read of the sound fills the whole buffer, and
    // zeroing it first is work the drive undoes at once. What a short or failed reply leaves
    // unfilled still holds what the buffer held before, which must never pass for its data.
    if (aDirection == TScsiDirection::In)
        std::fill(aData.begin() + (result == AspiOk ? received : 0), aData.end(), uint8_t(0));
    return result;
}

int AspiEnumDevices(int aWantedType, const std::function<bool(TAspiCDDrives&, TAspiDriveAddress)>& aFound,
                    TAspiCDDrives& aDrives)
{
    if (!AspiAvailable())
        return -1;
    int reported = 0;
    for (int i = 0; i < AspiLayerDriveCount(); ++i) {
        const TAspiLayerDrive& d = AspiLayerDrive(i);
        const int type = d.Drive.DeviceType;
        // A wanted type of 5 takes type 5 only; a wanted type of 11 also takes 0 to 9.
        if (type != aWantedType && !(aWantedType == 11 && type < 10))
            continue;
        // The device at which aFound answers false is not counted.
        if (!aFound(aDrives, ProbeModeSense(d.Address)))
            break;
        ++reported;
    }
    return reported;
}

TAspiCDDrive::TAspiCDDrive(TAspiDriveAddress aAddress) : address(aAddress) {}

TAspiCDDrive::~TAspiCDDrive() { AllowMediumRemoval(); }

TAspiResult TAspiCDDrive::Exec(std::span<const uint8_t> aCdb, TScsiDirection aDirection, std::span<uint8_t> aData,
                               uint32_t aTimeoutMs, int64_t* aReceived)
{
    // AspiExecCommand reads only CommandTimeout, so the read or tray timeout is put there for one
    // command and the caller's setting restored afterwards.
    const uint32_t saved = settings.CommandTimeout;
    settings.CommandTimeout = aTimeoutMs;
    const TAspiResult r = AspiExecCommand(address, aCdb, settings, aDirection, aData, aReceived);
    settings.CommandTimeout = saved;
    SetLastError(r);
    return r;
}

void TAspiCDDrive::ReadTOC(TAspiCDTOCData& aToc)
{
    aToc = {};
    std::vector<uint8_t> reply(AspiTocLength);
    int64_t received = 0;
    // Only the received bytes are parsed, so the zeros filled in behind a short reply never become
    // track entries.
    if (Exec(CdbReadToc(address).View(), TScsiDirection::In, reply, settings.CommandTimeout, &received) == AspiOk)
        aToc = ParseTOC(std::span<const uint8_t>(reply).first(size_t(received)));
}

uint16_t TAspiCDDrive::GetBufferSize()
{
    std::vector<uint8_t> reply(ModeSenseBytes);
    int64_t received = 0;
    const TAspiCdb cdb = CdbModeSense(address, settings.PageControl, CapabilitiesPage, uint16_t(ModeSenseBytes));
    if (Exec(cdb.View(), TScsiDirection::In, reply, settings.CommandTimeout, &received) != AspiOk)
        return 0;
    uint32_t value = 0;
    // Offset 10 counts from behind the page's two-byte header, which gives bytes 12 and 13 of the
    // page.
    SetLastError(
        ModePageField(std::span<const uint8_t>(reply).first(size_t(received)), address & AspiModeSense6, 10, 2, value));
    return LastError() == AspiOk ? uint16_t(value) : 0;
}

bool TAspiCDDrive::ReadCDDA(int32_t aStart, int32_t aCount, std::span<uint8_t> aBuffer)
{
    // Widened before multiplying: 1,000,000 sectors of 2352 bytes are 2,352,000,000, too many for
    // 32 signed bits.
    const int64_t bytes = int64_t(aCount) * AspiSectorBytes;
    if (aCount <= 0 || aBuffer.data() == nullptr || int64_t(aBuffer.size()) < bytes) {
        SetLastError(AspiBadParameter);
        return false;
    }
    int64_t received = 0;
    // The transfer length follows the sector count, so a larger buffer keeps its tail untouched.
    const std::span<uint8_t> data = aBuffer.first(size_t(bytes));
    // A drive that delivers fewer bytes than asked has not read the sectors.
    if (Exec(CdbReadCD(address, aStart, aCount).View(), TScsiDirection::In, data, settings.ReadTimeout, &received) ==
            AspiOk &&
        received < bytes)
        SetLastError(AspiDataOverrun);
    return LastError() == AspiOk;
}

void TAspiCDDrive::LoadMedium(bool aImmediate)
{
    Exec(CdbStartStopUnit(address, aImmediate, true).View(), TScsiDirection::None, {}, settings.TrayTimeout);
}

void TAspiCDDrive::EjectMedium(bool aImmediate)
{
    Exec(CdbStartStopUnit(address, aImmediate, false).View(), TScsiDirection::None, {}, settings.TrayTimeout);
}

void TAspiCDDrive::AllowMediumRemoval()
{
    Exec(CdbAllowMediumRemoval(address).View(), TScsiDirection::None, {}, settings.CommandTimeout);
    // A node opened read-only may not send this command; the tray then was never locked by us.
    if (settings.SystemError == EPERM)
        SetLastError(AspiOk);
}

int64_t TAspiCDDrive::MaxTransferBytes() const { return AspiMaxTransfer(address); }

TAspiCDDrives::TAspiCDDrives()
{
    if (AspiAvailable())
        AspiEnumDevices(
            5,
            [](TAspiCDDrives& aDrives, TAspiDriveAddress aAddress) {
                aDrives.Add(aAddress);
                return true;
            },
            *this);
}

TAspiCDDrives::~TAspiCDDrives()
{
    // Drives(i) creates the object if nobody has used it yet, and reset destroys it at once; its
    // destructor sends the command that releases the tray.
    for (int i = 0; i < Count(); ++i) {
        Drives(i);
        entries[size_t(i)].Drive.reset();
    }
}

TAspiCDDrive& TAspiCDDrives::Drives(int aIndex)
{
    // An index out of range, negative ones included, throws std::out_of_range. The drive lives on
    // the heap, so the returned reference stays valid when entries grows.
    TEntry& e = entries.at(size_t(aIndex));
    if (!e.Drive)
        e.Drive = std::make_unique<TAspiCDDrive>(e.Address);
    return *e.Drive;
}

void TAspiCDDrives::Add(TAspiDriveAddress aAddress)
{
    TEntry e;
    e.Address = aAddress;
    // AspiInquiryLength must be at least 32, because the product name is cut from bytes 16 to 31.
    // A short answer is zero-filled, and InquiryText stops at the first zero.
    std::vector<uint8_t> reply(AspiInquiryLength);
    TAspiCommandSettings settings;
    if (AspiExecCommand(aAddress, CdbInquiry(aAddress).View(), settings, TScsiDirection::In, reply) == AspiOk) {
        e.Vendor = InquiryText(std::span<const uint8_t>(reply).subspan(8, 8));
        e.Product = InquiryText(std::span<const uint8_t>(reply).subspan(16, 16));
    } else
        e.Vendor = "UNKNOWN";
    // A drive that fails INQUIRY is still listed, with an empty product name.
    entries.push_back(std::move(e));
}
