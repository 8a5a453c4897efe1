#pragma once
// What a save of the current document does, decided in one place from the document, the target
// and what the user chose: whether the save dialog picks the target, which question comes next,
// what refuses the save, and whether only the tags go into the file, the file is copied with new
// tags, or the document is encoded. No window and no file system here: the main window gathers
// the facts, asks the questions the plan names and carries out its end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TWavSaveOptions;

// The document before any question about the target.
struct TSaveStartFacts {
    bool SaveAs = false;        // Save as was asked for
    bool Stream = false;        // the document arrives from an http:// or https:// address
    bool FileExists = false;    // its file is on the disk
    bool NewFileName = false;   // its name is one of the names new documents get
    std::string Extension;      // upper case, with its dot
    int32_t FileType = 0;
    int32_t FileFormat = 0;
    bool MP3ExternDefault = false;   // MP3 goes to the external encoder unless the dialog says otherwise
};

struct TSaveStart {
    bool SaveAs = false;         // the save dialog chooses the target
    bool AskKeepCodec = false;   // a compressed WAVE: Yes keeps its codec, No writes PCM, Cancel stops
    // What the save dialog starts on, or what is written without it; a No to the codec question
    // makes the format plain PCM.
    int32_t FileType = 0;
    int32_t FileFormat = 0;
    bool operator==(const TSaveStart&) const = default;
};

// Files of the type keep song information (tags) of their own.
bool HoldsTags(int32_t aFileType);

TSaveStart PlanSaveStart(const TSaveStartFacts& aFacts);

// The reader a player has on the document's file: a copy keeps its encoding, so what the dialog
// chose must match it.
enum class TSaveSource { None, Codec, Pcm, MP3, Other };

// The document and the target, as the save finds them.
struct TSaveFacts {
    bool EditorMode = false;
    TSaveSource Source = TSaveSource::None;   // None: no player reads the file
    std::vector<uint8_t> SourceCodecFormat;   // the codec format of a Codec source; empty when unreadable
    bool Modified = false;
    bool TagsModified = false;
    int32_t FileType = 0;
    int32_t FileFormat = 0;
    int32_t Frequency = 44100;
    int32_t BitsPerSample = 16;
    bool Stereo = true;
    int32_t Bitrate = 0;
    bool Vbr = false;
    int64_t NumSamples = 0;

    bool SameFile = false;   // the target is the document's own file
    bool TargetExists = false;
    bool TargetReadOnly = false;
    std::string TargetFolder;           // empty: no check of the free space
    std::optional<int64_t> FreeBytes;   // in the target's folder; none when it cannot be read
    bool QueryOverwrite = true;         // the settings ask before a file is overwritten
};

// What the user chose so far: the type, format and range, the dialog's options and the answers.
struct TSaveChoice {
    int32_t FileType = 0;
    int32_t FileFormat = 0;
    int64_t Start = 0;
    int64_t Stop = -1;
    bool Partial = false;                       // the region asked for is short of the whole document
    bool DialogShown = false;                   // the save dialog chose the target (and asked about overwriting)
    const TWavSaveOptions* Options = nullptr;   // what the dialog chose; none when it chose nothing
    bool OverwriteConfirmed = false;
    std::optional<bool> To16Bit;   // the answer to the 16-bit question, once asked
    int32_t Kbps = 0;              // the highest bit rate the saver writes; 0: the codec's highest
};

enum class TSaveStep {
    AskOverwrite,             // the target exists and no dialog asked about it
    AskTo16Bit,               // PCM of fewer than 16 bits: Yes writes 16, Cancel stops
    RefusePlayedFile,         // the player reads the file the save would write over
    RefuseRegionOverItself,   // a part of an edited document over its own file
    RefuseWriteProtected,
    RefuseNoSpace,
    WriteTags,         // only the song information changed: it goes into the file itself
    CopyWithNewTags,   // an unchanged file under another name: copied, not encoded again
    Encode,
};

struct TSavePlan {
    TSaveStep Step = TSaveStep::Encode;
    bool TagsOnly = false;   // the overwrite question speaks of the song information
    bool operator==(const TSavePlan&) const = default;
};

// The next step of the save; the window answers a question into the choice and asks again.
TSavePlan PlanSave(const TSaveFacts& aFacts, const TSaveChoice& aChoice);
