/*
 * Answers questions about encodable formats from one table of drivers that is built on first use
 * and then kept. A driver's Id is its place in that table plus one, so a lookup is plain indexing.
 * Enumerating the driver list makes one entry per table row, and each entry's format list copies
 * the row's formats that pass the options, tested against its reference format. Searches then
 * compare record bytes in the enumerated lists, so they find nothing before an enumeration.
 */
#include "filedialogs/ACMObjects.h"

#include <algorithm>
#include <array>

namespace {

// One row of the table. Id 0 belongs to no driver; the real numbers are given once the table is
// complete.
struct TInstalledDriver {
    uint32_t Id = 0;
    TACMDriverDetails Details;
    bool CanDecode = false;
    std::vector<TAudioCodecFormat> Formats;
};

// The PCM converter offers the common rates in 8 and 16 bits, mono and stereo.
std::vector<TAudioCodecFormat> PcmConverterFormats()
{
    // 9 rates, 2 widths and 2 channel counts give 36 formats.
    static constexpr std::array<uint32_t, 9> Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    std::vector<TAudioCodecFormat> formats;
    for (uint32_t rate : Rates)
        for (uint16_t bits : {8, 16})
            for (uint16_t channels : {1, 2}) {
                TWaveFormat f;
                f.FormatTag = WaveFormatPcm;
                f.Channels = channels;
                f.SamplesPerSec = rate;
                f.BitsPerSample = bits;
                // For 44100 Hz, 16 bits, stereo: 2 * 16 / 8 = 4 bytes a frame, hence 176400 bytes
                // a second.
                f.BlockAlign = uint16_t(channels * bits / 8);
                f.AvgBytesPerSec = rate * f.BlockAlign;
                formats.push_back({f, AudioFormatName(f)});
            }
    return formats;
}

// The codecs do not change while the program runs, so they are asked once.
const std::vector<TInstalledDriver>& InstalledDrivers()
{
    // Built by the first caller and not altered afterwards, so pointers and references into it
    // stay valid while the program runs.
    static const std::vector<TInstalledDriver> drivers = [] {
        std::vector<TInstalledDriver> list;
        TInstalledDriver pcm;
        pcm.Details = {PcmConverterManufacturerId,
                       PcmConverterProductId,
                       "PCM",
                       "PCM Converter",
                       "",
                       "Converts the rate, sample width and channels of PCM"};
        pcm.CanDecode = true;
        pcm.Formats = PcmConverterFormats();
        // Goes in first, which gives the PCM converter Id 1.
        list.push_back(std::move(pcm));
        for (TAudioCodecInfo& codec : ListAudioCodecs()) {
            if (!codec.CanEncode)
                continue;
            TInstalledDriver d;
            // Manufacturer 0 keeps a codec from passing for the PCM converter, even if its format
            // tag equals the converter's product number.
            d.Details = {0, codec.FormatTag, codec.Name, codec.Name, "", codec.Details};
            d.CanDecode = codec.CanDecode;
            d.Formats = std::move(codec.Formats);
            list.push_back(std::move(d));
        }
        // Numbered only after the skipped codecs are left out, so the Ids run without gaps, as
        // FindDriver needs.
        for (size_t i = 0; i < list.size(); ++i)
            list[i].Id = uint32_t(i + 1);
        return list;
    }();
    return drivers;
}

const TInstalledDriver* FindDriver(uint32_t aId)
{
    const auto& drivers = InstalledDrivers();
    // Id 0 and Ids past the end give null; the lower test also keeps aId - 1 from wrapping round.
    return aId >= 1 && aId <= drivers.size() ? &drivers[aId - 1] : nullptr;
}

bool IsPcmConverter(const TACMDriverDetails& aDetails)
{
    return aDetails.ManufacturerId == PcmConverterManufacturerId && aDetails.ProductId == PcmConverterProductId;
}

// Whether a format of Driver passes the narrowing options against Reference.
bool PassesOptions(const TInstalledDriver& aDriver, const TWaveFormat& aFormat, const TACMFormatEnumOptions& aOptions,
                   const TWaveFormat& aReference)
{
    using O = TACMFormatEnumOption;
    // Every codec here is software.
    if (aOptions.Has(O::acmfeHardware))
        return false;
    // acmfeOutput needs no test of its own, because codecs that cannot encode never enter the
    // table.
    if (aOptions.Has(O::acmfeInput) && !aDriver.CanDecode)
        return false;
    if (aOptions.Has(O::acmfeTag) && aFormat.FormatTag != aReference.FormatTag)
        return false;
    if (aOptions.Has(O::acmfeChannels) && aFormat.Channels != aReference.Channels)
        return false;
    if (aOptions.Has(O::acmfeSamplesPerSec) && aFormat.SamplesPerSec != aReference.SamplesPerSec)
        return false;
    if (aOptions.Has(O::acmfeBits) && aFormat.BitsPerSample != aReference.BitsPerSample)
        return false;
    // The codecs convert from PCM of their own rate and channel count.
    if ((aOptions.Has(O::acmfeConvert) || aOptions.Has(O::acmfeSuggest)) &&
        (aReference.FormatTag != WaveFormatPcm || aFormat.SamplesPerSec != aReference.SamplesPerSec ||
         aFormat.Channels != aReference.Channels))
        return false;
    return true;
}

}   // namespace

