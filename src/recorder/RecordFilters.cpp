/*
 * Keeps the recorder's live filters and passes recorded blocks through them. Create fills the
 * slots and adds their engines to one run, whose total delay becomes the count of frames to drop.
 * Process uses that count up over the first blocks, and Free returns everything to the empty
 * state.
 */
#include "recorder/RecordFilters.h"

#include "filters/catalogue/ArvFilter.h"

#include <algorithm>

namespace {

bool EmptySlotName(const std::string& aName)
{
    return aName.empty() || aName == "-" || aName == "--" || aName == "---";
}

}   // namespace

TRecordFilters::TRecordFilters() = default;

TRecordFilters::~TRecordFilters() { Free(); }

bool TRecordFilters::Create(const std::array<std::string, SlotCount>& aNames, int32_t aRate, bool aStereo,
                            std::string& aWhy)
{
    Free();
    aWhy.clear();
    rate = aRate;
    stereo = aStereo;
    for (size_t i = 0; i < filters.size(); ++i) {
        const std::string& name = aNames[i];
        if (EmptySlotName(name))
            continue;
        // A built-in filter is named as the user sees it; a plug-in by its short name.
        const std::string id = FilterIdFromName(name);
        std::string why;
        // A name without a built-in id is passed on unchanged, as a plug-in's short name.
        std::shared_ptr<TLiveEngine> filter = CreateRealTimeFilter(id.empty() ? name : id, aRate, aStereo, &why);
        if (!filter)
            why = name + ": " + why;
        else if (run.Add(filter, why))
            why.clear();
        if (!why.empty()) {
            aWhy += (aWhy.empty() ? "" : "\n") + why;
            continue;
        }
        filters[i] = std::move(filter);
        names[i] = id.empty() ? name : id;
    }
    // Read after the loop, when the run holds all engines that started.
    framesToSkip = run.Latency();
    return aWhy.empty();
}

void TRecordFilters::Free()
{
    // The run ends while the slots still hold their engines.
    run.End();
    filters = {};
    names = {};
    framesToSkip = 0;
}

bool TRecordFilters::ShowSetup(int aSlot, QWidget* aOwner)
{
    TLiveEngine* filter = Filter(aSlot);
    if (!filter)
        return false;
    const std::unique_ptr<TLiveEditor> editor =
        CreateRealTimeFilterEditor(aOwner, names.at(size_t(aSlot)), *filter, rate, stereo);
    return ShowRealTimeFilterSetup(editor.get());
}

bool TRecordFilters::Any() const
{
    return std::any_of(filters.begin(), filters.end(), [](const auto& aFilter) { return aFilter != nullptr; });
}

bool TRecordFilters::Process(std::span<TStereoSample> aBlock, std::span<TStereoSample>& aKept, std::string& aWhy)
{
    aKept = {};
    if (!run.Process(aBlock, aWhy))
        return false;
    // With 1500 frames to drop and blocks of 1024, the first block keeps nothing and leaves 476;
    // the second keeps its last 548.
    const int64_t skip = std::min<int64_t>(framesToSkip, int64_t(aBlock.size()));
    framesToSkip -= skip;
    aKept = aBlock.subspan(size_t(skip));
    return true;
}
