/*
 * Runs installed LV2 plug-ins as effects and shows their X11 windows, using lilv for the plug-ins
 * and suil for the windows. TLv2Host looks a URI up in the shared world and builds an effect whose
 * handle owns one plug-in instance. Control ports stay connected to the handle's Controls, so
 * parameters, presets, saved states and the window work by reading and writing that one array, and
 * the plug-in sees a change at its next run. Main audio ports are connected anew for each block.
 * Whatever may change the latency clears LatencyKnown, and InitialDelay then measures it on a
 * second instance.
 */
#include "platform/Lv2Host.h"

#include "platform/Lv2World.h"
#include "platform/SharedLibrary.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <tuple>
#include <utility>

namespace {

struct TLilvInstanceFree {
    void operator()(LilvInstance* aInstance) const { lilv_instance_free(aInstance); }
};
using TLilvInstance = std::unique_ptr<LilvInstance, TLilvInstanceFree>;
struct TLilvStateFree {
    void operator()(LilvState* aState) const { lilv_state_free(aState); }
};
using TLilvState = std::unique_ptr<LilvState, TLilvStateFree>;

// The URI our saved states carry; lilv needs one, nothing reads it back.
constexpr const char* StateUri = "urn:aurivestra:lv2-state";
// The least room an event port gets. A port that states a larger minimum size gets that instead.
constexpr size_t AtomBufferBytes = 8192;
// Once Log holds this many characters no further message is added. The check comes before the
// append, so the last message may carry the text past it, by less than one 512-byte line.
constexpr size_t LogLimit = 4000;

// One control input port as the program sees it: a parameter's index is its place in Params, while
// Port is the plug-in's own port number, and the two differ as soon as other ports lie between.
// Min and Max are as the plug-in states them; Range applies the sample rate.
struct TParam {
    uint32_t Port = 0;
    std::string Name;
    std::string Unit;
    float Min = 0, Max = 1;
    bool Integer = false, Toggled = false, Enumeration = false, Logarithmic = false, RateRelative = false;
    std::vector<std::pair<float, std::string>> ScalePoints;   // sorted by value
};

// Gives fewer decimals to larger values: 123.4 becomes "123", 12.34 "12.3", 1.234 "1.23" and
// 0.1234 "0.123". The choice looks at the value before rounding, so 99.96 still gets one decimal
// and reads "100.0". The longest float has 39 digits before the point, which fits the buffer with
// its sign.
std::string FormatValue(float aValue, bool aInteger)
{
    std::array<char, 48> text{};
    const float size = std::fabs(aValue);
    const int decimals = aInteger ? 0 : size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 3;
    std::snprintf(text.data(), text.size(), "%.*f", decimals, double(aValue));
    return text.data();
}

// Takes ownership of the node and frees it, so it is for lilv calls that return a new node. For
// nodes that lilv keeps, such as a plug-in's URI, NodeText is used directly; passing one of those
// here would free it twice.
std::string TakeText(LilvNode* aNode)
{
    const TLilvNode node(aNode);
    return NodeText(node.get());
}

// Held around every call that may run a plug-in's code: the plug-in starts in the default
// floating-point environment (rounding to nearest, no flush-to-zero, every exception masked),
// and whatever it changes there, the program gets its own environment back. A run begins in the
// default environment again (RunPlugin), whatever the calls before it left.
class TPluginFpEnv {
public:
    TPluginFpEnv()
    {
        std::fegetenv(&saved);
        std::fesetenv(FE_DFL_ENV);
    }
    ~TPluginFpEnv() { std::fesetenv(&saved); }
    TPluginFpEnv(const TPluginFpEnv&) = delete;
    TPluginFpEnv& operator=(const TPluginFpEnv&) = delete;

private:
    // The floating-point environment belongs to the thread, so an object of this type has to end
    // on the thread that made it.
    std::fenv_t saved;
};

// Leaves behind whatever environment the plug-in set, so the caller must hold a TPluginFpEnv
// around it.
void RunPlugin(LilvInstance* aInstance, uint32_t aFrames)
{
    std::fesetenv(FE_DFL_ENV);
    lilv_instance_run(aInstance, aFrames);
}

}   // namespace

// Everything behind one effect. Options, FeatureData and the connected ports hold addresses of
// members and of vector storage in here, so a handle must stay where it was built and is passed on
// by unique_ptr.
struct TLv2Effect::THandle {
    THandle(std::shared_ptr<TLv2World> aWorld, const LilvPlugin* aPlugin, double aRate);

    // Creates the plug-in at Rate with every port but the main audio ones connected, its control
    // ports to Controls; null with Why set when it cannot be created.
    TLilvInstance Instantiate(double aRate, std::vector<float>& aControls, std::string& aWhy);
    // The latency port's value after a run on silence of a second instance with the same settings:
    // activation need not clear a plug-in, so the probe never touches the one that processes.
    // When no second instance can be made, the last figure the plug-in gave.
    float ProbeLatency();
    std::string InstantiateFailure(double aRate) const;
    void Activate();
    void Deactivate();
    void Run(std::span<const float* const> aInputs, std::span<float* const> aOutputs, int64_t aFrames);
    // Empty input sequences, output sequences with their whole room, before every run.
    void ResetAtoms();
    TLilvState Snapshot() const;
    void Restore(const LilvState* aState);

    std::pair<float, float> Range(const TParam& aParam) const;
    float Normalised(const TParam& aParam) const;
    float FromNormalised(const TParam& aParam, float aValue) const;
    const std::pair<float, std::string>* ScalePointOf(const TParam& aParam) const;
    int PortOfSymbol(const char* aSymbol) const;

    static const void* GetPortValue(const char* aSymbol, void* aSelf, uint32_t* aSize, uint32_t* aType);
    static void SetPortValue(const char* aSymbol, void* aSelf, const void* aValue, uint32_t aSize, uint32_t aType);
    static int LogPrintf(LV2_Log_Handle aSelf, LV2_URID aType, const char* aFormat, ...);
    static int LogVprintf(LV2_Log_Handle aSelf, LV2_URID aType, const char* aFormat, va_list aArgs);

    // Declared first and so destroyed last, after the instance, nodes and states below that were
    // made from it.
    std::shared_ptr<TLv2World> World;
    const LilvPlugin* Plugin;
    std::string Uri;
    double Rate;
    TLilvInstance Instance;
    // Follows Instance: whoever replaces the instance has to deactivate the old one first, as
    // SetSampleRate does.
    bool Active = false;
    bool LatencyKnown = false;   // the latency port holds the plug-in's present figure

