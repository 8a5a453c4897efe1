/*
 * Runs the LV2 host against installed plug-ins and against small bundles written into a temporary
 * folder. Most tests create a host, skip when the needed plug-ins are absent, open an effect by
 * its URI and then drive its parameters, programs, state or audio. Sound is judged by comparison
 * with the lv2apply tool, refusals by the reason text that the list and Open give. The bundle
 * tests set LV2_PATH before they create the host, so that it finds the bundle just written.
 */
#include "platform/Lv2Host.h"

#include "foundation/ArvCfg.h"
#include "support/Lv2TestPlugins.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <xmmintrin.h>
#include <vector>

namespace {

// The plug-ins of Debian's LV2 packages that scripts/setup installs.
constexpr const char* Amp = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* Limiter = "http://plugin.org.uk/swh-plugins/fastLookaheadLimiter";
constexpr const char* Ambience = "http://drobilla.net/plugins/mda/Ambience";
constexpr const char* ThruZero = "http://drobilla.net/plugins/mda/ThruZero";
constexpr const char* SubSynth = "http://drobilla.net/plugins/mda/SubSynth";
// Has no audio input, so it serves as the installed example of an effect the host refuses.
constexpr const char* DX10 = "http://drobilla.net/plugins/mda/DX10";
constexpr const char* ExampleAmp = "http://lv2plug.in/plugins/eg-amp";
// Has event ports and a state beyond its control ports, which the state test and the event test
// rely on.
constexpr const char* Scope = "http://lv2plug.in/plugins/eg-scope#Stereo";

// Returns null after recording a failure, so callers assert on the result before they use it. The
// check here is an EXPECT because the fatal ASSERT macros work only in functions that return void.
std::unique_ptr<TLv2Effect> OpenEffect(const TLv2Host& aHost, const char* aUri, double aRate = 44100)
{
    TLv2Host::TError err = TLv2Host::TError::None;
    std::string why;
    auto effect = aHost.Open(aUri, aRate, err, why);
    EXPECT_TRUE(effect) << aUri << ": " << why;
    return effect;
}

// Runs Effect over interleaved Input the way an offline run does: blocks of Block frames, then
// Latency frames of silence, the first Latency output frames dropped. Interleaved output.
std::vector<float> RunCompensated(TLv2Effect& aEffect, const std::vector<float>& aInput, int aChannels,
                                  int64_t aLatency, int64_t aBlock)
{
    // Frames count per channel: 6000 interleaved stereo samples are 3000 frames.
    const int64_t frames = int64_t(aInput.size()) / aChannels;
    // The braces still pick the constructor that takes a count, since a number does not convert
    // implicitly to a vector of floats: this makes one empty buffer per channel.
    std::vector<std::vector<float>> in{size_t(aChannels)}, out{size_t(aChannels)};
    std::vector<float> result(aInput.size());
    aEffect.Resume();
    // Runs past the input by the latency so that the delayed end of the sound still comes out.
    // With 5000 frames, a latency of 100 and blocks of 2048, the runs are 2048, 2048 and 1004
    // frames long.
    for (int64_t p = 0; p < frames + aLatency; p += aBlock) {
        const int64_t n = std::min<int64_t>(aBlock, frames + aLatency - p);
        std::vector<const float*> inPtr;
        std::vector<float*> outPtr;
        for (int c = 0; c < aChannels; ++c) {
            // Filling with zeros first leaves silence wherever the block reaches beyond the input.
            // The pointers are taken only after this, because assign may move the buffer.
            in[size_t(c)].assign(size_t(n), 0.0f);
            out[size_t(c)].assign(size_t(n), 0.0f);
            for (int64_t j = 0; j < n && p + j < frames; ++j)
                in[size_t(c)][size_t(j)] = aInput[size_t((p + j) * aChannels + c)];
            inPtr.push_back(in[size_t(c)].data());
            outPtr.push_back(out[size_t(c)].data());
        }
        EXPECT_TRUE(aEffect.Process(inPtr, outPtr, n));
        // Output frame p + j answers input frame p + j - latency. With a latency of 100, output
        // frame 100 lands at result frame 0, and the frames before it have a negative place and
        // are dropped.
        for (int64_t j = 0; j < n; ++j)
            if (const int64_t to = p + j - aLatency; to >= 0 && to < frames)
                for (int c = 0; c < aChannels; ++c)
                    result[size_t(to * aChannels + c)] = out[size_t(c)][size_t(j)];
    }
    aEffect.Suspend();
    return result;
}

// One comparison with lv2apply: the plug-in, its settings and how the host's side is run.
struct TApplyCase {
    const char* Name;
    const char* Uri;
    int Channels;
    // Each entry holds a setting both normalised and in the plug-in's own unit. For the limiter,
    // 0.75 of -20..20 is 10 dB and 0.5 of -20..0 is -10 dB.
    std::vector<TLv2Control> Controls;
    // Whether the effect must report a delay above zero; the number of frames itself is not fixed.
    bool HasLatency;
    int64_t Block;   // frames per run
};

class Lv2Apply : public testing::TestWithParam<TApplyCase> {};

// Sends one sweep through lv2apply and through the host and compares sample by sample. The tool's
// output still contains the plug-in's delay, whereas RunCompensated has removed it, so the two are
// lined up by the latency before they are compared.
TEST_P(Lv2Apply, OfflineRunEqualsLv2applyShiftedByTheLatency)
{
    const TApplyCase& c = GetParam();
    ARV_SKIP_UNLESS_TOOLS("sox", "lv2apply");
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, c.Uri);
    const TTempDir dir;
    const std::string in = dir.File("in.wav"), out = dir.File("out.wav");
    // A sweep that the limiter has work on and that the reverb keeps below full scale (sox clips
    // when it reads the results back), as 32-bit float so both sides read the same.
    ASSERT_EQ(RunTool("sox", {"-n", "-r", "44100", "-c", std::to_string(c.Channels), "-b", "32", "-e", "floating-point",
                              in, "synth", "1.5", "sine", "200-5000", "gain", "-12"})
                  .ExitCode,
              0);
    auto effect = OpenEffect(host, c.Uri);
    ASSERT_TRUE(effect);
    const TToolResult applied = ApplyLv2Controls(*effect, c.Uri, c.Controls, in, out);
    ASSERT_EQ(applied.ExitCode, 0) << applied.Err;
    // Both files become headerless floats, so the vectors can be compared index by index.
    ASSERT_EQ(RunTool("sox", {in, "-t", "f32", dir.File("in.raw")}).ExitCode, 0);
    ASSERT_EQ(RunTool("sox", {out, "-t", "f32", dir.File("out.raw")}).ExitCode, 0);
    const std::vector<float> input = ReadRawFloats(dir.File("in.raw"));
    const std::vector<float> theirs = ReadRawFloats(dir.File("out.raw"));
    ASSERT_EQ(theirs.size(), input.size());

