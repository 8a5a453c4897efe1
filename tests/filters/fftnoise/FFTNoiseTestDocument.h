#pragma once
// A document in memory for the noise-profile filter's tests, and a progress sink that stops a
// run at a chosen frame.
#include "filters/base/ArvFilterFormRun.h"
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
    TFFTNoiseTestDocument(const std::vector<float>& Left, const std::vector<float>& Right) { Fill(Left, Right); }
    explicit TFFTNoiseTestDocument(const std::vector<float>& Mono) { Fill(Mono, Mono); }

    TWavTmp& Store() { return store; }
    int64_t Length() const { return length; }
    std::vector<float> Channel(int C, int64_t From = 0, int64_t Count = -1)
    {
        if (Count < 0)
            Count = length - From;
        std::vector<float> x(static_cast<size_t>(Count));
        for (int64_t i = 0; i < Count; ++i) {
            const TStereoSample f = store.GetFrame(From + i);
            x[size_t(i)] = C == 0 ? f.Left : f.Right;
        }
        return x;
    }

private:
    void Fill(const std::vector<float>& Left, const std::vector<float>& Right)
    {
        EXPECT_TRUE(store.Open("", nullptr, false));
        length = int64_t(Left.size());
        for (int64_t i = 0; i < length; ++i)
            store.PutFrame(i, {Left[size_t(i)], Right[size_t(i)]});
    }

    TWavTmp store;
    int64_t length = 0;
};

// Says stop once a report (with the text StopText, when one is given) reaches StopAt; remembers
// the texts and the furthest position.
class TStopAtSink final : public TProgressSink {
public:
    explicit TStopAtSink(int64_t StopAt = std::numeric_limits<int64_t>::max(), std::string StopText = {})
        : stopAt(StopAt), stopText(std::move(StopText))
    {
    }
    bool Report(const TTaskProgress& Progress) override
    {
        Texts.emplace_back(Progress.Text);
        Furthest = std::max(Furthest, Progress.Position);
        return Progress.Position < stopAt || (!stopText.empty() && Progress.Text != stopText);
    }
    std::vector<std::string> Texts;
    int64_t Furthest = -1;

private:
    int64_t stopAt;
    std::string stopText;
};
