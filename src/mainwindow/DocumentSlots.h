#pragma once
// The main window's document slots: one record per document the program can hold at once, each
// made with the default format and no file, and freed (with its temporary files) at the end.
// In player mode the current slot's document plays straight from its loader, which the slots
// hold; the format texts of each slot are shown in the status line.

#include "audiofiles/MP3ID3TagKeeper.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <array>
#include <memory>
#include <string>

struct TCfg;

// The short and long names of a slot's format, where the file's loader can give them.
struct TSlotFormatTexts {
    std::string Short;   // "Extensible", or the codec's name
    std::string Long;    // the codec format's description
};

// The result of loading a name into a slot: the codes of OpenAudioFile, and one more.
inline constexpr int LoadCDTrackNotAvailable = -4;

// "CD", a digit and a blank, then more: a track of an audio CD.
bool IsCDTrackName(const std::string& aName);

class TDocumentSlots {
public:
    static constexpr int Count = 100;

    TDocumentSlots() = default;
    ~TDocumentSlots();
    TDocumentSlots(const TDocumentSlots&) = delete;
    TDocumentSlots& operator=(const TDocumentSlots&) = delete;

    // Every slot afresh with the [Default] format of the settings and no file.
    void InitAll(const TCfg& aCfg);
    TWav& Slot(int aIndex) { return records.at(size_t(aIndex)); }
    const TSlotFormatTexts& FormatTexts(int aIndex) const { return formatTexts.at(size_t(aIndex)); }
    int Current = 0;
    TWav& CurrentSlot() { return Slot(Current); }

    // Opens Name into the slot with a player-mode loader of its own in place of the previous one.
    // A file that is not there (OpenFileNotFound) leaves the slot and the loader as they were;
    // on any other failure the slot is reset and there is no loader. OpenOk or a failure code;
    // Why receives the reason.
    int LoadPlayerDocument(int aSlot, const std::string& aName, std::string* aWhy, float aCDVolume = 1.0f);
    // Frees the player-mode loader and forgets the current slot's file, length and tags.
    void ClosePlayerDocument();
    TWavLoad* PlayerLoader() const { return playerLoader.get(); }
    // Lets go of the file: the loader is closed, the document stays as it is.
    void ClosePlayerLoader() { playerLoader.reset(); }
    // The loader passes to the slot's store when an editor takes the document over.
    std::unique_ptr<TWavLoad> TakePlayerLoader() { return std::move(playerLoader); }
    // Forgets a slot's document once its editor has gone: name, flags, samples and tags.
    void EmptySlot(int aSlot);
    // Empties the current slot for a new document called Name, in the [Default] format, to be
    // taken into the next editor that opens.
    void NewPlayerDocument(const TCfg& aCfg, const std::string& aName);
    // A new empty document called Name in the current slot, for an editor of its own.
    void NewEditorDocument(const TCfg& aCfg, const std::string& aName);

    bool EditorMode = false;
    bool NewFileMode = false;
    bool Streaming = false;   // the player-mode loader is a stream still arriving
    bool NewDocumentPending = false;

private:
    // A track of an audio CD: the whole disc through its loader, in the slot as 16-bit stereo.
    int OpenCDTrack(TWav& aWav, const std::string& aName, std::string* aWhy, float aCDVolume);

    TMP3ID3TagKeeper tags;
    std::array<TWav, Count> records;
    std::array<TSlotFormatTexts, Count> formatTexts;
    std::unique_ptr<TWavLoad> playerLoader;
};
