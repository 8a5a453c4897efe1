/*
 * Checks the byte-level half of the CD code without any drive, real or simulated: building command
 * blocks, turning a kernel reply into a result code, and parsing the table of contents and mode
 * pages. The inputs are byte vectors made by small helpers, and most cases sit in tables that feed
 * one parameterised test each. The reply helpers take the length a reply announces separately from
 * the bytes it really has, so the two can disagree. That is how the parsers' limits are tried:
 * they must respect whichever is smaller.
 */
#include "cdtools/AspiCDReplies.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Copies the block into a vector, so its length is compared along with its bytes: a six-byte
// command with trailing zeros would not equal the expected six.
std::vector<uint8_t> CdReplyBytes(const TAspiCdb& aCdb) { return {aCdb.View().begin(), aCdb.View().end()}; }

// Command blocks against the MMC tables, byte for byte; the second address has LUN 1.
struct TCdbCase {
    const char* Name;
    TAspiCdb Cdb;
    std::vector<uint8_t> Expected;
};
// The LUN belongs in the top three bits of byte 1, so LUN 1 appears as 0x20 in the expected
// blocks. Adapter 1 and target 2 must leave no trace there.
constexpr TAspiDriveAddress CdReplyLun1 = AspiMakeAddress(1, 2, 1);

class CdReplyCdbs : public testing::TestWithParam<TCdbCase> {};

TEST_P(CdReplyCdbs, AreLaidOutAsTheTablesSay) { EXPECT_EQ(CdReplyBytes(GetParam().Cdb), GetParam().Expected); }

