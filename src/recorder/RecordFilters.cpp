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

bool TRecordFilters::Create(QWidget* aOwner, const std::array<std::string, SlotCount>& aNames, int32_t aRate,
                            bool aStereo, std::string& aWhy)
{
    Free();
    aWhy.clear();
    for (size_t i = 0; i < filters.size(); ++i) {
        const std::string& name = aNames[i];
        if (EmptySlotName(name))
            continue;
        // A built-in filter is named as the user sees it; a plug-in by its short name.
        const std::string id = FilterIdFromName(name);
        std::string why;
        TLiveEffectParts filter = CreateRealTimeFilter(aOwner, id.empty() ? name : id, aRate, aStereo, &why);
        if (!filter.Engine)
            why = name + ": " + why;
        else if (run.Add(filter.Engine.get(), nullptr, why))
            why.clear();
        if (!why.empty()) {
            aWhy += (aWhy.empty() ? "" : "\n") + why;
            continue;
        }
        filters[i] = std::move(filter);
    }
    framesToSkip = run.Latency();
    return aWhy.empty();
}

void TRecordFilters::Free()
{
    run.End();
    for (TLiveEffectParts& filter : filters)
        filter = {};
    framesToSkip = 0;
}

bool TRecordFilters::Any() const
{
    return std::any_of(filters.begin(), filters.end(), [](const auto& aFilter) { return aFilter.Engine != nullptr; });
}

bool TRecordFilters::Process(std::span<TStereoSample> aBlock, std::span<TStereoSample>& aKept, std::string& aWhy)
{
    aKept = {};
    if (!run.Process(aBlock, aWhy))
        return false;
    const int64_t skip = std::min<int64_t>(framesToSkip, int64_t(aBlock.size()));
    framesToSkip -= skip;
    aKept = aBlock.subspan(size_t(skip));
    return true;
}
