#pragma once
// Maps the logical blocks of a document to physical blocks of storage. Blocks never written
// come from the source loader (lazily, when first read) or read as silence.
#include "dsp/StereoSample.h"
#include "samplestore/WavTmpStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TWavLoad;

class TWavTmpFAT {
public:
    static constexpr uint16_t NotStored = 0xFFFF;

    TWavTmpFAT();
    ~TWavTmpFAT();
    TWavTmpFAT(const TWavTmpFAT&) = delete;
    TWavTmpFAT& operator=(const TWavTmpFAT&) = delete;

    // Raised after a logical block was written successfully.
    std::function<void(uint16_t aBlock, const TStereoSample* aData)> OnWrite;
    void SetOnFatalErrorAbort(std::function<void()> aEvent);

    bool Open(const std::string& aName, TWavLoad* aLoader, bool aWriteCache);
    void Close();
    void Reset();

    TWavLoad* WavLoad() const { return wavLoad; }
    // A new loader drops every stored block (no stale block survives a change of source);
    // clearing it keeps them.
    void SetWavLoad(TWavLoad* aLoader);
    bool SourceCompressed() const { return sourceCompressed; }

    bool ReadBlock(int32_t aBlock, TStereoSample* aBuffer, bool& aLoadedFromSource);
    // MarkModified: the block was decoded from a compressed or float source and should go to
    // storage when it leaves the cache, so it is never decoded twice.
    bool ReadBlockEx(int32_t aBlock, TStereoSample* aBuffer, bool& aMarkModified);
    bool WriteBlock(int32_t aBlock, const TStereoSample* aBuffer);
    bool WriteBlockNotify(int32_t aBlock, const TStereoSample* aBuffer);
    void Truncate(int32_t aFirst);

    uint16_t Physical(int32_t aBlock) const { return map[aBlock]; }
    // False for a block that can only read as silence: never stored and beyond the source.
    bool HoldsData(int32_t aBlock) const;
    TWavTmpStream& Stream() { return stream; }
    const TWavTmpStream& Stream() const { return stream; }

private:
    bool LoadFromSource(int32_t aBlock, TStereoSample* aBuffer);

    std::function<void()> onFatalErrorAbort;
    TWavTmpStream stream;
    TWavLoad* wavLoad = nullptr;
    bool sourceCompressed = false;
    std::array<uint16_t, WavTmpMaxBlocks> map;
    std::array<uint16_t, WavTmpMaxBlocks> reverseMap;
};