// Multi-byte numbers go high byte first: 391 is 0x0187 and fills two bytes of the ten-byte MODE
// SENSE, while the six-byte form has one byte for it and is capped at 0xFF. The page control sits
// above the page code, so 2 with page 0x3F gives 0x80 + 0x3F = 0xBF. READ TOC asks for 0x0324 =
// 804 bytes, which is a 4-byte header and 100 entries of 8.
INSTANTIATE_TEST_SUITE_P(
    Table, CdReplyCdbs,
    testing::Values(
        TCdbCase{"Inquiry", CdbInquiry(0), {0x12, 0, 0, 0, 0xFF, 0}},
        TCdbCase{"InquiryLun1", CdbInquiry(CdReplyLun1), {0x12, 0x20, 0, 0, 0xFF, 0}},
        TCdbCase{"ModeSense10Dbd", CdbModeSense(0, 0, 0x2A, 391), {0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0x01, 0x87, 0}},
        TCdbCase{"ModeSense6Dbd", CdbModeSense(AspiModeSense6, 0, 0x2A, 391), {0x1A, 0x08, 0x2A, 0, 0xFF, 0}},
        TCdbCase{
            "ModeSense10NoDbdDefaults", CdbModeSense(AspiNoDbd, 2, 0x3F, 255), {0x5A, 0, 0xBF, 0, 0, 0, 0, 0, 0xFF, 0}},
        TCdbCase{"ModeSense6NoDbdLun1",
                 CdbModeSense(CdReplyLun1 | AspiNoDbd | AspiModeSense6, 0, 0x3F, 100),
                 {0x1A, 0x20, 0x3F, 0, 100, 0}},
        TCdbCase{"ReadToc", CdbReadToc(0), {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}},
        TCdbCase{"ReadCD", CdbReadCD(0, 0x01020304, 27), {0xBE, 0, 1, 2, 3, 4, 0, 0, 27, 0xF8, 0, 0}},
        TCdbCase{"ReadCDLargeCount",
                 CdbReadCD(CdReplyLun1, 150, 0x123456),
                 {0xBE, 0x20, 0, 0, 0, 150, 0x12, 0x34, 0x56, 0xF8, 0, 0}},
        TCdbCase{"EjectImmediate", CdbStartStopUnit(0, true, false), {0x1B, 1, 0, 0, 2, 0}},
        TCdbCase{"LoadWaiting", CdbStartStopUnit(0, false, true), {0x1B, 0, 0, 0, 3, 0}},
        TCdbCase{"AllowRemoval", CdbAllowMediumRemoval(CdReplyLun1), {0x1E, 0x20, 0, 0, 0, 0}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// What the kernel (or a drive) answers, mapped to the result codes.
struct TKernelCase {
    // The sense bytes are kept apart from Reply, and the test copies them in and sets their
    // length. Expected is a plain number in the cases where the table uses no named code.
    const char* Name;
    TScsiReply Reply;
    std::vector<uint8_t> Sense;
    TAspiResult Expected;
};

TScsiReply CdReplyOf(int aErrno, uint16_t aHost, uint16_t aDriver, uint8_t aStatus)
{
    TScsiReply r;
    r.Errno = aErrno;
    r.HostStatus = aHost;
    r.DriverStatus = aDriver;
    r.Status = aStatus;
    return r;
}

// Builds 18 bytes of fixed-format sense data. Byte 7 counts the bytes after itself, so 10 there
// gives 8 + 10 = 18. The key byte holds the sense key in its low four bits and the filemark,
// end-of-medium and incorrect-length flags above them.
std::vector<uint8_t> CdReplySense(uint8_t aKeyByte, uint8_t aByte3 = 0, uint8_t aForm = 0x70)
{
    std::vector<uint8_t> s(18);
    s[0] = aForm;
    s[2] = aKeyByte;
    s[3] = aByte3;
    s[7] = 10;
    return s;
}

class CdReplyKernelResults : public testing::TestWithParam<TKernelCase> {};

TEST_P(CdReplyKernelResults, MapToTheResultCodes)
{
    // Worked on as a copy, since the parameter is constant. The length comes from the vector, so a
    // case with three sense bytes really is a short one.
    TScsiReply reply = GetParam().Reply;
    reply.SenseLength = uint8_t(GetParam().Sense.size());
    std::memcpy(reply.Sense, GetParam().Sense.data(), GetParam().Sense.size());
    EXPECT_EQ(AspiResultOf(reply), GetParam().Expected);
}

// The early cases set one source of failure each: errno, host status, driver status, then target
// status. The later ones pair driver status 0x08 with status 0x02, so the sense data decides.
// Eighteen zero bytes there count as success, whereas the same bytes with a valid form byte 0x70
// yield AspiSenseKeyNone. The form 0xF1 still has its key read, but the descriptor form 0x72 and a
// reply of three bytes are reported as a format problem.
INSTANTIATE_TEST_SUITE_P(
    Table, CdReplyKernelResults,
    testing::Values(
        TKernelCase{"Good", CdReplyOf(0, 0, 0, 0), {}, 0},
        TKernelCase{"GoodWithEmptySense", CdReplyOf(0, 0, 0x08, 0x02), std::vector<uint8_t>(18, 0), 0},
        TKernelCase{"FilteredCommand", CdReplyOf(EPERM, 0, 0, 0), {}, AspiInvalidCommand},
        TKernelCase{"NodeGone", CdReplyOf(ENODEV, 0, 0, 0), {}, AspiNoDevice},
        TKernelCase{"NodeBusy", CdReplyOf(EBUSY, 0, 0, 0), {}, AspiLayerBusy},
        TKernelCase{"TooBigForTheKernel", CdReplyOf(ENOMEM, 0, 0, 0), {}, AspiBufferTooBig},
        TKernelCase{"BadRequest", CdReplyOf(EINVAL, 0, 0, 0), {}, AspiInvalidRequest},
        TKernelCase{"OtherErrno", CdReplyOf(EIO, 0, 0, 0), {}, AspiOtherError},
        TKernelCase{"HostNoConnect", CdReplyOf(0, 0x01, 0, 0), {}, AspiSelectionTimeout},
        TKernelCase{"HostTimeOut", CdReplyOf(0, 0x03, 0, 0), {}, AspiTimedOut},
        TKernelCase{"HostBadTarget", CdReplyOf(0, 0x04, 0, 0), {}, AspiNoDevice},
        TKernelCase{"HostAbort", CdReplyOf(0, 0x05, 0, 0), {}, AspiAborted},
        TKernelCase{"HostParity", CdReplyOf(0, 0x06, 0, 0), {}, AspiParityError},
        TKernelCase{"HostReset", CdReplyOf(0, 0x08, 0, 0), {}, AspiBusReset},
        TKernelCase{"HostOther", CdReplyOf(0, 0x07, 0, 0), {}, AspiOtherError},
        TKernelCase{"DriverTimeout", CdReplyOf(0, 0, 0x06, 0), {}, AspiTimedOut},
        TKernelCase{"DriverError", CdReplyOf(0, 0, 0x04, 0), {}, AspiOtherError},
        TKernelCase{"TargetBusy", CdReplyOf(0, 0, 0, 0x08), {}, AspiTargetBusy},
        TKernelCase{"ReservationConflict", CdReplyOf(0, 0, 0, 0x18), {}, AspiReservationConflict},
        TKernelCase{"QueueFull", CdReplyOf(0, 0, 0, 0x28), {}, AspiQueueFull},
        TKernelCase{"OtherStatus", CdReplyOf(0, 0, 0, 0x22), {}, AspiOtherError},
        TKernelCase{"MediumError", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x03), AspiMediumError},
        TKernelCase{"NotReady", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x02), AspiNotReady},
        TKernelCase{"UnitAttention", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x06), AspiUnitAttention},
        TKernelCase{"Reserved", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x0F), 50},
        TKernelCase{"DeferredForm", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x01, 0, 0xF1), AspiCorrected},
        TKernelCase{"Filemark", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x80), 31},
        TKernelCase{"EndOfMedium", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x40), 32},
        TKernelCase{"IncorrectLength", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x20), 33},
        TKernelCase{"InformationBit", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0, 0x80), 34},
        TKernelCase{"KeyNone", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0), AspiSenseKeyNone},
        TKernelCase{"DescriptorForm", CdReplyOf(0, 0, 0x08, 0x02), CdReplySense(0x03, 0, 0x72), AspiSenseFormat},
        TKernelCase{"ShortSense", CdReplyOf(0, 0, 0x08, 0x02), {0x70, 0, 0x03}, AspiSenseFormat}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A READ TOC reply as a drive lays it out: 4 header bytes, then 8 per entry.
