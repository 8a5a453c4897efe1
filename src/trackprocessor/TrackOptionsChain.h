#pragma once
// What the options page does to the tracks themselves: the copy of one track's options and chain
// to all others, the moves inside a chain, the duplicate test when a filter is added and the
// lines of the volume-scaling summary.
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TTrackProcessorTracks;

// Every other track gets From's options (flags and volumes) and a copy of its whole chain; ranges,
// names and tags stay. Nothing without a track From.
void CopyOptionsToAllTracks(TTrackProcessorTracks& aTracks, int aFrom);

// Change runs on the entry at Index of every track but From whose chain holds there a filter of
// exactly the same name as From's entry.
void ChangeSameEntryOnOtherTracks(TTrackProcessorTracks& aTracks, int aFrom, size_t aIndex,
                                  const std::function<void(TTrackProcessorChainEntry&)>& aChange);

// Exchanges the entries at A and B; false (and nothing changed) when either lies outside.
bool ExchangeChainEntries(TTrackProcessorChain& aChain, size_t aA, size_t aB);

// The index of the first non-empty line whose text before its "[" equals, ignoring case, as many first
// characters of Name; -1 when none does, so Name is not yet in the chain.
int FindListedFilter(const std::vector<std::string>& aLines, std::string_view aName);

// The keys of the summary's lines: the measure and loudness line as two keys, the stereo line,
// and the clipping line when the track protects from clipping.
std::vector<std::vector<std::string>> VolumeScaleInfoKeys(const TTrackProcessorTrackOptions& aOptions);
