#pragma once
// A WAVE format record kept in the settings as hexadecimal text: two upper-case digits per byte,
// the record's last byte first. The record is the 18-byte header and its extra bytes, at most
// 530 bytes in all.
#include <array>
#include <cstdint>
#include <span>
#include <string>

class TCustomIniReader;
class TCustomIniFile;

using TWaveFormatRecord = std::array<uint8_t, 530>;

inline constexpr size_t WaveFormatHeaderBytes = 18;

// The first 18 + cbSize bytes of the record (at most all 530), last byte first.
std::string WaveFormatToHex(std::span<const uint8_t> aRecord);
// The record from the text, read pair by pair from its end: the last pair is byte 0. A single
// character left at the start is ignored; a pair that is not hexadecimal leaves all zero.
void HexToWaveFormat(const std::string& aText, TWaveFormatRecord& aRecord);

// A value shorter than the 18-byte header reads as an all-zero record.
void ReadWaveFormatFromIni(const TCustomIniReader& aIni, const std::string& aSection, const std::string& aKey,
                           TWaveFormatRecord& aRecord);
void WriteWaveFormatToIni(TCustomIniFile& aIni, const std::string& aSection, const std::string& aKey,
                          std::span<const uint8_t> aRecord);
void ReadWaveFormatIni(const std::string& aIniFileName, const std::string& aSection, const std::string& aKey,
                       TWaveFormatRecord& aRecord);
// False when the file could not be written.
bool WriteWaveFormatIni(const std::string& aIniFileName, const std::string& aSection, const std::string& aKey,
                        std::span<const uint8_t> aRecord);
