/*
 * Builds the command blocks sent to a CD drive and turns what comes back into result codes and
 * values. The Cdb functions place the LUN, flags and big-endian numbers where each command expects
 * them, choosing the MODE SENSE form from flag bits in the address. AspiResultOf reduces a reply
 * to one code, going on to the sense data only when the system, adapter and driver report no
 * failure. ParseTOC and ModePageField read data replies and check lengths before touching a field.
 * Nothing here talks to a drive or keeps state.
 */
#include "cdtools/AspiCDReplies.h"

#include <algorithm>
#include <cerrno>

namespace {

// The LUN sits in the top three bits of byte 1: LUN 2 gives 0x40.
uint8_t LunBits(TAspiDriveAddress aAddress) { return uint8_t(AspiLun(aAddress) << 5); }

uint32_t BigEndian(std::span<const uint8_t> aBytes)
{
    uint32_t v = 0;
    for (const uint8_t b : aBytes)
        v = v << 8 | b;
    return v;
}

void PutBigEndian(uint8_t* aTo, int aBytes, uint32_t aValue)
{
    // Filled from the last byte backwards: 391 in two bytes becomes 01 87. Higher bits that do not
    // fit are dropped.
    for (int i = aBytes - 1; i >= 0; --i, aValue >>= 8)
        aTo[i] = uint8_t(aValue);
}

// A six-byte command block: operation code, the LUN and flags in byte 1, a count in byte 4.
TAspiCdb SixByteCdb(uint8_t aOpcode, TAspiDriveAddress aAddress, uint8_t aFlags, uint8_t aCount)
{
    TAspiCdb c;
    c.Length = 6;
    c.Bytes[0] = aOpcode;
    c.Bytes[1] = uint8_t(LunBits(aAddress) | aFlags);
    c.Bytes[4] = aCount;
    return c;
}

TAspiResult ErrnoResult(int aErrno)
{
    switch (aErrno) {
    case EPERM:
    case EACCES:
        // EACCES gives the same code as EPERM, which is why AllowMediumRemoval checks SystemError
        // and not the result.
        return AspiInvalidCommand;   // the kernel's command filter refused it
    case ENODEV:
    case ENXIO:
    case ENOENT:
        return AspiNoDevice;
    case EBUSY:
        return AspiLayerBusy;
    case ENOMEM:
        return AspiBufferTooBig;
    case EINVAL:
    case EFAULT:
        return AspiInvalidRequest;
    case ETIMEDOUT:
        return AspiTimedOut;
    case EINTR:
        return AspiAborted;
    default:
        return AspiOtherError;
    }
}

// The kernel's adapter codes (DID_...) by the adapter statuses they stand for.
TAspiResult HostResult(uint16_t aHost)
{
    switch (aHost) {
    case 0x01:
        return AspiSelectionTimeout;   // no connection
    case 0x02:
        return AspiLayerBusy;   // bus busy
    case 0x03:
        return AspiTimedOut;   // the command timed out and was aborted
    case 0x04:
        return AspiNoDevice;   // bad target
    case 0x05:
        return AspiAborted;
    case 0x06:
        return AspiParityError;
    case 0x08:
        return AspiBusReset;
    default:
        return AspiOtherError;
    }
}

}   // namespace

TAspiResult AspiSenseResult(std::span<const uint8_t> aSense)
{
    if (aSense.empty() || aSense[0] == 0)
        return AspiOk;
    // The top bit is only a validity flag, so 0xF0 counts as 0x70.
    const uint8_t form = aSense[0] & 0x7F;
    // Only the fixed form is understood, and only whole: its header runs to byte 7.
    if ((form != 0x70 && form != 0x71) || aSense.size() < 8)
        return AspiSenseFormat;
    const uint8_t key = aSense[2] & 0x0F;
    // Relies on the result codes for sense keys being numbered consecutively from
    // AspiSenseKeyNone.
    if (key != 0)
        return TAspiResult(AspiSenseKeyNone + key);
    // With key 0 the flag bits decide, and the first one set wins: 0x60 gives 32, not 33.
    if (aSense[2] & 0x80)
        return 31;
    if (aSense[2] & 0x40)
        return 32;
    if (aSense[2] & 0x20)
        return 33;
    if (aSense[3] & 0x80)
        return 34;
    return AspiSenseKeyNone;
}

TAspiResult AspiResultOf(const TScsiReply& aReply)
{
    // Checked from the outside in: a later field says something about the command only if the
    // stages before it worked.
    if (aReply.Errno != 0)
        return ErrnoResult(aReply.Errno);
    if (aReply.HostStatus != 0)
        return HostResult(aReply.HostStatus);
    switch (aReply.DriverStatus & 0x07) {   // 08h only says that sense data came
    case 0:
        break;
    case 0x01:
        return AspiLayerBusy;
    case 0x06:
        return AspiTimedOut;
    default:
        return AspiOtherError;
    }
    switch (aReply.Status) {
    case 0x00:
    case 0x02:
        // GOOD (0x00) is looked up in the sense data just like CHECK CONDITION (0x02), because a
        // completed command can also leave sense data.
        return AspiSenseResult({aReply.Sense, std::min<size_t>(aReply.SenseLength, sizeof aReply.Sense)});
    case 0x08:
        return AspiTargetBusy;
    case 0x18:
        return AspiReservationConflict;
    case 0x28:
        return AspiQueueFull;
    default:
        return AspiOtherError;
    }
}

TAspiCdb CdbInquiry(TAspiDriveAddress aAddress) { return SixByteCdb(0x12, aAddress, 0, uint8_t(AspiInquiryLength)); }

