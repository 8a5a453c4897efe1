/*
 * Spreads one track's options and filter chain to the others, reorders a chain, and works out
 * filter matches and summary keys. Tracks count from 1, chain entries and list lines from 0. A
 * missing source track or an index outside the chain changes nothing.
 */
#include "trackprocessor/TrackOptionsChain.h"

#include "trackprocessor/ArvTrackProcessorText.h"

#include <QString>

#include <utility>

void CopyOptionsToAllTracks(TTrackProcessorTracks& aTracks, int aFrom)
{
    const TTrackProcessorTrack* from = aTracks.Track(aFrom);
    if (!from)
        return;
    for (int i = 1; i <= aTracks.Count(); ++i)
        if (i != aFrom) {
            TTrackProcessorTrack& to = *aTracks.Track(i);
            to.Options = from->Options;
            to.Filters = from->Filters;
        }
}

void ChangeSameEntryOnOtherTracks(TTrackProcessorTracks& aTracks, int aFrom, size_t aIndex,
                                  const std::function<void(TTrackProcessorChainEntry&)>& aChange)
{
    const TTrackProcessorTrack* from = aTracks.Track(aFrom);
    if (!from || aIndex >= from->Filters.size())
        return;
    // A reference into From's own entry, so aChange must leave that entry alone while the loop
    // runs.
    const std::string& name = from->Filters[aIndex].FilterName;
    for (int i = 1; i <= aTracks.Count(); ++i) {
        TTrackProcessorChain& chain = aTracks.Track(i)->Filters;
        // Chains may differ in length, so the index is checked against each before the names are
        // compared.
        if (i != aFrom && aIndex < chain.size() && chain[aIndex].FilterName == name)
            aChange(chain[aIndex]);
    }
}

bool ExchangeChainEntries(TTrackProcessorChain& aChain, size_t aA, size_t aB)
{
    if (aA >= aChain.size() || aB >= aChain.size())
        return false;
    std::swap(aChain[aA], aChain[aB]);
    return true;
}

int FindListedFilter(const std::vector<std::string>& aLines, std::string_view aName)
{
    // Letter case is compared the way the user reads the names, umlauts included.
    const QString name = QString::fromUtf8(aName.data(), qsizetype(aName.size()));
    for (size_t i = 0; i < aLines.size(); ++i) {
        const QString listed = QString::fromStdString(TextBeforeBracket(aLines[i]));
        // An empty text would match every name, hence the first test. The match runs one way: a
        // listed "Echo" matches the name "Echo Deluxe", but a listed "Echo Deluxe" does not match
        // "Echo".
        if (!listed.isEmpty() && listed.compare(name.left(listed.size()), Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

std::vector<std::vector<std::string>> VolumeScaleInfoKeys(const TTrackProcessorTrackOptions& aOptions)
{
    // Each inner list is one summary line. FinalSync is asked first, so it hides
    // MaintainStereoRatio when both are set.
    std::vector<std::vector<std::string>> lines{
        {aOptions.MeanScale ? "ScaleMean" : "ScalePeak", aOptions.HumanScale ? "ScaleHuman" : "ScaleLevel"},
        {aOptions.FinalSync             ? "ScaleSyncLR"
         : aOptions.MaintainStereoRatio ? "MaintainStereoRatio"
                                        : "ScaleStereo"}};
    if (aOptions.ClippingProtection)
        lines.push_back({"ClippingProtection"});
    return lines;
}
