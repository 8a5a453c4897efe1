#include "FuzzInput.h"

#include "cdtools/AspiCDReplies.h"

#include <algorithm>
#include <cstring>

// A READ TOC reply: the table holds no entry beyond the bytes received or beyond 100, and every
// entry says what its descriptor's bytes say.
TFuzzResult FuzzCDToc(std::span<const uint8_t> aData)
{
    const TAspiCDTOCData toc = ParseTOC(aData);
    if (toc.EntryCount < 0 || toc.EntryCount > 100 ||
        (toc.EntryCount > 0 && size_t(4 + 8 * toc.EntryCount) > aData.size()))
        return FuzzBroken("the table holds more entries than the reply");
    for (int32_t i = 0; i < toc.EntryCount; ++i) {
        const uint8_t* d = aData.data() + 4 + 8 * i;
        const TAspiCDTOCEntry& e = toc.Entries[size_t(i)];
        if (e.Track != d[2] ||
            e.StartSector != (uint32_t(d[4]) << 24 | uint32_t(d[5]) << 16 | uint32_t(d[6]) << 8 | d[7]))
            return FuzzBroken("entry " + std::to_string(i) + " differs from its descriptor");
    }
    return FuzzAccepted(std::to_string(toc.EntryCount) + " entries");
}

// A MODE SENSE reply in both forms, asked for fields all over the page: only the three results,
// and a field is only ever read from bytes that were received.
TFuzzResult FuzzCDModePage(std::span<const uint8_t> aData)
{
    int found = 0;
    for (const bool six : {false, true})
        for (int offset = 0; offset < 40; ++offset)
            for (int length = 1; length <= 2; ++length) {
                std::vector<uint8_t> copy(aData.begin(), aData.end());   // exact size, so a stray read is caught
                uint32_t value = 0;
                const TAspiResult r = ModePageField(copy, six, offset, length, value);
                if (r != AspiOk && r != AspiOtherError && r != AspiBadParameter)
                    return FuzzBroken("result " + std::to_string(r));
                found += r == AspiOk;
            }
    return FuzzAccepted(std::to_string(found) + " fields");
}

// Sense data and the status fields around it: every answer is a result the table has.
TFuzzResult FuzzCDSense(std::span<const uint8_t> aData)
{
    TScsiReply reply;
    if (aData.size() >= 6) {
        reply.Errno = aData[0] % 4 == 0 ? aData[1] : 0;
        reply.HostStatus = aData[2] % 3 == 0 ? aData[2] % 16 : 0;
        reply.DriverStatus = aData[3] % 3 == 0 ? aData[3] % 16 : 0;
        reply.Status = aData[4];
        aData = aData.subspan(5);
    }
    reply.SenseLength = uint8_t(std::min(aData.size(), sizeof reply.Sense));
    std::memcpy(reply.Sense, aData.data(), reply.SenseLength);
    for (const TAspiResult r : {AspiResultOf(reply), AspiSenseResult(aData)})
        if (r > 50 || r == 3 || r == 22 || r == 26)
            return FuzzBroken("result " + std::to_string(r));
    return FuzzAccepted("result " + std::to_string(AspiResultOf(reply)));
}
