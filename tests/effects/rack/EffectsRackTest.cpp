#include "effects/rack/EffectsRack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes every call in one shared log, and adds its row number to each sample it processes so
// that the order of the rows shows in the output.
class TRackProbeEffect final : public TLiveEngine {
public:
    TRackProbeEffect(int aRow, std::vector<std::string>& aLog) : row(aRow), log(aLog) {}
    ~TRackProbeEffect() override { Note("free"); }

    void SetSampleRate(int32_t aValue) override { Note("rate " + std::to_string(aValue)); }
    void SetStereo(bool aValue) override { Note(aValue ? "stereo" : "mono"); }
    void SetBufferLength(int32_t aFrames) override { Note("buffer " + std::to_string(aFrames)); }
    void ResetRealTime() override { Note("reset"); }
    int32_t GetSampleDelay() const override { return 10 * row; }
    void ProcessBlock(std::span<TStereoSample> aFrames) override
    {
        for (TStereoSample& frame : aFrames)
            frame = {frame.Left * 100 + float(row), frame.Right * 100 + float(row)};
    }
    void ProcessMonoBlock(std::span<float> aSamples) override
    {
        for (float& sample : aSamples)
            sample = sample * 100 + float(row);
    }

private:
    void Note(const std::string& aWhat) const { log.push_back(std::to_string(row) + " " + aWhat); }

    int row;
    std::vector<std::string>& log;
};

struct EffectsRackRows : testing::Test {
    std::vector<std::string> log;
    TEffectsRack rack{[this](int aRow) { return std::make_unique<TRackProbeEffect>(aRow, log); }};
    void SwitchOn(std::initializer_list<int> aRows)
    {
        for (const int row : aRows)
            rack.SwitchOn(row);
        log.clear();
    }
};

// Blocks pass the rows in row order; a mono block leaves out the stereo expander (row 4); the
// latency is the sum of the rows that are on.
TEST_F(EffectsRackRows, BlocksPassTheRowsInOrderAndMonoSkipsTheStereoExpander)
{
    SwitchOn({8, 4, 2});
    std::vector<TStereoSample> frames{{0.0f, 1.0f}};
    rack.ProcessBlock(frames);
    EXPECT_FLOAT_EQ(frames[0].Left, 20408.0f);   // ((0*100+2)*100+4)*100+8
    EXPECT_FLOAT_EQ(frames[0].Right, 1020408.0f);
    std::vector<float> mono{0.0f};
    rack.ProcessMonoBlock(mono);
    EXPECT_FLOAT_EQ(mono[0], 208.0f);
    EXPECT_EQ(rack.GetSampleDelay(), 140);
    std::vector<float> empty;
    rack.ProcessMonoBlock(empty);   // nothing to do, nothing goes wrong
    EXPECT_TRUE(rack.HasActiveEffects());
}

// The document goes to every effect that is on; the buffer length only to the rows built on
// filter windows (4, 5, 8, 9, 10).
TEST_F(EffectsRackRows, TheDocumentReachesEveryEffectAndTheBufferOnlyTheFilterRows)
{
    SwitchOn({1, 4, 10});
    rack.SetFrequency(48000);
    rack.SetBufferLength(512);
    rack.ResetEffects();
    const std::vector<std::string> expected = {
        "1 rate 48000", "1 stereo",     "4 rate 48000",  "4 stereo", "4 buffer 0", "10 rate 48000", "10 stereo",
        "10 buffer 0",  "4 buffer 512", "10 buffer 512", "1 reset",  "4 reset",    "10 reset"};
    EXPECT_EQ(log, expected);
}

// While the window closes nothing is passed on and nothing processed, but the buffer length is
// kept for later; the effects are freed in row order.
TEST_F(EffectsRackRows, ClosingStopsEverythingAndFreeingGoesInRowOrder)
{
    SwitchOn({10, 3});
    rack.SetClosing(true);
    rack.SetFrequency(22050);
    rack.SetStereo(false);
    rack.SetBufferLength(256);
    rack.ResetEffects();
    std::vector<TStereoSample> frames{{0.5f, 0.5f}};
    rack.ProcessBlock(frames);
    std::vector<float> mono{0.5f};
    rack.ProcessMonoBlock(mono);
    EXPECT_TRUE(log.empty());
    EXPECT_FLOAT_EQ(frames[0].Left, 0.5f);
    EXPECT_FLOAT_EQ(mono[0], 0.5f);
    EXPECT_EQ(rack.GetSampleDelay(), 0);
    EXPECT_EQ(rack.SampleRate(), 44100);
    EXPECT_EQ(rack.BufferLength(), 256);
    {
        TEffectsRack ordered([this](int aRow) { return std::make_unique<TRackProbeEffect>(aRow, log); });
        ordered.SwitchOn(10);
        ordered.SwitchOn(0);
        ordered.SwitchOn(6);
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"0 free", "6 free", "10 free"}));
}

}   // namespace
