/*
 * Holds the per-track data in four parallel vectors that SetTrackCount resizes together. The count
 * must therefore be set before the setters can store anything, as they and the getters check the
 * index with Valid first.
 */
#include "trackprocessor/ArvTrackProcessorImportCDROMinfo.h"

#include <algorithm>

void TTrackProcessorImportCDROMinfo::SetTrackCount(int32_t aCount)
{
    // A negative count becomes 0 before the cast; cast directly, -1 would turn into a huge size_t.
    // Growing keeps the present entries and adds zeros and empty strings, while shrinking drops
    // entries from the end.
    const size_t count = size_t(std::max(aCount, 0));
    starts.resize(count);
    lengths.resize(count);
    fileNames.resize(count);
    titles.resize(count);
}

int64_t TTrackProcessorImportCDROMinfo::GetTrackStart(int32_t aIndex) const
{
    return Valid(aIndex) ? starts[size_t(aIndex)] : 0;
}
int64_t TTrackProcessorImportCDROMinfo::GetTrackLength(int32_t aIndex) const
{
    return Valid(aIndex) ? lengths[size_t(aIndex)] : 0;
}

std::string TTrackProcessorImportCDROMinfo::GetTrackFileName(int32_t aIndex) const
{
    return Valid(aIndex) ? fileNames[size_t(aIndex)] : std::string();
}

std::string TTrackProcessorImportCDROMinfo::GetTrackTitle(int32_t aIndex) const
{
    return Valid(aIndex) ? titles[size_t(aIndex)] : std::string();
}

void TTrackProcessorImportCDROMinfo::SetTrackStart(int32_t aIndex, int64_t aFrame)
{
    if (Valid(aIndex))
        starts[size_t(aIndex)] = aFrame;
}

void TTrackProcessorImportCDROMinfo::SetTrackLength(int32_t aIndex, int64_t aFrames)
{
    if (Valid(aIndex))
        lengths[size_t(aIndex)] = aFrames;
}

void TTrackProcessorImportCDROMinfo::SetTrackFileName(int32_t aIndex, const std::string& aName)
{
    if (Valid(aIndex))
        fileNames[size_t(aIndex)] = aName;
}

void TTrackProcessorImportCDROMinfo::SetTrackTitle(int32_t aIndex, const std::string& aTitle)
{
    if (Valid(aIndex))
        titles[size_t(aIndex)] = aTitle;
}

std::unique_ptr<TTrackProcessorImportCDROMinfo> TTrackProcessorImportCDROMinfo::Clone() const
{
    // The copy constructor duplicates the vectors and strings, so later changes to either object
    // do not reach the other.
    return std::make_unique<TTrackProcessorImportCDROMinfo>(*this);
}