    std::vector<TLv2PortRole> Roles;   // one per port
    // Sized once in the constructor. The instance holds pointers to its elements, so growing it
    // later would leave the plug-in reading freed memory.
    std::vector<float> Controls;       // one per port; control ports read and write here
    std::vector<TParam> Params;
    std::vector<uint32_t> AudioIns, AudioOuts;
    std::vector<std::pair<uint32_t, std::vector<uint64_t>>> Atoms;   // 64-bit aligned sequences
    // -1 when the plug-in reports no latency; InitialDelay checks this before the value is used as
    // an index.
    int LatencyPort = -1;
    // Silence feeds side inputs and the probe's audio inputs, and has to stay zero. Scratch takes
    // output nobody uses, so several ports may write over one another there.
    std::vector<float> Silence, Scratch;   // MaxBlockFrames each

    std::vector<TLilvNode> Presets;
    std::vector<std::string> PresetNames;
    TLilvState Defaults;   // the plug-in's state as it was created: program 0 of an effect with presets
    int Program = 0;

    std::string Log;   // what the plug-in logged, for the reason of a failure
    LV2_URID AtomFloat, AtomInt, AtomDouble, AtomBool, AtomSequence, AtomChunk;
    float OptionRate = 0;
    // The least is 0 because the last block of a run can be of any length. The nominal length is
    // also what ProbeLatency runs, so it must not exceed MaxBlockFrames, the size of Silence and
    // Scratch.
    int32_t OptionMinBlock = 0, OptionMaxBlock = int32_t(MaxBlockFrames), OptionNominalBlock = 2048;
    // Four options and a zeroed entry that marks the end. They point at the members above, so a
    // new rate is passed on by changing OptionRate before instantiating.
    std::array<LV2_Options_Option, 5> Options{};
    LV2_Log_Log LogFeatureData{};
    std::array<LV2_Feature, 5> FeatureData{};
    // One longer than FeatureData, for the null pointer that ends the list.
    std::array<const LV2_Feature*, 6> Features{};
};

// Reads the plug-in's description into Roles, Params, Atoms and the sorted presets, without
// creating an instance. It reads the world and loads presets into it, so the caller holds the
// world's lock.
TLv2Effect::THandle::THandle(std::shared_ptr<TLv2World> aWorld, const LilvPlugin* aPlugin, double aRate)
    : World(std::move(aWorld)), Plugin(aPlugin), Uri(NodeText(lilv_plugin_get_uri(aPlugin))), Rate(aRate),
      Silence(size_t(MaxBlockFrames), 0.0f), Scratch(size_t(MaxBlockFrames), 0.0f)
{
    TLv2World& w = *World;
    AtomFloat = w.Map(LV2_ATOM__Float);
    AtomInt = w.Map(LV2_ATOM__Int);
    AtomDouble = w.Map(LV2_ATOM__Double);
    AtomBool = w.Map(LV2_ATOM__Bool);
    AtomSequence = w.Map(LV2_ATOM__Sequence);
    AtomChunk = w.Map(LV2_ATOM__Chunk);
    const auto option = [&](const char* aKey, LV2_URID aType, const void* aValue, uint32_t aSize) {
        return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, w.Map(aKey), aSize, aType, aValue};
    };
    Options = {option(LV2_PARAMETERS__sampleRate, AtomFloat, &OptionRate, sizeof(float)),
               option(LV2_BUF_SIZE__minBlockLength, AtomInt, &OptionMinBlock, sizeof(int32_t)),
               option(LV2_BUF_SIZE__maxBlockLength, AtomInt, &OptionMaxBlock, sizeof(int32_t)),
               option(LV2_BUF_SIZE__nominalBlockLength, AtomInt, &OptionNominalBlock, sizeof(int32_t)),
               LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LogFeatureData = {this, LogPrintf, LogVprintf};
    FeatureData = {LV2_Feature{LV2_URID__map, &w.MapFeature}, LV2_Feature{LV2_URID__unmap, &w.UnmapFeature},
                   LV2_Feature{LV2_OPTIONS__options, Options.data()},
                   LV2_Feature{LV2_BUF_SIZE__boundedBlockLength, nullptr}, LV2_Feature{LV2_LOG__log, &LogFeatureData}};
    for (size_t i = 0; i < FeatureData.size(); ++i)
        Features[i] = &FeatureData[i];
    Features.back() = nullptr;

    const uint32_t ports = lilv_plugin_get_num_ports(Plugin);
    std::vector<float> mins(ports), maxs(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(Plugin, mins.data(), maxs.data(), defaults.data());
    // One element for each port of whatever kind, so that a port number indexes Controls, Shown
    // and Roles alike without a lookup.
    Controls.assign(ports, 0.0f);
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(Plugin, p);
        const TLv2PortRole role = w.Role(Plugin, port);
        Roles.push_back(role);
        if (role == TLv2PortRole::AudioIn)
            AudioIns.push_back(p);
        if (role == TLv2PortRole::AudioOut)
            AudioOuts.push_back(p);
        if (role == TLv2PortRole::AtomIn || role == TLv2PortRole::AtomOut) {
            // Room for the plug-in's own least, which may grow with the block's length.
            const TLilvNode least(lilv_port_get(Plugin, port, w.MinimumSize.get()));
            // Rounded up to whole 64-bit words, which keeps the sequence aligned: 8192 bytes give
            // 1024 words, and a stated minimum of 10001 bytes gives 1251 words, or 10008 bytes.
            const size_t bytes = std::max<size_t>(AtomBufferBytes, least ? size_t(lilv_node_as_int(least.get())) : 0);
            Atoms.emplace_back(p, std::vector<uint64_t>((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t)));
        }
        if (role == TLv2PortRole::ControlOut && lilv_port_has_property(Plugin, port, w.ReportsLatency.get()))
            LatencyPort = int(p);
        if (role != TLv2PortRole::ControlIn)
            continue;

        TParam param;
        param.Port = p;
        param.Name = TakeText(lilv_port_get_name(Plugin, port));
        // lilv gives NaN for a bound the plug-in does not state. Such a port, or one whose bounds
        // are equal or reversed, keeps 0 to 1, so that Normalised never divides by an empty range.
        if (!std::isnan(mins[p]) && !std::isnan(maxs[p]) && maxs[p] > mins[p]) {
            param.Min = mins[p];
            param.Max = maxs[p];
        }
        param.Integer = lilv_port_has_property(Plugin, port, w.Integer.get());
        param.Toggled = lilv_port_has_property(Plugin, port, w.Toggled.get());
        param.Enumeration = lilv_port_has_property(Plugin, port, w.Enumeration.get());
        // A logarithmic scale needs a lower bound above zero, since the conversions divide by it
        // and take logarithms. Otherwise the parameter is treated as linear.
        param.Logarithmic = lilv_port_has_property(Plugin, port, w.Logarithmic.get()) && param.Min > 0;
        param.RateRelative = lilv_port_has_property(Plugin, port, w.SampleRateProperty.get());
        // The port refers to its unit by a node of its own, and the text to show is that unit's
        // symbol, looked up in the world. Without a unit the label stays empty.
        const TLilvNode unit(lilv_port_get(Plugin, port, w.Unit.get()));
        if (unit)
            param.Unit = TakeText(lilv_world_get(w.World(), unit.get(), w.UnitSymbol.get(), nullptr));
        if (LilvScalePoints* points = lilv_port_get_scale_points(Plugin, port)) {
            LILV_FOREACH(scale_points, i, points)
            {
                const LilvScalePoint* point = lilv_scale_points_get(points, i);
                param.ScalePoints.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                                               NodeText(lilv_scale_point_get_label(point)));
            }
            lilv_scale_points_free(points);
            // Sorted by value, then by label. Where two labels share a value, ScalePointOf
            // therefore finds the alphabetically first.
            std::sort(param.ScalePoints.begin(), param.ScalePoints.end());
        }
        // A port that states no default starts at the low end of its range, which is 0 when it
        // states no range either.
        Controls[p] = std::isnan(defaults[p]) ? Range(param).first : defaults[p];
        Params.push_back(std::move(param));
    }

    LilvNodes* presets = lilv_plugin_get_related(Plugin, w.Preset.get());
    std::vector<std::pair<std::string, TLilvNode>> named;
    LILV_FOREACH(nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // A preset's label and settings are in the world only once its own resource is loaded.
        // SetProgram relies on this load as well.
        lilv_world_load_resource(w.World(), preset);
        // The node is duplicated because the list that owns it is freed below, while Presets keeps
        // it for SetProgram.
        named.emplace_back(TakeText(lilv_world_get(w.World(), preset, w.Label.get(), nullptr)),
                           TLilvNode(lilv_node_duplicate(preset)));
    }
    lilv_nodes_free(presets);
    // This order fixes the program numbers: the first name becomes program 1, as 0 stands for the
    // plug-in's own settings.
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, node] : named) {
        PresetNames.push_back(std::move(name));
        Presets.push_back(std::move(node));
    }
}

