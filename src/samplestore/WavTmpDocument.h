#pragma once
// The record of one document slot and its life-cycle routines.
#include "samplestore/WavTmp.h"

#include <cstdint>
#include <memory>
#include <string>

class TMP3ID3v1;
class TMP3ID3v2;

// Makes and clears a document's tag objects. The tag classes belong to the file layer above
// the store, which implements this and hands it to InitWav.
class TWavTagKeeper {
public:
    virtual std::shared_ptr<TMP3ID3v1> NewID3v1() = 0;
    virtual std::shared_ptr<TMP3ID3v2> NewID3v2() = 0;
    // Empties both tags and switches them off.
    virtual void ResetTags(TMP3ID3v1* aID3v1, TMP3ID3v2* aID3v2) = 0;

protected:
    ~TWavTagKeeper() = default;
};

struct TWav {
    bool Playing = false;
    bool Recording = false;
    bool Modified = false;   // the samples changed since the last load or save
    std::unique_ptr<TWavTmp> Store;
    int32_t FileType = 0;
    int32_t FileFormat = 0;
    bool Float = false;
    std::string FileName;   // empty for a new document
    int64_t FileSize = 0;
    bool Stereo = false;
    int32_t BitsPerSample = 0;
    int32_t Frequency = 0;
    int64_t Position = 0;     // saved cursor or play position in frames
    int64_t NumSamples = 0;   // length in frames
    std::shared_ptr<TMP3ID3v1> ID3v1;
    std::shared_ptr<TMP3ID3v2> ID3v2;
    bool HasTags = false;
    bool TagsModified = false;
    int32_t Bitrate = 0;             // kbit/s of a compressed source
    int32_t VbrMode = 0;             // 4 for a variable bit rate
    TWavTagKeeper* Tags = nullptr;   // set by InitWav; none: the record has no tag objects

    bool NeedsSaving() const { return Modified || TagsModified; }
};

// With Clear the record starts from scratch with a new store and new tag objects; without it,
// only what is missing is created.
void InitWav(TWavTagKeeper* aOwner, TWav& aWav, const std::string& aFileName, int32_t aFrequency,
             int32_t aBitsPerSample, bool aStereo, int32_t aFileType, int32_t aFileFormat, bool aClear);
void ResetWav(TWav& aWav);
void FreeWav(TWav& aWav);
