/*
 * Runs TClickFilterEngine directly on documents whose clean signal, damaged signal and injected
 * disturbances are known. The engine rewrites a document's store in place, and the tests compare
 * the channels read back with the clean and damaged copies. RunEngine joins store, frame range,
 * channel choice and progress sink into one run. Settings and observer go to the engine before
 * that call; statistics and flags are read after it.
 */
#include "filterengines/click/ArvFilterClickEngine.h"

#include "filters/click/ClickDocument.h"
#include "support/Clicks.h"
#include "support/ScriptedErrors.h"
#include "support/SignalLoader.h"
#include "support/Signals.h"
#include "support/TaskResultPrinter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Stops the run once the progress reaches a frame (never, by default).
struct TestSink : TProgressSink {
    int64_t StopAt = INT64_MAX;
    // Adds up over every run that shares the sink, so a test that checks it uses a fresh one.
    int Reports = 0;
    bool Report(const TTaskProgress& aProgress) override
    {
        ++Reports;
        // False asks the run to stop; a position equal to StopAt already does so.
        return aProgress.Position < StopAt;
    }
};

// Plays the user at the repair question: it gives the same answer each time and counts how often
// it was asked. It also says that a picture is wanted, and the query test expects valid signal
// data after such a run.
struct Asker : TClickFilterObserver {
    TAnswer Answer = TAnswer::Yes;
    int Asked = 0;
    bool PictureWanted() const override { return true; }
    void PictureChanged() override {}
    void StatisticsChanged(bool) override {}
    TAnswer AskRepair(int, int64_t) override
    {
        ++Asked;
        return Answer;
    }
};

TTaskResult RunEngine(TClickFilterEngine& aEngine, ClickDocument& aDoc, TFrameRange aRange, TChannelChoice aChannels,
                      TestSink& aSink, bool* aWrote = nullptr)
{
    TFilterRun run(aDoc.Store, aRange, aChannels, aSink);
    const TTaskResult r = aEngine.Run(run);
    // Has to be read here, because the run object ends with this function. It tells whether the
    // store was written, which is not the same as engine.Modified(): an extraction that repairs
    // nothing sets the first and not the second.
    if (aWrote)
        *aWrote = run.Wrote();
    return r;
}

TEST(ClickFilterEngine, RepairsClicksAndPopsInBothChannels)
{
    ClickDocument doc(10, 30, 3);
    TClickFilterEngine engine;
    TestSink sink;
    bool wrote = false;
    EXPECT_EQ(RunEngine(engine, doc, doc.Whole(), {true, {true, true}}, sink, &wrote), TTaskOutcome::Done);
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(engine.Modified());
    EXPECT_GT(sink.Reports, 100);
    for (int c = 0; c < 2; ++c) {
        const TClickScore s = doc.Score(c);
        EXPECT_EQ(s.Missed, 0) << c;
        EXPECT_EQ(s.FalseRepairs, 0) << c;
        // Finding a click is not enough: the repaired channel must also come more than 10 dB
        // closer to the clean signal than the damaged one was.
        EXPECT_GT(s.SnrDb, SnrDb(doc.Clean[size_t(c)], doc.Damaged[size_t(c)]) + 10.0) << c;
    }
    // 30 clicks and 3 pops in each of two channels make 2 * 33 = 66; a higher count passes too.
    EXPECT_GE(engine.Statistics().ClickCount + engine.Statistics().PopCount, 66);
    EXPECT_GT(engine.Statistics().PopCount, 0);
}

TEST(ClickFilterEngine, CleanAudioStaysUntouched)
{
    ClickDocument doc(6, 0, 0);
    TClickFilterEngine engine;
    TestSink sink;
    // Starts as true, so that the false expected below can only come from the run.
    bool wrote = true;
    EXPECT_EQ(RunEngine(engine, doc, doc.Whole(), {true, {true, true}}, sink, &wrote), TTaskOutcome::Done);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(engine.Statistics().ClickCount + engine.Statistics().PopCount, 0);
    EXPECT_EQ(doc.Channel(0), doc.Damaged[0]);
    EXPECT_EQ(doc.Channel(1), doc.Damaged[1]);
}