    const int64_t latency = effect->InitialDelay();
    EXPECT_EQ(latency > 0, c.HasLatency) << latency;
    const std::vector<float> ours = RunCompensated(*effect, input, c.Channels, latency, c.Block);
    // The samples are interleaved, so the shift counts samples and not frames: 100 frames in
    // stereo are 200 samples.
    const size_t shift = size_t(latency) * size_t(c.Channels);
    float worst = 0;
    // The tool's output is as long as the input and starts with the delay, so it lacks the last
    // latency frames of the sound. The loop stops there, and the matching end of our result is not
    // compared. Adding the shift to i also avoids an unsigned subtraction that could wrap.
    for (size_t i = 0; i + shift < theirs.size(); ++i)
        worst = std::max(worst, std::fabs(ours[i] - theirs[i + shift]));
    EXPECT_LE(worst, 1e-6f);
    // The comparison means something only when the plug-in changed the sound.
    float changed = 0;
    // Our result is already lined up with the input, so a mere delay would not count as a change
    // here.
    for (size_t i = 0; i < input.size(); ++i)
        changed = std::max(changed, std::fabs(ours[i] - input[i]));
    EXPECT_GT(changed, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Lv2Apply,
    // lv2apply runs the plug-in one frame at a time; the limiter's gain follows the length of each
    // run, so it is compared with runs of one frame, the others with blocks as the offline run has.
    testing::Values(TApplyCase{"MonoGain", Amp, 1, {{"Amps gain (dB)", "gain", 0.45f, "-7"}}, false, 2048},
                    TApplyCase{"StereoLimiterWithLatency",
                               Limiter,
                               2,
                               {{"Input gain (dB)", "ingain", 0.75f, "10"}, {"Limit (dB)", "limit", 0.5f, "-10"}},
                               true,
                               1},
                    TApplyCase{"StereoReverbOnDefaults", Ambience, 2, {}, false, 2048}),
    [](const auto& info) { return std::string(info.param.Name); });

// The details come from the description alone and agree with what the loaded effect says.
TEST(Lv2Host, DescribesAnEffectWithoutLoadingIt)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, Amp, DX10);
    // Describes the effect before anything is opened; the instance opened afterwards must then
    // report the same product and name.
    const std::optional<TLv2EffectDetails> amp = host.Describe(Amp);
    ASSERT_TRUE(amp);
    EXPECT_EQ(amp->Name, "Simple amplifier");
    EXPECT_EQ(amp->Vendor, "Steve Harris");
    EXPECT_EQ(amp->Refusal, "");
    const std::unique_ptr<TLv2Effect> opened = OpenEffect(host, Amp);
    ASSERT_TRUE(opened);
    EXPECT_EQ(amp->Product, opened->ProductString());
    EXPECT_EQ(amp->Name, opened->EffectName());
    // An effect the host refuses is still described, with the reason filled in. Only a URI that no
    // plug-in has gives an empty result.
    EXPECT_EQ(host.Describe(DX10)->Refusal, "it has no audio input");
    EXPECT_FALSE(host.Describe("urn:aurivestra:no-such-effect"));
}

