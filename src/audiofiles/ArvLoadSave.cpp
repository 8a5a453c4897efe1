/*
 * Turns audio files into open documents and writes ranges of documents back to files. On the way
 * in, OpenAudioFile resets the document, chooses a loader from the extension or stream address,
 * and copies rate, width, channels, length and tags from it. On the way out, SaveAudioFileRun has
 * CreateAudioSaver pick and configure a saver, then passes frames from a loader or the document's
 * store to it through the plain or the resampling loop. CreateAudioSaver must run first, because
 * it writes the rates and the Resample flag into the shared TWavSaveOptions that decide which loop
 * runs. The samples go to a temporary file, which takes the target's place, or feeds the external
 * encoder, after the saver is closed.
 */
#include "audiofiles/ArvLoadSave.h"

#include "audiofiles/ArvLoadSaveExtern.h"
#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/LoadedFormat.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavLoadAVI.h"
#include "audiofiles/WavLoadArvAdPcm.h"
#include "audiofiles/WavLoadArvPlugin.h"
#include "audiofiles/WavLoadArvZOD.h"
#include "audiofiles/WavLoadRiffACM.h"
#include "audiofiles/WavLoadRiffFloat.h"
#include "audiofiles/WavLoadMP3.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavLoadStreamMP3Http.h"
#include "audiofiles/WavSaveArvAdPcm.h"
#include "audiofiles/WavSaveArvPlugin.h"
#include "audiofiles/WavSaveArvZOD.h"
#include "audiofiles/WavSaveMP3.h"
#include "audiofiles/WavSaveRiffACM.h"
#include "audiofiles/WavSaveRiffFloat.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "platform/SaveBeside.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/StreamUrl.h"
#include "samplestore/WavTmp.h"
#include "dsp/WavResample.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

