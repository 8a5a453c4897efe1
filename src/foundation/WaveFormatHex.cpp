/*
 * Converts wave format records to hexadecimal text and back, and keeps that text as a value in ini
 * files. The text holds the bytes in reverse, last byte first, and both directions rely on this
 * order.
 */
#include "foundation/WaveFormatHex.h"

#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <charconv>

std::string WaveFormatToHex(std::span<const uint8_t> aRecord)
{
    if (aRecord.size() < WaveFormatHeaderBytes)
        return {};
    // Bytes 16 and 17 give the number of extra bytes, low byte first: 22 and 0 mean 22.
    const size_t extra = size_t(aRecord[16]) | size_t(aRecord[17]) << 8;
    // The stated size may exceed what is there, so the span and the record's capacity limit it
    // too.
    const size_t used = std::min({WaveFormatHeaderBytes + extra, aRecord.size(), TWaveFormatRecord().size()});
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * used);
    for (size_t i = used; i-- > 0;) {
        text += Digits[aRecord[i] >> 4];
        text += Digits[aRecord[i] & 15];
    }
    return text;
}

void HexToWaveFormat(const std::string& aText, TWaveFormatRecord& aRecord)
{
    aRecord.fill(0);
    size_t end = aText.size();
    // Pairs are taken from the end, so "0201" sets byte 0 to 1 and byte 1 to 2. Bytes without a
    // pair stay zero, and an odd leading digit is not read.
    for (size_t i = 0; i < aRecord.size() && end >= 2; ++i, end -= 2) {
        const char* pair = aText.data() + end - 2;
        const auto [stop, error] = std::from_chars(pair, pair + 2, aRecord[i], 16);
        // A pair such as "1G" stops after one digit; the whole record is then zeroed, not left
        // half filled.
        if (error != std::errc() || stop != pair + 2) {
            aRecord.fill(0);
            return;
        }
    }
}

void ReadWaveFormatFromIni(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey,
                           TWaveFormatRecord& aRecord)
{
    const std::string text = aIni.ReadString(aSection, aKey, "");
    if (text.size() < 2 * WaveFormatHeaderBytes)
        aRecord.fill(0);
    else
        HexToWaveFormat(text, aRecord);
}

void WriteWaveFormatToIni(TCustomIniFile& aIni, const std::string& aSection, const std::string& aKey,
                          std::span<const uint8_t> aRecord)
{
    aIni.WriteString(aSection, aKey, WaveFormatToHex(aRecord));
}

void ReadWaveFormatIni(const std::string& aIniFileName, const std::string& aSection, const std::string& aKey,
                       TWaveFormatRecord& aRecord)
{
    ReadWaveFormatFromIni(TIniFile(aIniFileName), aSection, aKey, aRecord);
}

bool WriteWaveFormatIni(const std::string& aIniFileName, const std::string& aSection, const std::string& aKey,
                        std::span<const uint8_t> aRecord)
{
    TCacheIniFile ini(aIniFileName);
    WriteWaveFormatToIni(ini, aSection, aKey, aRecord);
    // Flushing here lets the caller learn of a failed write, and a value the file already holds
    // counts as success.
    return ini.UpdateFile();
}