TEST(Lv2Host, ListsEffectsFromTheirDescriptionsWithTheReasonForThoseItRefuses)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, Amp, DX10);
    const auto list = host.Effects();
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; }));
    // Returns a copy of the entry with this URI, whatever its place in the list, which is sorted
    // by name.
    const auto entry = [&](const char* aUri) {
        return *std::find_if(list.begin(), list.end(), [&](const TLv2EffectEntry& e) { return e.Uri == aUri; });
    };
    EXPECT_EQ(entry(Amp).Name, "Simple amplifier");
    EXPECT_EQ(entry(Amp).Refusal, "");
    EXPECT_EQ(entry(DX10).Refusal, "it has no audio input");   // an instrument

    // Starts as None, so the code checked after the call must come from Open. The list and Open
    // have to give the same reason for the same effect.
    TLv2Host::TError err = TLv2Host::TError::None;
    std::string why;
    EXPECT_FALSE(host.Open(DX10, 44100, err, why));
    EXPECT_EQ(err, TLv2Host::TError::Refused);
    EXPECT_EQ(why, "it has no audio input");
    // An unknown URI has its own error code, so a caller can tell a plug-in that is absent from
    // one that is refused.
    EXPECT_FALSE(host.Open("urn:aurivestra:nothing", 44100, err, why));
    EXPECT_EQ(err, TLv2Host::TError::UnknownUri);
}