// The instance keeps pointers into aControls, so that vector must outlive it and keep its size.
// The main audio ports are left for the caller to connect before running.
TLilvInstance TLv2Effect::THandle::Instantiate(double aRate, std::vector<float>& aControls, std::string& aWhy)
{
    // Drops what an earlier attempt logged, so that a failure quotes this attempt alone.
    Log.clear();
    // Has to come before the instantiation, as the plug-in may read the rate through Options while
    // it is being created.
    OptionRate = float(aRate);
    TLilvInstance instance(lilv_plugin_instantiate(Plugin, aRate, Features.data()));
    if (!instance) {
        aWhy = InstantiateFailure(aRate);
        // The present instance goes on at the old rate and may still be handed Options, so the
        // option must agree with it again.
        OptionRate = float(Rate);
        return instance;
    }
    for (uint32_t p = 0; p < Roles.size(); ++p) {
        switch (Roles[p]) {
        case TLv2PortRole::ControlIn:
        case TLv2PortRole::ControlOut:
            lilv_instance_connect_port(instance.get(), p, &aControls[p]);
            break;
        case TLv2PortRole::SideIn:
            lilv_instance_connect_port(instance.get(), p, Silence.data());
            break;
        case TLv2PortRole::SideOut:
            lilv_instance_connect_port(instance.get(), p, Scratch.data());
            break;
        case TLv2PortRole::Unconnected:
            lilv_instance_connect_port(instance.get(), p, nullptr);
            break;
        // AudioIn and AudioOut ports change buffers from block to block and are connected by Run
        // or ProbeLatency; the event ports follow below.
        default:
            break;
        }
    }
    // The probe and the processing instance share these buffers. ResetAtoms before each run keeps
    // one from reading what the other left.
    for (auto& [port, buffer] : Atoms)
        lilv_instance_connect_port(instance.get(), port, buffer.data());
    return instance;
}

// Finds the most telling reason in turn: a library file that is not there, then the plug-in's own
// log, then the loader's message. If the library does load, the plug-in itself declined, and the
// rate is named, as in "it could not be created at 44100 Hz".
std::string TLv2Effect::THandle::InstantiateFailure(double aRate) const
{
    const LilvNode* library = lilv_plugin_get_library_uri(Plugin);
    char* parsed = library ? lilv_file_uri_parse(lilv_node_as_uri(library), nullptr) : nullptr;
    const std::string path = parsed ? parsed : "";
    lilv_free(parsed);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return "its library is missing: " + path;
    if (!Log.empty())
        return "it said: " + Log;
    // lilv tells the terminal why a library did not load; the loader tells us the same.
    std::string why;
    if (TSharedLibrary::Open(path, why))
        return "it could not be created at " + FormatValue(float(aRate), true) + " Hz";
    return "its library does not load: " + why;
}

// Needs a latency port, and the caller to hold the world's lock and a TPluginFpEnv.
float TLv2Effect::THandle::ProbeLatency()
{
    // A copy, so that the probe's output ports do not write over the values of the processing
    // instance.
    std::vector<float> controls = Controls;
    std::string why;
    const TLilvInstance probe = Instantiate(Rate, controls, why);
    if (!probe)
        return Controls[size_t(LatencyPort)];
    // Carries over what the plug-in keeps beyond its ports. No port setter is passed, because the
    // copied controls already hold the port values.
    if (lilv_plugin_has_extension_data(Plugin, World->StateInterface.get()))
        if (const TLilvState state = Snapshot())
            lilv_state_restore(state.get(), probe.get(), nullptr, nullptr, 0, Features.data());
    for (const uint32_t port : AudioIns)
        lilv_instance_connect_port(probe.get(), port, Silence.data());
    for (const uint32_t port : AudioOuts)
        lilv_instance_connect_port(probe.get(), port, Scratch.data());
    lilv_instance_activate(probe.get());
    ResetAtoms();
    // The latency port is written by a run, so one block is needed before its value means
    // anything.
    RunPlugin(probe.get(), uint32_t(OptionNominalBlock));
    lilv_instance_deactivate(probe.get());
    return controls[size_t(LatencyPort)];
}

