#pragma once
// The door between documents and files: opening a file with the loader its extension selects,
// creating the saver for a container and format, and writing a range of a document through it.
// Nothing here shows a window; SaveAudioFile (ArvLoadSaveWindow) runs the save under the
// progress window.
#include "audiofiles/DitherOptions.h"
#include "audiofiles/WavSave.h"
#include "platform/AudioCodecs.h"
#include "platform/TaskProgress.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"

#include <cstdint>
#include <memory>
#include <string>

struct TCfg;
class TFinishBeside;
class TWavLoadArv;

// Container codes of documents (FileType).
inline constexpr int32_t FileTypeRiff = 1;
inline constexpr int32_t FileTypeArv = 2;
inline constexpr int32_t FileTypeMP3 = 3;
inline constexpr int32_t FileTypeMP3Extern = 4;
inline constexpr int32_t FileTypeAvi = 5;
inline constexpr int32_t FileTypeFirstPlugin = 8;

// Results of OpenAudioFile.
inline constexpr int8_t OpenOk = 0;
inline constexpr int8_t OpenFileNotFound = -1;
inline constexpr int8_t OpenNoLoader = -2;
inline constexpr int8_t OpenUnsupportedExtensible = -3;

// What the save dialog chose; CreateAudioSaver fills in the rates and the resampling.
struct TWavSaveOptions {
    TWaveFormat ACMSourceFormat;   // its rate is the rate the codec is fed at
    TWaveFormat ACMFormat;         // the codec format
    bool UseACM = false;
    TWaveFormat PCMFormat;   // plain or extensible (with its sub-format) PCM or float
    bool PCMSet = false;
    int32_t Bitrate = 0;
    bool VBR = false;
    int32_t VBRQuality = 0;
    int32_t VBRMaxBitrate = 0;
    bool CRC = false;
    bool JointStereo = false;
    bool AutoFrequency = false;
    int32_t ResampleFrequency = 0;
    int32_t Quality = 0;
    bool MP3Set = false;
    int32_t SourceRate = 0;
    int32_t TargetRate = 0;
    bool Resample = false;
    bool Chosen = false;
};

// The extension of FileName with its dot, in upper case and cut to 7 characters.
std::string UpperExtension(const std::string& aFileName);

// Opens FileName with the loader its extension selects and fills Wav; an http:// or https://
// address opens as an MP3 stream whose length grows as it arrives. Returns OpenOk with
// Loader open, OpenFileNotFound (Wav and Loader untouched), OpenNoLoader or
// OpenUnsupportedExtensible (Loader none); a file longer than a sample store holds is refused as
// OpenNoLoader. Why, when given, receives the reason of a failure,
// or, with OpenOk, what is wrong with a damaged file that opened with the part it holds.
int8_t OpenAudioFile(const std::string& aFileName, TWav& aWav, std::unique_ptr<TWavLoad>& aLoader,
                     std::string* aWhy = nullptr);

// The own container's file FileName, open with the loader of its payload, which knows where its
// audio ends and whether a tag follows; none for a file it refuses. Why receives the reason of a
// refusal, or what is wrong with a damaged file that opened with the part it holds.
std::unique_ptr<TWavLoadArv> OpenArvFile(const std::string& aFileName, std::string& aWhy);

// A configured saver that is not open yet, or none when the container and format have no saver.
// Wav, Options and Dither may be absent; the settings give the defaults then.
std::unique_ptr<TWavSave> CreateAudioSaver(int32_t aFileType, int32_t aFileFormat, bool aForce16, const TCfg& aCfg,
                                           const TWav* aWav, TWavSaveOptions* aOptions,
                                           const TWavSaveDialogDitherOptions* aDither);

// The highest bit rate in kbit/s that a save of the container and format writes with the save
// dialog's Options (when given) or the settings: 0 for one that has no bit rate or can reach the
// codec's highest.
int32_t SaveBitrate(int32_t aFileType, int32_t aFileFormat, const TCfg& aCfg, const TWavSaveOptions* aOptions,
                    bool aStereo);

// The block loops of a save: frames Start..Stop of Loader (when given, positioned at Start
// already) or of Wav's store go to an open saver, reporting to Sink after each block. A store
// that closes after a storage error fails the save, as a saver's or a loader's error does.
TTaskResult WriteRangeToSaver(TWavSave& aSaver, TWavLoad* aLoader, TWav& aWav, int64_t aStart, int64_t aStop,
                              TProgressSink& aSink);
TTaskResult WriteResampledRangeToSaver(TWavSave& aSaver, TWavLoad* aLoader, TWav& aWav, int64_t aStart, int64_t aStop,
                                       int32_t aTargetRate, int32_t aSourceRate, TProgressSink& aSink);

// Everything a save needs besides its sink.
struct TSaveRequest {
    std::string FileName;
    TWavLoad* Loader = nullptr;     // the source, else Wav's store
    TWav* Wav = nullptr;            // always given
    int64_t Start = 0, Stop = -1;   // inclusive
    int32_t FileType = FileTypeRiff;
    int32_t FileFormat = 1;
    bool Force16 = false;
    const TCfg* Cfg = nullptr;
    TWavSaveOptions* Options = nullptr;
    const TWavSaveDialogDitherOptions* Dither = nullptr;
    // FileType 4: receives the encoder's command line when the program could not be started.
    std::string* ExternNotStarted = nullptr;
    // When given (not for FileType 4), the file is written from the saver's own thread, and put
    // on the disk and in the target's place by the finisher while the caller goes on: Done then
    // means written and handed over.
    TFinishBeside* Finisher = nullptr;
};

// The save without any window: the file is written beside the target and replaces it only when
// it is complete, so neither a failure nor a document that still reads from the target can lose
// what the target held. FileType 4 writes a private temporary WAV file beside the target, which
// the external encoder turns into the target and which is removed in every outcome. On Done, Wav's Modified and
// TagsModified are cleared. Failed without a reason: there was nothing to save (an empty range, or no saver for the
// container and format).
TTaskResult SaveAudioFileRun(const TSaveRequest& aRequest, TProgressSink& aSink);
