/*
 * Feeds generated signals sample by sample to the click and pop detectors and checks the spans
 * they report, their rate-dependent sizes and their state after a reset. Most signal tests start
 * from music-like sound, inject disturbances at known places and let Detect collect the spans. The
 * generators take fixed seeds, which is what makes exact positions comparable from run to run. A
 * detector's rate and level are set before Reset, and its positions are read right after
 * ProcessSample returns true.
 */
#include "filterengines/click/ClickDetector.h"

#include "support/Clicks.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Positions in samples, counted from the value given to Reset.
struct TSpan {
    int64_t Start, Peak, End;
    // Needed to compare whole vectors of spans with EXPECT_EQ.
    friend bool operator==(const TSpan&, const TSpan&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TSpan.
// Without it a failure would print raw bytes.
void PrintTo(const TSpan& s, std::ostream* aOut) { *aOut << "{" << s.Start << ", " << s.Peak << ", " << s.End << "}"; }

// Resetting to 0 makes positions equal to indices into x and lets one detector serve several
// signals. Detectors report with a delay and nothing is fed after the end of x, so a span still
// undecided there is not returned.
std::vector<TSpan> Detect(TVirtualClickDetector& d, const std::vector<float>& x)
{
    std::vector<TSpan> spans;
    d.Reset(0);
    for (const float v : x)
        if (d.ProcessSample(v))
            spans.push_back({d.StartPos(), d.PeakPos(), d.EndPos()});
    return spans;
}

// The sample rate stays as the constructor set it; tests at another rate call SetFrequency
// themselves.
std::unique_ptr<TVirtualClickDetector> MakeDetector(bool aPop, float aLevel)
{
    std::unique_ptr<TVirtualClickDetector> d;
    if (aPop)
        d = std::make_unique<TPopDetector>();
    else
        d = std::make_unique<TClickDetector>();
    d->SetLevel(aLevel);
    return d;
}

struct DetectCase {
    const char* Name;
    bool Pop;
    float Level;
    double Rate;
};

class DetectorOnSignals : public testing::TestWithParam<DetectCase> {};

// Each disturbance of the detector's kind lies inside a reported span (its onset, where its
// energy is), and the clean signal gives no span at all.
TEST_P(DetectorOnSignals, FindsEveryDisturbanceOfItsKindAndNothingInCleanAudio)
{
    const DetectCase& c = GetParam();
    // Eight seconds of signal, 352800 samples at 44100 Hz.
    const int64_t n = int64_t(c.Rate * 8);
    const std::vector<float> clean = MusicLikeSignal(n, c.Rate, 3);
    // Both kinds go into the same signal, 24 clicks and 6 pops, so a detector has to find its own
    // kind among the other.
    const std::vector<TDisturbance> injected = SpreadDisturbances(n, 24, 6, c.Rate, 5);
    std::vector<float> damaged = clean;
    for (size_t i = 0; i < injected.size(); ++i)
        Inject(damaged, injected[i], c.Rate, uint32_t(50 + i));

    auto d = MakeDetector(c.Pop, c.Level);
    d->SetFrequency(int32_t(c.Rate));
    // Runs before the damaged signal on the same detector; Detect resets it in between, so no
    // history carries over.
    EXPECT_TRUE(Detect(*d, clean).empty());
    const std::vector<TSpan> spans = Detect(*d, damaged);
    for (const TDisturbance& t : injected) {
        // A disturbance of the other kind need not be found, but a span on it is not an error
        // either.
        if (t.Pop != c.Pop)
            continue;
        const bool covered = std::any_of(spans.begin(), spans.end(), [&](const TSpan& s) {
            // Only the first 8 samples must be covered, or fewer for a narrow disturbance. At
            // position 1000 a width of 30 needs a span reaching 1008, a width of 5 one reaching
            // 1005.
            return s.Start <= t.Position && s.End >= t.Position + std::min(t.Width, 8);
        });
        EXPECT_TRUE(covered) << "disturbance at " << t.Position << ", width " << t.Width;
    }
    // Holds for all spans, including those that match no injected disturbance.
    for (const TSpan& s : spans) {
        EXPECT_LE(s.Start, s.Peak);
        EXPECT_LE(s.End - s.Peak, d->MaxLength());
        EXPECT_GE(s.End - s.Peak, d->MinLength());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DetectorOnSignals,
                         testing::Values(DetectCase{"Clicks44100", false, 10, 44100},
                                         DetectCase{"Clicks22050", false, 10, 22050},
                                         DetectCase{"Pops44100", true, 30, 44100},
                                         DetectCase{"Pops48000", true, 30, 48000}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ClickDetector, AnalysisFollowsTheRate)
{
    TClickDetector d;
    EXPECT_EQ(d.HistoryLength(), 110);
    EXPECT_EQ(d.AnalysisDelay(), 16);
    // Fits the analysis delay plus half the history at one ratio per 4 samples: 16 + 55 * 4 = 236.
    EXPECT_EQ(d.Delay(), 236);
    EXPECT_EQ(d.GetLatency(), 550);
    EXPECT_EQ(d.MinLength(), 22);
    d.SetFrequency(22050);
    // Half the rate gives half the entries, so the history covers the same time.
    EXPECT_EQ(d.HistoryLength(), 55);
    EXPECT_EQ(d.MaxLength(), 110);
}

TEST(PopDetector, AnalysisFollowsTheRate)
{
    TPopDetector d;
    EXPECT_EQ(d.FFTSize(), 512);
    EXPECT_EQ(d.Step(), 32);
    EXPECT_EQ(d.HistoryLength(), 276);
    // Half of the 512-sample transform plus half of the 276-entry history, at 32 samples a step:
    // 4672.
    EXPECT_EQ(d.Delay(), 256 + 138 * 32);
    // Transform and step shrink together, so a step remains a sixteenth of the transform.
    d.SetFrequency(24000);
    EXPECT_EQ(d.FFTSize(), 256);
    EXPECT_EQ(d.Step(), 16);
}

TEST(PopDetector, ThresholdGrowsExponentiallyWithTheLevel)
{
    TPopDetector d;
    // Eight levels are worth a factor of ten: 2 gives 1, 10 gives 10, and 50, which is 48 above 2,
    // gives ten to the sixth. The tolerance is relative because the values span six decades.
    for (const auto& [level, threshold] : {std::pair{10.0f, 10.0f}, {2.0f, 1.0f}, {50.0f, 1e6f}}) {
        d.SetLevel(level);
        EXPECT_NEAR(d.Threshold(), threshold, threshold * 1e-5f) << level;
        EXPECT_EQ(d.Level(), level);
    }
}

// Silence: every band sits at the power floor, so the click ratio is exactly 1 (below every
// threshold the filter allows), and the pop ratio is 0.
TEST(Detectors, SilenceGivesTheNeutralRatios)
{
    TClickDetector click;
    TPopDetector pop;
    pop.SetLevel(0);
    // One second is longer than either history (440 and 8832 samples), so the ratios checked below
    // are measured ones and not the 0 reported while the history fills.
    const std::vector<float> silence(44100, 0.0f);
    for (const float x : silence) {
        click.ProcessSample(x);
        pop.ProcessSample(x);
    }
    EXPECT_EQ(click.Ratio(), 1.0f);
    EXPECT_EQ(pop.Ratio(), 0.0f);
}

// Nothing is decided before the ratio history is full, whatever the input.
TEST(Detectors, WaitForAFullHistoryAfterReset)
{
    for (const bool isPop : {false, true}) {
        auto d = MakeDetector(isPop, 2);
        std::vector<float> x = MusicLikeSignal(44100, 44100, 9);
        // A click every 400 samples puts several into the pop detector's wait and two into the
        // click detector's, so there is something to report too early.
        for (int64_t p = 0; p < 44100; p += 400)
            InjectClick(x, {p, 30, 0.9f, false}, uint32_t(p));
        const int64_t quiet = isPop ? 276 * 32 : 110 * 4;   // samples until the history is full
        // The start position is not 0, which shows that the wait counts samples since the reset
        // and not the position.
        d->Reset(1000);
        // Stops one sample short, because the sample that completes the history may already give a
        // ratio.
        for (int64_t i = 0; i < quiet - 1; ++i) {
            EXPECT_FALSE(d->ProcessSample(x[size_t(i)])) << i;
            EXPECT_EQ(d->Ratio(), 0.0f);
        }
    }
}

TEST(Detectors, MeasuringModeReportsNothingAndFollowsEverySample)
{
    for (const bool isPop : {false, true}) {
        auto d = MakeDetector(isPop, 2);
        d->SetMeasureOnly(true);
        // Without this the ratio history would have to fill first; here measuring is wanted from
        // the first samples on.
        d->WaitForHistory = false;
        d->Reset(0);
        const std::vector<float> x = SeededNoise(4000, 4);
        float last = -1;
        int changes = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            // Every 500th sample is a full-scale spike over the noise, and even that must not be
            // reported.
            EXPECT_FALSE(d->ProcessSample(i % 500 == 0 ? 1.0f : x[i]));
            changes += d->SignalLevel() != last;
            last = d->SignalLevel();
        }
        // At most 99 of the 4000 samples may leave the level as it was, which rules out a level
        // updated only once per analysis step.
        EXPECT_GT(changes, 3900) << isPop;
    }
}

// A click right at the start of a signal is reported by a span that never begins before 0.
TEST(ClickDetector, SpanNearTheStartBeginsAtZeroAtTheEarliest)
{
    TClickDetector d;
    // The click at sample 20 falls within the first 440 samples, where a waiting detector decides
    // nothing.
    d.WaitForHistory = false;
    std::vector<float> x = MusicLikeSignal(4000, 44100, 1);
    InjectClick(x, {20, 40, 0.9f, false}, 3);
    const std::vector<TSpan> spans = Detect(d, x);
    // With no spans the loop below would pass without checking anything.
    ASSERT_FALSE(spans.empty());
    for (const TSpan& s : spans)
        EXPECT_GE(s.Start, 0);
}

// The spans the detectors found on a recording of clicks and pops while they took every analysis
// from a whole transform; computing only the bins they read moves none of them. Pops at 44.1 kHz
// with a low level (many spans, some near the threshold) and at 22.05 kHz, where the block is 256;
// clicks at 22.05 kHz.
TEST(Detectors, FindTheSpansTheWholeTransformFound)
{
    // The positions belong to the exact signal built below: changing a seed, the length or the
    // number of disturbances moves them. In each row End - Peak is twice Peak - Start, as in
    // {3094, 3106, 3130} with 12 and 24, which helps to spot a mistyped number.
    const struct {
        bool Pop;
        double Rate;
        float Level;
        std::vector<TSpan> Spans;
    } table[] = {{true,
                  44100,
                  12,
                  {{13888, 13952, 14080},
                   {41824, 42112, 42688},
                   {78400, 78656, 79168},
                   {92096, 92224, 92480},
                   {116096, 116224, 116480},
                   {122176, 122368, 122752},
                   {138912, 139008, 139200},
                   {168704, 168896, 169280},
                   {205856, 205920, 206048},
                   {215520, 215840, 216480},
                   {236500, 236544, 236632},
                   {260448, 260640, 261024},
                   {266720, 266880, 267200},
                   {299744, 300000, 300512},
                   {315136, 315232, 315424},
                   {344736, 344896, 345216}}},
                 {true, 22050, 2, {{46080, 46112, 46176}}},
                 {false, 22050, 10, {{3094, 3106, 3130},       {6986, 6998, 7022},       {14082, 14094, 14118},
                                     {21002, 21010, 21026},    {26706, 26722, 26754},    {31474, 31486, 31510},
                                     {34250, 34262, 34286},    {39294, 39306, 39330},    {46110, 46126, 46158},
                                     {53802, 53818, 53850},    {58106, 58122, 58154},    {61150, 61162, 61186},
                                     {69494, 69510, 69542},    {74030, 74042, 74066},    {78750, 78762, 78786},
                                     {84402, 84414, 84438},    {88474, 88490, 88522},    {93646, 93658, 93682},
                                     {102958, 102970, 102994}, {107854, 107862, 107878}, {110674, 110690, 110722},
                                     {118266, 118278, 118302}, {124142, 124158, 124190}, {130258, 130266, 130282},
                                     {133450, 133462, 133486}, {137842, 137858, 137890}, {146110, 146126, 146158},
                                     {149922, 149934, 149958}, {157598, 157610, 157634}, {163142, 163154, 163178},
                                     {164702, 164714, 164738}, {172418, 172430, 172454}}}};
    for (const auto& e : table) {
        const int64_t n = int64_t(e.Rate * 8);
        std::vector<float> x = MusicLikeSignal(n, e.Rate, 7);
        const std::vector<TDisturbance> injected = SpreadDisturbances(n, 24, 8, e.Rate, 11);
        for (size_t i = 0; i < injected.size(); ++i)
            Inject(x, injected[i], e.Rate, uint32_t(70 + i));
        auto d = MakeDetector(e.Pop, e.Level);
        d->SetFrequency(int32_t(e.Rate));
        // Compares the full lists, so an extra, missing or shifted span fails.
        EXPECT_EQ(Detect(*d, x), e.Spans) << (e.Pop ? "pops at " : "clicks at ") << e.Rate;
    }
}

}   // namespace
