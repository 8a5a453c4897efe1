#include "filters/catalogue/ArvFilter.h"

#include "controls/TxtRscAdapter.h"
#include "filters/band/ArvFilterBand.h"
#include "filters/click/ArvFilterClick.h"
#include "filters/dcoffset/ArvFilterDCOffset.h"
#include "filters/dnr/ArvFilterDnr.h"
#include "filters/fftdnr/ArvFilterFFTDNR.h"
#include "filters/fftnoise/ArvFilterFFTNoise.h"
#include "filters/gap/ArvFilterGap.h"
#include "filters/limiter/ArvFilterLimiter.h"
#include "filters/rumble/ArvFilterRumble.h"

#include <array>

namespace {

constexpr char TextsFile[] = "arvfilter.txr";
// Filters of the effects, which this version does not have.
constexpr char EffectMissing[] = "FilterNeedsEffects";

template <class TForm>
std::unique_ptr<TFilterForm> Make(QWidget* aOwner)
{
    return std::make_unique<TForm>(aOwner);
}

// The class number of an entry is its place counted from 1.
const std::array<TFilterCatalogueEntry, BuiltInFilterCount> Catalogue = {{
    {1, "fiClickPop", Make<TClickFilter>, ""},       {1, "fiGap", Make<TGapFilterForm>, ""},
    {1, "fiDCOffs", Make<TDCOffsetFilter>, ""},      {2, "fiFFTNoise", Make<TFFTNoiseFilterForm>, ""},
    {2, "fiFFTDNR", Make<TFFTDNRFilterForm>, ""},    {2, "fiDNR", Make<TDNRFilter>, ""},
    {3, "fiEqu10", nullptr, EffectMissing},          {3, "fiEqu", nullptr, EffectMissing},
    {3, "fiLoPass", Make<TLopassFilter>, ""},        {3, "fiHiPass", Make<THipassFilter>, ""},
    {3, "fiBandPass", Make<TBandpassFilter>, ""},    {3, "fiBandStop", Make<TBandstopFilter>, ""},
    {3, "fiRumpel", Make<TRumpelFilter>, ""},        {3, "fiNotch", Make<TNotchFilter>, ""},
    {4, "fiStereoExpander", nullptr, EffectMissing}, {4, "fiVibratoTremolo", nullptr, EffectMissing},
    {4, "fiDynamic", nullptr, EffectMissing},        {4, "fiMultiBandDynamic", nullptr, EffectMissing},
    {4, "fiEcho", nullptr, EffectMissing},           {4, "fiReverb", nullptr, EffectMissing},
    {4, "fiLimiter", Make<TLimiterFilterForm>, ""},  {4, "fiDeEsser", nullptr, EffectMissing},
}};

constexpr std::array<const char*, FilterCategoryCount> CategoryKeys = {"caRepair", "caNoise", "caFrequency", "caEffect",
                                                                       "caPlugin"};

// A text of the table, or empty when the table lacks it.
std::string TextOf(const TTxtRscAbstract& aTexts, const std::string& aKey)
{
    std::string text = aTexts.GetText(aKey);
    return text.rfind('?', 0) == 0 ? std::string() : text;
}

}   // namespace

const TFilterCatalogueEntry& BuiltInFilter(int aIndex) { return Catalogue.at(size_t(aIndex)); }

std::string FilterCategoryKey(int aNumber)
{
    return aNumber >= 1 && aNumber <= FilterCategoryCount ? CategoryKeys[size_t(aNumber - 1)] : std::string();
}

std::string FilterNameFromId(const std::string& aId)
{
    const TTxtRscAdapter texts(nullptr, TextsFile);
    return TextOf(texts, aId);
}

std::string FilterIdFromName(const std::string& aDisplayName)
{
    const TTxtRscAdapter texts(nullptr, TextsFile);
    for (const TFilterCatalogueEntry& entry : Catalogue)
        if (const std::string name = TextOf(texts, entry.Id); !name.empty() && name == aDisplayName)
            return entry.Id;
    return {};
}

int GetFilterCount() { return BuiltInFilterCount; }

void GetFilterEntry(int aIndex, std::string& aCategoryText, std::string& aDisplayName)
{
    aCategoryText.clear();
    aDisplayName.clear();
    if (aIndex < 0 || aIndex >= GetFilterCount())
        return;
    const TTxtRscAdapter texts(nullptr, TextsFile);
    const TFilterCatalogueEntry& entry = Catalogue[size_t(aIndex)];
    aCategoryText = TextOf(texts, FilterCategoryKey(entry.Category));
    aDisplayName = TextOf(texts, entry.Id);
}

std::unique_ptr<TFilterForm> CreateBuiltInFilter(QWidget* aOwner, const TTxtRscAbstract& aTexts,
                                                 const std::string& aDisplayName)
{
    for (const TFilterCatalogueEntry& entry : Catalogue)
        if (const std::string name = TextOf(aTexts, entry.Id); !name.empty() && name == aDisplayName)
            return entry.Make ? entry.Make(aOwner) : nullptr;
    return nullptr;
}

std::unique_ptr<TFilterForm> CreateFilterFormById(QWidget* aOwner, const std::string& aId)
{
    const TTxtRscAdapter texts(nullptr, TextsFile);
    const std::string name = TextOf(texts, aId);
    return name.empty() ? nullptr : CreateBuiltInFilter(aOwner, texts, name);
}

std::unique_ptr<TFilterForm> CreateFilterFormByName(QWidget* aOwner, const std::string& aName)
{
    const TTxtRscAdapter texts(nullptr, TextsFile);
    return CreateBuiltInFilter(aOwner, texts, aName);
}
