#pragma once
// What the preview plays and lists, taken from the wizard's ticked files: each file's element is
// asked to load its file when the preview reaches it and to let it go when the preview moves on.
#include "trackprocessor/batch/ArvTrackProcessorBatchPreview.h"

#include <QPointer>
#include <QString>

#include <vector>

class TTrackProcessorBatchElement;

// A ticked line of the wizard's list: its text and its element.
struct TBatchPreviewItem {
    QString Text;
    TTrackProcessorBatchElement* Element = nullptr;
};

class TBatchElementPreviewList final : public TBatchPreviewList {
public:
    // The elements must outlive the list; one freed meanwhile reads as a file that no longer loads.
    explicit TBatchElementPreviewList(const std::vector<TBatchPreviewItem>& aItems);

    int Count() const override { return int(items.size()); }
    bool Load(int aIndex) override;
    void Release(int aIndex) override;
    int Rate(int aIndex) const override;
    int64_t Frames(int aIndex) const override;
    double SpeedRatio(int aIndex) const override;
    std::vector<TBatchTrackSpan> Tracks(int aIndex) const override;
    // Reads under the element's loader lock.
    int64_t Read(int aIndex, int64_t aPosition, std::span<TStereoSample> aBuffer) override;
    QString FileText(int aIndex) const override { return items[size_t(aIndex)].Text; }
    std::vector<std::string> TrackNames(int aIndex) const override;

private:
    struct TItem {
        QString Text;
        QPointer<TTrackProcessorBatchElement> Element;
    };
    TTrackProcessorBatchElement* Element(int aIndex) const { return items[size_t(aIndex)].Element.data(); }

    std::vector<TItem> items;
};