// LV2 does not allow activating an active instance, so a repeated call does nothing. That lets Run
// call it before each run without asking.
void TLv2Effect::THandle::Activate()
{
    if (Active)
        return;
    lilv_instance_activate(Instance.get());
    Active = true;
}

void TLv2Effect::THandle::Deactivate()
{
    if (!Active)
        return;
    lilv_instance_deactivate(Instance.get());
    Active = false;
}

// A plug-in overwrites the header of an output sequence with the size it wrote, so the room has to
// be stated again each time. For an 8192-byte buffer that is 8184, the whole less the 8-byte atom
// header. An empty input still counts its sequence body, which holds the time unit.
void TLv2Effect::THandle::ResetAtoms()
{
    for (auto& [port, buffer] : Atoms) {
        auto* atom = reinterpret_cast<LV2_Atom*>(buffer.data());
        if (Roles[port] == TLv2PortRole::AtomIn) {
            atom->size = sizeof(LV2_Atom_Sequence_Body);
            atom->type = AtomSequence;
            reinterpret_cast<LV2_Atom_Sequence*>(atom)->body = {0, 0};
        } else {
            atom->size = uint32_t(buffer.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
            atom->type = AtomChunk;
        }
    }
}

// Splits the request into blocks of at most MaxBlockFrames, the limit promised to the plug-in in
// the options: MaxBlockFrames + 100 frames become one full block and one of 100. The spans must
// hold one pointer for each main audio port, which Process checks. With zero frames it activates
// the plug-in and runs nothing.
void TLv2Effect::THandle::Run(std::span<const float* const> aInputs, std::span<float* const> aOutputs, int64_t aFrames)
{
    Activate();
    for (int64_t done = 0; done < aFrames;) {
        const int64_t n = std::min(aFrames - done, MaxBlockFrames);
        // Reconnected for each block, since the pointers move on by the frames already done. The
        // cast is needed because one lilv call connects inputs and outputs alike; an LV2 plug-in
        // does not write to its input ports.
        for (size_t i = 0; i < AudioIns.size(); ++i)
            lilv_instance_connect_port(Instance.get(), AudioIns[i], const_cast<float*>(aInputs[i] + done));
        for (size_t i = 0; i < AudioOuts.size(); ++i)
            lilv_instance_connect_port(Instance.get(), AudioOuts[i], aOutputs[i] + done);
        ResetAtoms();
        RunPlugin(Instance.get(), uint32_t(n));
        done += n;
        // The run has just written the latency port, so InitialDelay can read it without a probe.
        LatencyKnown = true;
    }
}

// Asks GetPortValue for the control inputs and the plug-in, if it can save, for the rest. The
// result can be null, so callers test it. The cast is there because the callback takes a plain
// pointer; it does not change the handle.
TLilvState TLv2Effect::THandle::Snapshot() const
{
    return TLilvState(lilv_state_new_from_instance(Plugin, Instance.get(), &World->MapFeature, nullptr, nullptr,
                                                   nullptr, nullptr, GetPortValue, const_cast<THandle*>(this),
                                                   LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, Features.data()));
}

// Port values arrive through SetPortValue into Controls, the rest goes to the instance. Program is
// left alone, so SetProgram sets it afterwards.
void TLv2Effect::THandle::Restore(const LilvState* aState)
{
    lilv_state_restore(aState, Instance.get(), SetPortValue, this, 0, Features.data());
    LatencyKnown = false;
}

// The bounds in the port's own units. Rate-relative bounds are multiples of the sample rate: 0 to
// 0.5 at 48000 Hz gives 0 to 24000. They therefore move when Rate changes.
std::pair<float, float> TLv2Effect::THandle::Range(const TParam& aParam) const
{
    const float scale = aParam.RateRelative ? float(Rate) : 1.0f;
    return {aParam.Min * scale, aParam.Max * scale};
}

// Maps the port's value to 0 to 1. From 20 to 20000 on a logarithmic scale, 200 gives log(10) /
// log(1000), a third; from -10 to 10 on a linear one, 5 gives 0.75. A value outside the range is
// not clamped, and zero or less on a logarithmic scale gives 0, as it has no logarithm.
float TLv2Effect::THandle::Normalised(const TParam& aParam) const
{
    const auto [lo, hi] = Range(aParam);
    const float v = Controls[aParam.Port];
    if (aParam.Logarithmic)
        return v > 0 ? std::log(v / lo) / std::log(hi / lo) : 0.0f;
    return (v - lo) / (hi - lo);
}

// The way back from Normalised, with the result fitted to the kind of port. On a logarithmic range
// of 20 to 20000, a third gives 200 again; an integer port from 0 to 5 turns 0.5 into 2.5 and then
// 3. A toggled port only takes its two bounds, switching at one half.
float TLv2Effect::THandle::FromNormalised(const TParam& aParam, float aValue) const
{
    const auto [lo, hi] = Range(aParam);
    const float n = std::clamp(aValue, 0.0f, 1.0f);
    if (aParam.Toggled)
        return n >= 0.5f ? hi : lo;
    const float v = aParam.Logarithmic ? lo * std::pow(hi / lo, n) : lo + n * (hi - lo);
    if (aParam.Enumeration && !aParam.ScalePoints.empty()) {
        // A value between two scale points goes to the nearer one: with points 0, 1 and 2, 1.2
        // becomes 1. Halfway between, the lower wins, since the points are sorted and the first
        // minimum is taken.
        const auto nearest =
            std::min_element(aParam.ScalePoints.begin(), aParam.ScalePoints.end(), [v](const auto& a, const auto& b) {
                return std::fabs(a.first - v) < std::fabs(b.first - v);
            });
        return nearest->first;
    }
    return aParam.Integer ? std::round(v) : v;
}

// Compares with a small tolerance, as values pass through float arithmetic on their way here:
// 0.001 for a point at 1000, and one millionth for points between -1 and 1. Null when the value
// has no label.
const std::pair<float, std::string>* TLv2Effect::THandle::ScalePointOf(const TParam& aParam) const
{
    const float v = Controls[aParam.Port];
    for (const auto& point : aParam.ScalePoints)
        if (std::fabs(point.first - v) <= 1e-6f * std::max(1.0f, std::fabs(point.first)))
            return &point;
    return nullptr;
}

// Takes the world's lock although lilv may call it back inside Snapshot or Restore, whose callers
// already hold it. The lock must therefore be one that a thread can take again.
int TLv2Effect::THandle::PortOfSymbol(const char* aSymbol) const
{
    const std::lock_guard lock(World->Lock);
    const TLilvNode symbol(lilv_new_string(World->World(), aSymbol));
    const LilvPort* port = lilv_plugin_get_port_by_symbol(Plugin, symbol.get());
    return port ? int(lilv_port_get_index(Plugin, port)) : -1;
}

// lilv calls this for each port while taking a state. Anything but a control input is answered
// with null and size 0. The pointer returned leads into Controls itself.
const void* TLv2Effect::THandle::GetPortValue(const char* aSymbol, void* aSelf, uint32_t* aSize, uint32_t* aType)
{
    auto* self = static_cast<THandle*>(aSelf);
    const int port = self->PortOfSymbol(aSymbol);
    if (port < 0 || self->Roles[size_t(port)] != TLv2PortRole::ControlIn) {
        *aSize = *aType = 0;
        return nullptr;
    }
    *aSize = sizeof(float);
    *aType = self->AtomFloat;
    return &self->Controls[size_t(port)];
}

// Accepts the number types a state may carry and turns them into float. A Bool atom has a 32-bit
// integer body, hence the shared case with Int. A value of another type or size, or for a port
// that is not a control input, is ignored and the port keeps what it had. Nothing is clamped to
// the range.
void TLv2Effect::THandle::SetPortValue(const char* aSymbol, void* aSelf, const void* aValue, uint32_t aSize,
                                       uint32_t aType)
{
    auto* self = static_cast<THandle*>(aSelf);
    const int port = self->PortOfSymbol(aSymbol);
    if (port < 0 || self->Roles[size_t(port)] != TLv2PortRole::ControlIn)
        return;
    float& to = self->Controls[size_t(port)];
    if (aType == self->AtomFloat && aSize == sizeof(float))
        to = *static_cast<const float*>(aValue);
    else if (aType == self->AtomDouble && aSize == sizeof(double))
        to = float(*static_cast<const double*>(aValue));
    else if ((aType == self->AtomInt || aType == self->AtomBool) && aSize == sizeof(int32_t))
        to = float(*static_cast<const int32_t*>(aValue));
}

int TLv2Effect::THandle::LogPrintf(LV2_Log_Handle aSelf, LV2_URID aType, const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    const int n = LogVprintf(aSelf, aType, aFormat, args);
    va_end(args);
    return n;
}

// Keeps the text for InstantiateFailure. A message is cut to 511 characters, but the number
// returned is the full length, as with vsnprintf.
int TLv2Effect::THandle::LogVprintf(LV2_Log_Handle aSelf, LV2_URID, const char* aFormat, va_list aArgs)
{
    auto* self = static_cast<THandle*>(aSelf);
    std::array<char, 512> line{};
    const int n = std::vsnprintf(line.data(), line.size(), aFormat, aArgs);
    if (self->Log.size() < LogLimit)
        self->Log.append(line.data(), std::min(std::strlen(line.data()), LogLimit));
    // The text ends up as the end of a one-line reason, so closing line breaks and spaces are
    // removed.
    while (!self->Log.empty() && (self->Log.back() == '\n' || self->Log.back() == ' '))
        self->Log.pop_back();
    return n;
}

// ---------------------------------------------------------------------------------------------

TLv2Host::TLv2Host() : world(std::make_shared<TLv2World>()) {}

// Effects opened by this host share ownership of the world, so they can go on after the host is
// gone.
TLv2Host::~TLv2Host() = default;

namespace {

// The project's name when the plug-in belongs to a named project, else its author's. The caller
// holds the world's lock.
std::string ProjectOrAuthor(const TLv2World& aWorld, const LilvPlugin* aPlugin)
{
    const TLilvNode project(lilv_plugin_get_project(aPlugin));
    if (project) {
        std::string name = TakeText(lilv_world_get(aWorld.World(), project.get(), aWorld.ProjectName.get(), nullptr));
        if (!name.empty())
            return name;
    }
    return TakeText(lilv_plugin_get_author_name(aPlugin));
}

}   // namespace

// Plug-ins that cannot be opened are listed too, with the reason next to them. Sorting by name and
// then URI gives plug-ins of the same name a fixed order.
std::vector<TLv2EffectEntry> TLv2Host::Effects() const
{
    const std::lock_guard lock(world->Lock);
    std::vector<TLv2EffectEntry> list;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world->World());
    LILV_FOREACH(plugins, i, plugins)
    {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        list.push_back(
            {NodeText(lilv_plugin_get_uri(plugin)), TakeText(lilv_plugin_get_name(plugin)), world->Refusal(plugin)});
    }
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return std::tie(a.Name, a.Uri) < std::tie(b.Name, b.Uri); });
    return list;
}

