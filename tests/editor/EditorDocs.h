#pragma once
// What the editor's data tests share: a scripted host for the range routines, documents of known
// frames in memory or in temporary files, and a frame-exact comparison with a plain array.
#include "editor/RangeRoutines.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"
#include "support/SignalLoader.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

enum class TStoreMode { Memory, TempFiles };

inline std::string ModeName(TStoreMode aMode) { return aMode == TStoreMode::Memory ? "Memory" : "TempFiles"; }

// A host that records what it was told and asks to stop at a chosen report.
class TScriptedHost final : public TRangeHost {
public:
    int64_t StopAtReport = -1;       // the report (counted from 0) that answers "stop"
    std::string StopCaption;         // when set, only reports with this caption are counted
    std::deque<bool> AbortAnswers;   // answers to the question; when none are left: stop
    int Reports = 0;                 // the reports counted
    int Asked = 0;
    std::vector<std::string> Captions;   // each caption as it first appeared

    bool Report(const TTaskProgress& aProgress) override
    {
        if (Captions.empty() || Captions.back() != aProgress.Text)
            Captions.emplace_back(aProgress.Text);
        EXPECT_GE(aProgress.Percent, 0);
        EXPECT_LE(aProgress.Percent, 100);
        if (!StopCaption.empty() && aProgress.Text != StopCaption)
            return true;
        return Reports++ != StopAtReport;
    }
    bool AskAbortRangeOperation() override
    {
        ++Asked;
        if (AbortAnswers.empty())
            return true;
        const bool answer = AbortAnswers.front();
        AbortAnswers.pop_front();
        return answer;
    }
};

inline bool SameFrame(TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; }

// Distinct in every frame and channel over more than the largest test document.
inline TStereoSample TestFrame(int64_t aIndex, int aSeed = 0)
{
    const int64_t v = aIndex * 7 + aSeed * 1000003;
    return {float(v % 65521) / 65536.0f, -float(v % 32749) / 32768.0f};
}

// Folders, settings and documents of one test.
class TEditorDocs {
public:
    explicit TEditorDocs(TStoreMode aMode = TStoreMode::Memory)
        : Buffers{aMode == TStoreMode::TempFiles ? 1 : 0, 0, false, Dir.Path().string()}
    {
    }

    TRangeJob Job() { return {Host, Buffers}; }

    // A stereo 44,100 Hz document holding Frames.
    void Make(TWav& aWav, const std::vector<TStereoSample>& aFrames, bool aStereo = true)
    {
        InitWav(nullptr, aWav, "", 44100, 16, aStereo, 1, 1, true);
        ASSERT_TRUE(OpenSampleBuffer(*aWav.Store, nullptr, Buffers));
        for (size_t i = 0; i < aFrames.size(); ++i)
            aWav.Store->PutFrame(int64_t(i), aFrames[i]);
        aWav.NumSamples = int64_t(aFrames.size());
    }

    // A document of Frames pattern frames read from a loader, whose changed blocks go to a
    // folder that is not there: the first block written back fails. With ReadFailsFrom the
    // loader's file cannot be read from that frame on either.
    void MakeFailing(TWav& aWav, int64_t aFrames, int64_t aReadFailsFrom = -1)
    {
        InitWav(nullptr, aWav, "", 44100, 16, true, 1, 1, true);
        auto loader = std::make_unique<TSignalLoader>(aFrames, 44100, [](int64_t i) { return TestFrame(i); });
        loader->FailFrom = aReadFailsFrom;
        ASSERT_TRUE(aWav.Store->Open(Dir.File("gone/~arv~.tmp"), std::move(loader), true));
        aWav.NumSamples = aFrames;
    }

    static std::vector<TStereoSample> Pattern(int64_t aFrames, int aSeed = 0)
    {
        std::vector<TStereoSample> frames{size_t(aFrames), TStereoSample{0, 0}};
        for (int64_t i = 0; i < aFrames; ++i)
            frames[size_t(i)] = TestFrame(i, aSeed);
        return frames;
    }

    TTempDir Dir;
    TSampleBufferSettings Buffers;
    TScriptedHost Host;
};

// The frames of a store from 0 to Count - 1.
inline std::vector<TStereoSample> StoreFrames(TWavTmp& aStore, int64_t aCount)
{
    std::vector<TStereoSample> frames{size_t(aCount), TStereoSample{0, 0}};
    for (int64_t i = 0; i < aCount; ++i)
        frames[size_t(i)] = aStore.GetFrame(i);
    return frames;
}

// The document holds exactly Expected: length and every frame, bit for bit.
inline testing::AssertionResult HoldsFrames(TWav& aWav, const std::vector<TStereoSample>& aExpected)
{
    if (aWav.NumSamples != int64_t(aExpected.size()))
        return testing::AssertionFailure() << "length " << aWav.NumSamples << ", expected " << aExpected.size();
    for (int64_t i = 0; i < aWav.NumSamples; ++i)
        if (!SameFrame(aWav.Store->GetFrame(i), aExpected[size_t(i)]))
            return testing::AssertionFailure() << "frame " << i << " differs";
    return testing::AssertionSuccess();
}