TACMFormatEnumOptions::TACMFormatEnumOptions(std::initializer_list<TACMFormatEnumOption> aMembers)
{
    for (TACMFormatEnumOption m : aMembers)
        bits.set(size_t(m));
}

bool ACMFormatDetails(const TWaveFormat& aFormat, TACMFormatDetails& aDetails)
{
    // On either false return aDetails keeps what it held.
    if (aFormat.FormatTag == 0)
        return false;
    const auto& drivers = InstalledDrivers();
    // A driver is known by the tag of its first format. The empty test must come first, as front()
    // needs an element.
    const bool known = std::any_of(drivers.begin(), drivers.end(), [&](const TInstalledDriver& d) {
        return !d.Formats.empty() && d.Formats.front().Format.FormatTag == aFormat.FormatTag;
    });
    if (!known)
        return false;
    aDetails = {aFormat.FormatTag, AudioFormatName(aFormat)};
    return true;
}

bool SameFormatBytes(const TWaveFormat& aA, const TWaveFormat& aB, size_t aCount)
{
    if (aA.FormatTag != aB.FormatTag)
        return false;
    // Both copies grow to at least aCount bytes, so the comparison cannot run past an end. Records
    // of 18 and 20 bytes compared over 20 match only if the last two bytes of the longer one are
    // zero.
    std::vector<uint8_t> a = aA.Bytes(), b = aB.Bytes();
    a.resize(std::max(a.size(), aCount), 0);
    b.resize(std::max(b.size(), aCount), 0);
    return std::equal(a.begin(), a.begin() + std::ptrdiff_t(aCount), b.begin());
}

void TACMFormat::Clear()
{
    DriverId = 0;
    Details = {};
    Format = {};
}

void TACMFormat::SetFromEnum(uint32_t aDriverId, const TWaveFormat& aFormat, const TACMFormatDetails& aDetails)
{
    // The arguments must not be this object's own fields, which are emptied here before the copy.
    Clear();
    DriverId = aDriverId;
    Format = aFormat;
    // Without extra bytes Size() is the bare header, so a later search compares PCM entries over
    // the header alone.
    if (Format.FormatTag == WaveFormatPcm)
        Format.Extra.clear();
    Details = aDetails;
}

void TACMFormatList::SetOptions(const TACMFormatEnumOptions& aOptions)
{
    options = aOptions;
    if (!items.empty())
        Enumerate();
}

void TACMFormatList::Enumerate()
{
    // Drops the entries only; DriverId, Reference and the options stay and steer the new run. An
    // unknown driver leaves the list empty.
    Clear();
    const TInstalledDriver* driver = FindDriver(DriverId);
    if (!driver)
        return;
    const bool pcmConverter = IsPcmConverter(driver->Details);
    for (const TAudioCodecFormat& f : driver->Formats) {
        if (f.Format.FormatTag == WaveFormatPcm && !pcmConverter)
            continue;
        if (!PassesOptions(*driver, f.Format, options, Reference))
            continue;
        items.emplace_back().SetFromEnum(DriverId, f.Format, {f.Format.FormatTag, f.Name});
    }
}

int TACMFormatList::IndexOfFormat(const TWaveFormat& aFormat) const
{
    // The entry's size sets the length compared, so bytes of aFormat beyond it do not count.
    for (size_t i = 0; i < items.size(); ++i)
        if (SameFormatBytes(items[i].Format, aFormat, items[i].Size()))
            return int(i);
    return -1;
}

void TACMDriver::Clear()
{
    DriverId = 0;
    Details = {};
    // The list's own DriverId, options and Reference outlive this.
    Formats.Clear();
}

void TACMDriver::SetDriverId(uint32_t aDriverId, const TACMFormatEnumOptions& aOptions)
{
    Clear();
    DriverId = aDriverId;
    Formats.DriverId = aDriverId;
    // The list was just emptied, so this merely stores the options; the formats come with a
    // separate Enumerate.
    Formats.SetOptions(aOptions);
    if (const TInstalledDriver* driver = FindDriver(aDriverId))
        Details = driver->Details;
}

void TACMDriverList::Enumerate()
{
    Clear();
    for (const TInstalledDriver& installed : InstalledDrivers()) {
        // The reference holds only until the next emplace_back may move the entries, so each
        // driver is finished within its own turn.
        TACMDriver& driver = items.emplace_back();
        driver.SetDriverId(installed.Id, options);
        driver.Formats.Enumerate();
    }
}

int TACMDriverList::IndexOfFormat(const TWaveFormat& aFormat) const
{
    // After an enumeration the index returned is the driver's Id less one.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Formats.IndexOfFormat(aFormat) >= 0)
            return int(i);
    return -1;
}