// Gives nothing for a URI that is not installed; a refused plug-in is still described, with its
// refusal.
std::optional<TLv2EffectDetails> TLv2Host::Describe(const std::string& aUri) const
{
    const std::lock_guard lock(world->Lock);
    const LilvPlugin* plugin = world->Find(aUri);
    if (!plugin)
        return std::nullopt;
    return TLv2EffectDetails{TakeText(lilv_plugin_get_name(plugin)), ProjectOrAuthor(*world, plugin),
                             TakeText(lilv_plugin_get_author_name(plugin)), world->Refusal(plugin)};
}

// On failure returns null with aErr telling the stage and aWhy the reason: unknown URI, refused by
// the world, or not created. The refusal is checked before any of the plug-in's code is loaded. On
// success the effect is not yet active.
std::unique_ptr<TLv2Effect> TLv2Host::Open(const std::string& aUri, double aRate, TError& aErr, std::string& aWhy) const
{
    const std::lock_guard lock(world->Lock);
    const TPluginFpEnv env;
    const LilvPlugin* plugin = world->Find(aUri);
    if (!plugin) {
        aErr = TError::UnknownUri;
        aWhy = "no plug-in is installed as " + aUri;
        return nullptr;
    }
    if (std::string refusal = world->Refusal(plugin); !refusal.empty()) {
        aErr = TError::Refused;
        aWhy = std::move(refusal);
        return nullptr;
    }
    auto handle = std::make_unique<TLv2Effect::THandle>(world, plugin, aRate);
    // The instance is tied to the handle's own Controls, which stay in place when the unique_ptr
    // is moved on into the effect.
    handle->Instance = handle->Instantiate(aRate, handle->Controls, aWhy);
    if (!handle->Instance) {
        aErr = TError::InstantiateFailed;
        return nullptr;
    }
    // Taken now, before a parameter or preset can change anything, so that program 0 can bring
    // these settings back. Without presets there is nothing to come back from and it is left out.
    if (!handle->Presets.empty())
        handle->Defaults = handle->Snapshot();
    aErr = TError::None;
    aWhy.clear();
    return std::make_unique<TLv2Effect>(std::move(handle));
}

