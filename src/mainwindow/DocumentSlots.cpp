/*
 * Holds a fixed array of document records and one player loader that they share.
 * LoadPlayerDocument gets a loader from OpenAudioFile, or from OpenCDTrack for a CD track name,
 * and derives the slot's format texts and the Streaming flag from it. The New, Empty and Close
 * methods bring a record back to an empty document. InitAll hands the shared tag keeper to the
 * records, as do the two New methods.
 */
#include "mainwindow/DocumentSlots.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/LoadedFormat.h"
#include "cdtools/WavLoadAspiCD.h"
#include "foundation/ArvCfgRecord.h"

namespace {

// A codec that FindAudioCodec does not know leaves the short text empty, while the long one still
// comes from the codec format.
TSlotFormatTexts FormatTextsOf(const TLoadedFormat& aFormat)
{
    if (aFormat.Kind == TLoadedFormatKind::RiffPcm || aFormat.Kind == TLoadedFormatKind::RiffFloat)
        return {aFormat.ExtensibleHeader ? "Extensible" : "", ""};
    if (!aFormat.CodecFormat)
        return {};
    TAudioCodecInfo codec;
    return {FindAudioCodec(aFormat.CodecFormat->Format.FormatTag, codec) ? codec.Name.substr(0, 32) : std::string(),
            aFormat.CodecFormat->Name.substr(0, 128)};
}

}   // namespace

bool IsCDTrackName(const std::string& aName)
{
    // The size test comes first so that index 3 exists. "CD1 Intro" passes, but "CD12 Intro" does
    // not, because its fourth character is a digit and not a blank.
    return aName.size() > 3 && aName[0] == 'C' && aName[1] == 'D' && aName[2] >= '0' && aName[2] <= '9' &&
           aName[3] == ' ';
}

TDocumentSlots::~TDocumentSlots()
{
    // Members are destroyed after the destructor body, so without this reset the loader would
    // outlive the FreeWav calls.
    playerLoader.reset();
    for (TWav& wav : records)
        FreeWav(wav);
}

void TDocumentSlots::InitAll(const TCfg& aCfg)
{
    Current = 0;
    for (TWav& wav : records)
        InitWav(&tags, wav, "", aCfg.Frequency, aCfg.Bits, aCfg.Stereo, aCfg.FileType, aCfg.FileFormat, true);
}

void TDocumentSlots::NewPlayerDocument(const TCfg& aCfg, const std::string& aName)
{
    ClosePlayerDocument();
    EditorMode = false;
    // Stays set until LoadPlayerDocument gets past its file-not-found check.
    NewDocumentPending = true;
    formatTexts.at(size_t(Current)) = {};
    TWav& wav = CurrentSlot();
    // Frequency, bits and channels come from the settings, but the file type is RIFF with format 1
    // whatever they say, unlike in InitAll.
    InitWav(&tags, wav, aName, aCfg.Frequency, aCfg.Bits, aCfg.Stereo, FileTypeRiff, 1, true);
    wav.Modified = wav.TagsModified = false;
}

// Leaves the player loader and the mode flags alone, unlike NewPlayerDocument.
void TDocumentSlots::NewEditorDocument(const TCfg& aCfg, const std::string& aName)
{
    formatTexts.at(size_t(Current)) = {};
    InitWav(&tags, CurrentSlot(), aName, aCfg.Frequency, aCfg.Bits, aCfg.Stereo, FileTypeRiff, 1, true);
}

int TDocumentSlots::LoadPlayerDocument(int aSlot, const std::string& aName, std::string* aWhy, float aCDVolume)
{
    // Slot checks the index, so a number outside 0 to 99 throws before anything has changed.
    TWav& wav = Slot(aSlot);
    const bool cdTrack = IsCDTrackName(aName);
    // The new loader waits in a local, so the previous one survives a name that is not found.
    std::unique_ptr<TWavLoad> loader;
    int code = OpenOk;
    if (!cdTrack) {
        code = OpenAudioFile(aName, wav, loader, aWhy);
        // A name that is not there has touched nothing: the document stays as it was.
        if (code == OpenFileNotFound)
            return code;
    }
    // For a CD track the local is null, so this closes the old loader before the disc is opened.
    playerLoader = std::move(loader);
    Streaming = false;
    NewDocumentPending = false;
    formatTexts.at(size_t(aSlot)) = {};
    if (cdTrack)
        code = OpenCDTrack(wav, aName, aWhy, aCDVolume);
    // Success also needs a loader with a usable frequency; otherwise it is turned into a failure
    // and takes the same cleanup.
    if (code == OpenOk && (!playerLoader || playerLoader->Frequency() < 1))
        code = OpenNoLoader;
    if (code != OpenOk) {
        // The previous document is gone with its loader: nothing may still show its name.
        playerLoader.reset();
        ResetWav(wav);
        wav.FileName.clear();
        return code;
    }
    const TLoadedFormat format = DescribeLoadedFormat(playerLoader.get());
    formatTexts.at(size_t(aSlot)) = FormatTextsOf(format);
    Streaming = format.Kind == TLoadedFormatKind::Stream;
    return OpenOk;
}

int TDocumentSlots::OpenCDTrack(TWav& aWav, const std::string& aName, std::string* aWhy, float aCDVolume)
{
    // On failure the disc goes with this local and the record is untouched here; the caller resets
    // it.
    auto disc = std::make_unique<TWavLoadAspiCD>();
    disc->SetVolume(aCDVolume);
    if (!disc->Open(aName)) {
        if (aWhy)
            *aWhy = disc->ErrorText();
        return LoadCDTrackNotAvailable;
    }
    aWav.FileType = FileTypeRiff;
    aWav.FileFormat = 1;
    aWav.FileName = aName;
    aWav.Stereo = true;
    aWav.BitsPerSample = 16;
    aWav.Frequency = disc->Frequency();
    aWav.NumSamples = disc->NumSamples();
    aWav.FileSize = disc->GetFileSize();
    aWav.Position = 0;
    aWav.Modified = aWav.TagsModified = aWav.HasTags = false;
    if (aWav.Tags)
        aWav.Tags->ResetTags(aWav.ID3v1.get(), aWav.ID3v2.get());
    aWav.Bitrate = aWav.VbrMode = 0;
    // Must follow the reads above, because disc is null once it has been moved.
    playerLoader = std::move(disc);
    return OpenOk;
}

// Works on the record alone; the player loader and the format texts stay as they are.
void TDocumentSlots::EmptySlot(int aSlot)
{
    TWav& wav = Slot(aSlot);
    wav.FileName.clear();
    wav.Modified = false;
    wav.TagsModified = false;
    wav.HasTags = false;
    if (wav.Store)
        wav.Store->Close();
    wav.NumSamples = 0;
    if (wav.Tags)
        wav.Tags->ResetTags(wav.ID3v1.get(), wav.ID3v2.get());
}

void TDocumentSlots::ClosePlayerDocument()
{
    playerLoader.reset();
    // The flag describes the loader just freed, so it is cleared along with it.
    Streaming = false;
    TWav& wav = CurrentSlot();
    wav.FileName.clear();
    wav.NumSamples = 0;
    wav.FileSize = 0;
    wav.Position = 0;
    if (wav.Tags)
        wav.Tags->ResetTags(wav.ID3v1.get(), wav.ID3v2.get());
}
