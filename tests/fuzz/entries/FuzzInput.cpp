/*
 * Puts fuzz inputs on disk for the entry functions and keeps the table that maps a target's name
 * to its function. WriteFuzzInput takes its path from FuzzScratchFile, whose single static
 * TScratch owns the folder for the whole process. Failing to make the folder or write an input
 * throws instead of yielding a TFuzzResult.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

class TScratch {
public:
    TScratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "arv-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder in " + pattern);
        folder = pattern;
    }
    ~TScratch()
    {
        // With an error_code a failed removal is ignored; an exception leaving the destructor
        // would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A copy's destructor would remove the folder while the other object still uses it.
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    const std::filesystem::path& Folder() const { return folder; }

private:
    std::filesystem::path folder;
};

struct TFileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}   // namespace

std::string FuzzScratchFile(const std::string& aName)
{
    static const TScratch scratch;
    return (scratch.Folder() / aName).string();
}

std::string WriteFuzzInput(std::span<const uint8_t> aData, const std::string& aName)
{
    const std::string file = FuzzScratchFile(aName);
    // "wb" truncates, so a shorter input keeps no tail of an earlier one of the same name.
    std::unique_ptr<std::FILE, TFileClose> f(std::fopen(file.c_str(), "wb"));
    // The deleter drops fclose's result, so the flush has to reveal errors in buffered bytes.
    // Empty input passes as 0 of 0 bytes.
    if (!f || std::fwrite(aData.data(), 1, aData.size(), f.get()) != aData.size() || std::fflush(f.get()) != 0)
        throw std::runtime_error("cannot write the input to " + file);
    return file;
}

const std::vector<TFuzzTarget>& FuzzTargets()
{
    static const std::vector<TFuzzTarget> targets{
        {"riffwav", &FuzzRiffWav},
        {"id3v1", &FuzzId3v1},
        {"id3v2", &FuzzId3v2},
        {"ini", &FuzzIni},
        {"txr", &FuzzTxr},
        {"peakfile", &FuzzPeakFile},
        {"mp3", &FuzzMP3},
        {"arv", &FuzzArv},
        {"zodhuffman", &FuzzZodHuffman},
        {"avi", &FuzzAVI},
        {"flacplugin", &FuzzFlacPlugin},
        {"httpstream", &FuzzHttpStream},
        {"mp3tags", &FuzzMP3Tags},
        {"remote", &FuzzRemote},
        {"streamerlink", &FuzzStreamerLink},
        {"effectsettings", &FuzzEffectSettings},
        {"timerlist", &FuzzTimerList},
        {"cddb", &FuzzCddb},
        {"cddbini", &FuzzCddbIni},
        {"tracknaming", &FuzzTrackNaming},
        {"songlist", &FuzzSongList},
        {"session", &FuzzSession},
        {"cdtoc", &FuzzCDToc},
        {"cdmodepage", &FuzzCDModePage},
        {"cdsense", &FuzzCDSense},
        {"cdrdaooutput", &FuzzCdrdaoOutput},
        {"cdburnlist", &FuzzCdBurnList},
        {"trackidentifier", &FuzzTrackIdentifier},
        {"batchsession", &FuzzBatchSession},
        {"batchtemplate", &FuzzBatchTemplate},
        {"tocwriter", &FuzzTocWriter},
        {"filterprofiles", &FuzzFilterProfiles},
    };
    return targets;
}

const TFuzzTarget* FindFuzzTarget(std::string_view aName)
{
    // Compares whole names, case included: "mp3" does not find "mp3tags". The pointer returned
    // stays valid because the table is static.
    for (const TFuzzTarget& t : FuzzTargets())
        if (aName == t.Name)
            return &t;
    return nullptr;
}
