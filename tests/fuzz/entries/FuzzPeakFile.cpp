#include "FuzzInput.h"

#include "samplestore/WavTmpPeakFile.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool SameFinestPairs(const TWavTmpPeakList& a, const TWavTmpPeakList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i] || !b[i])
            return !a[i] && !b[i];
        constexpr size_t Bytes = WavTmpPeakFinestPairs * sizeof(TWavTmpPeakPair);
        if (std::memcmp(a[i]->Left + WavTmpPeakFinest, b[i]->Left + WavTmpPeakFinest, Bytes) != 0 ||
            std::memcmp(a[i]->Right + WavTmpPeakFinest, b[i]->Right + WavTmpPeakFinest, Bytes) != 0)
            return false;
    }
    return true;
}

}   // namespace

// Reads the input as a peak file of the peak folder: its header, as the search for a source's
// file does, then its records in both channel modes. Records that load must save and load again
// unchanged.
TFuzzResult FuzzPeakFile(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "~00~.pk");
    TPeakFileHeader header;
    std::string source;
    {
        std::ifstream stream(file, std::ios::binary);
        if (!ReadPeakHeader(stream, "", header, false, source))
            return FuzzRefused("no valid peak file header");
    }
    PeakFileBelongsTo(file, header.Magic, source, true);
    for (const bool both : {false, true}) {
        TWavTmpPeakList list;
        std::ifstream stream(file, std::ios::binary);
        if (!LoadPeakData(list, stream, header.Magic, both))
            continue;
        std::stringstream saved;
        if (!SavePeakData(list, saved, header.Magic, both, header.SourceName, header.Source))
            return FuzzBroken("loaded records cannot be saved");
        TWavTmpPeakList again;
        saved.seekg(0);
        if (!LoadPeakData(again, saved, header.Magic, both) || !SameFinestPairs(list, again))
            return FuzzBroken("saved records load back differently");
        return FuzzAccepted(std::to_string(list.size()) + " records of " + (both ? "two channels" : "one channel"));
    }
    return FuzzRefused("the records do not load");
}
