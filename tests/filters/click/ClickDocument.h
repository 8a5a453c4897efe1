#pragma once
// A document for click filter tests: a clean stereo signal, clicks and pops of known place in
// each channel, and the damaged signal in a sample store held in memory.
#include "samplestore/WavTmp.h"
#include "support/Clicks.h"

#include <array>
#include <vector>

inline constexpr double DocumentRate = 44100;

// A document in a sample store: a clean stereo signal, clicks and pops of known place in each
// channel, and the damaged signal written into the store.
struct ClickDocument {
    int64_t Length;
    bool Stereo;
    std::array<std::vector<float>, 2> Clean, Damaged;
    std::array<std::vector<TDisturbance>, 2> Injected;
    TWavTmp Store;

    ClickDocument(double aSeconds, int aClicks, int aPops, bool aStereo = true, uint32_t aSeed = 1)
        : Length(int64_t(aSeconds * DocumentRate)), Stereo(aStereo)
    {
        for (int c = 0; c < 2; ++c) {
            Clean[size_t(c)] = MusicLikeSignal(Length, DocumentRate, aSeed + uint32_t(c));
            Injected[size_t(c)] = SpreadDisturbances(Length, aClicks, aPops, DocumentRate, aSeed * 10 + uint32_t(c));
        }
        if (!aStereo) {
            Clean[1] = Clean[0];
            Injected[1] = Injected[0];
        }
        for (int c = 0; c < 2; ++c) {
            Damaged[size_t(c)] = Clean[size_t(c)];
            for (size_t i = 0; i < Injected[size_t(c)].size(); ++i)
                Inject(Damaged[size_t(c)], Injected[size_t(c)][i], DocumentRate, uint32_t(c * 1000 + i));
        }
        Store.Open("", nullptr, false);
        for (int64_t i = 0; i < Length; ++i)
            Store.PutFrame(i, {Damaged[0][size_t(i)], Damaged[1][size_t(i)]});
    }

    std::vector<float> Channel(int c)
    {
        std::vector<float> x(static_cast<size_t>(Length));
        for (int64_t i = 0; i < Length; ++i) {
            const TStereoSample f = Store.GetFrame(i);
            x[size_t(i)] = c == 0 ? f.Left : f.Right;
        }
        return x;
    }
    TClickScore Score(int c)
    {
        return ScoreRepair(Clean[size_t(c)], Damaged[size_t(c)], Channel(c), Injected[size_t(c)], DocumentRate);
    }
    TFrameRange Whole() const { return {0, Length - 1}; }
};
