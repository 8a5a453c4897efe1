#pragma once
// Inside the LV2 layer only (Lv2Host.h is what other code includes): the lilv world of one host,
// the URID map its plug-ins share, and the reading of a plug-in's description.
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct TLilvNodeFree {
    void operator()(LilvNode* aNode) const { lilv_node_free(aNode); }
};
using TLilvNode = std::unique_ptr<LilvNode, TLilvNodeFree>;
struct TLilvWorldFree {
    void operator()(LilvWorld* aWorld) const { lilv_world_free(aWorld); }
};

// Text of a node (empty for none).
std::string NodeText(const LilvNode* aNode);

// How the host connects one port of a plug-in: main channels; side chains (silence in, output
// dropped); control ports; atom ports (empty event sequences); optional ports of other kinds, left
// unconnected; anything else.
enum class TLv2PortRole {
    AudioIn,
    AudioOut,
    SideIn,
    SideOut,
    ControlIn,
    ControlOut,
    AtomIn,
    AtomOut,
    Unconnected,
    Unsupported
};

struct TLv2World {
private:
    std::unique_ptr<LilvWorld, TLilvWorldFree> world;   // first: it outlives the nodes below

public:
    TLv2World();
    TLv2World(const TLv2World&) = delete;
    TLv2World& operator=(const TLv2World&) = delete;

    LV2_URID Map(const char* aUri);
    const char* Unmap(LV2_URID aUrid) const;

    const LilvPlugin* Find(const std::string& aUri) const;
    TLv2PortRole Role(const LilvPlugin* aPlugin, const LilvPort* aPort) const;
    // Why the host cannot run the plug-in, from its description; empty when it can.
    std::string Refusal(const LilvPlugin* aPlugin) const;
    // The features the host offers every plug-in (besides those it passes with data).
    static bool Offers(const std::string& aFeatureUri);

    LilvWorld* World() const { return world.get(); }
    // Held by every call that reads the descriptions or creates, frees, saves or restores a
    // plug-in, whatever its thread: lilv's world is not safe for concurrent use, and a plug-in
    // is not to be created or freed while another one is. Running a plug-in takes no lock.
    mutable std::recursive_mutex Lock;
    LV2_URID_Map MapFeature;
    LV2_URID_Unmap UnmapFeature;

    // The classes and properties the host asks about.
    TLilvNode AudioPort, ControlPort, AtomPort, InputPort, OutputPort, ConnectionOptional, IsSideChain, ReportsLatency,
        Integer, Toggled, Enumeration, Logarithmic, SampleRateProperty, Unit, UnitSymbol, Preset, Label, StateInterface,
        ProjectName, MinimumSize;

private:
    // Plug-ins may map from any thread, even while they run; a text Unmap gave stays in place.
    mutable std::mutex mapLock;
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> uris;   // URID n is uris[n - 1]
};
