#include "FuzzInput.h"

#include "foundation/ArvRemotePlan.h"

#include <algorithm>

namespace {

// A promise of the plan broken for the document of NumSamples frames; empty when all hold.
std::string BrokenPromise(const TArvRemoteStruct& aRemote, const TRemotePlan& aPlan, int64_t aNumSamples)
{
    if (aRemote.Count < 0 || aRemote.Count > 10)
        return "the token count is outside 0..10";
    const int64_t last = std::max<int64_t>(aNumSamples - 1, 0);
    switch (aPlan.Action) {
    case TRemoteAction::Refuse: {
        static const int64_t codes[] = {1, 2, 3, 4, 101, 102, 122, 123, 124};
        if (std::find(std::begin(codes), std::end(codes), aPlan.Code) == std::end(codes))
            return "refused with the code " + std::to_string(aPlan.Code);
        break;
    }
    case TRemoteAction::Seek:
    case TRemoteAction::Play:
        if (aPlan.Position < 0 || aPlan.Position > last)
            return "a position outside the document";
        break;
    case TRemoteAction::SelectRange:
        if (aPlan.Position < 0 || aPlan.Position >= aPlan.Stop || aPlan.Stop > aNumSamples - 1)
            return "a selection outside the document or not ascending";
        break;
    case TRemoteAction::Filter:
        if (aPlan.Text.empty() || (!aPlan.BuiltIn && RemoteFilterNameIsPath(aPlan.Text)))
            return "a filter by a path or without a name";
        break;
    case TRemoteAction::Effect:
        if (aPlan.MenuItems.empty() ||
            std::any_of(aPlan.MenuItems.begin(), aPlan.MenuItems.end(),
                        [](const std::string& aItem) { return !aItem.starts_with("MnuTools"); }))
            return "an effect without its Tools item";
        break;
    default:
        break;
    }
    return {};
}

}   // namespace

// Reads the input as one remote-control line and plans it for an empty document and for one of
// 30 seconds: every refusal is one of the codes, and every position and range the plan passes on
// lies inside the document.
TFuzzResult FuzzRemote(std::span<const uint8_t> aData)
{
    const std::string line(aData.begin(), aData.end());
    std::string said;
    for (const int64_t numSamples : {int64_t(0), int64_t(1323000)}) {
        const TRemoteTimeConverter toFrames = [numSamples](int aMs) {
            return int(std::clamp<int64_t>(int64_t(aMs) * 44100 / 1000, 0, std::max<int64_t>(numSamples - 1, 0)));
        };
        TArvRemoteStruct remote;
        ParseRemoteCommand(line, remote, toFrames);
        const TRemotePlan plan = PlanRemoteCommand(remote, numSamples);
        if (const std::string broken = BrokenPromise(remote, plan, numSamples); !broken.empty())
            return FuzzBroken(broken);
        said += (said.empty() ? "" : ", ") + remote.Entry[0].Text + ": " +
                (plan.Action == TRemoteAction::Refuse ? std::to_string(plan.Code)
                                                      : "action " + std::to_string(int(plan.Action)));
    }
    return FuzzAccepted(said);
}
