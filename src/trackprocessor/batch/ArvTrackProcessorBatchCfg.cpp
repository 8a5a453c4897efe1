/*
 * Binds a batch configuration to its settings file and section and loads its editor colours.
 */
#include "ArvTrackProcessorBatchCfg.h"

#include "samplestore/WavTmp.h"

#include <utility>

namespace {
constexpr int AutoFlushMs = 1000;
}

TTrackProcessorBatchCfg::TTrackProcessorBatchCfg(const std::string& aSettingsFile, std::string aSection)
    : IniFile(aSettingsFile, AutoFlushMs), Section(std::move(aSection))
{
    ReadEditorColors(IniFile, Colors, ecpWhite);
}

// Defined here because the header only declares TWavTmp, whose full type the Samples pointer
// needs.
TTrackProcessorBatchCfgProcessParams::TTrackProcessorBatchCfgProcessParams() = default;
TTrackProcessorBatchCfgProcessParams::~TTrackProcessorBatchCfgProcessParams() = default;
