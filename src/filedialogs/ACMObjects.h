#pragma once
// The codecs that can write compressed WAVE data, seen as drivers that each offer a list of
// formats: one driver per codec that encodes, and the PCM converter, the only driver that
// offers plain PCM formats. The save dialog lists them and finds the driver of a stored format.

#include "platform/AudioCodecs.h"

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

// Each member narrows the format enumeration to the formats that fit a reference format.
enum class TACMFormatEnumOption {
    acmfeConvert,         // formats the reference converts to
    acmfeHardware,        // formats of hardware codecs
    acmfeInput,           // formats a codec reads
    acmfeOutput,          // formats a codec writes
    acmfeChannels,        // the reference's channel count
    acmfeSamplesPerSec,   // the reference's rate
    acmfeBits,            // the reference's sample width
    acmfeSuggest,         // formats suggested for the reference
    acmfeTag,             // the reference's format tag
};
class TACMFormatEnumOptions {
public:
    TACMFormatEnumOptions() = default;
    TACMFormatEnumOptions(std::initializer_list<TACMFormatEnumOption> aMembers);
    bool Has(TACMFormatEnumOption aMember) const { return bits.test(size_t(aMember)); }
    bool operator==(const TACMFormatEnumOptions&) const = default;

private:
    std::bitset<9> bits;
};

// What a driver tells about itself.
struct TACMDriverDetails {
    uint16_t ManufacturerId = 0;
    uint16_t ProductId = 0;
    std::string ShortName;
    std::string LongName;
    std::string Notice;   // copyright and licence
    std::string Features;
    bool operator==(const TACMDriverDetails&) const = default;
};
inline constexpr uint16_t PcmConverterManufacturerId = 1;
inline constexpr uint16_t PcmConverterProductId = 38;

// The name a format is listed under and its tag; an empty name: not described.
struct TACMFormatDetails {
    uint16_t FormatTag = 0;
    std::string Name;
    bool operator==(const TACMFormatDetails&) const = default;
};

// Describes a format a driver could offer; false when no driver knows its tag.
bool ACMFormatDetails(const TWaveFormat& aFormat, TACMFormatDetails& aDetails);
// True when A and B have the same tag and the same record bytes over Count bytes (the shorter
// record read as if padded with zeros).
bool SameFormatBytes(const TWaveFormat& aA, const TWaveFormat& aB, size_t aCount);

class TACMFormat {
public:
    uint32_t DriverId = 0;
    TACMFormatDetails Details;
    TWaveFormat Format;

    void Clear();
    // PCM formats are kept without extra bytes.
    void SetFromEnum(uint32_t aDriverId, const TWaveFormat& aFormat, const TACMFormatDetails& aDetails);
    // The record's bytes: its header and extra bytes.
    size_t Size() const { return TWaveFormat::HeaderBytes + Format.Extra.size(); }
};

class TACMFormatList {
public:
    uint32_t DriverId = 0;
    // The format the narrowing options compare with; all zero unless set.
    TWaveFormat Reference;

    void Clear() { items.clear(); }
    int GetCount() const { return int(items.size()); }
    const TACMFormat& GetItem(int aIndex) const { return items.at(size_t(aIndex)); }
    const TACMFormatEnumOptions& Options() const { return options; }
    // Enumerates again when the list holds formats.
    void SetOptions(const TACMFormatEnumOptions& aOptions);
    // The formats of the driver; PCM formats only when the driver is the PCM converter.
    void Enumerate();
    // The first entry that equals Format over the entry's own size; -1 when none.
    int IndexOfFormat(const TWaveFormat& aFormat) const;

private:
    TACMFormatEnumOptions options;
    std::vector<TACMFormat> items;
};

class TACMDriver {
public:
    uint32_t DriverId = 0;
    TACMDriverDetails Details;
    TACMFormatList Formats;

    void Clear();
    // Details read from the driver; zeroed when the driver is not installed.
    void SetDriverId(uint32_t aDriverId, const TACMFormatEnumOptions& aOptions);
};

class TACMDriverList {
public:
    void Clear() { items.clear(); }
    int GetCount() const { return int(items.size()); }
    const TACMDriver& GetItem(int aIndex) const { return items.at(size_t(aIndex)); }
    const TACMFormatEnumOptions& Options() const { return options; }
    // Handed to every driver's format list from the next enumeration on.
    void SetOptions(const TACMFormatEnumOptions& aOptions) { options = aOptions; }
    // Every installed driver with its formats.
    void Enumerate();
    // The first driver whose formats hold Format; -1 when none.
    int IndexOfFormat(const TWaveFormat& aFormat) const;

private:
    TACMFormatEnumOptions options;
    std::vector<TACMDriver> items;
};