std::vector<uint8_t> CdReplyToc(int aEntries, int aAnnounced)
{
    std::vector<uint8_t> r(4 + 8 * size_t(aEntries));
    // The announced length leaves out its own two bytes, hence 2 + 8 per entry: 15 entries give
    // 122. From 32 entries on it no longer fits one byte, as with 101 entries, where 810 is stored
    // as 0x03 0x2A.
    r[0] = uint8_t((2 + 8 * aAnnounced) >> 8);
    r[1] = uint8_t(2 + 8 * aAnnounced);
    r[2] = 1;
    // The last entry is the lead-out and not a track, so 15 entries mean that the last track is
    // 14.
    r[3] = uint8_t(aEntries - 1);
    for (int i = 0; i < aEntries; ++i) {
        uint8_t* d = &r[4 + 8 * size_t(i)];
        d[1] = i == 2 ? 0x14 : 0x10;   // the third is a data track
        d[2] = uint8_t(i == aEntries - 1 ? 0xAA : i + 1);
        // The start address takes bytes 4 to 7, high byte first. Filling two separate bytes with
        // different values exposes a wrong byte order: entry 1 becomes 0x00010003.
        d[5] = uint8_t(i);
        d[7] = uint8_t(i * 3);
    }
    return r;
}

TEST(CdReplyToc, FifteenEntriesFromTheirBytes)
{
    const TAspiCDTOCData toc = ParseTOC(CdReplyToc(15, 15));
    ASSERT_EQ(toc.EntryCount, 15);
    EXPECT_EQ(toc.FirstTrack, 1);
    EXPECT_EQ(toc.LastTrack, 14);
    EXPECT_EQ(toc.Entries[1].StartSector, 0x10003u);
    EXPECT_EQ(toc.Entries[1].Flags, 0x0002 | 0x0080);
    EXPECT_EQ(toc.Entries[2].Flags, 0x0002 | TocFlagData);
    EXPECT_EQ(toc.Entries[14].Track, TocLeadOutTrack);
}

TEST(CdReplyToc, EntriesCappedByTheBytesReceivedAndByAHundred)
{
    // Five entries are present though 99 are announced, so the bytes received decide.
    EXPECT_EQ(ParseTOC(CdReplyToc(5, 99)).EntryCount, 5);
    std::vector<uint8_t> cut = CdReplyToc(5, 5);
    cut.resize(cut.size() - 1);
    // One byte less leaves 43, and after the 4-byte header 39 bytes hold four whole entries; the
    // incomplete fifth is dropped.
    EXPECT_EQ(ParseTOC(cut).EntryCount, 4);
    EXPECT_EQ(ParseTOC(CdReplyToc(101, 101)).EntryCount, 100);
    // Three bytes do not even make a header, so the result is empty whatever length they announce.
    EXPECT_EQ(ParseTOC(std::vector<uint8_t>{0, 10, 1}).EntryCount, 0);
}