TAspiCdb CdbModeSense(TAspiDriveAddress aAddress, uint8_t aPageControl, uint8_t aPage, uint16_t aAllocation)
{
    TAspiCdb c;
    // Bit 0x08 (DBD) asks the drive to leave out block descriptors; AspiNoDbd marks drives that
    // are not sent it.
    c.Bytes[1] = uint8_t(LunBits(aAddress) | ((aAddress & AspiNoDbd) ? 0 : 0x08));
    c.Bytes[2] = uint8_t(aPageControl << 6 | (aPage & 0x3F));
    if (aAddress & AspiModeSense6) {
        c.Length = 6;
        c.Bytes[0] = 0x1A;
        // Without the limit, 391 would be truncated to 135 instead of 255.
        c.Bytes[4] = uint8_t(std::min<uint16_t>(aAllocation, 255));
    } else {
        c.Length = 10;
        c.Bytes[0] = 0x5A;
        PutBigEndian(&c.Bytes[7], 2, aAllocation);
    }
    return c;
}

TAspiCdb CdbReadToc(TAspiDriveAddress aAddress)
{
    TAspiCdb c;
    c.Length = 10;
    c.Bytes[0] = 0x43;
    // The MSF bit (0x02) stays clear, so track addresses come as block numbers, not as minutes,
    // seconds and frames.
    c.Bytes[1] = LunBits(aAddress);
    PutBigEndian(&c.Bytes[7], 2, AspiTocLength);
    return c;
}

TAspiCdb CdbReadCD(TAspiDriveAddress aAddress, int32_t aStart, int32_t aCount)
{
    TAspiCdb c;
    c.Length = 12;
    c.Bytes[0] = 0xBE;
    c.Bytes[1] = LunBits(aAddress);   // expected sector type 0: any
    // A negative start goes out in two's complement: -150 becomes FF FF FF 6A.
    PutBigEndian(&c.Bytes[2], 4, uint32_t(aStart));
    // The count has three bytes, so 16,777,215 sectors is the most one command can express.
    PutBigEndian(&c.Bytes[6], 3, uint32_t(aCount));
    c.Bytes[9] = 0xF8;   // synchronisation, headers, user data, EDC/ECC: the whole 2352 bytes
    return c;
}

TAspiCdb CdbStartStopUnit(TAspiDriveAddress aAddress, bool aImmediate, bool aLoad)
{
    // The count byte carries flags here: 0x02 moves the tray and 0x01 starts the disc, so 3 loads
    // and 2 ejects. Bit 0 of byte 1 makes the drive answer before the movement ends.
    return SixByteCdb(0x1B, aAddress, aImmediate ? 1 : 0, aLoad ? 0x03 : 0x02);
}

TAspiCdb CdbAllowMediumRemoval(TAspiDriveAddress aAddress) { return SixByteCdb(0x1E, aAddress, 0, 0); }

TAspiCDTOCData ParseTOC(std::span<const uint8_t> aReply)
{
    TAspiCDTOCData toc;
    if (aReply.size() < 4)
        return toc;
    // The announced length also covers the two track-number bytes, which the division drops: 11
    // entries announce 2 + 88 = 90, and 90 / 8 is 11.
    const size_t announced = BigEndian(aReply.first(2)) / 8;
    // Limited by what the drive announces, the complete entries received and the room in the
    // table, whichever is least.
    const size_t count = std::min({announced, (aReply.size() - 4) / 8, toc.Entries.size()});
    toc.FirstTrack = aReply[2];
    toc.LastTrack = aReply[3];
    toc.EntryCount = int32_t(count);
    for (size_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> d = aReply.subspan(4 + 8 * i, 8);
        // For 0x14, adr is 1, control 4 and kind 1, a data track; 0x10 gives kind 0, audio, and
        // flags of 0x0082.
        const int adr = d[1] >> 4, control = d[1] & 0x0F, kind = control >> 2 & 3;
        uint16_t flags = adr <= 3 ? uint16_t(1 << adr) : 0;
        flags |= (control & 1 ? 0x0010 : 0) | (control & 2 ? 0x0020 : 0);
        if (kind == 1)
            flags |= TocFlagData;
        if (kind == 0 || kind == 2)
            flags |= 0x0080;
        if (kind == 2)
            flags |= 0x0100;
        toc.Entries[i] = {flags, d[2], BigEndian(d.subspan(4, 4))};
    }
    return toc;
}

TAspiResult ModePageField(std::span<const uint8_t> aReply, bool aSixByte, int aOffset, int aLength, uint32_t& aValue)
{
    aValue = 0;
    if (aOffset < 0 || aLength < 1 || aLength > 4 || aOffset + aLength >= 256)
        return AspiBadParameter;
    const size_t header = aSixByte ? 4 : 8;
    if (aReply.size() < header)
        return AspiOtherError;
    // The descriptors' length is read even when DBD was set, so the page is found whether or not
    // the drive sent any.
    const size_t descriptors = aSixByte ? aReply[3] : BigEndian(aReply.subspan(6, 2));
    const size_t page = header + descriptors;
    if (aReply.size() < page + 2)
        return AspiOtherError;
    const size_t pageLength = aReply[page + 1];
    const size_t usable = aReply.size() - (page + 2);
    // A field starting beyond the page or reply is AspiOtherError; one that starts inside but runs
    // over the end is AspiBadParameter. With offset 10 and length 2, a page length of 10 gives the
    // first, 11 the second.
    if (size_t(aOffset) >= usable || size_t(aOffset) >= pageLength)
        return AspiOtherError;
    if (std::min(pageLength, usable) - size_t(aOffset) < size_t(aLength))
        return AspiBadParameter;
    // For a ten-byte reply without descriptors, offset 10 reads from byte 8 + 2 + 10 = 20.
    aValue = BigEndian(aReply.subspan(page + 2 + size_t(aOffset), size_t(aLength)));
    return AspiOk;
}
