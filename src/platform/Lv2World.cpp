/*
 * Turns a plug-in's Turtle description, read through lilv, into the decisions the host acts on:
 * how each port is connected and whether the plug-in can run at all. The constructor loads the
 * bundles and prepares the URI nodes, which Role then compares ports against; Refusal calls Role
 * for each port and Offers for each required feature. Beside this stands the URID map, reached by
 * plug-ins through two C callbacks and guarded by its own mutex. Find, Role and Refusal take no
 * lock themselves, so their caller must hold Lock.
 */
#include "platform/Lv2World.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <array>
#include <string_view>

namespace {

constexpr const char* RdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* DoapName = "http://usefulinc.com/ns/doap#name";

// The handle is the world's own address, which the constructor stores in the feature structs.
LV2_URID MapUri(LV2_URID_Map_Handle aHandle, const char* aUri) { return static_cast<TLv2World*>(aHandle)->Map(aUri); }

const char* UnmapUrid(LV2_URID_Unmap_Handle aHandle, LV2_URID aUrid)
{
    return static_cast<const TLv2World*>(aHandle)->Unmap(aUrid);
}

}   // namespace

// Returns a copy, so the text outlives the node. The second null check matters because a
// std::string must not be built from a null pointer.
std::string NodeText(const LilvNode* aNode)
{
    if (!aNode)
        return {};
    const char* text = lilv_node_as_string(aNode);
    return text ? text : "";
}

TLv2World::TLv2World() : world(lilv_world_new())
{
    // Find sees just the plug-ins this call has loaded, so it comes before any lookup.
    lilv_world_load_all(World());
    // Both features hold this object's address, which stays right because a world cannot be
    // copied.
    MapFeature = {this, MapUri};
    UnmapFeature = {this, UnmapUrid};
    const auto uri = [this](const char* aUri) { return TLilvNode(lilv_new_uri(World(), aUri)); };
    AudioPort = uri(LV2_CORE__AudioPort);
    ControlPort = uri(LV2_CORE__ControlPort);
    AtomPort = uri(LV2_ATOM__AtomPort);
    InputPort = uri(LV2_CORE__InputPort);
    OutputPort = uri(LV2_CORE__OutputPort);
    ConnectionOptional = uri(LV2_CORE__connectionOptional);
    IsSideChain = uri(LV2_CORE_PREFIX "isSideChain");
    ReportsLatency = uri(LV2_CORE__reportsLatency);
    Integer = uri(LV2_CORE__integer);
    Toggled = uri(LV2_CORE__toggled);
    Enumeration = uri(LV2_CORE__enumeration);
    Logarithmic = uri(LV2_PORT_PROPS__logarithmic);
    SampleRateProperty = uri(LV2_CORE__sampleRate);
    Unit = uri(LV2_UNITS__unit);
    UnitSymbol = uri(LV2_UNITS__symbol);
    Preset = uri(LV2_PRESETS__Preset);
    Label = uri(RdfsLabel);
    StateInterface = uri(LV2_STATE__interface);
    ProjectName = uri(DoapName);
    MinimumSize = uri(LV2_RESIZE_PORT__minimumSize);
}

LV2_URID TLv2World::Map(const char* aUri)
{
    const std::lock_guard lock(mapLock);
    // The number is used only when the text is new. With two texts held, a third gets 3 and lands
    // in uris[2]; mapping it again returns 3 and adds nothing. Numbering starts at 1 because LV2
    // reserves 0 for no URID.
    const auto [it, added] = ids.try_emplace(aUri, LV2_URID(uris.size() + 1));
    if (added)
        uris.emplace_back(aUri);
    return it->second;
}

// The pointer is used after the mutex is released. That works because a deque leaves its elements
// in place when it grows at the end, and no text is ever removed.
const char* TLv2World::Unmap(LV2_URID aUrid) const
{
    const std::lock_guard lock(mapLock);
    return aUrid >= 1 && aUrid <= uris.size() ? uris[aUrid - 1].c_str() : nullptr;
}

