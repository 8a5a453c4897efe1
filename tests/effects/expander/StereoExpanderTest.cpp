/*
 * Checks the stereo expander at each level where it is used: the bare frame arithmetic, the filter
 * over a document, the live window and row 4 of the effects rack. A slider from 0 to 100 sets the
 * width, with mono at 0, the input unchanged at 50 and the difference of the channels at 100. The
 * filter and the live window share one stored value in the settings file, which a window reads as
 * it is made, so tests that need a certain value write the file first. The live window stores each
 * move at once, while a move in the filter window leaves the file alone. Results are compared with
 * sox where it is installed, otherwise with figures worked out by hand.
 */
#include "effects/expander/ArvFilterStereoExpander.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/FloatWav.h"
#include "support/ModalAnswers.h"
#include "support/SignalLoader.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QMessageBox>
#include <QSlider>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

const bool expanderKeys =
    RegisterTxrKeys("arvfilterstereoexpander.txr", {"Processing", "ErrMsgNotStereo", "ErrCaptionNotStereo"});
// The second window is registered just when the first registration returns true, because of the
// short-circuit.
const bool expanderWindows =
    RegisterTxrWindow("TStereoExpanderFilter", [] { return std::make_unique<TStereoExpanderFilter>(nullptr); }) &&
    RegisterTxrWindow("TStereoExpanderRealTime", [] { return std::make_unique<TStereoExpanderRealTime>(nullptr); });

constexpr int ExpanderRate = 44100;
constexpr int64_t ExpanderFrames = 30000;

// The signal is computed from the frame index, so the tests that call this work on the same
// material.
std::vector<TStereoSample> ExpanderMusic()
{
    const auto frame = MusicLike(ExpanderRate);
    std::vector<TStereoSample> music(static_cast<size_t>(ExpanderFrames));
    for (int64_t i = 0; i < ExpanderFrames; ++i)
        music[size_t(i)] = frame(i);
    return music;
}

std::vector<TStereoSample> ExpanderStoreFrames(TWavTmp& aStore, int64_t aCount)
{
    std::vector<TStereoSample> stored(static_cast<size_t>(aCount));
    for (int64_t i = 0; i < aCount; ++i)
        stored[size_t(i)] = aStore.GetFrame(i);
    return stored;
}

// The settings file is removed before and after each test, since a stored value would otherwise
// set the slider of the next form made.
struct ExpanderForm : testing::Test {
    ExpanderForm() { std::filesystem::remove(ConfigFileName()); }
    ~ExpanderForm() override { std::filesystem::remove(ConfigFileName()); }

    // Runs the filter at Value over a document of Frames; true when it ran.
    bool ExpandDocument(TFFTNoiseTestDocument& aDoc, int aValue, bool aStereo = true)
    {
        // A new form for each run, so no state carries over; setValue then overrides whatever
        // position was read from the settings.
        TStereoExpanderFilter form;
        form.TrackBar->setValue(aValue);
        form.SetStereo(aStereo);
        form.Job.Store = &aDoc.Store();
        form.Job.RangeStart = 0;
        // The range includes its last frame, hence the length less one.
        form.Job.RangeEnd = aDoc.Length() - 1;
        form.Job.DocumentLength = aDoc.Length();
        return form.Execute();
    }
};

// The filter over a document against sox's remix of the same file: the mono end is the mean of
// both channels, the wide end the difference signal.
TEST_F(ExpanderForm, EndsOfTheSliderNullAgainstSoxRemix)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    struct TCase {
        int Value;
        std::vector<std::string> Remix;
    };
    // At 0 both sides get half of each channel, so a frame of 0.5 and 0.25 becomes 0.375 twice. At
    // 100 the left gets L - R and the right R - L at full weight, so the same frame becomes 0.25
    // and -0.25.
    const TCase cases[] = {{0, {"remix", "1v0.5,2v0.5", "1v0.5,2v0.5"}}, {100, {"remix", "1,2i", "1i,2"}}};
    const std::vector<TStereoSample> music = ExpanderMusic();
    const TTempDir dir;
    const std::string in = dir.File("music.wav");
    ASSERT_TRUE(WriteStereoFloatWav(in, ExpanderRate, music));
    for (const TCase& c : cases) {
        const std::string out = dir.File("sox.f32");
        // Raw 32-bit floats have no header and lose nothing to integer rounding, so the bytes can
        // be compared as samples. Sox expects the effect after the output file, which is why the
        // remix is appended last.
        std::vector<std::string> args{in, "-t", "raw", "-e", "floating-point", "-b", "32", out};
        args.insert(args.end(), c.Remix.begin(), c.Remix.end());
        const TToolResult r = RunTool("sox", args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const std::string bytes = ReadFileBytes(out);
        // Has to hold before the memcpy, which fills theirs with exactly this many bytes. The copy
        // also relies on TStereoSample being two floats with the left one first.
        ASSERT_EQ(bytes.size(), music.size() * sizeof(TStereoSample)) << c.Value;
        std::vector<TStereoSample> theirs(music.size());
        std::memcpy(theirs.data(), bytes.data(), bytes.size());

        std::vector<float> left, right;
        for (const TStereoSample& f : music) {
            left.push_back(f.Left);
            right.push_back(f.Right);
        }
        // The document takes each channel as its own vector, while the store gives frames back.
        TFFTNoiseTestDocument doc(left, right);
        ASSERT_TRUE(ExpandDocument(doc, c.Value));
        const std::vector<TStereoSample> ours = ExpanderStoreFrames(doc.Store(), doc.Length());
        double worst = 0, level = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            worst = std::max({worst, double(std::fabs(ours[i].Left - theirs[i].Left)),
                              double(std::fabs(ours[i].Right - theirs[i].Right))});
            level = std::max(level, double(std::fabs(theirs[i].Left)));
        }
        // Two silent results would also match, so the reference must carry real signal before the
        // small difference means anything.
        EXPECT_GT(level, 0.1) << c.Value;
        EXPECT_LT(worst, 1e-6) << "Value " << c.Value;
    }
}