// ---------------------------------------------------------------------------------------------

TLv2Effect::TLv2Effect(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}

TLv2Effect::~TLv2Effect()
{
    // The lock is let go before the world, which the effect may be the last to hold.
    const std::shared_ptr<TLv2World> world = h->World;
    const std::lock_guard lock(world->Lock);
    const TPluginFpEnv env;
    // An active LV2 instance has to be deactivated before it is freed.
    h->Deactivate();
    h.reset();   // frees the plug-in
}

const std::string& TLv2Effect::Uri() const { return h->Uri; }

std::string TLv2Effect::EffectName() const
{
    const std::lock_guard lock(h->World->Lock);
    return TakeText(lilv_plugin_get_name(h->Plugin));
}

std::string TLv2Effect::ProductString() const
{
    const std::lock_guard lock(h->World->Lock);
    return ProjectOrAuthor(*h->World, h->Plugin);
}

double TLv2Effect::SampleRate() const { return h->Rate; }

// Creates the new instance before touching the old one, so a failure leaves the effect running as
// it was. An LV2 instance has one rate for its life, which is why a change needs another instance.
bool TLv2Effect::SetSampleRate(double aRate, std::string& aWhy)
{
    const std::lock_guard lock(h->World->Lock);
    const TPluginFpEnv env;
    if (aRate == h->Rate)
        return true;
    // Taken while the old instance still exists, as it is the source of whatever the plug-in keeps
    // beyond its ports.
    const TLilvState state = h->Snapshot();
    TLilvInstance instance = h->Instantiate(aRate, h->Controls, aWhy);
    if (!instance)
        return false;
    const bool wasActive = h->Active;
    h->Deactivate();
    // This frees the old instance, which is why it is deactivated just above.
    h->Instance = std::move(instance);
    h->Rate = aRate;
    if (state)
        h->Restore(state.get());
    // Only after the state is back, so the new instance starts up with its settings in place.
    if (wasActive)
        h->Activate();
    h->LatencyKnown = false;
    return true;
}

// Counts the main audio ports; side inputs and outputs are not the caller's concern, as they are
// tied to silence and scratch.
int TLv2Effect::NumInputs() const { return int(h->AudioIns.size()); }

int TLv2Effect::NumOutputs() const { return int(h->AudioOuts.size()); }

// The delay in frames, 0 for a plug-in without a latency port. The figure is kept until a setting
// changes, so repeated calls do not create a probe each time. It is rounded and never negative:
// 63.6 gives 64 and -1 gives 0.
int64_t TLv2Effect::InitialDelay()
{
    const std::lock_guard lock(h->World->Lock);
    const TPluginFpEnv env;
    if (h->LatencyPort < 0)
        return 0;
    if (!h->LatencyKnown) {
        h->Controls[size_t(h->LatencyPort)] = h->ProbeLatency();
        h->LatencyKnown = true;
    }
    return std::max<int64_t>(0, std::llround(h->Controls[size_t(h->LatencyPort)]));
}

void TLv2Effect::Resume()
{
    const TPluginFpEnv env;
    h->Activate();
}

void TLv2Effect::Suspend()
{
    const TPluginFpEnv env;
    h->Deactivate();
}

// False, with the outputs untouched, when the channel counts differ from NumInputs and NumOutputs
// or the frame count is negative. Resume need not be called first, as Run activates the plug-in.
// No lock is taken here, so the caller keeps this apart from calls that replace the instance or
// change its settings.
bool TLv2Effect::Process(std::span<const float* const> aInputs, std::span<float* const> aOutputs, int64_t aFrames)
{
    const TPluginFpEnv env;
    if (aInputs.size() != h->AudioIns.size() || aOutputs.size() != h->AudioOuts.size() || aFrames < 0)
        return false;
    h->Run(aInputs, aOutputs, aFrames);
    return true;
}

int TLv2Effect::NumParams() const { return int(h->Params.size()); }

// The value on the 0 to 1 scale, unlike ParamValues, which gives the port's own units.
std::optional<float> TLv2Effect::GetParam(int aIndex) const
{
    if (aIndex < 0 || aIndex >= NumParams())
        return std::nullopt;
    return h->Normalised(h->Params[size_t(aIndex)]);
}

// Takes a value from 0 to 1, clamped. GetParam may answer a different one afterwards, since
// toggled, integer and enumerated ports snap. An unknown index is ignored.
void TLv2Effect::SetParam(int aIndex, float aValue)
{
    if (aIndex < 0 || aIndex >= NumParams())
        return;
    const TParam& param = h->Params[size_t(aIndex)];
    h->Controls[param.Port] = h->FromNormalised(param, aValue);
    // Latency can depend on any setting, so the figure has to be measured anew.
    h->LatencyKnown = false;
}

std::string TLv2Effect::ParamName(int aIndex) const
{
    return aIndex >= 0 && aIndex < NumParams() ? h->Params[size_t(aIndex)].Name : std::string();
}

std::string TLv2Effect::ParamLabel(int aIndex) const
{
    return aIndex >= 0 && aIndex < NumParams() ? h->Params[size_t(aIndex)].Unit : std::string();
}

// Prefers the plug-in's own label for the present value. Otherwise it is a number in the port's
// units, without decimals for integer and toggled ports, so 1 reads "1" and not "1.00".
std::string TLv2Effect::ParamDisplay(int aIndex) const
{
    if (aIndex < 0 || aIndex >= NumParams())
        return {};
    const TParam& param = h->Params[size_t(aIndex)];
    if (const auto* point = h->ScalePointOf(param))
        return point->second;
    return FormatValue(h->Controls[param.Port], param.Integer || param.Toggled);
}

// In the ports' own units and in the order of Params, which is what SetParamValues takes back. No
// rounding through the 0 to 1 scale is involved.
std::vector<float> TLv2Effect::ParamValues() const
{
    std::vector<float> values;
    values.reserve(h->Params.size());
    for (const TParam& param : h->Params)
        values.push_back(h->Controls[param.Port]);
    return values;
}

// Writes the values as they are, without clamping or snapping. A shorter list leaves the remaining
// parameters alone and surplus values are ignored.
void TLv2Effect::SetParamValues(std::span<const float> aValues)
{
    const size_t count = std::min(aValues.size(), h->Params.size());
    for (size_t i = 0; i < count; ++i) {
        float& port = h->Controls[h->Params[i].Port];
        // Only a real change drops the latency figure, so sending the same values again does not
        // cost another probe.
        if (!(port == aValues[i])) {
            port = aValues[i];
            h->LatencyKnown = false;
        }
    }
}

