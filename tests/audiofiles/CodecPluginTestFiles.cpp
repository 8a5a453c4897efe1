/*
 * Builds what the codec plug-in tests work on: a plug-in folder that lives as long as its object,
 * the place and list index of the FLAC plug-in, and repeatable samples with the PCM WAVE file to
 * hold them.
 */
#include "CodecPluginTestFiles.h"

#include "WavTestFiles.h"
#include "foundation/ArvCfg.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

// The name must not be empty, or remove_all would hit the parent folder. Clearing first drops what
// an aborted run left behind.
TUserPluginFolder::TUserPluginFolder(const std::string& aName) : path(CodecPluginFolders().at(1) + aName + "/")
{
    fs::remove_all(path);
    fs::create_directories(path);
}

TUserPluginFolder::~TUserPluginFolder()
{
    // The error_code overload reports failures without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path, ec);
}

void TUserPluginFolder::Write(const std::string& aName, const std::string& aText) const
{
    WriteFileBytes(File(aName), aText);
}

void TUserPluginFolder::CopyFlacLibrary(const std::string& aName) const
{
    fs::copy_file(FlacPluginFolder() + aName, File(aName), fs::copy_options::overwrite_existing);
}

std::string FlacPluginFolder() { return GetProgramFolder() + "plugins/codecs/flac/"; }

int FlacPluginIndex(TArvPluginManager& aManager)
{
    // Compared by the full path of the info file, so a copy in another folder is not mistaken for
    // it.
    for (int i = 0; i < aManager.GetCount(); ++i)
        if (aManager.GetInfo(i).InfoFile == FlacPluginFolder() + "flac.plu")
            return i;
    return -1;
}

std::vector<int32_t> SeededSamples(int64_t aFrames, int aChannels, int aBits, uint32_t aSeed)
{
    std::mt19937 random(aSeed);
    // For 16 bits this is 32767, giving values from -32768 to 32767. aBits must stay below 32 for
    // the shift to fit.
    const int32_t highest = (1 << (aBits - 1)) - 1;
    std::uniform_int_distribution<int32_t> value(-highest - 1, highest);
    std::vector<int32_t> samples(size_t(aFrames * aChannels));
    for (int32_t& s : samples)
        s = value(random);
    // Full scale at both ends, where a conversion that is off by a step would show first.
    if (samples.size() >= 2) {
        samples[0] = highest;
        samples[1] = -highest - 1;
    }
    return samples;
}

void WritePcmWave(const std::string& aFile, const std::vector<int32_t>& aSamples, int aRate, int aChannels, int aBits)
{
    const int bytes = aBits / 8;
    std::string data;
    data.reserve(aSamples.size() * size_t(bytes));
    for (const int32_t s : aSamples)
        for (int b = 0; b < bytes; ++b)
            data.push_back(char(uint32_t(s) >> (8 * b)));
    // Bytes per frame, for example 3 * 2 = 6 for 24-bit stereo.
    const uint16_t align = uint16_t(bytes * aChannels);
    WriteFileBytes(
        aFile, RiffFile({PlainFormat(1, uint16_t(aChannels), uint32_t(aRate), align, uint16_t(aBits)), "", data, ""}));
}

std::string MetaflacTags(const std::string& aFile) { return RunTool("metaflac", {"--export-tags-to=-", aFile}).Out; }