// Half way the frame passes but for the rounding of the 32-bit sum and difference; at the mono end
// a signal whose channels cancel is silence.
TEST(StereoExpander, MiddleReturnsTheInputAndMonoCancelsOppositeChannels)
{
    TStereoExpander expander;
    expander.SetPosition(50);
    EXPECT_EQ(expander.Gain(), 1.0f);
    const std::vector<TStereoSample> music = ExpanderMusic();
    for (const TStereoSample& f : music) {
        const TStereoSample out = expander.ExpandFrame(f);
        // The rounding error grows with the size of the sum, so the tolerance does too: for 0.5
        // and 0.25 it is about 1.19e-7 x 0.75, or 9e-8.
        const float ulp = std::numeric_limits<float>::epsilon() * (std::fabs(f.Left) + std::fabs(f.Right));
        ASSERT_NEAR(out.Left, f.Left, ulp);
        ASSERT_NEAR(out.Right, f.Right, ulp);
    }
    expander.SetPosition(0);
    EXPECT_EQ(expander.Gain(), 0.5f);
    for (const TStereoSample& f : music) {
        // A value plus its own negative is exactly zero in floating point, so the test can ask for
        // equality and needs no tolerance.
        const TStereoSample out = expander.ExpandFrame({f.Left, -f.Left});
        ASSERT_EQ(out.Left, 0.0f);
        ASSERT_EQ(out.Right, 0.0f);
    }
}

// A mono document, or a single channel of a stereo one, is refused with its box and left as it
// was.
TEST_F(ExpanderForm, MonoDocumentOrOneChannelGetsItsBoxAndStaysUnchanged)
{
    const std::vector<float> x = ::Sine(2000, 441, ExpanderRate, 0.5);
    // The reversed copy makes the channels differ, so a swap or a mix of the two would show in the
    // final comparison.
    std::vector<float> y = x;
    std::reverse(y.begin(), y.end());
    for (const bool stereo : {false, true}) {
        TFFTNoiseTestDocument doc(x, y);
        TStereoExpanderFilter form;
        // The widest setting, so a run that went ahead by mistake would change the samples
        // clearly.
        form.TrackBar->setValue(100);
        // The first pass declares the document mono. The second declares it stereo but switches
        // channel 1 off, which leaves no pair to work on.
        form.SetStereo(stereo);
        if (stereo)
            form.SetChannelEnabled(1, false);
        form.Job.Store = &doc.Store();
        form.Job.RangeEnd = doc.Length() - 1;
        // The answer must be queued before Execute, which shows the box during its call. The
        // returned list keeps the texts shown, and its size proves there was exactly one.
        auto boxes = AnswerMessageBoxes({QMessageBox::Ok});
        EXPECT_FALSE(form.Execute()) << stereo;
        EXPECT_EQ(form.RunResult().Outcome(), TTaskOutcome::Failed) << stereo;
        ASSERT_EQ(boxes->size(), 1) << stereo;
        if (!stereo) {
            EXPECT_EQ(boxes->front().toStdString(),
                      TTxtRscAdapter(nullptr, "arvfilterstereoexpander.txr").GetText("ErrMsgNotStereo"));
        }
        EXPECT_FALSE(form.Modified());
        EXPECT_EQ(doc.Channel(0), x) << stereo;
        EXPECT_EQ(doc.Channel(1), y) << stereo;
    }
}

