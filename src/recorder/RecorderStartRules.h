#pragma once
// What the recorder start dialog decides without its window: the target file's name, which names
// are allowed, and how its file-format list maps onto the settings' FileType and FileFormat.
#include <cstdint>
#include <optional>
#include <string>

struct TCfg;

// The recording file for Name: [Path] Recorder + Name + the extension of the settings' FileType,
// with [Default] EnumFiles the first free number from 001 before the extension.
std::string MakeRecordFileName(const std::string& aName, const TCfg& aCfg);
// False when the name begins or ends with a blank or control character, or holds a control
// character or one of " % ' * / : ; < > ? \ | or DEL; true otherwise, also for the empty name.
bool IsValidRecordFileName(const std::string& aName);

// The fixed items of the format list: "WAV RIFF PCM", "MP3", "ARV Audio Compressor", "ARV ADPCM",
// "ARV PCM"; codec plug-ins follow them.
inline constexpr int RecorderFixedFormatCount = 5;
struct TRecorderFormat {
    int32_t FileType = 1;
    int32_t FileFormat = 1;
    bool BitsEnabled = true;   // a compressed format chooses its own bits
};
// The settings of a fixed item (0 .. RecorderFixedFormatCount - 1).
TRecorderFormat RecorderFixedFormat(int aItem);
// The fixed item FileType and FileFormat select; none for the document's buffer (0) and for a
// codec plug-in's type.
std::optional<int> RecorderFixedFormatItem(int32_t aFileType, int32_t aFileFormat);
// The number before Unit ("hz", "bit") in an item's lower-cased text ("44100 Hz" -> 44100).
std::optional<int> RecorderItemNumber(const std::string& aItem, const std::string& aUnit);
