/*
 * Works out what a save does from facts alone, changing nothing itself. PlanSaveStart settles
 * whether a dialog picks the target and which type and format it starts on. PlanSave then runs
 * through its conditions in a fixed order and returns the first that applies. Nothing is kept
 * between calls: an answer counts only once the caller has put it into the choice, so that its
 * question no longer matches and later conditions are reached.
 */
#include "mainwindow/SavePlan.h"

#include "audiofiles/ArvCheckFreeDiskSpace.h"
#include "audiofiles/ArvLoadSave.h"
#include "platform/AudioCodecs.h"
#include "platform/WaveFormatTags.h"

bool HoldsTags(int32_t aFileType) { return aFileType == FileTypeArv || aFileType == FileTypeMP3; }

namespace {

bool CompressedWave(const TSaveStartFacts& f)
{
    // The extension is compared as it stands, so it must arrive in upper case. An extensible
    // header counts as uncompressed here.
    return f.Extension == ".WAV" && f.FileFormat != WaveFormatPcm && f.FileFormat != WaveFormatIeeeFloat &&
           f.FileFormat != WaveFormatExtensible;
}

// The dialog's options write what the file already holds.
bool OptionsKeepEncoding(const TSaveFacts& f, const TWavSaveOptions& aOptions)
{
    switch (f.Source) {
    case TSaveSource::Codec:
        // An empty codec format never matches, which leads to encoding rather than copying.
        return !f.SourceCodecFormat.empty() && f.SourceCodecFormat == aOptions.ACMFormat.Bytes();
    case TSaveSource::Pcm: {
        const TWaveFormat& format = aOptions.PCMFormat;
        return int(format.SamplesPerSec) == f.Frequency && format.BitsPerSample == f.BitsPerSample &&
               format.Channels == (f.Stereo ? 2 : 1);
    }
    case TSaveSource::MP3:
        return aOptions.Bitrate == f.Bitrate && aOptions.VBR == f.Vbr;
    default:
        return true;
    }
}

bool CanCopyInsteadOfEncoding(const TSaveFacts& f, const TSaveChoice& c, bool aTo16Bit)
{
    // Stop is inclusive: a whole document of 1000 frames is 0..999, so Stop + 1 must equal
    // NumSamples. The 16-bit wish rules out a copy only when the source has fewer bits.
    if (f.Source == TSaveSource::None || f.EditorMode || f.Modified || c.Start != 0 || c.Stop + 1 != f.NumSamples ||
        c.FileType != f.FileType || c.FileFormat != f.FileFormat || (aTo16Bit && f.BitsPerSample < 16) || f.SameFile)
        return false;
    return !c.Options || OptionsKeepEncoding(f, *c.Options);
}

}   // namespace

TSaveStart PlanSaveStart(const TSaveStartFacts& f)
{
    TSaveStart start;
    start.SaveAs = f.SaveAs || f.Stream || !f.FileExists || f.NewFileName;
    start.FileType = f.FileType;
    start.FileFormat = f.FileFormat;
    if (f.Extension == ".AVI") {
        start.SaveAs = true;
        start.FileType = FileTypeRiff;
        start.FileFormat = WaveFormatPcm;
    } else if (CompressedWave(f)) {
        // FileFormat keeps the codec's tag, so that the dialog can start on it if the codec is
        // kept.
        start.SaveAs = true;
        start.AskKeepCodec = true;
        start.FileType = FileTypeRiff;
    }
    // Tested last, because SaveAs must be final: with a dialog the type stays plain MP3.
    if (!start.SaveAs && start.FileType == FileTypeMP3 && f.MP3ExternDefault)
        start.FileType = FileTypeMP3Extern;
    return start;
}

TSavePlan PlanSave(const TSaveFacts& f, const TSaveChoice& c)
{
    TSavePlan plan;
    // Worked out before any step, since it lifts the two refusals that follow and travels with
    // whichever step is returned.
    plan.TagsOnly = f.SameFile && !f.Modified && f.TagsModified && HoldsTags(f.FileType) && f.TargetExists;
    const auto step = [&plan](TSaveStep aStep) {
        plan.Step = aStep;
        return plan;
    };
    if (!f.EditorMode && f.Source != TSaveSource::None && f.SameFile && !plan.TagsOnly)
        return step(TSaveStep::RefusePlayedFile);
    if (f.EditorMode && f.SameFile && c.Partial && !plan.TagsOnly)
        return step(TSaveStep::RefuseRegionOverItself);
    if (!c.DialogShown && f.TargetExists && f.QueryOverwrite && !c.OverwriteConfirmed)
        return step(TSaveStep::AskOverwrite);
    // This tests whether an answer exists, not what it is: a stored false also gets past the
    // question.
    if (f.FileFormat == WaveFormatPcm && f.BitsPerSample < 16 && !c.To16Bit)
        return step(TSaveStep::AskTo16Bit);
    if (f.TargetReadOnly)
        return step(TSaveStep::RefuseWriteProtected);
    if (plan.TagsOnly)
        return step(TSaveStep::WriteTags);
    const bool to16Bit = c.To16Bit.value_or(false);
    // The range is inclusive, hence the + 1. The callback hands over the free bytes gathered
    // earlier instead of asking the disk.
    if (!HasFreeDiskSpace(f.TargetFolder, c.Stop - c.Start + 1, f.Frequency, to16Bit ? 16 : f.BitsPerSample, f.Stereo,
                          c.FileType, c.FileFormat, c.Kbps, [&f](const std::string&) { return f.FreeBytes; }))
        return step(TSaveStep::RefuseNoSpace);
    return step(CanCopyInsteadOfEncoding(f, c, to16Bit) ? TSaveStep::CopyWithNewTags : TSaveStep::Encode);
}