std::string UpperExtension(const std::string& aFileName)
{
    // A name without an extension gives an empty string, which matches none of the built-in kinds.
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // such as bytes of accented letters.
    std::string ext = fs::path(aFileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext.substr(0, 7);
}

namespace {

// The loaders of RIFF WAVE files, tried in turn: integer PCM, float, then the codecs.
std::unique_ptr<TWavLoad> OpenWave(const std::string& aFileName, TWav& aWav, int8_t& aResult, std::string& aWhy)
{
    // The loaders that fail stay alive until the end, because WrongKind and ErrorText of all three
    // decide which reason is reported. FileFormat is left alone for PCM: OpenAudioFile has already
    // set it to 1.
    auto pcm = std::make_unique<TWavLoadRiffPCM>();
    if (pcm->Open(aFileName)) {
        // This ends the search: once the PCM loader has opened an extensible file with another
        // sub-format, the float and codec loaders are not tried, and the caller gets a result code
        // of its own.
        if (pcm->Extensible() && pcm->SubFormat() != WaveFormatPcm) {
            aResult = OpenUnsupportedExtensible;
            aWhy = aFileName + ": holds an extensible format that is not PCM";
            return nullptr;
        }
        aWhy = pcm->ErrorText();   // what is wrong with a file that opened in part
        return pcm;
    }
    auto flt = std::make_unique<TWavLoadRiffFloat>();
    if (flt->Open(aFileName)) {
        aWav.FileFormat = flt->FormatType();
        aWav.Float = true;
        aWhy = flt->ErrorText();
        return flt;
    }
    auto acm = std::make_unique<TWavLoadRiffACM>();
    if (acm->Open(aFileName)) {
        aWav.FileFormat = acm->FormatType();
        aWhy = acm->ErrorText();
        return acm;
    }
    // The reason of the loader whose kind the file is; a file no loader takes is the codecs' case.
    aWhy = !pcm->WrongKind() ? pcm->ErrorText() : !flt->WrongKind() ? flt->ErrorText() : acm->ErrorText();
    aResult = OpenNoLoader;
    return nullptr;
}

// The tags of a file whose kind carries them become the document's.
void TakeTags(TWav& aWav, const TMP3ID3v1& aID3v1, const TMP3ID3v2& aID3v2)
{
    // HasTags says that the kind of file can carry tags, not that this file holds some. It is set
    // even when the document has no tag objects to copy into.
    aWav.HasTags = true;
    if (aWav.ID3v1)
        aWav.ID3v1->Assign(aID3v1);
    if (aWav.ID3v2)
        aWav.ID3v2->Assign(aID3v2);
}

// The loader of an ".arv" payload format; none for a format this program cannot read.
std::unique_ptr<TWavLoadArv> NewArvLoader(int32_t aFormat)
{
    switch (aFormat) {
    case ArvFormatPcm:
        return std::make_unique<TWavLoadArvPcm>();
    case ArvFormatAdpcm:
        return std::make_unique<TWavLoadArvAdPcm>();
    case ArvFormatZod:
        return std::make_unique<TWavLoadArvZOD>();
    default:
        return nullptr;
    }
}

}   // namespace

// Opened as PCM, and again with the loader of its payload when the header names another format.
std::unique_ptr<TWavLoadArv> OpenArvFile(const std::string& aFileName, std::string& aWhy)
{
    // The first attempt doubles as a probe: a PCM loader that fails with WrongKind still reports
    // the payload format from the header, and that selects the second loader. Any other failure
    // keeps the PCM loader and its error text.
    std::unique_ptr<TWavLoadArv> loader = NewArvLoader(ArvFormatPcm);
    if (!loader->Open(aFileName) && loader->WrongKind()) {
        // Read before the assignment below, which destroys the probing loader.
        const int32_t format = loader->HeaderFormat();
        loader = NewArvLoader(format);
        if (!loader) {
            aWhy = aFileName + ": holds audio of format " + std::to_string(format) + ", which this program cannot read";
            return nullptr;
        }
        // The result can be ignored because IsOpen is asked below, the same way for the first and
        // the second loader.
        loader->Open(aFileName);
    }
    aWhy = loader->ErrorText();   // also what is wrong with a file that opened in part
    if (!loader->IsOpen())
        return nullptr;
    return loader;
}

namespace {

// An ".arv" file with the loader of its payload; tags are copied on success.
std::unique_ptr<TWavLoad> OpenArv(const std::string& aFileName, TWav& aWav, std::string& aWhy)
{
    // Set before the attempt, so a document whose file is refused still has the container code of
    // its kind.
    aWav.FileType = FileTypeArv;
    std::unique_ptr<TWavLoadArv> loader = OpenArvFile(aFileName, aWhy);
    if (!loader)
        return nullptr;
    aWav.FileFormat = loader->FormatType();
    TakeTags(aWav, loader->ID3v1(), loader->ID3v2());
    // Bitrate and VbrMode are filled for the ZOD payload alone. For PCM and ADPCM they keep the
    // zeros that OpenAudioFile set.
    if (const TLoadedFormat loaded = DescribeLoadedFormat(loader.get()); loaded.Kind == TLoadedFormatKind::ArvZOD) {
        aWav.Bitrate = loaded.Bitrate;
        aWav.VbrMode = loaded.VBR ? 4 : 0;
    }
    return loader;
}

// A file of the codec plug-in that claims its extension; the plug-in's description says whether
// such files carry tags.
std::unique_ptr<TWavLoad> OpenPlugin(const std::string& aFileName, const std::string& aExt, TWav& aWav,
                                     std::string& aWhy)
{
    // This is the last branch of OpenAudioFile, so an extension that no plug-in claims is one that
    // nothing here reads.
    TArvPluginManager& plugins = CodecPluginManager();
    const int index = plugins.IndexOfExtension(aExt);
    if (index < 0) {
        aWhy = aFileName + ": no loader reads files of this kind";
        return nullptr;
    }
    const TArvPluginManagerInfo& info = plugins.GetInfo(index);
    aWav.FileType = info.FileType;
    aWav.FileFormat = 1;
    std::unique_ptr<TWavLoadArvPlugin> loader = info.CreateLoader();
    if (!loader->Open(aFileName)) {
        aWhy = loader->ErrorText();
        return nullptr;
    }
    aWhy = loader->ErrorText();   // what is wrong with a file that opened in part
    TakeTags(aWav, loader->ID3v1(), loader->ID3v2());
    // Must follow TakeTags, which sets HasTags to true; the plug-in's own description has the last
    // word.
    aWav.HasTags = info.SongInfo;
    aWav.Bitrate = loader->BitRate();
    aWav.VbrMode = loader->VBR() ? 4 : 0;
    return loader;
}

// The saver of an enabled codec plug-in with that FileType, with the document's tags.
std::unique_ptr<TWavSave> NewPluginSaver(int32_t aFileType, const TWav* aWav)
{
    // Looks the plug-in up by the document's FileType, where OpenPlugin looks it up by extension.
    // A negative index gives no saver, which SaveAudioFileRun reports as a failure without a
    // message.
    TArvPluginManager& plugins = CodecPluginManager();
    const int index = plugins.IndexOfFormat(aFileType);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TWavSaveArvPlugin> saver = plugins.GetInfo(index).CreateSaver();
    if (aWav && aWav->ID3v1)
        saver->ID3v1().Assign(*aWav->ID3v1);
    if (aWav && aWav->ID3v2)
        saver->ID3v2().Assign(*aWav->ID3v2);
    return saver;
}

// Whole percent, rounded and held to 0..100. The block loops pass a total one smaller than the
// frame count, so the last report can exceed it: 2 frames done of a total of 1 would be 200 and is
// cut to 100. A range of one frame has total 0, which is raised to 1 to avoid dividing by zero.
int PercentOf(int64_t aDone, int64_t aTotal)
{
    return int(
        std::clamp<double>(std::nearbyint(100.0 * double(aDone) / double(std::max<int64_t>(aTotal, 1))), 0, 100));
}

std::string WriteFailureReason(const TWavSave& aSaver)
{
    // The fallback text matters because a failed save with an empty reason means that there was
    // nothing to save.
    return aSaver.ErrorText().empty() ? "the file cannot be written" : aSaver.ErrorText();
}

// Writes Count frames in pieces of at most 8,192.
bool WriteFrames(TWavSave& aSaver, const TStereoSample* aFrames, int64_t aCount, std::string& aWhy)
{
    // 20,000 frames go out as 8,192, 8,192 and 3,616. A count of 0 writes nothing and succeeds,
    // which the resampling loop relies on when the converter takes input but yields no output yet.
    constexpr int64_t Piece = 8192;
    for (int64_t at = 0; at < aCount; at += Piece)
        if (!aSaver.WriteSamples(aFrames + at, std::min(Piece, aCount - at))) {
            aWhy = WriteFailureReason(aSaver);
            return false;
        }
    return true;
}

// Frames Start .. Start + Count - 1 of the store, one by one; a mono document keeps its left side.
void StoreFrames(TWav& aWav, int64_t aStart, int64_t aCount, TStereoSample* aFrames)
{
    for (int64_t i = 0; i < aCount; ++i) {
        aFrames[i] = aWav.Store->GetFrame(aStart + i);
        if (!aWav.Stereo)
            aFrames[i].Right = aFrames[i].Left;
    }
}

std::string SourceReadReason(int64_t aFrame) { return "the source cannot be read at frame " + std::to_string(aFrame); }

// The MP3 encoder settings of the save dialog, else of the settings (the bit rate halved for mono).
TWavSaveMP3Settings MP3SettingsOf(const TCfg& aCfg, const TWavSaveOptions* aOptions, bool aStereo)
{
    // NewMP3Saver and SaveBitrate both take their settings from here, so the rate that is
    // announced is the rate that is written.
    TWavSaveMP3Settings s;
    if (aOptions && aOptions->MP3Set) {
        // The values are listed in the member order of TWavSaveMP3Settings. The dialog's bit rate
        // is taken as it is, even for mono, while a stored setting of 192 becomes 96 for mono.
        // Quality is clamped before the cast so that it stays within 0..3.
        s = {aOptions->Bitrate,
             aOptions->CRC,
             aOptions->VBR,
             aOptions->VBRQuality,
             aOptions->VBRMaxBitrate,
             aOptions->JointStereo,
             aOptions->AutoFrequency,
             aOptions->ResampleFrequency,
             TWavSaveMP3Quality(std::clamp(aOptions->Quality, 0, 3))};
    } else {
        s = MP3SaverSettings(aCfg.MP3Encoder);
        if (!aStereo)
            s.Bitrate /= 2;
    }
    return s;
}

// The MP3 saver with the encoder settings and the document's tags.
std::unique_ptr<TWavSave> NewMP3Saver(const TCfg& aCfg, const TWav* aWav, const TWavSaveOptions* aOptions, bool aStereo)
{
    auto saver = std::make_unique<TWavSaveMP3>();
    saver->Settings() = MP3SettingsOf(aCfg, aOptions, aStereo);
    if (aWav && aWav->ID3v1)
        saver->ID3v1().Assign(*aWav->ID3v1);
    if (aWav && aWav->ID3v2) {
        // Assign replaces the whole tag, so the encoder name is filled in afterwards, and only
        // where the document has none.
        saver->ID3v2().Assign(*aWav->ID3v2);
        if (saver->ID3v2().EncodedBy().empty())
            saver->ID3v2().SetEncodedBy("LAME");
    }
    return saver;
}

// The codec's setting; a mono file gets half the stereo rate.
int32_t ZodKbps(const TCfg& aCfg, bool aStereo) { return aStereo ? aCfg.kbps : aCfg.kbps / 2; }

// The ZOD saver with the codec's settings.
std::unique_ptr<TWavSaveArv> NewZodSaver(const TCfg& aCfg, bool aStereo)
{
    auto zod = std::make_unique<TWavSaveArvZOD>();
    // The rate goes through ZodKbps, as in SaveBitrate: a setting of 128 gives 128 for stereo and
    // 64 for mono.
    zod->SetkBitrate(ZodKbps(aCfg, aStereo));
    zod->SetLowpassFilter(aCfg.Lowpass);
    zod->SetVBR(aCfg.VBR);
    zod->SetFullRate(aCfg.FullRate);
    return zod;
}

// The saver of an ".arv" payload format with the document's tags; none for a format it has no
// saver for.
std::unique_ptr<TWavSave> NewArvSaver(int32_t aFormat, const TWav* aWav, const TCfg& aCfg, bool aStereo)
{
    std::unique_ptr<TWavSaveArv> saver;
    if (aFormat == ArvFormatPcm)
        saver = std::make_unique<TWavSaveArvPcm>();
    else if (aFormat == ArvFormatAdpcm)
        saver = std::make_unique<TWavSaveArvAdPcm>();
    else if (aFormat == ArvFormatZod)
        saver = NewZodSaver(aCfg, aStereo);
    else
        return nullptr;
    if (aWav && aWav->ID3v1)
        saver->ID3v1().Assign(*aWav->ID3v1);
    if (aWav && aWav->ID3v2) {
        TMP3ID3v2& tag = saver->ID3v2();
        tag.Assign(*aWav->ID3v2);
        // The program signs a tag only when it is enabled and already holds something. Without
        // these tests a document with an empty tag would gain one that contains nothing but the
        // signature.
        if (tag.Enabled() && !tag.IsEmpty() && tag.EncodedBy().empty())
            tag.SetEncodedBy("Aurivestra");
    }
    return saver;
}

}   // namespace

int8_t OpenAudioFile(const std::string& aFileName, TWav& aWav, std::unique_ptr<TWavLoad>& aLoader, std::string* aWhy)
{
    std::error_code ec;
    const bool stream = IsStreamAddress(aFileName);
    // Stream addresses skip the disk test. The overload with an error code reports a path that
    // cannot be examined as not a regular file instead of throwing.
    if (!stream && !fs::is_regular_file(aFileName, ec)) {
        if (aWhy)
            *aWhy = aFileName + ": not found";
        return OpenFileNotFound;
    }
    // From here on the old document state is given up, whatever the outcome. The early return
    // above must stay ahead of this line, since it promises to leave the document and its loader
    // untouched.
    aLoader.reset();
    aWav.Bitrate = 0;
    aWav.VbrMode = 0;
    if (aWav.ID3v1)
        aWav.ID3v1->Clear();
    if (aWav.ID3v2)
        aWav.ID3v2->Clear();
    aWav.HasTags = aWav.TagsModified = aWav.Modified = false;
    aWav.FileName.clear();
    aWav.Position = aWav.NumSamples = 0;
    aWav.FileType = FileTypeRiff;
    aWav.FileFormat = 1;
    aWav.Float = false;

    // The default for every failure below; OpenWave is the one helper that can change it. It is
    // returned only when no loader results.
    int8_t result = OpenNoLoader;
    std::string why;
    const std::string ext = UpperExtension(aFileName);
    if (stream) {
        // A stream's document keeps no container of its own until it is saved.
        aWav.FileType = 0;
        aWav.FileFormat = TWavLoadMP3::FormatMP3;
        auto http = std::make_unique<TWavLoadStreamMP3Http>();
        if (http->Open(aFileName))
            aLoader = std::move(http);
        else
            why = http->ErrorText();
    } else if (ext == ".WAV") {
        aLoader = OpenWave(aFileName, aWav, result, why);
    } else if (ext == ".ARV") {
        aLoader = OpenArv(aFileName, aWav, why);
    } else if (ext == ".AVI") {
        aWav.FileType = FileTypeAvi;
        auto avi = std::make_unique<TWavLoadAVI>();
        const bool opened = avi->Open(aFileName);
        why = avi->ErrorText();   // also where a file that opened is damaged
        if (opened)
            aLoader = std::move(avi);
    } else if (ext == ".MP3" || ((ext == ".MP2" || ext == ".MP1") && CodecPluginManager().IndexOfExtension(ext) < 0)) {
        // Files with the extensions MP2 and MP1 come here only when no plug-in claims them; an MP3
        // file comes here regardless of plug-ins.
        aWav.FileType = FileTypeMP3;
        aWav.FileFormat = TWavLoadMP3::FormatMP3;
        auto mp3 = std::make_unique<TWavLoadMP3>();
        const bool opened = mp3->Open(aFileName);
        why = mp3->ErrorText();   // also where a file that opened is damaged
        if (opened) {
            TakeTags(aWav, mp3->ID3v1(), mp3->ID3v2());
            aWav.Bitrate = mp3->Bitrate();
            aWav.VbrMode = mp3->VBR() ? 4 : 0;
            aLoader = std::move(mp3);
        }
    } else {
        aLoader = OpenPlugin(aFileName, ext, aWav, why);
    }
    // The rest of a longer file would read as silence, and a save would write that silence.
    if (aLoader && !stream && aLoader->NumSamples() > WavTmpMaxFrames) {
        // The loader did open, so its reason is replaced and it is dropped. The code below then
        // treats the file like one that could not be opened. Streams are exempt because their
        // length is still growing.
        why = aFileName + " is too long: " + WavTmpLimitReason(aLoader->Frequency());
        aLoader.reset();
        result = OpenNoLoader;
    }
    // On failure FileName is still empty and NumSamples still 0 from the reset above, as they are
    // filled in only past this point.
    if (!aLoader) {
        if (aWhy)
            *aWhy = why;
        return result;
    }
    aWav.FileName = aFileName;
    aWav.Frequency = aLoader->Frequency();
    aWav.BitsPerSample = aLoader->BitsPerSample();
    aWav.Stereo = aLoader->Stereo();
    aWav.NumSamples = aLoader->NumSamples();
    aWav.Position = 0;
    // A stream has no file on disk, so its loader supplies the size. If the size of a file cannot
    // be read, file_size returns its largest value instead of throwing, and the conversion makes
    // that -1.
    aWav.FileSize = stream ? aLoader->GetFileSize() : int64_t(fs::file_size(aFileName, ec));
    if (aWhy)
        *aWhy = why;
    return OpenOk;
}

int32_t SaveBitrate(int32_t aFileType, int32_t aFileFormat, const TCfg& aCfg, const TWavSaveOptions* aOptions,
                    bool aStereo)
{
    // With VBR or FullRate the configured rate is no upper bound, hence 0. Otherwise a setting of
    // 128 gives 64 for a mono file.
    if (aFileType == FileTypeArv && aFileFormat == ArvFormatZod)
        return aCfg.VBR || aCfg.FullRate ? 0 : ZodKbps(aCfg, aStereo);
    if (aFileType == FileTypeMP3) {
        const TWavSaveMP3Settings s = MP3SettingsOf(aCfg, aOptions, aStereo);
        // With a variable rate the ceiling counts, not the nominal rate.
        return s.VBR ? s.VBRMaxBitrate : s.Bitrate;
    }
    return 0;
}

std::unique_ptr<TWavSave> CreateAudioSaver(int32_t aFileType, int32_t aFileFormat, bool aForce16, const TCfg& aCfg,
                                           const TWav* aWav, TWavSaveOptions* aOptions,
                                           const TWavSaveDialogDitherOptions* aDither)
{
    // The document's own properties win over the settings; the settings serve when there is no
    // document.
    const bool stereo = aWav ? aWav->Stereo : aCfg.Stereo;
    // Cleared before any return, so that a true left by an earlier save with the same options
    // cannot send this one through the resampler. Only the PCM options branch below sets it again.
    if (aOptions)
        aOptions->Resample = false;
    const bool plugin = aFileType >= FileTypeFirstPlugin;
    // Codes without a saver end here: 5 (AVI) can be opened but not written, and 6 and 7 lie below
    // the first plug-in code.
    if (aFileType != FileTypeRiff && aFileType != FileTypeArv && aFileType != FileTypeMP3 &&
        aFileType != FileTypeMP3Extern && !plugin)
        return nullptr;

    const bool riff = aFileType == FileTypeRiff;
    const bool arv = aFileType == FileTypeArv;
    const bool mp3 = aFileType == FileTypeMP3;
    // The external encoder reads 16-bit PCM (or the width the PCM options set), never a codec.
    const bool encoderInput = aFileType == FileTypeMP3Extern;
    // PCM options apply to RIFF files and to the input of the external encoder, and are ignored
    // for the other containers.
    const bool pcmSet = !mp3 && !arv && !plugin && aOptions && aOptions->PCMSet;
    const bool useACM = riff && aOptions && aOptions->UseACM;
    // Float output is chosen in three ways: the format asks for it, the PCM options name it
    // directly or as an extensible sub-format, or an extensible file is written from a float
    // document without PCM options. It takes precedence over a codec.
    const bool isFloat = riff && (aFileFormat == WaveFormatIeeeFloat ||
                                  (pcmSet && (aOptions->PCMFormat.FormatTag == WaveFormatIeeeFloat ||
                                              ExtensibleSubFormat(aOptions->PCMFormat) == WaveFormatIeeeFloat)) ||
                                  (!pcmSet && aFileFormat == WaveFormatExtensible && aWav && aWav->Float));
    std::unique_ptr<TWavSave> saver;
    if (arv) {
        saver = NewArvSaver(aFileFormat, aWav, aCfg, stereo);
        if (!saver)
            return nullptr;
    } else if (mp3) {
        saver = NewMP3Saver(aCfg, aWav, aOptions, stereo);
    } else if (plugin) {
        saver = NewPluginSaver(aFileType, aWav);
        if (!saver)
            return nullptr;
    } else if (isFloat) {
        saver = std::make_unique<TWavSaveRiffFloat>();
    } else if (useACM) {
        saver = std::make_unique<TWavSaveRiffACM>();   // its format is set last, below
    } else {
        saver = std::make_unique<TWavSaveRiffPcm>();
    }

    const int32_t rate = aWav ? aWav->Frequency : aCfg.Frequency;
    // Both rates start equal, meaning no conversion; the target changes only when PCM options name
    // another rate.
    if (aOptions)
        aOptions->SourceRate = aOptions->TargetRate = rate;
    // True for the other containers as well, since useACM can be set only for RIFF.
    const bool uncompressed = !useACM || isFloat;
    if (uncompressed && pcmSet) {
        const TWaveFormat& pcm = aOptions->PCMFormat;
        const bool extensible = pcm.FormatTag == WaveFormatExtensible;
        // An extensible record's valid bits are the sample width; its bits are the container.
        const int valid = extensible && pcm.Extra.size() >= 2 ? pcm.Extra[0] | pcm.Extra[1] << 8 : 0;
        // The valid bits are the first two extra bytes, low byte first: 24 and 0 give 24 bits even
        // if the container is 32 wide. When they are missing or 0 the container width is used, and
        // a width below 8 becomes 16.
        const int bits = valid > 0 ? valid : pcm.BitsPerSample;
        saver->SetFrequency(int32_t(pcm.SamplesPerSec));
        saver->SetStereo(pcm.Channels > 1);
        saver->SetBitsPerSample(bits < 8 ? 16 : bits);
        saver->SetExtensible(extensible);
        // The saver already has the new rate, so the frames must be converted to match. A document
        // at 48,000 with options at 44,100 gives Resample true, SourceRate 48,000 and TargetRate
        // 44,100.
        aOptions->Resample = rate != int32_t(pcm.SamplesPerSec);
        aOptions->TargetRate = int32_t(pcm.SamplesPerSec);
    } else {
        saver->SetExtensible(aCfg.ExtensibleFormat || aFileFormat == WaveFormatExtensible);
        saver->SetFrequency(rate);
        saver->SetStereo(stereo);
        int bits = aWav ? aWav->BitsPerSample : aCfg.Bits;
        // Force16 raises narrow widths and leaves wide ones: 12 becomes 16, 24 stays 24. For the
        // own container the width is then rounded up to whole bytes, so 20 becomes 27 / 8 * 8 =
        // 24, with 32 as the limit.
        if (bits < 8 || (aForce16 && bits < 16) || encoderInput)
            bits = 16;
        // The container's PCM has whole bytes: a width between them takes the next one.
        if (arv)
            bits = std::min(32, (bits + 7) / 8 * 8);
        saver->SetBitsPerSample(bits);
    }
    // The same condition that created the codec saver above, so the cast below fits the object. It
    // also implies that aOptions is given, because useACM requires it. Keep the two conditions in
    // step.
    if (useACM && !isFloat) {
        // The codec format decides the file's rate and channels, whatever was set above.
        static_cast<TWavSaveRiffACM&>(*saver).SetFormat(int32_t(aOptions->ACMSourceFormat.SamplesPerSec),
                                                        &aOptions->ACMFormat);
    }
    saver->SetWindowsWriteCache(aCfg.WindowsWriteCache);
    // Without dither options the saver keeps its own defaults.
    if (aDither) {
        saver->SetDither(aDither->Enabled);
        saver->SetDitherNoiseShaping(aDither->NoiseShaping);
        saver->SetDitherNoiseType(aDither->NoiseType);
    }
    return saver;
}

namespace {

// Must stay a power of two, because the loops round down with a mask, and must match the shift by
// 16 that turns a frame position into a block number for ReadBlock.
constexpr int64_t SaveBlock = 65536;

// The loader's 16-bit samples into a saver that takes them as they are, reported as the float
// blocks are.
TTaskResult WritePcm16RangeToSaver(TWavSave& aSaver, TWavLoad& aLoader, int64_t aStart, int64_t aStop,
                                   TProgressSink& aSink)
{
    // Serves the percentage only; the blocks of this loop start at aStart, aligned or not.
    const int64_t blockStart = aStart & ~(SaveBlock - 1);
    for (int64_t pos = aStart; pos <= aStop;) {
        const int64_t end = std::min(aStop + 1, pos + SaveBlock);
        while (pos < end) {
            // The loader may hand over fewer samples than asked for, so the inner loop repeats
            // until the block is complete. An empty span before the end of the range counts as a
            // read error.
            const std::span<const int16_t> samples = aLoader.ReadPcm16(end - pos);
            if (samples.empty())
                return TTaskResult::Failed(SourceReadReason(pos));
            if (!aSaver.WritePcm16(samples))
                return TTaskResult::Failed(WriteFailureReason(aSaver));
            // Two samples, left and right, make one frame.
            pos += int64_t(samples.size() / 2);
        }
        if (!aSink.Report({{}, pos - 1, PercentOf(pos - blockStart, aStop - blockStart)}))
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}

}   // namespace

TTaskResult WriteRangeToSaver(TWavSave& aSaver, TWavLoad* aLoader, TWav& aWav, int64_t aStart, int64_t aStop,
                              TProgressSink& aSink)
{
    if (!aLoader && !aWav.Store)
        return TTaskResult::Failed("the document has no samples");
    // The direct path needs both sides to agree: a loader that has 16-bit samples and a saver that
    // accepts them unchanged.
    if (aLoader && aLoader->HasPcm16() && aSaver.TakesPcm16())
        return WritePcm16RangeToSaver(aSaver, *aLoader, aStart, aStop, aSink);
    const int64_t blockStart = aStart & ~(SaveBlock - 1);
    std::vector<TStereoSample> frames(static_cast<size_t>(SaveBlock));
    std::string why;
    int64_t pos = aStart;
    // ReadBlock delivers whole blocks, so a store range that begins inside one is first brought to
    // a block boundary. For 70,000..200,000 the block starts at 65,536, this step writes the
    // 61,072 frames up to 131,071, and the loop continues at 131,072. A loader reads from where it
    // stands and needs no alignment.
    if (!aLoader && pos != blockStart) {
        // The frames up to the end of the first block, one by one.
        const int64_t end = std::min(aStop, blockStart + SaveBlock - 1);
        StoreFrames(aWav, pos, end - pos + 1, frames.data());
        if (aWav.Store->Aborted())
            return TTaskResult::Failed(WavTmpAbortedReason);
        if (!WriteFrames(aSaver, frames.data(), end - pos + 1, why))
            return TTaskResult::Failed(why);
        pos = end + 1;
    }
    while (pos <= aStop) {
        // The last block may be shorter than the buffer: in the example above the loop writes
        // 65,536 and then 3,393 frames.
        int64_t count = std::min(SaveBlock, aStop - pos + 1);
        if (aLoader) {
            // A short read is accepted here, since pos advances by what actually came; only an
            // empty one fails.
            count = aLoader->ReadSamples(frames.data(), count);
            if (count <= 0)
                return TTaskResult::Failed(SourceReadReason(pos));
        } else {
            // Fills the buffer with a full block, of which only the first count frames are
            // written. pos is a multiple of 65,536 here, because every store block but the last is
            // written whole.
            aWav.Store->ReadBlock(int32_t(pos >> 16), frames.data());
            // The block read as silence: nothing of it may reach the file.
            if (aWav.Store->Aborted())
                return TTaskResult::Failed(WavTmpAbortedReason);
            if (!aWav.Stereo)
                for (int64_t i = 0; i < count; ++i)
                    frames[size_t(i)].Right = frames[size_t(i)].Left;
        }
        if (!WriteFrames(aSaver, frames.data(), count, why))
            return TTaskResult::Failed(why);
        pos += count;
        // The sink's answer is the way to cancel, so a cancellation takes effect between blocks.
        if (!aSink.Report({{}, pos - 1, PercentOf(pos - blockStart, aStop - blockStart)}))
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}

TTaskResult WriteResampledRangeToSaver(TWavSave& aSaver, TWavLoad* aLoader, TWav& aWav, int64_t aStart, int64_t aStop,
                                       int32_t aTargetRate, int32_t aSourceRate, TProgressSink& aSink)
{
    if ((!aLoader && !aWav.Store) || aTargetRate < 1 || aSourceRate < 1)
        return TTaskResult::Failed("nothing to resample");
    const int64_t total = aStop - aStart + 1;
    // The length the output should have: 96,000 frames from 48,000 to 44,100 give 88,200. It sets
    // how much is flushed at the end.
    const auto expected = int64_t(std::nearbyint(double(aTargetRate) / double(aSourceRate) * double(total)));
    TWavResample resample;
    // Channels follow the saver rather than the document, since the PCM options may have changed
    // them.
    resample.SetStereo(aSaver.Stereo());
    resample.SetFromFrequency(aSourceRate);
    resample.SetToFrequency(aTargetRate);
    resample.Init();
    std::vector<TStereoSample> in(1024), out(32768);
    int64_t written = 0;
    std::string why;
    // Feeds frames to the converter until it has taken them all. One call may use only part of the
    // input, for instance when the output buffer is full, so the span is shortened by what was
    // used. written counts output frames, not input frames.
    auto convert = [&](std::span<const TStereoSample> aFrames) {
        while (!aFrames.empty()) {
            int64_t used = 0;
            const int64_t n = resample.Process(aFrames, out, &used);
            if (!WriteFrames(aSaver, out.data(), n, why))
                return false;
            written += n;
            aFrames = aFrames.subspan(size_t(used));
        }
        return true;
    };
    for (int64_t pos = aStart; pos <= aStop;) {
        const int64_t n = std::min<int64_t>(1024, aStop - pos + 1);
        if (aLoader) {
            // Unlike the plain loop, this one treats a short read as an error.
            if (aLoader->ReadSamples(in.data(), n) != n)
                return TTaskResult::Failed(SourceReadReason(pos));
        } else {
            // Frames are fetched singly here, so the 1,024-frame pieces need not line up with the
            // store's blocks.
            StoreFrames(aWav, pos, n, in.data());
            if (aWav.Store->Aborted())
                return TTaskResult::Failed(WavTmpAbortedReason);
        }
        if (!convert(std::span(in).first(size_t(n))))
            return TTaskResult::Failed(why);
        pos += n;
        if (!aSink.Report({{}, pos - 1, PercentOf(pos - aStart, total)}))
            return TTaskResult::Cancelled();
    }
    // Silence flushes what the converter still holds, up to the length the rates call for.
    const TStereoSample silence{0, 0};
    // One silent frame at a time keeps the overshoot past the expected length small. The second
    // condition ends the loop even if the converter yields nothing: with 100 frames missing at
    // 48,000 to 44,100, at most (100 + 16) * (1 + 2) = 348 frames are fed.
    for (int64_t fed = 0; written < expected && fed < (expected - written + 16) * (aSourceRate / aTargetRate + 2);
         ++fed)
        if (!convert(std::span(&silence, 1)))
            return TTaskResult::Failed(why);
    return TTaskResult::Done();
}

TTaskResult SaveAudioFileRun(const TSaveRequest& aRequest, TProgressSink& aSink)
{
    if (!aRequest.Wav || !aRequest.Cfg || aRequest.Stop < aRequest.Start || aRequest.Start < 0)
        return TTaskResult::Failed({});   // nothing to save: no message
    TWav& wav = *aRequest.Wav;
    // The writing loops read the loader from its current position, so it has to stand at Start
    // before they run.
    if (aRequest.Loader)
        aRequest.Loader->SetPosition(aRequest.Start);
    std::unique_ptr<TWavSave> saver = CreateAudioSaver(aRequest.FileType, aRequest.FileFormat, aRequest.Force16,
                                                       *aRequest.Cfg, &wav, aRequest.Options, aRequest.Dither);
    if (!saver)
        return TTaskResult::Failed({});   // no saver for this container and format: no message
    if (aRequest.FileType >= FileTypeFirstPlugin) {
        // Checked before a temporary file is reserved, so a document too long for the plug-in's
        // format is refused without touching the disk.
        const int64_t frames = aRequest.Stop - aRequest.Start + 1;
        const TWavSaveOptions* options = aRequest.Options;
        const int64_t written = options && options->Resample && options->SourceRate > 0
                                    ? frames * options->TargetRate / options->SourceRate + 1
                                    : frames;
        if (std::string why = TWavSaveArvPlugin::SizeLimitReason(written, saver->Stereo(), saver->BitsPerSample());
            !why.empty())
            return TTaskResult::Failed(why);
    }

    const fs::path target = ResolveSaveTarget(aRequest.FileName);
    const bool external = aRequest.FileType == FileTypeMP3Extern;
    std::string temp, why;
    if (!ReserveBeside(target, external ? ".wav" : "", temp, why))
        return TTaskResult::Failed(why);
    // Deletes the temporary file on every way out of this function, early returns and cancellation
    // included, unless Keep is called.
    TRemoveFileOnExit removeTemp(temp);
    // The external encoder has to read the finished file within this call, so a finisher given for
    // it is ignored.
    TFinishBeside* const finisher = external ? nullptr : aRequest.Finisher;
    saver->SetBackgroundWrites(finisher != nullptr);
    // Exactly one side brings the data to the disk: the saver when it closes, or the finisher
    // later.
    saver->SetSyncOnClose(!finisher);
    if (!saver->Open(temp))
        return TTaskResult::Failed(saver->ErrorText());
    // Read after CreateAudioSaver, which has filled in the flag and both rates through the same
    // pointer.
    const TWavSaveOptions* options = aRequest.Options;
    TTaskResult result = options && options->Resample
                             ? WriteResampledRangeToSaver(*saver, aRequest.Loader, wav, aRequest.Start, aRequest.Stop,
                                                          options->TargetRate, options->SourceRate, aSink)
                             : WriteRangeToSaver(*saver, aRequest.Loader, wav, aRequest.Start, aRequest.Stop, aSink);
    // Closing comes before Failed is asked, so that an error in the last writes still turns the
    // save into a failure. It also comes before the file is encoded, handed over or moved.
    saver->Close();
    if (result == TTaskOutcome::Done && saver->Failed())
        result = TTaskResult::Failed(saver->ErrorText());
    if (result == TTaskOutcome::Done && external) {
        result = RunExternMP3EncoderRun(temp, aRequest.FileName, wav, aRequest.Cfg->MP3Extern, aSink,
                                        aRequest.ExternNotStarted);
    } else if (result == TTaskOutcome::Done && finisher) {
        // The finisher receives the saver's file together with both paths. Keep follows because
        // the temporary file is now the finisher's concern; removing it here would take it away
        // before it reaches the target.
        finisher->Add(saver->TakeUnsyncedFile(), temp, target);
        removeTemp.Keep();
    } else if (result == TTaskOutcome::Done && ReplaceTarget(temp, target, why)) {
        removeTemp.Keep();
    } else if (result == TTaskOutcome::Done) {
        // Reached only when ReplaceTarget has failed and left its reason in why. Keep was not
        // called, so the temporary file is removed.
        result = TTaskResult::Failed(why);
    }
    if (result != TTaskOutcome::Done)
        return result;
    // The edits count as saved only on Done, so after a failure or cancellation the document
    // remains marked as modified. With a finisher this happens at the handover.
    wav.Modified = false;
    wav.TagsModified = false;
    return result;
}