// One row: the channel choice given to the run and which sides must come out repaired.
struct FilterClickEngineChannelCase {
    const char* Name;
    TChannelChoice Channels;
    bool LeftRepaired, RightRepaired;
};

class EngineChannels : public testing::TestWithParam<FilterClickEngineChannelCase> {};

// A channel left out keeps its samples bit for bit; a mono document keeps both sides equal.
TEST_P(EngineChannels, RepairOnlyTheChosenChannels)
{
    const FilterClickEngineChannelCase& c = GetParam();
    // The document is made stereo or mono to match the choice, so the Mono row runs on two equal
    // sides.
    ClickDocument doc(4, 10, 0, c.Channels.Stereo);
    TClickFilterEngine engine;
    TestSink sink;
    RunEngine(engine, doc, doc.Whole(), c.Channels, sink);
    const std::array<bool, 2> repaired{c.LeftRepaired, c.RightRepaired};
    for (int ch = 0; ch < 2; ++ch) {
        if (repaired[size_t(ch)]) {
            EXPECT_EQ(doc.Score(ch).Missed, 0) << ch;
        } else {
            // Compares the whole channel exactly, so one changed sample anywhere fails the row.
            EXPECT_EQ(doc.Channel(ch), doc.Damaged[size_t(ch)]) << ch;
        }
    }
    if (!c.Channels.Stereo) {
        EXPECT_EQ(doc.Channel(0), doc.Channel(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EngineChannels,
                         testing::Values(FilterClickEngineChannelCase{"LeftOnly", {true, {true, false}}, true, false},
                                         FilterClickEngineChannelCase{"RightOnly", {true, {false, true}}, false, true},
                                         FilterClickEngineChannelCase{
                                             "NoChannel", {true, {false, false}}, false, false},
                                         FilterClickEngineChannelCase{"Mono", {false, {true, true}}, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Only the range the caller gave (and saved for its undo step) is written, even where a repair
// reaches past its edges; the clicks inside it are repaired.
TEST(ClickFilterEngine, NeverWritesOutsideTheRange)
{
    // Built without clicks, so that the loop below alone decides where they lie relative to the
    // range.
    ClickDocument doc(6, 0, 0);
    // End is the last frame inside, so the range holds 176399 - 88200 + 1 = 88200 frames.
    const TFrameRange range{88200, 176399};
    // Clicks just inside both edges, whose repairs reach past them, and one in the middle.
    for (const int64_t at : {range.Start + 4, range.End - 60, (range.Start + range.End) / 2})
        for (int c = 0; c < 2; ++c) {
            // The positions come out as 88204, 176339 and 132299. The middle one must stay last in
            // the list, because the check below takes it with back().
            const TDisturbance d{at, 40, 0.8f, false};
            doc.Injected[size_t(c)].push_back(d);
            InjectClick(doc.Damaged[size_t(c)], d, uint32_t(at + c));
        }
    // The store holds its own copy of the samples; without this the engine would see the document
    // before the clicks went in.
    for (int64_t i = 0; i < doc.Length; ++i)
        doc.Store.PutFrame(i, {doc.Damaged[0][size_t(i)], doc.Damaged[1][size_t(i)]});

    TClickFilterEngine engine;
    TestSink sink;
    RunEngine(engine, doc, range, {true, {true, true}}, sink);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> after = doc.Channel(c);
        for (int64_t i = 0; i < doc.Length; ++i) {
            if (!range.Contains(i)) {
                ASSERT_EQ(after[size_t(i)], doc.Damaged[size_t(c)][size_t(i)]) << c << " " << i;
            }
        }
        // The middle click is repaired.
        const TDisturbance& middle = doc.Injected[size_t(c)].back();
        // Scored alone, so Found is 0 or 1. The edge clicks are left out because the parts of
        // their repairs beyond the range are not written.
        const std::vector<TDisturbance> one{middle};
        EXPECT_EQ(ScoreRepair(doc.Clean[size_t(c)], doc.Damaged[size_t(c)], after, one, DocumentRate).Found, 1);
    }
    // Three clicks in two channels make 6; the bound lets up to two go uncounted.
    EXPECT_GE(engine.Statistics().ClickCount, 4);
}

// A cancelled run says so, keeps what it wrote before the cancel and leaves the rest alone.
TEST(ClickFilterEngine, CancelStopsTheWalk)
{
    ClickDocument doc(10, 30, 0);
    TClickFilterEngine engine;
    TestSink sink;
    sink.StopAt = doc.Length / 2;
    bool wrote = false;
    EXPECT_EQ(RunEngine(engine, doc, doc.Whole(), {true, {true, true}}, sink, &wrote), TTaskOutcome::Cancelled);
    EXPECT_TRUE(wrote);
    const std::vector<float> after = doc.Channel(0);
    int repairedEarly = 0;
    for (const TDisturbance& d : doc.Injected[0]) {
        const std::vector<TDisturbance> one{d};
        const bool found = ScoreRepair(doc.Clean[0], doc.Damaged[0], after, one, DocumentRate).Found == 1;
        // The sink can stop the run only when it is asked, so the walk may pass the middle a
        // little; 8192 frames are allowed for that. Clicks between the first quarter and this
        // limit are not judged.
        if (d.Position > doc.Length / 2 + 8192) {
            for (int64_t i = d.Position - 100; i <= d.End() + 100; ++i)
                ASSERT_EQ(after[size_t(i)], doc.Damaged[0][size_t(i)]) << i;
        } else if (d.Position < doc.Length / 4) {
            repairedEarly += found;
        }
    }
    EXPECT_GT(repairedEarly, 0);
}

// The document reads from its file, which cannot be read from its middle on; the user answers
// the storage error with Abort. The run fails with the reason instead of repairing silence.
TEST(ClickFilterEngine, StoreAbortedInTheMiddleFailsTheRun)
{
    ClickDocument doc(10, 30, 3);
    // Declared before the store that reads through it, so it is destroyed after the store.
    TSignalLoader loader(doc.Length, int32_t(DocumentRate), [&doc](int64_t i) {
        return TStereoSample{doc.Damaged[0][size_t(i)], doc.Damaged[1][size_t(i)]};
    });
    loader.FailFrom = doc.Length / 2;
    TWavTmp store;
    ASSERT_TRUE(store.Open("", &loader, false));
    // Holds a single answer and has to exist before the run meets the error. The count of one
    // below shows that the store does not ask again after Abort.
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    TClickFilterEngine engine;
    TestSink sink;
    // Built by hand because RunEngine would take the document's own store, which has no failing
    // loader.
    TFilterRun run(store, doc.Whole(), {true, {true, true}}, sink);
    const TTaskResult r = engine.Run(run);
    EXPECT_EQ(r, TTaskOutcome::Failed);
    EXPECT_EQ(r.Reason(), WavTmpAbortedReason);
    EXPECT_EQ(errors.Asked.size(), 1u);
    EXPECT_GT(sink.Reports, 0);
}

// Extraction leaves repaired minus unrepaired audio: exactly what a plain run takes away.
TEST(ClickFilterEngine, ExtractionLeavesOnlyTheRemovedDisturbances)
{
    // Equal arguments give both documents the same damage, so the plain run on one predicts the
    // extraction on the other.
    ClickDocument plain(5, 12, 2), extract(5, 12, 2);
    TClickFilterEngine engine;
    TestSink sink;
    RunEngine(engine, plain, plain.Whole(), {true, {true, true}}, sink);
    TClickFilterSettings s;
    s.ExtractClicks = true;
    engine.SetSettings(s);
    bool wrote = false;
    EXPECT_EQ(RunEngine(engine, extract, extract.Whole(), {true, {true, true}}, sink, &wrote), TTaskOutcome::Done);
    EXPECT_TRUE(wrote);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> repaired = plain.Channel(c), extracted = extract.Channel(c);
        // A sample damaged to 0.5 and repaired to 0.25 must leave -0.25; one that no repair
        // touched must leave exactly 0.
        for (size_t i = 0; i < extracted.size(); ++i)
            ASSERT_EQ(extracted[i], repaired[i] - plain.Damaged[size_t(c)][i]) << c << " " << i;
    }
}

// In extraction mode even a run that repairs nothing rewrites the range (to silence): the
// document has changed and must be saved or undone like any other change.
TEST(ClickFilterEngine, ExtractionWithoutClicksStillChangesTheDocument)
{
    ClickDocument doc(4, 0, 0);
    TClickFilterEngine engine;
    TClickFilterSettings s;
    s.ExtractClicks = true;
    engine.SetSettings(s);
    TestSink sink;
    bool wrote = false;
    RunEngine(engine, doc, doc.Whole(), {true, {true, true}}, sink, &wrote);
    EXPECT_TRUE(wrote);
    // Nothing was repaired, although the store was written.
    EXPECT_FALSE(engine.Modified());
    for (const float v : doc.Channel(0))
        ASSERT_EQ(v, 0.0f);
}

// One answer and its outcome: whether the audio changes, and whether a single question settles the
// whole run.
struct QueryCase {
    const char* Name;
    TClickFilterObserver::TAnswer Answer;
    bool Repaired;
    bool AskedOnce;
};

class EngineQueries : public testing::TestWithParam<QueryCase> {};

TEST_P(EngineQueries, TheAnswerDecidesEachRepair)
{
    const QueryCase& c = GetParam();
    ClickDocument doc(3, 6, 0);
    TClickFilterEngine engine;
    Asker asker;
    asker.Answer = c.Answer;
    engine.SetObserver(&asker);
    // Without this the run would not put its repairs to the observer.
    engine.AskBeforeRepair = true;
    TestSink sink;
    const TTaskResult r = RunEngine(engine, doc, doc.Whole(), {true, {true, true}}, sink);
    EXPECT_EQ(r, TTaskOutcome::Done);
    if (c.AskedOnce) {
        EXPECT_EQ(asker.Asked, 1);
    } else {
        // At least one question for each of the 6 clicks in each of the 2 channels. Yes and No
        // hold for one repair only, so the next one asks again.
        EXPECT_GE(asker.Asked, 12);
    }
    EXPECT_EQ(doc.Channel(0) != doc.Damaged[0], c.Repaired);
    // A refused repair is not counted as a click either.
    EXPECT_EQ(engine.Statistics().ClickCount > 0, c.Repaired);
    EXPECT_TRUE(engine.SignalData().Valid);
}

INSTANTIATE_TEST_SUITE_P(Table, EngineQueries,
                         testing::Values(QueryCase{"Yes", TClickFilterObserver::TAnswer::Yes, true, false},
                                         QueryCase{"No", TClickFilterObserver::TAnswer::No, false, false},
                                         QueryCase{"AllAsksOnce", TClickFilterObserver::TAnswer::All, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ClickFilterEngine, BothDetectionsOffReadNothing)
{
    ClickDocument doc(2, 5, 0);
    TClickFilterEngine engine;
    TClickFilterSettings s;
    s.ClickDetect = s.PopDetect = false;
    engine.SetSettings(s);
    TestSink sink;
    EXPECT_EQ(RunEngine(engine, doc, doc.Whole(), {true, {true, true}}, sink), TTaskOutcome::Done);
    // The run ends as Done without a single progress report, so a caller cannot count on getting
    // one.
    EXPECT_EQ(sink.Reports, 0);
    EXPECT_EQ(doc.Channel(0), doc.Damaged[0]);
}

TEST(ClickFilterEngine, SettingsGoToBothDetectorsOfEachScan)
{
    TClickFilterEngine engine;
    TClickFilterSettings s;
    // The two levels differ, so a mix-up between the click and pop scans would show. Both are
    // exact as float, which allows the plain comparison below.
    s.ClickLevel = 7.5;
    s.PopLevel = 12;
    engine.SetSettings(s);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(engine.ClickScan().Detector(c)->Level(), 7.5f);
        EXPECT_EQ(engine.PopScan().Detector(c)->Level(), 12.0f);
    }
}

}   // namespace
