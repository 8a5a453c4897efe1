#pragma once
// The 22 fixed code books of ZOD frames: the resolution of a sub-band, the values at resolution
// 1, and four families of value books for resolutions 2 .. 6. They are part of the file format.
#include "audiofiles/zod/ZodHuffman.h"

#include <array>
#include <string_view>

extern const std::string_view ZodResolutionCodesText;
extern const std::string_view ZodSignCodesText;

constexpr int ZodFamilies = 4;
constexpr int ZodLowestValueResolution = 2;
constexpr int ZodHighestValueResolution = 6;

struct TZodCodebooks {
    TZodHuffman ResolutionCodes;   // resolution 0 .. 6 of a sub-band
    TZodHuffman SignCodes;         // values -1 .. +1 at resolution 1
    // [family][resolution - 2]: values -m .. +m, m = 2^(resolution - 1)
    std::array<std::array<TZodHuffman, ZodHighestValueResolution - ZodLowestValueResolution + 1>, ZodFamilies>
        ValueCodes;
};

// Builds the books the first time and gives the same ones to every coder afterwards. A built-in
// text that fails its checks throws std::logic_error with the defect's caption and text.
const TZodCodebooks& BuildZodCodebooks();

inline const TZodHuffman& ZodResolutionCodes() { return BuildZodCodebooks().ResolutionCodes; }
inline const TZodHuffman& ZodSignCodes() { return BuildZodCodebooks().SignCodes; }
// Family 0 .. 3, resolution 2 .. 6.
inline const TZodHuffman& ZodValueCodes(int aFamily, int aResolution)
{
    return BuildZodCodebooks().ValueCodes.at(size_t(aFamily)).at(size_t(aResolution - ZodLowestValueResolution));
}