TEST(CdReplyToc, FlagsFollowAdrAndControl)
{
    std::vector<uint8_t> r = CdReplyToc(2, 2);
    // Offset 5 is byte 1 of the first entry (4 + 1), and offset 13 is byte 1 of the second (4 + 8
    // + 1). ADR is the high half of that byte: 2 gives flag 0x0004 and 3 gives 0x0008, next to the
    // 0x0002 for ADR 1 in the test of fifteen entries.
    r[5] = 0x2B;    // ADR 2, four-channel audio with copy and pre-emphasis
    r[13] = 0x35;   // ADR 3, data
    const TAspiCDTOCData toc = ParseTOC(r);
    EXPECT_EQ(toc.Entries[0].Flags, 0x0004 | 0x0010 | 0x0020 | 0x0080 | 0x0100);
    EXPECT_EQ(toc.Entries[1].Flags, 0x0008 | 0x0010 | TocFlagData);
}

// A capabilities page behind the header and the block descriptors of either form.
std::vector<uint8_t> CdReplyModePage(bool aSix, int aDescriptors, int aPageLength, int aPageBytes)
{
    std::vector<uint8_t> r(aSix ? 4 : 8);
    if (aSix)
        r[3] = uint8_t(aDescriptors);
    else
        r[7] = uint8_t(aDescriptors);
    r.resize(r.size() + size_t(aDescriptors));
    std::vector<uint8_t> page(static_cast<size_t>(aPageBytes), 0);
    page[0] = 0x2A;
    page[1] = uint8_t(aPageLength);
    // Each byte holds its own position, so a value that was read tells where it came from.
    for (int i = 2; i < aPageBytes; ++i)
        page[size_t(i)] = uint8_t(i);
    r.insert(r.end(), page.begin(), page.end());
    return r;
}

struct TModeFieldCase {
    const char* Name;
    bool Six;
    int Descriptors, PageLength, PageBytes, Offset, Length;
    TAspiResult Expected;
    uint32_t Value;
};

class CdReplyModeField : public testing::TestWithParam<TModeFieldCase> {};

TEST_P(CdReplyModeField, ReadsOnlyWhatThePageHolds)
{
    const TModeFieldCase& c = GetParam();
    // Starts at a value that no case expects, so the failing cases prove that the output is set to
    // 0 and not left alone.
    uint32_t value = 99;
    EXPECT_EQ(ModePageField(CdReplyModePage(c.Six, c.Descriptors, c.PageLength, c.PageBytes), c.Six, c.Offset, c.Length,
                            value),
              c.Expected);
    EXPECT_EQ(value, c.Value);
}

// Offsets count from behind the page's two leading bytes, so offset 10 reads bytes 12 and 13 and
// gives 0x0C0D. A field that starts outside the page is AspiOtherError: with 12 bytes received,
// byte 12 is missing. One that starts inside but runs out is AspiBadParameter: with 13 bytes, byte
// 12 is there and 13 is not. In the last case 254 + 2 = 256 exceeds the page length of 255, a sum
// that would wrap to 0 in a single byte.
INSTANTIATE_TEST_SUITE_P(
    Table, CdReplyModeField,
    testing::Values(TModeFieldCase{"TenByteBufferSize", false, 8, 28, 30, 10, 2, AspiOk, 0x0C0D},
                    TModeFieldCase{"SixByteNoDescriptors", true, 0, 28, 30, 10, 2, AspiOk, 0x0C0D},
                    TModeFieldCase{"OffsetBeyondPageLength", false, 0, 8, 30, 10, 2, AspiOtherError, 0},
                    TModeFieldCase{"OffsetBeyondBytesReceived", false, 0, 28, 12, 10, 2, AspiOtherError, 0},
                    TModeFieldCase{"FieldCutByPageLength", false, 0, 11, 30, 10, 2, AspiBadParameter, 0},
                    TModeFieldCase{"FieldCutByBytesReceived", true, 8, 28, 13, 10, 2, AspiBadParameter, 0},
                    TModeFieldCase{"FieldPastByte255", false, 0, 255, 257, 254, 2, AspiBadParameter, 0}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CdReplyModeFieldShort, DescriptorLengthBeyondTheReplyFindsNoPage)
{
    std::vector<uint8_t> reply(40);
    // The page would start at 8 + 200 = 208, far beyond the 40 bytes of the reply, so the lookup
    // must stop before reading there. The second reply is shorter than the 4-byte header of the
    // six-byte form.
    reply[7] = 200;
    uint32_t value = 0;
    EXPECT_EQ(ModePageField(reply, false, 0, 1, value), AspiOtherError);
    EXPECT_EQ(ModePageField(std::vector<uint8_t>{0, 0, 0}, true, 0, 1, value), AspiOtherError);
}

}   // namespace