// Plug-ins of our own description in a bundle on LV2_PATH: what the host refuses from the
// description, and what fails only when the plug-in is created.
struct TFixtureCase {
    const char* Name;
    // Goes between the name and the ports in the same Turtle statement, so text placed here must
    // end with a semicolon; an empty string is fine.
    const char* Extra;     // Turtle added to the plug-in's description
    // One or more port descriptions separated by commas. The final dot is added when the manifest
    // is written.
    const char* Ports;     // its ports
    // When false no file is written at all, which leads to the reason for a missing library
    // instead of the one for a library that does not load.
    bool WriteLibrary;     // a library file that is no library
    // Empty when the description is acceptable and the failure shows only once the plug-in is
    // opened.
    const char* Refusal;   // expected in the list and from Open
    TLv2Host::TError Err;
    const char* Why;   // part of Open's reason
};

// One audio input and one audio output, indexed from 0. The floating-point test at the end
// describes its plug-in with the same ports.
constexpr const char* StereoPorts =
    "[ a lv2:AudioPort , lv2:InputPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" ] , "
    "[ a lv2:AudioPort , lv2:OutputPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name \"Out\" ]";

class Lv2Fixture : public testing::TestWithParam<TFixtureCase> {};

// Writes a bundle from the row, then asks twice: the list must name the effect and give the
// refusal read from its description, and Open must fail with the matching code and reason.
TEST_P(Lv2Fixture, IsRefusedOrFailsWithItsReason)
{
    const TFixtureCase& c = GetParam();
    const TTempDir dir;
    const std::filesystem::path bundle = dir.Path() / "fixture.lv2";
    std::filesystem::create_directory(bundle);
    // The manifest holds the whole description, so the bundle needs no second Turtle file. The
    // relative name of the library is resolved against the bundle folder.
    WriteFileBytes((bundle / "manifest.ttl").string(),
                   std::string("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                               "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                               "<urn:aurivestra:fixture> a lv2:Plugin ; lv2:binary <fixture.so> ;\n"
                               "  doap:name \"Fixture\" ; ") +
                       c.Extra + "\n  lv2:port " + c.Ports + " .\n");
    if (c.WriteLibrary)
        WriteFileBytes((bundle / "fixture.so").string(), "not a library\n");
    // Has to be in place before the host is created, so that the host looks in this folder. The
    // list of exactly one effect below also shows that installed plug-ins stay out of it.
    const TScopedEnv path("LV2_PATH", dir.Path().c_str());
    const TLv2Host host;
    const auto list = host.Effects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "Fixture");   // read without creating the plug-in
    EXPECT_EQ(list[0].Refusal, c.Refusal);

    TLv2Host::TError err = TLv2Host::TError::None;
    std::string why;
    EXPECT_FALSE(host.Open("urn:aurivestra:fixture", 44100, err, why));
    EXPECT_EQ(err, c.Err);
    // Searches for a part only, because the rows for library failures give just the start of the
    // reason and leave open what follows the colon.
    EXPECT_NE(why.find(c.Why), std::string::npos) << why;
}