// The presets and program 0, the plug-in's own settings; an effect without presets therefore has
// one program.
int TLv2Effect::NumPrograms() const { return int(h->Presets.size()) + 1; }

int TLv2Effect::GetProgram() const { return h->Program; }

// Program 0 restores the settings kept by Open and program n loads preset n - 1: with three
// presets, 0 to 3 are accepted and 2 loads the second by name. On failure neither the settings nor
// the current program change. Without presets, program 0 succeeds and does nothing, so parameters
// the user has set stay.
bool TLv2Effect::SetProgram(int aIndex, std::string& aWhy)
{
    const std::lock_guard lock(h->World->Lock);
    const TPluginFpEnv env;
    if (h->Presets.empty() && aIndex == 0)
        return true;
    if (aIndex < 0 || aIndex > int(h->Presets.size())) {
        aWhy = "the plug-in has no program " + std::to_string(aIndex);
        return false;
    }
    if (aIndex == 0) {
        // Open may have got no snapshot from the plug-in. The presets remain usable then, but
        // there is no way back to program 0.
        if (!h->Defaults) {
            aWhy = "the plug-in's own settings could not be kept";
            return false;
        }
        h->Restore(h->Defaults.get());
        h->Program = 0;
        return true;
    }
    const size_t preset = size_t(aIndex - 1);
    const TLilvState state(
        lilv_state_new_from_world(h->World->World(), &h->World->MapFeature, h->Presets[preset].get()));
    if (!state) {
        aWhy = "the preset \"" + h->PresetNames[preset] + "\" cannot be read";
        return false;
    }
    h->Restore(state.get());
    h->Program = aIndex;
    return true;
}

// Without presets, program 0 bears the effect's own name, since it is all there is. An unknown
// index gives an empty name.
std::string TLv2Effect::ProgramName(int aIndex) const
{
    if (aIndex == 0)
        return h->Presets.empty() ? EffectName() : DefaultProgramName;
    return aIndex > 0 && aIndex <= int(h->Presets.size()) ? h->PresetNames[size_t(aIndex - 1)] : std::string();
}

// Tells whether the plug-in has state beyond its ports. GetChunk works either way, as the snapshot
// includes the control values.
bool TLv2Effect::HasChunks() const
{
    const std::lock_guard lock(h->World->Lock);
    return lilv_plugin_has_extension_data(h->Plugin, h->World->StateInterface.get());
}

// The whole state as text that SetChunk can read back, or an empty string when no snapshot or text
// could be made.
std::string TLv2Effect::GetChunk() const
{
    const std::lock_guard lock(h->World->Lock);
    const TPluginFpEnv env;
    const TLilvState state = h->Snapshot();
    if (!state)
        return {};
    char* text = lilv_state_to_string(h->World->World(), &h->World->MapFeature, &h->World->UnmapFeature, state.get(),
                                      StateUri, nullptr);
    std::string chunk = text ? text : "";
    lilv_free(text);
    return chunk;
}

bool TLv2Effect::SetChunk(std::string_view aChunk, std::string& aWhy)
{
    const std::lock_guard lock(h->World->Lock);
    const TPluginFpEnv env;
    const std::string text(aChunk);   // lilv reads a terminated string
    const TLilvState state(lilv_state_new_from_string(h->World->World(), &h->World->MapFeature, text.c_str()));
    if (!state) {
        aWhy = "the state cannot be read";
        return false;
    }
    // Checked before anything is restored, because a state names ports by symbol, and one from
    // another plug-in could match some of them by chance.
    const std::string owner = NodeText(lilv_state_get_plugin_uri(state.get()));
    if (owner != h->Uri) {
        aWhy = "the state belongs to " + (owner.empty() ? std::string("no plug-in") : owner);
        return false;
    }
    h->Restore(state.get());
    return true;
}

// Good until SetSampleRate replaces the instance or the effect is destroyed.
void* TLv2Effect::InstanceHandle() const { return lilv_instance_get_handle(h->Instance.get()); }

// ---------------------------------------------------------------------------------------------

namespace {

struct TSuilHostFree {
    void operator()(SuilHost* aHost) const { suil_host_free(aHost); }
};
struct TSuilInstanceFree {
    void operator()(SuilInstance* aInstance) const { suil_instance_free(aInstance); }
};

// The effect's first window that embeds into an X11 window, with its type; none without one.
std::pair<const LilvUI*, const LilvNode*> X11Ui(const TLv2Effect::THandle& aEffect, const LilvUIs* aUis)
{
    const TLilvNode host(lilv_new_uri(aEffect.World->World(), LV2_UI__X11UI));
    LILV_FOREACH(uis, i, aUis)
    {
        const LilvUI* ui = lilv_uis_get(aUis, i);
        const LilvNode* type = nullptr;
        // Both pointers belong to aUis, so the list must be kept as long as they are used. The
        // first match wins when the effect offers several.
        if (lilv_ui_is_supported(ui, suil_ui_supported, host.get(), &type) && type)
            return {ui, type};
    }
    return {nullptr, nullptr};
}

// Empty when there is no URI or it does not name a local file.
std::string FilePathOf(const LilvNode* aUri)
{
    char* parsed = aUri ? lilv_file_uri_parse(lilv_node_as_uri(aUri), nullptr) : nullptr;
    std::string path = parsed ? parsed : "";
    lilv_free(parsed);
    return path;
}

}   // namespace

// What stands behind a window. It holds a plain reference to the effect's handle and works on its
// Controls directly, so the effect must outlive the window.
struct TLv2EffectUi::THandle {
    explicit THandle(TLv2Effect::THandle& aEffect) : Effect(aEffect) {}

