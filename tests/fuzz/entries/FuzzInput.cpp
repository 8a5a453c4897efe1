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
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder in " + pattern);
        folder = pattern;
    }
    ~TScratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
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

std::string FuzzScratchFile(const std::string& Name)
{
    static const TScratch scratch;
    return (scratch.Folder() / Name).string();
}

std::string WriteFuzzInput(std::span<const uint8_t> Data, const std::string& Name)
{
    const std::string file = FuzzScratchFile(Name);
    std::unique_ptr<std::FILE, TFileClose> f(std::fopen(file.c_str(), "wb"));
    if (!f || std::fwrite(Data.data(), 1, Data.size(), f.get()) != Data.size() || std::fflush(f.get()) != 0)
        throw std::runtime_error("cannot write the input to " + file);
    return file;
}

const std::vector<TFuzzTarget>& FuzzTargets()
{
    static const std::vector<TFuzzTarget> targets{
        {"riffwav", &FuzzRiffWav}, {"id3v1", &FuzzId3v1}, {"id3v2", &FuzzId3v2},
        {"ini", &FuzzIni},         {"txr", &FuzzTxr},     {"peakfile", &FuzzPeakFile},
    };
    return targets;
}

const TFuzzTarget* FindFuzzTarget(std::string_view Name)
{
    for (const TFuzzTarget& t : FuzzTargets())
        if (Name == t.Name)
            return &t;
    return nullptr;
}