// The first two rows pass the check of the description and fail on creation. The others come with
// a file that is no library and still end in Refused, not InstantiateFailed, so the description is
// judged before the library matters.
INSTANTIATE_TEST_SUITE_P(
    Table, Lv2Fixture,
    testing::Values(
        TFixtureCase{"LibraryThatDoesNotLoad", "", StereoPorts, true, "", TLv2Host::TError::InstantiateFailed,
                     "its library does not load: "},
        TFixtureCase{"MissingLibrary", "", StereoPorts, false, "", TLv2Host::TError::InstantiateFailed,
                     "its library is missing: "},
        TFixtureCase{"UnknownRequiredFeature", "lv2:requiredFeature <urn:aurivestra:unknown> ;", StereoPorts, true,
                     "it needs what the host does not offer: urn:aurivestra:unknown", TLv2Host::TError::Refused,
                     "urn:aurivestra:unknown"},
        TFixtureCase{"ThreeInputs", "",
                     "[ a lv2:AudioPort , lv2:InputPort ; lv2:index 0 ; lv2:symbol \"a\" ; lv2:name \"A\" ] , "
                     "[ a lv2:AudioPort , lv2:InputPort ; lv2:index 1 ; lv2:symbol \"b\" ; lv2:name \"B\" ] , "
                     "[ a lv2:AudioPort , lv2:InputPort ; lv2:index 2 ; lv2:symbol \"c\" ; lv2:name \"C\" ] , "
                     "[ a lv2:AudioPort , lv2:OutputPort ; lv2:index 3 ; lv2:symbol \"out\" ; lv2:name \"Out\" ]",
                     true, "it has 3 audio inputs (two at most)", TLv2Host::TError::Refused, "3 audio inputs"},
        TFixtureCase{"ControlVoltagePort", "",
                     "[ a lv2:AudioPort , lv2:InputPort ; lv2:index 0 ; lv2:symbol \"in\" ; lv2:name \"In\" ] , "
                     "[ a lv2:AudioPort , lv2:OutputPort ; lv2:index 1 ; lv2:symbol \"out\" ; lv2:name \"Out\" ] , "
                     "[ a lv2:CVPort , lv2:InputPort ; lv2:index 2 ; lv2:symbol \"cv\" ; lv2:name \"CV\" ]",
                     true, "its port \"cv\" is of a kind the host does not connect", TLv2Host::TError::Refused,
                     "\"cv\""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Lv2Effect, ParametersAreTheControlInputsNormalisedThroughTheirRanges)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, Limiter, ExampleAmp, SubSynth);
    // A normalised value is (value - minimum) / (maximum - minimum). For the release time that is
    // (0.5075 - 0.01) / (2 - 0.01) = 0.25, and for 0 dB in -20..20 it is 20 / 40 = 0.5.
    auto limiter = OpenEffect(host, Limiter);
    ASSERT_TRUE(limiter);
    // The attenuation meter and the latency are outputs: no parameters.
    ASSERT_EQ(limiter->NumParams(), 3);
    EXPECT_EQ(limiter->ParamName(0), "Input gain (dB)");
    EXPECT_EQ(limiter->ParamName(2), "Release time (s)");
    EXPECT_FLOAT_EQ(*limiter->GetParam(0), 0.5f);    // 0 dB of -20..20
    EXPECT_FLOAT_EQ(*limiter->GetParam(1), 1.0f);    // 0 dB of -20..0
    EXPECT_FLOAT_EQ(*limiter->GetParam(2), 0.25f);   // 0.5075 s of 0.01..2
    EXPECT_EQ(limiter->ParamDisplay(2), "0.507");
    // Values above 1 are held at 1, which is the upper end of the range, here 20 dB.
    limiter->SetParam(0, 2.0f);   // clamped
    EXPECT_FLOAT_EQ(*limiter->GetParam(0), 1.0f);
    EXPECT_EQ(limiter->ParamDisplay(0), "20.0");
    // Valid indexes are 0 to 2; one past the end gives an empty optional rather than a number.
    EXPECT_FALSE(limiter->GetParam(3));

    auto amp = OpenEffect(host, ExampleAmp);
    ASSERT_TRUE(amp);
    EXPECT_EQ(amp->NumInputs(), 1);
    EXPECT_EQ(amp->NumOutputs(), 1);
    EXPECT_EQ(amp->ParamLabel(0), "dB");    // the port's unit
    EXPECT_EQ(amp->ParamDisplay(0), "0");   // on a scale point: its label
    // The upper end of the range is shown as a number with a decimal, unlike the scale point label
    // just before.
    amp->SetParam(0, 1.0f);
    EXPECT_EQ(amp->ParamDisplay(0), "24.0");

    auto sub = OpenEffect(host, SubSynth);
    ASSERT_TRUE(sub);
    // Found by name, so the test does not depend on the order of the plug-in's ports.
    const int type = Lv2ParamIndex(*sub, "Type");
    // Reading the parameter back gives the value it snapped to, 0.25, and not the 0.3 that was
    // set. The display then shows the label of that scale point.
    sub->SetParam(type, 0.3f);   // an enumeration takes its nearest scale point
    EXPECT_FLOAT_EQ(*sub->GetParam(type), 0.25f);
    EXPECT_EQ(sub->ParamDisplay(type), "Divide");
    EXPECT_EQ(sub->ParamLabel(type), "");
}