    // suil calls this when the user moves something in the window. Protocol 0 means a plain float.
    // The value goes in unclamped, and ports the window may not set, such as outputs, are refused.
    static void Write(SuilController aSelf, uint32_t aPort, uint32_t aSize, uint32_t aProtocol, const void* aBuffer)
    {
        auto* self = static_cast<THandle*>(aSelf);
        TLv2Effect::THandle& effect = self->Effect;
        // Only plain control values: the window's events for the plug-in's event ports are dropped.
        if (aProtocol != 0 || aSize != sizeof(float) || aPort >= effect.Roles.size() ||
            effect.Roles[aPort] != TLv2PortRole::ControlIn)
            return;
        std::memcpy(&effect.Controls[aPort], aBuffer, sizeof(float));
        // Marks the value as already shown, so that the next Update does not send the window its
        // own change back.
        self->Shown[aPort] = effect.Controls[aPort];
        effect.LatencyKnown = false;
    }
    static uint32_t Index(SuilController aSelf, const char* aSymbol)
    {
        const int port = static_cast<THandle*>(aSelf)->Effect.PortOfSymbol(aSymbol);
        return port < 0 ? LV2UI_INVALID_PORT_INDEX : uint32_t(port);
    }
    // Just notes the size the window asks for and reports success with 0. Whoever owns the parent
    // window reads it through Width and Height.
    static int Resize(LV2UI_Feature_Handle aSelf, int aWidth, int aHeight)
    {
        auto* self = static_cast<THandle*>(aSelf);
        self->Width = aWidth;
        self->Height = aHeight;
        return 0;
    }
    // Tells the window every control value that differs from what it shows.
    void Update()
    {
        for (uint32_t port = 0; port < Effect.Roles.size(); ++port) {
            const TLv2PortRole role = Effect.Roles[port];
            // Output ports are included, so meters and the like follow the plug-in. The negated
            // comparison matters: NaN equals nothing, so the NaN that Shown starts with makes the
            // first call send each control port once.
            if ((role == TLv2PortRole::ControlIn || role == TLv2PortRole::ControlOut) &&
                !(Shown[port] == Effect.Controls[port])) {
                Shown[port] = Effect.Controls[port];
                suil_instance_port_event(Instance.get(), port, sizeof(float), 0, &Effect.Controls[port]);
            }
        }
    }

    TLv2Effect::THandle& Effect;
    // Declared before Instance, so that the host is freed after the window that uses it.
    std::unique_ptr<SuilHost, TSuilHostFree> Host;
    std::unique_ptr<SuilInstance, TSuilInstanceFree> Instance;
    std::vector<float> Shown;   // per port the value the window was told; NaN before
    int Width = 0, Height = 0;
    LV2UI_Resize ResizeData{};
    std::vector<LV2_Feature> FeatureData;
    // Points into FeatureData, which must not grow once this is filled.
    std::vector<const LV2_Feature*> Features;
};

TLv2EffectUi::TLv2EffectUi(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}

// Reaches the lock through the effect, which therefore has to be alive still.
TLv2EffectUi::~TLv2EffectUi()
{
    const std::lock_guard lock(h->Effect.World->Lock);
    const TPluginFpEnv env;
    h.reset();   // frees the window
}

// Reads the plug-in's description only; no window is made and no plug-in code runs.
bool TLv2EffectUi::Offered(const TLv2Effect& aEffect)
{
    const std::lock_guard lock(aEffect.h->World->Lock);
    LilvUIs* uis = lilv_plugin_get_uis(aEffect.h->Plugin);
    const bool offered = uis && X11Ui(*aEffect.h, uis).first;
    lilv_uis_free(uis);
    return offered;
}

// Builds the window inside the X11 window aParent. Null with aWhy set when the effect has no
// suitable window or it cannot be created. The effect's instance must exist, since its handle is
// passed to the window.
std::unique_ptr<TLv2EffectUi> TLv2EffectUi::Open(TLv2Effect& aEffect, uintptr_t aParent, std::string& aWhy)
{
    const std::lock_guard lock(aEffect.h->World->Lock);
    const TPluginFpEnv env;
    TLv2Effect::THandle& effect = *aEffect.h;
    // Keeps the list alive to the end of the function, as ui and type below point into it.
    const std::unique_ptr<LilvUIs, void (*)(LilvUIs*)> uis(lilv_plugin_get_uis(effect.Plugin), lilv_uis_free);
    const auto [ui, type] = uis ? X11Ui(effect, uis.get()) : std::pair<const LilvUI*, const LilvNode*>{};
    if (!ui) {
        aWhy = "the effect has no window that embeds into an X11 window";
        return nullptr;
    }
    auto handle = std::make_unique<THandle>(effect);
    THandle& self = *handle;
    // Sized before the window is created, because a window may already call Write while it is
    // being made, and that stores into Shown.
    self.Shown.assign(effect.Controls.size(), std::nanf(""));
    self.ResizeData = {&self, THandle::Resize};
    self.FeatureData = {LV2_Feature{LV2_URID__map, &effect.World->MapFeature},
                        LV2_Feature{LV2_URID__unmap, &effect.World->UnmapFeature},
                        LV2_Feature{LV2_UI__parent, reinterpret_cast<void*>(aParent)},
                        LV2_Feature{LV2_UI__resize, &self.ResizeData},
                        LV2_Feature{LV2_UI__idleInterface, nullptr},
                        LV2_Feature{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(effect.Instance.get())},
                        LV2_Feature{LV2_OPTIONS__options, effect.Options.data()}};
    // Done only after FeatureData is complete, as adding to that vector could move the elements
    // these pointers name.
    for (const LV2_Feature& feature : self.FeatureData)
        self.Features.push_back(&feature);
    self.Features.push_back(nullptr);
    self.Host.reset(suil_host_new(THandle::Write, THandle::Index, nullptr, nullptr));
    const std::string bundle = FilePathOf(lilv_ui_get_bundle_uri(ui)), binary = FilePathOf(lilv_ui_get_binary_uri(ui));
    self.Instance.reset(suil_instance_new(self.Host.get(), &self, LV2_UI__X11UI, effect.Uri.c_str(),
                                          lilv_node_as_uri(lilv_ui_get_uri(ui)), lilv_node_as_uri(type), bundle.c_str(),
                                          binary.c_str(), self.Features.data()));
    if (!self.Instance) {
        aWhy = "the effect's window " + NodeText(lilv_ui_get_uri(ui)) + " cannot be made from " + binary;
        return nullptr;
    }
    // Gives the new window the present values at once; a window otherwise starts without knowing
    // them.
    self.Update();
    return std::make_unique<TLv2EffectUi>(std::move(handle));
}

// For an X11 window, suil's widget is the window's ID carried in a pointer, hence the cast back to
// a number.
uintptr_t TLv2EffectUi::Window() const
{
    return reinterpret_cast<uintptr_t>(suil_instance_get_widget(h->Instance.get()));
}

// 0 until the window has asked for a size.
int TLv2EffectUi::Width() const { return h->Width; }

int TLv2EffectUi::Height() const { return h->Height; }

// To be called regularly while the window is open: it passes on changed control values and lets
// the window handle its own events. False means that the window reports being closed. A window
// without the idle interface gets its values too and always gives true.
bool TLv2EffectUi::Idle()
{
    const TPluginFpEnv env;
    h->Update();
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(
        suil_instance_extension_data(h->Instance.get(), LV2_UI__idleInterface));
    return !idle || idle->idle(suil_instance_get_handle(h->Instance.get())) == 0;
}
