#pragma once
// A document in memory for the noise-profile filter's tests, and a progress sink that stops a
// run at a chosen frame.
#include "filterengines/base/ArvFilterFormRun.h"
#include "samplestore/WavTmp.h"
#include "support/TaskResultPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class TFFTNoiseTestDocument {
public:
    TFFTNoiseTestDocument(const std::vector<float>& aLeft, const std::vector<float>& aRight) { Fill(aLeft, aRight); }
    explicit TFFTNoiseTestDocument(const std::vector<float>& aMono) { Fill(aMono, aMono); }

    TWavTmp& Store() { return store; }
    int64_t Length() const { return length; }
    std::vector<float> Channel(int aC, int64_t aFrom = 0, int64_t aCount = -1)
    {
        if (aCount < 0)
            aCount = length - aFrom;
        std::vector<float> x(static_cast<size_t>(aCount));
        for (int64_t i = 0; i < aCount; ++i) {
            const TStereoSample f = store.GetFrame(aFrom + i);
            x[size_t(i)] = aC == 0 ? f.Left : f.Right;
        }
        return x;
    }

private:
    void Fill(const std::vector<float>& aLeft, const std::vector<float>& aRight)
    {
        EXPECT_TRUE(store.Open("", nullptr, false));
        length = int64_t(aLeft.size());
        for (int64_t i = 0; i < length; ++i)
            store.PutFrame(i, {aLeft[size_t(i)], aRight[size_t(i)]});
    }

    TWavTmp store;
    int64_t length = 0;
};

// Says stop once a report (with the text StopText, when one is given) reaches StopAt; remembers
// the texts and the furthest position.
class TStopAtSink final : public TProgressSink {
public:
    explicit TStopAtSink(int64_t aStopAt = std::numeric_limits<int64_t>::max(), std::string aStopText = {})
        : stopAt(aStopAt), stopText(std::move(aStopText))
    {
    }
    bool Report(const TTaskProgress& aProgress) override
    {
        Texts.emplace_back(aProgress.Text);
        Furthest = std::max(Furthest, aProgress.Position);
        return aProgress.Position < stopAt || (!stopText.empty() && aProgress.Text != stopText);
    }
    std::vector<std::string> Texts;
    int64_t Furthest = -1;

private:
    int64_t stopAt;
    std::string stopText;
};