TEST(Lv2Effect, PresetsAreItsProgramsAndLoad)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, ThruZero, Amp);
    auto effect = OpenEffect(host, ThruZero);
    ASSERT_TRUE(effect);
    // A new effect is on its own defaults (rate 0.3, depth 0.43 in its description), offered as
    // the first program before its presets.
    ASSERT_EQ(effect->NumPrograms(), 5);
    EXPECT_EQ(effect->GetProgram(), 0);
    EXPECT_EQ(effect->ProgramName(0), "Default");
    EXPECT_EQ(effect->ProgramName(1), "Chorus Doubler");
    EXPECT_EQ(effect->ProgramName(3), "Phase Canceller");
    // The two parameters changed by the preset below; their values show which program is really in
    // force, beyond the number GetProgram reports.
    const int rate = Lv2ParamIndex(*effect, "Rate"), depth = Lv2ParamIndex(*effect, "Depth");
    EXPECT_FLOAT_EQ(*effect->GetParam(rate), 0.3f);
    EXPECT_FLOAT_EQ(*effect->GetParam(depth), 0.43f);
    std::string why;
    ASSERT_TRUE(effect->SetProgram(3, why)) << why;
    EXPECT_EQ(effect->GetProgram(), 3);
    // The preset's values (rate 0.5, depth 0.2 in its description).
    EXPECT_FLOAT_EQ(*effect->GetParam(rate), 0.5f);
    EXPECT_FLOAT_EQ(*effect->GetParam(depth), 0.2f);
    // The programs are numbered 0 to 4, the defaults and four presets, so 5 is the first number
    // refused.
    EXPECT_FALSE(effect->SetProgram(5, why));
    // The defaults come back as a program of their own.
    ASSERT_TRUE(effect->SetProgram(0, why)) << why;
    EXPECT_EQ(effect->GetProgram(), 0);
    EXPECT_FLOAT_EQ(*effect->GetParam(rate), 0.3f);
    EXPECT_FLOAT_EQ(*effect->GetParam(depth), 0.43f);

    // Without presets the only program carries the effect's own name instead of Default, and
    // selecting it succeeds.
    auto amp = OpenEffect(host, Amp);
    ASSERT_TRUE(amp);
    EXPECT_EQ(amp->NumPrograms(), 1);   // the pseudo-program of a plug-in without presets
    EXPECT_EQ(amp->GetProgram(), 0);
    EXPECT_EQ(amp->ProgramName(0), "Simple amplifier");
    EXPECT_TRUE(amp->SetProgram(0, why));
}