// Null for an unknown URI; the plug-in returned belongs to the lilv world and is not freed by the
// caller.
const LilvPlugin* TLv2World::Find(const std::string& aUri) const
{
    const TLilvNode uri(lilv_new_uri(World(), aUri.c_str()));
    return uri ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(World()), uri.get()) : nullptr;
}

TLv2PortRole TLv2World::Role(const LilvPlugin* aPlugin, const LilvPort* aPort) const
{
    // A port that is not an input is taken as an output in every branch below.
    const bool input = lilv_port_is_a(aPlugin, aPort, InputPort.get());
    if (lilv_port_is_a(aPlugin, aPort, AudioPort.get())) {
        const bool side = lilv_port_has_property(aPlugin, aPort, IsSideChain.get());
        if (input)
            return side ? TLv2PortRole::SideIn : TLv2PortRole::AudioIn;
        return side ? TLv2PortRole::SideOut : TLv2PortRole::AudioOut;
    }
    if (lilv_port_is_a(aPlugin, aPort, ControlPort.get()))
        return input ? TLv2PortRole::ControlIn : TLv2PortRole::ControlOut;
    if (lilv_port_is_a(aPlugin, aPort, AtomPort.get()))
        return input ? TLv2PortRole::AtomIn : TLv2PortRole::AtomOut;
    // Tested last, so an optional audio port still counts as audio. An optional CV port ends up
    // Unconnected, a mandatory one Unsupported.
    if (lilv_port_has_property(aPlugin, aPort, ConnectionOptional.get()))
        return TLv2PortRole::Unconnected;
    return TLv2PortRole::Unsupported;
}

bool TLv2World::Offers(const std::string& aFeatureUri)
{
    // inPlaceBroken: Process never hands a plug-in one buffer as input and output.
    static constexpr std::array<std::string_view, 9> offered = {LV2_URID__map,
                                                                LV2_URID__unmap,
                                                                LV2_OPTIONS__options,
                                                                LV2_BUF_SIZE__boundedBlockLength,
                                                                LV2_LOG__log,
                                                                LV2_CORE__hardRTCapable,
                                                                LV2_CORE__inPlaceBroken,
                                                                LV2_CORE__isLive,
                                                                LV2_STATE__loadDefaultState};
    for (const std::string_view uri : offered)
        if (uri == aFeatureUri)
            return true;
    return false;
}

std::string TLv2World::Refusal(const LilvPlugin* aPlugin) const
{
    if (!lilv_plugin_verify(aPlugin))
        return "its description is incomplete";
    LilvNodes* required = lilv_plugin_get_required_features(aPlugin);
    std::string missing;
    LILV_FOREACH(nodes, i, required)
    {
        const std::string feature = NodeText(lilv_nodes_get(required, i));
        if (!Offers(feature))
            missing += (missing.empty() ? "" : ", ") + feature;
    }
    // The caller owns this collection, so it is freed before either return; the names were already
    // copied into missing.
    lilv_nodes_free(required);
    if (!missing.empty())
        return "it needs what the host does not offer: " + missing;

    // Only main channels count: two main inputs and a side-chain input give audioIn 2, which
    // passes, while three main inputs are refused.
    int audioIn = 0, audioOut = 0;
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports(aPlugin); ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(aPlugin, p);
        switch (Role(aPlugin, port)) {
        case TLv2PortRole::AudioIn:
            ++audioIn;
            break;
        case TLv2PortRole::AudioOut:
            ++audioOut;
            break;
        case TLv2PortRole::Unsupported:
            return "its port \"" + NodeText(lilv_port_get_symbol(aPlugin, port)) +
                   "\" is of a kind the host does not connect";
        default:
            break;
        }
    }
    if (audioIn == 0)
        return "it has no audio input";
    if (audioOut == 0)
        return "it has no audio output";
    if (audioIn > 2)
        return "it has " + std::to_string(audioIn) + " audio inputs (two at most)";
    if (audioOut > 2)
        return "it has " + std::to_string(audioOut) + " audio outputs (two at most)";
    return {};
}
