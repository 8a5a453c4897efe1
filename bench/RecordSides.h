#pragma once
// The batch benchmarks' record sides: 8 sides of 20 minutes, each of 8 songs with pauses of 1.5
// to 4 s under -45 dBFS of surface noise, as 16-bit WAV files, made once into the batch
// benchmarks' folder.
#include "HourOfMusic.h"

#include "support/RecordSide.h"

#include <string>
#include <vector>

inline constexpr int RecordSideFiles = 8;
inline constexpr int RecordSideMinutes = 20;

// What side Index (0 .. RecordSideFiles - 1) is made of: made again from it, the side shows where
// its pauses are.
inline TRecordSideRecipe RecordSideRecipe(int aIndex)
{
    TRecordSideRecipe recipe;
    recipe.Songs = 8;
    recipe.MinSongSeconds = RecordSideMinutes * 60.0 / 8 - 12;
    recipe.MaxSongSeconds = RecordSideMinutes * 60.0 / 8 - 2;
    recipe.NoiseDb = -45;
    recipe.Seed = uint32_t(100 + aIndex);
    return recipe;
}

// Empty when a side could not be made.
inline const std::vector<std::string>& RecordSideFileNames()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> made;
        for (int i = 0; i < RecordSideFiles; ++i) {
            const std::filesystem::path file = BenchFolder("arv-bench-batch") / ("side-" + std::to_string(i) + ".wav");
            if (!std::filesystem::exists(file)) {
                const TRecordSide side = MakeRecordSide(RecordSideRecipe(i));
                TSignalLoader frames(int64_t(side.Frames.size()), side.Rate,
                                     [&side](int64_t f) { return side.Frames[size_t(f)]; });
                if (!SaveWhole(frames, file.string(), FileTypeRiff, 1, nullptr))
                    return std::vector<std::string>();
            }
            made.push_back(file.string());
        }
        return made;
    }();
    return files;
}

inline double RecordSidesChecksum()
{
    double sum = 0;
    for (const std::string& f : RecordSideFileNames())
        sum += FileChecksum(f);
    return sum;
}