TEST(Lv2Effect, StateSavesAndRestores)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, Amp, Scope, ThruZero);
    auto amp = OpenEffect(host, Amp);
    ASSERT_TRUE(amp);
    EXPECT_FALSE(amp->HasChunks());   // its ports are its whole state
    amp->SetParam(0, 0.25f);
    // GetChunk also works for an effect without a state of its own: the text then carries the port
    // values. Here 0.25 is saved, 0.9 overwrites it, and loading the text must bring 0.25 back.
    const std::string chunk = amp->GetChunk();
    amp->SetParam(0, 0.9f);
    std::string why;
    ASSERT_TRUE(amp->SetChunk(chunk, why)) << why;
    EXPECT_FLOAT_EQ(*amp->GetParam(0), 0.25f);

    // A state of the plug-in's own survives into another instance.
    auto scope = OpenEffect(host, Scope);
    ASSERT_TRUE(scope);
    EXPECT_TRUE(scope->HasChunks());
    const std::string saved = scope->GetChunk();
    EXPECT_NE(saved.find("ui-spp"), std::string::npos) << saved;
    // A second instance takes the saved text and must write out exactly the same text, so nothing
    // is lost or reordered on the way.
    auto other = OpenEffect(host, Scope);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->SetChunk(saved, why)) << why;
    EXPECT_EQ(other->GetChunk(), saved);

    // The saved text names the plug-in it came from. A state of another plug-in is therefore
    // refused with that plug-in's URI in the reason, while text that cannot be parsed gets a
    // different reason.
    auto thruZero = OpenEffect(host, ThruZero);
    ASSERT_TRUE(thruZero);
    EXPECT_FALSE(thruZero->SetChunk(chunk, why));
    EXPECT_EQ(why, std::string("the state belongs to ") + Amp);
    EXPECT_FALSE(thruZero->SetChunk("not a state", why));
    EXPECT_EQ(why, "the state cannot be read");
}

TEST(Lv2Effect, NewSampleRateKeepsTheSettingsAndRenewsTheLatency)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, Limiter);
    auto effect = OpenEffect(host, Limiter);
    ASSERT_TRUE(effect);
    // Moves the limit away from its default of 1.0, so a setting lost on the change of rate would
    // show.
    effect->SetParam(1, 0.5f);
    const int64_t latency = effect->InitialDelay();
    std::string why;
    ASSERT_TRUE(effect->SetSampleRate(88200, why)) << why;
    EXPECT_EQ(effect->SampleRate(), 88200);
    EXPECT_FLOAT_EQ(*effect->GetParam(1), 0.5f);
    // The delay is a fixed time, so twice the rate means about twice the frames: 100 frames at
    // 44100 would become 200 at 88200. One frame of tolerance covers rounding to whole frames.
    EXPECT_NEAR(double(effect->InitialDelay()), 2.0 * double(latency), 1.0);   // a time in the plug-in
}

TEST(Lv2Effect, ProcessRefusesBuffersThatDoNotMatchItsChannels)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, Amp);
    auto effect = OpenEffect(host, Amp);
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->InstanceHandle());   // what the plug-in's own window gets
    // The output starts at 7, which neither input contains, so a refused call that wrote to it
    // would be noticed.
    std::vector<float> a(16, 0.5f), b(16, 0.5f), out(16, 7.0f);
    const std::vector<const float*> twoIns = {a.data(), b.data()};
    const std::vector<float*> oneOut = {out.data()};
    EXPECT_FALSE(effect->Process(twoIns, oneOut, 16));
    EXPECT_EQ(out[0], 7.0f);
    // The same effect still works after the refusal once the number of buffers matches its one
    // input and one output.
    const std::vector<const float*> oneIn = {a.data()};
    EXPECT_TRUE(effect->Process(oneIn, oneOut, 16));
    EXPECT_FLOAT_EQ(out[15], 0.5f);   // 0 dB
}

TEST(Lv2Effect, PlugInWithEventPortsRunsOnEmptySequences)
{
    const TLv2Host host;
    ARV_SKIP_UNLESS_LV2_PLUGINS(host, Scope);
    auto scope = OpenEffect(host, Scope);   // its audio passes through; events go to its window
    ASSERT_TRUE(scope);
    std::vector<float> left(3000), right(3000), outLeft(3000), outRight(3000);
    // The right channel is the left one negated, so swapped or merged channels would not pass the
    // comparison.
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = std::sin(0.01f * float(i));
        right[i] = -left[i];
    }
    const std::vector<const float*> ins = {left.data(), right.data()};
    const std::vector<float*> outs = {outLeft.data(), outRight.data()};
    // Repeated on the same instance, so a later run also meets whatever an earlier one left in the
    // event buffers.
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_TRUE(scope->Process(ins, outs, 3000));
    // An exact comparison is right here, as the samples are passed on and not computed anew.
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);
}

