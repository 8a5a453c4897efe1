#pragma once
// The plain bytes of CD drive commands: drive addresses, the result codes of commands, the
// command blocks (CDBs) of the seven commands we send, and the parsers of what a drive answers.
// Drive replies are outside data: every parser stays within the bytes received.
#include "platform/ScsiPassThrough.h"

#include <array>
#include <cstdint>
#include <span>

// Names one device: adapter index (bits 24-31), target (16-23), LUN (13-15), and how it takes
// MODE SENSE (bit 0: the 6-byte form; bit 1: without the disable-block-descriptors bit).
using TAspiDriveAddress = uint32_t;
inline constexpr TAspiDriveAddress AspiModeSense6 = 0x1;
inline constexpr TAspiDriveAddress AspiNoDbd = 0x2;
constexpr TAspiDriveAddress AspiMakeAddress(int aAdapter, int aTarget, int aLun)
{
    return TAspiDriveAddress(aAdapter & 0xFF) << 24 | TAspiDriveAddress(aTarget & 0xFF) << 16 |
           TAspiDriveAddress(aLun & 7) << 13;
}
constexpr int AspiLun(TAspiDriveAddress a) { return int(a >> 13 & 7); }

// The result of every drive operation, 0..50.
using TAspiResult = uint8_t;
inline constexpr TAspiResult AspiOk = 0;
inline constexpr TAspiResult AspiAborted = 1;
inline constexpr TAspiResult AspiInvalidCommand = 2;
inline constexpr TAspiResult AspiNoDevice = 5;
inline constexpr TAspiResult AspiInvalidRequest = 6;
inline constexpr TAspiResult AspiLayerBusy = 8;
inline constexpr TAspiResult AspiBufferTooBig = 9;
inline constexpr TAspiResult AspiOtherError = 10;
inline constexpr TAspiResult AspiBadInstallation = 11;
inline constexpr TAspiResult AspiBusReset = 15;
inline constexpr TAspiResult AspiParityError = 16;
inline constexpr TAspiResult AspiSelectionTimeout = 18;
inline constexpr TAspiResult AspiDataOverrun = 19;
inline constexpr TAspiResult AspiTargetBusy = 23;
inline constexpr TAspiResult AspiReservationConflict = 24;
inline constexpr TAspiResult AspiQueueFull = 25;
inline constexpr TAspiResult AspiTimedOut = 28;
inline constexpr TAspiResult AspiBadParameter = 29;
inline constexpr TAspiResult AspiSenseFormat = 30;
inline constexpr TAspiResult AspiSenseKeyNone = 35;   // sense key k gives 35 + k
inline constexpr TAspiResult AspiCorrected = 36;
inline constexpr TAspiResult AspiNotReady = 37;
inline constexpr TAspiResult AspiMediumError = 38;
inline constexpr TAspiResult AspiUnitAttention = 41;

// The result of a command as the kernel (or a stand-in) answered it.
TAspiResult AspiResultOf(const TScsiReply& aReply);
// The result the sense data of a check condition gives (0 when there is none).
TAspiResult AspiSenseResult(std::span<const uint8_t> aSense);

// One command block; Bytes beyond Length are zero.
struct TAspiCdb {
    std::array<uint8_t, 16> Bytes{};
    uint8_t Length = 0;
    std::span<const uint8_t> View() const { return {Bytes.data(), Length}; }
};
inline constexpr uint16_t AspiInquiryLength = 255;
inline constexpr uint16_t AspiTocLength = 804;
inline constexpr int AspiSectorBytes = 2352;
inline constexpr int AspiSectorFrames = 588;

TAspiCdb CdbInquiry(TAspiDriveAddress aAddress);
// MODE SENSE in the form the address asks for; the 6-byte form caps Allocation at 255.
TAspiCdb CdbModeSense(TAspiDriveAddress aAddress, uint8_t aPageControl, uint8_t aPage, uint16_t aAllocation);
TAspiCdb CdbReadToc(TAspiDriveAddress aAddress);
TAspiCdb CdbReadCD(TAspiDriveAddress aAddress, int32_t aStart, int32_t aCount);
TAspiCdb CdbStartStopUnit(TAspiDriveAddress aAddress, bool aImmediate, bool aLoad);
TAspiCdb CdbAllowMediumRemoval(TAspiDriveAddress aAddress);

// One entry of a table of contents; Flags as the TOC flag table (0040h: data track).
struct TAspiCDTOCEntry {
    uint16_t Flags = 0;
    uint8_t Track = 0;
    uint32_t StartSector = 0;
};
inline constexpr uint16_t TocFlagData = 0x0040;
inline constexpr uint8_t TocLeadOutTrack = 0xAA;
struct TAspiCDTOCData {
    int32_t FirstTrack = 0, LastTrack = 0, EntryCount = 0;
    std::array<TAspiCDTOCEntry, 100> Entries{};   // in disc order, the lead-out last
};
// The table from a READ TOC reply (format 0, logical addresses): entries capped by the bytes
// received and by 100.
TAspiCDTOCData ParseTOC(std::span<const uint8_t> aReply);

// A field of Length bytes at Offset (counted from page byte 2) of the mode page in a MODE SENSE
// reply of the given form, big-endian into Value; AspiOk, 10 (outside the page) or 29 (not whole).
TAspiResult ModePageField(std::span<const uint8_t> aReply, bool aSixByte, int aOffset, int aLength, uint32_t& aValue);