// The live window saves every slider move at once and runs in a recorder slot's order of calls
// without ever being shown.
TEST_F(ExpanderForm, LiveWindowSavesEveryMoveAndProcessesUnshown)
{
    const TEffectMakers* maker = RegisteredEffect("FISTEREOEXPANDER");
    ASSERT_NE(maker, nullptr);
    ASSERT_TRUE(maker->MakeFilter && maker->MakeLiveEditor);
    {
        // The value has to be on disk before the live window is made and its profile loaded.
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("StereoExpanderFilter", "Value", 0);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const TEditedLive parts = EditedLive("FISTEREOEXPANDER");
    TLiveEngine* live = parts.Engine.get();
    // The window belongs to parts.Editor; this pointer is valid just as long as parts is.
    auto* window = dynamic_cast<TStereoExpanderRealTime*>(&parts.Editor->Window());
    ASSERT_NE(window, nullptr);
    parts.Editor->LoadProfile("");
    live->SetSampleRate(ExpanderRate);
    live->SetStereo(true);
    live->ResetRealTime();
    EXPECT_EQ(live->GetSampleDelay(), 0);
    // At 0 each side gets the mean: (0.5 + 0.25) / 2 = 0.375, and the opposite pair of -0.2 and
    // 0.2 gives 0.
    std::vector<TStereoSample> block = {{0.5f, 0.25f}, {-0.2f, 0.2f}};
    live->ProcessBlock(block);
    EXPECT_FLOAT_EQ(block[0].Left, 0.375f);
    EXPECT_FLOAT_EQ(block[0].Right, 0.375f);
    EXPECT_FLOAT_EQ(block[1].Left, 0.0f);
    EXPECT_FALSE(window->isVisible());

    window->TrackBar->setValue(80);
    // A fresh reader goes to the file itself, and the default of -1 would tell a missing key from
    // a stored value.
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("StereoExpanderFilter", "Value", -1), 80);
    // The filter window keeps its moves until OK.
    TStereoExpanderFilter filter;
    // 20 differs from the 80 the live window stored, so a write from this form would be noticed.
    filter.TrackBar->setValue(20);
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadInteger("StereoExpanderFilter", "Value", -1), 80);
}

// Stored values beyond the slider are held to it.
TEST_F(ExpanderForm, StoredValueIsHeldToTheSlider)
{
    // One value below the slider, one above and one within: -40 becomes 0, 250 becomes 100 and 35
    // stays.
    for (const auto& [stored, read] : {std::pair{-40, 0}, {250, 100}, {35, 35}}) {
        {
            TCacheIniFile ini(ConfigFileName());
            ini.WriteInteger("StereoExpanderFilter", "Value", stored);
            ASSERT_TRUE(ini.UpdateFile());
        }
        TStereoExpanderFilter form;
        EXPECT_EQ(form.TrackBar->value(), read) << stored;
        // The engine takes the held value as a fraction, so a stored 250 gives 1.0 and not 2.5.
        EXPECT_FLOAT_EQ(form.Engine().Expansion(), float(read) / 100) << stored;
    }
}

// Row 4 of the rack widens stereo blocks; a mono document's blocks never reach it.
TEST_F(ExpanderForm, RackRowFourWidensStereoAndSkipsMono)
{
    {
        // Stored before the row is switched on, because the row's window takes its width from the
        // file.
        TCacheIniFile ini(ConfigFileName());
        ini.WriteInteger("StereoExpanderFilter", "Value", 100);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TEffectsForm window(nullptr);
    window.show();
    TEffectsRack& rack = window.Rack();
    rack.SetFrequency(ExpanderRate);
    rack.SetStereo(true);
    // The last argument decides whether the window shows: 0 here runs the effect with it hidden, 1
    // further down opens it.
    ASSERT_TRUE(window.SetEffectState(4, 1, 0));
    ASSERT_TRUE(window.SetEffectState(4, -2, 0));
    EXPECT_FALSE(window.SetEffectState(4, -3, 0)) << "made hidden";
    // Comes after the rate, the channels and the effect are set, and before the first block.
    rack.ResetEffects();
    EXPECT_EQ(rack.GetSampleDelay(), 0);
    std::vector<TStereoSample> block = {{0.5f, 0.25f}};
    rack.ProcessBlock(block);
    // At 100 the left is 0.5 - 0.25 = 0.25 and the right is its negative.
    EXPECT_FLOAT_EQ(block[0].Left, 0.25f);
    EXPECT_FLOAT_EQ(block[0].Right, -0.25f);

    // Opened beside the rack, the window is its settings panel.
    ASSERT_TRUE(window.SetEffectState(4, 1, 1));
    auto* shown = dynamic_cast<TStereoExpanderRealTime*>(window.EffectWindow(4));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The form is shared in look with the filter, so the live one must show its settings and hide
    // the progress of a run.
    EXPECT_TRUE(shown->CfgPanel->isVisible());
    EXPECT_FALSE(shown->ProgressBarPanel->isVisible());
    EXPECT_TRUE(shown->BtnMinimize->isVisible());

    // The effect stays on at full width, so unchanged samples show that the rack itself passes it
    // by for mono.
    rack.SetStereo(false);
    std::vector<float> mono = {0.5f, -0.3f};
    rack.ProcessMonoBlock(mono);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, -0.3f}));
}

}   // namespace