// Our test plug-in upsets the floating-point environment in every call the host makes into it;
// each call on the effect hands the caller's environment back, and the plug-in's run starts in
// the default one whatever the caller set.
TEST(Lv2Effect, EveryCallLeavesTheFloatingPointEnvironmentAsItWas)
{
    const TTempDir dir;
    const std::filesystem::path bundle = dir.Path() / "fpenv.lv2";
    std::filesystem::create_directory(bundle);
    // This test needs a library that really loads; it is copied next to the manifest under the
    // name the manifest gives.
    std::filesystem::copy_file(GetProgramFolder() + "testplugins/testlv2fpenv.so", bundle / "fpenv.so");
    WriteFileBytes((bundle / "manifest.ttl").string(),
                   std::string("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                               "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                               "<urn:aurivestra:test:fpenv> a lv2:Plugin ; lv2:binary <fpenv.so> ;\n"
                               "  doap:name \"Environment\" ; lv2:port ") +
                       StereoPorts + " .\n");
    const TScopedEnv path("LV2_PATH", dir.Path().c_str());
    const TLv2Host host;

    // The control and status register without its sticky exception flags: rounding,
    // flush-to-zero, denormals-are-zero and the exception masks.
    constexpr unsigned Flags = 0x3f;
    // Taken before the first call into the plug-in as the reference for the checks below. The low
    // six bits are masked out because ordinary arithmetic sets them, which would make equal
    // environments look different.
    const unsigned csr = _mm_getcsr() & ~Flags;
    // Two checks, because with glibc on x86-64 fegetround reads the x87 control word, which is
    // separate from the SSE register that _mm_getcsr returns.
    const auto unchanged = [&](const char* aCall) {
        EXPECT_EQ(_mm_getcsr() & ~Flags, csr) << aCall;
        EXPECT_EQ(std::fegetround(), FE_TONEAREST) << aCall;
    };
    TLv2Host::TError err = TLv2Host::TError::None;
    std::string why;
    std::unique_ptr<TLv2Effect> effect = host.Open("urn:aurivestra:test:fpenv", 44100, err, why);
    ASSERT_TRUE(effect) << why;
    unchanged("Open");
    effect->Resume();
    unchanged("Resume");
    // The output starts at -1, so the 0 expected in its first sample must have been written by the
    // run. That sample is the plug-in's report on the environment it found, and the second shows
    // the input passed on.
    std::vector<float> in(64, 0.25f), out(64, -1.0f);
    const std::vector<const float*> ins = {in.data()};
    const std::vector<float*> outs = {out.data()};
    ASSERT_TRUE(effect->Process(ins, outs, 64));
    unchanged("Process");
    EXPECT_EQ(out[0], 0.0f) << "what the plug-in found when its run began";
    EXPECT_EQ(out[1], 0.25f);

    // The caller now rounds downward. The run must still start in the default environment, and the
    // caller must get downward rounding back rather than the default.
    std::fesetround(FE_DOWNWARD);
    ASSERT_TRUE(effect->Process(ins, outs, 64));
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD) << "the caller's own rounding";
    // Put back before the remaining steps, as the lambda expects rounding to nearest and the
    // register value taken at the start.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(out[0], 0.0f) << "what the plug-in found when its run began";

    effect->Suspend();
    unchanged("Suspend");
    ASSERT_TRUE(effect->SetSampleRate(48000, why)) << why;
    unchanged("SetSampleRate");
    const std::string chunk = effect->GetChunk();
    unchanged("GetChunk");
    EXPECT_TRUE(effect->SetChunk(chunk, why)) << why;
    unchanged("SetChunk");
    // Closing the effect calls into the plug-in as well, so the environment is checked once more
    // after the object is gone.
    effect.reset();
    unchanged("closing");
}

}   // namespace
