#pragma once
// An effect run over a range as a filter: a fresh engine of the effect, with the settings of one
// of its profiles, driven over the frames in blocks of 1,024 with its delay made up. No window is
// needed, and the run may go on any thread.
#include "filterengines/base/FilterEngine.h"

#include <cstdint>
#include <memory>
#include <string>

class TEffectEngine;

// A new engine of an effect with its first settings; it may be called on any thread.
using TEffectEngineMaker = std::unique_ptr<TEffectEngine> (*)();

// Why a stereo run with a channel switched off is refused.
inline constexpr char EffectNeedsBothChannels[] = "the effect needs both channels";

// The effect Make makes, with the settings of Profile in the effect's Section (empty: those in
// use) as they stand now, over a document of Rate and Stereo; a stereo run needs both channels.
TFilterEngine EffectFilterEngine(TEffectEngineMaker aMake, const std::string& aSection, const std::string& aProfile,
                                 int32_t aRate, bool aStereo, std::string aText);
