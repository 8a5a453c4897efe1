#include "audiofiles/ArvLoadSave.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavLoadRiffACM.h"
#include "audiofiles/WavLoadRiffFloat.h"
#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavSaveRiffACM.h"
#include "audiofiles/WavSaveRiffFloat.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmp.h"
#include "dsp/WavResample.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string UpperExtension(const std::string& fileName)
{
    std::string ext = fs::path(fileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext.substr(0, 7);
}

// The loaders of RIFF WAVE files, tried in turn: integer PCM, float, then the codecs.
std::unique_ptr<TWavLoad> OpenWave(const std::string& fileName, TWav& wav, int8_t& result, std::string& why)
{
    auto pcm = std::make_unique<TWavLoadRiffPCM>();
    if (pcm->Open(fileName)) {
        if (pcm->Extensible() && pcm->SubFormat() != WaveFormatPcm) {
            result = OpenUnsupportedExtensible;
            why = fileName + ": holds an extensible format that is not PCM";
            return nullptr;
        }
        return pcm;
    }
    auto flt = std::make_unique<TWavLoadRiffFloat>();
    if (flt->Open(fileName)) {
        wav.FileFormat = flt->FormatType();
        wav.Float = true;
        return flt;
    }
    auto acm = std::make_unique<TWavLoadRiffACM>();
    if (acm->Open(fileName)) {
        wav.FileFormat = acm->FormatType();
        return acm;
    }
    // The reason of the loader whose kind the file is; a file no loader takes is the codecs' case.
    why = !pcm->WrongKind() ? pcm->ErrorText() : !flt->WrongKind() ? flt->ErrorText() : acm->ErrorText();
    result = OpenNoLoader;
    return nullptr;
}

int PercentOf(int64_t done, int64_t total)
{
    return int(std::clamp<double>(std::nearbyint(100.0 * double(done) / double(std::max<int64_t>(total, 1))), 0, 100));
}

// Writes Count frames in pieces of at most 8,192.
bool WriteFrames(TWavSave& saver, const TStereoSample* frames, int64_t count, std::string& why)
{
    constexpr int64_t Piece = 8192;
    for (int64_t at = 0; at < count; at += Piece)
        if (!saver.WriteSamples(frames + at, std::min(Piece, count - at))) {
            why = saver.ErrorText().empty() ? "the file cannot be written" : saver.ErrorText();
            return false;
        }
    return true;
}

// Frames Start .. Start + Count - 1 of the store, one by one; a mono document keeps its left side.
void StoreFrames(TWav& wav, int64_t start, int64_t count, TStereoSample* frames)
{
    for (int64_t i = 0; i < count; ++i) {
        frames[i] = wav.Store->GetFrame(start + i);
        if (!wav.Stereo)
            frames[i].Right = frames[i].Left;
    }
}

std::string SourceReadReason(int64_t frame) { return "the source cannot be read at frame " + std::to_string(frame); }

// A name for the new file beside Target, reserved by creating it.
bool ReserveBeside(const fs::path& target, std::string& temp, std::string& why)
{
    temp = (target.parent_path() / ("." + target.filename().string() + ".~saveXXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = "cannot create a file in " + target.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

// The new file takes the place of Target, with Target's permissions when it existed.
bool ReplaceTarget(const std::string& temp, const fs::path& target, std::string& why)
{
    struct stat info {};
    mode_t mode;
    if (::stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::chmod(temp.c_str(), mode) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        why = "cannot replace " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}   // namespace

int8_t OpenAudioFile(const std::string& FileName, TWav& Wav, std::unique_ptr<TWavLoad>& Loader, std::string* Why)
{
    std::error_code ec;
    if (!fs::is_regular_file(FileName, ec)) {
        if (Why)
            *Why = FileName + ": not found";
        return OpenFileNotFound;
    }
    Loader.reset();
    Wav.Bitrate = 0;
    Wav.VbrMode = 0;
    if (Wav.ID3v1)
        Wav.ID3v1->Clear();
    if (Wav.ID3v2)
        Wav.ID3v2->Clear();
    Wav.HasTags = Wav.TagsModified = Wav.Modified = false;
    Wav.FileName.clear();
    Wav.Position = Wav.NumSamples = 0;
    Wav.FileType = FileTypeRiff;
    Wav.FileFormat = 1;
    Wav.Float = false;

    int8_t result = OpenNoLoader;
    std::string why;
    const std::string ext = UpperExtension(FileName);
    if (ext == ".WAV")
        Loader = OpenWave(FileName, Wav, result, why);
    else
        why = FileName + ": no loader reads files of this kind";
    if (!Loader) {
        if (Why)
            *Why = why;
        return result;
    }
    Wav.FileName = FileName;
    Wav.Frequency = Loader->Frequency();
    Wav.BitsPerSample = Loader->BitsPerSample();
    Wav.Stereo = Loader->Stereo();
    Wav.NumSamples = Loader->NumSamples();
    Wav.Position = 0;
    Wav.FileSize = int64_t(fs::file_size(FileName, ec));
    return OpenOk;
}

std::unique_ptr<TWavSave> CreateAudioSaver(int32_t FileType, int32_t FileFormat, bool Force16, const TCfg& Cfg,
                                           const TWav* Wav, TWavSaveOptions* Options,
                                           const TWavSaveDialogDitherOptions* Dither)
{
    const bool stereo = Wav ? Wav->Stereo : Cfg.Stereo;
    if (Options)
        Options->Resample = false;
    if (FileType != FileTypeRiff)
        return nullptr;

    const bool pcmSet = Options && Options->PCMSet;
    const bool isFloat = FileFormat == WaveFormatIeeeFloat ||
                         (pcmSet && (Options->PCMFormat.FormatTag == WaveFormatIeeeFloat ||
                                     ExtensibleSubFormat(Options->PCMFormat) == WaveFormatIeeeFloat)) ||
                         (!pcmSet && FileFormat == WaveFormatExtensible && Wav && Wav->Float);
    std::unique_ptr<TWavSave> saver;
    if (isFloat) {
        saver = std::make_unique<TWavSaveRiffFloat>();
    } else if (Options && Options->UseACM) {
        saver = std::make_unique<TWavSaveRiffACM>();   // its format is set last, below
    } else {
        saver = std::make_unique<TWavSaveRiffPcm>();
    }

    const int32_t rate = Wav ? Wav->Frequency : Cfg.Frequency;
    if (Options)
        Options->SourceRate = Options->TargetRate = rate;
    const bool uncompressed = !(Options && Options->UseACM) || isFloat;
    if (uncompressed && pcmSet) {
        const TWaveFormat& pcm = Options->PCMFormat;
        const bool extensible = pcm.FormatTag == WaveFormatExtensible;
        // An extensible record's valid bits are the sample width; its bits are the container.
        const int valid = extensible && pcm.Extra.size() >= 2 ? pcm.Extra[0] | pcm.Extra[1] << 8 : 0;
        const int bits = valid > 0 ? valid : pcm.BitsPerSample;
        saver->SetFrequency(int32_t(pcm.SamplesPerSec));
        saver->SetStereo(pcm.Channels > 1);
        saver->SetBitsPerSample(bits < 8 ? 16 : bits);
        saver->SetExtensible(extensible);
        Options->Resample = rate != int32_t(pcm.SamplesPerSec);
        Options->TargetRate = int32_t(pcm.SamplesPerSec);
    } else {
        saver->SetExtensible(Cfg.ExtensibleFormat || FileFormat == WaveFormatExtensible);
        saver->SetFrequency(rate);
        saver->SetStereo(stereo);
        int bits = Wav ? Wav->BitsPerSample : Cfg.Bits;
        if (bits < 8 || (Force16 && bits < 16))
            bits = 16;
        saver->SetBitsPerSample(bits);
    }
    if (Options && Options->UseACM && !isFloat) {
        // The codec format decides the file's rate and channels, whatever was set above.
        static_cast<TWavSaveRiffACM&>(*saver).SetFormat(int32_t(Options->ACMSourceFormat.SamplesPerSec),
                                                        &Options->ACMFormat);
    }
    saver->SetWindowsWriteCache(Cfg.WindowsWriteCache);
    if (Dither) {
        saver->SetDither(Dither->Enabled);
        saver->SetDitherNoiseShaping(Dither->NoiseShaping);
        saver->SetDitherNoiseType(Dither->NoiseType);
    }
    return saver;
}

TTaskResult WriteRangeToSaver(TWavSave& Saver, TWavLoad* Loader, TWav& Wav, int64_t Start, int64_t Stop,
                              TProgressSink& Sink)
{
    if (!Loader && !Wav.Store)
        return TTaskResult::Failed("the document has no samples");
    constexpr int64_t Block = 65536;
    const int64_t blockStart = Start & ~(Block - 1);
    std::vector<TStereoSample> frames(static_cast<size_t>(Block));
    std::string why;
    int64_t pos = Start;
    if (!Loader && pos != blockStart) {
        // The frames up to the end of the first block, one by one.
        const int64_t end = std::min(Stop, blockStart + Block - 1);
        StoreFrames(Wav, pos, end - pos + 1, frames.data());
        if (Wav.Store->Aborted())
            return TTaskResult::Failed(WavTmpAbortedReason);
        if (!WriteFrames(Saver, frames.data(), end - pos + 1, why))
            return TTaskResult::Failed(why);
        pos = end + 1;
    }
    while (pos <= Stop) {
        int64_t count = std::min(Block, Stop - pos + 1);
        if (Loader) {
            count = Loader->ReadSamples(frames.data(), count);
            if (count <= 0)
                return TTaskResult::Failed(SourceReadReason(pos));
        } else {
            Wav.Store->ReadBlock(int32_t(pos >> 16), frames.data());
            // The block read as silence: nothing of it may reach the file.
            if (Wav.Store->Aborted())
                return TTaskResult::Failed(WavTmpAbortedReason);
            if (!Wav.Stereo)
                for (int64_t i = 0; i < count; ++i)
                    frames[size_t(i)].Right = frames[size_t(i)].Left;
        }
        if (!WriteFrames(Saver, frames.data(), count, why))
            return TTaskResult::Failed(why);
        pos += count;
        if (!Sink.Report({{}, pos - 1, PercentOf(pos - blockStart, Stop - blockStart)}))
            return TTaskResult::Cancelled();
    }
    return TTaskResult::Done();
}

TTaskResult WriteResampledRangeToSaver(TWavSave& Saver, TWavLoad* Loader, TWav& Wav, int64_t Start, int64_t Stop,
                                       int32_t TargetRate, int32_t SourceRate, TProgressSink& Sink)
{
    if ((!Loader && !Wav.Store) || TargetRate < 1 || SourceRate < 1)
        return TTaskResult::Failed("nothing to resample");
    const int64_t total = Stop - Start + 1;
    const auto expected = int64_t(std::nearbyint(double(TargetRate) / double(SourceRate) * double(total)));
    TWavResample resample;
    resample.SetStereo(Saver.Stereo());
    resample.SetFromFrequency(SourceRate);
    resample.SetToFrequency(TargetRate);
    resample.Init();
    std::vector<TStereoSample> in(1024), out(32768);
    int64_t written = 0;
    std::string why;
    auto convert = [&](std::span<const TStereoSample> frames) {
        while (!frames.empty()) {
            int64_t used = 0;
            const int64_t n = resample.Process(frames, out, &used);
            if (!WriteFrames(Saver, out.data(), n, why))
                return false;
            written += n;
            frames = frames.subspan(size_t(used));
        }
        return true;
    };
    for (int64_t pos = Start; pos <= Stop;) {
        const int64_t n = std::min<int64_t>(1024, Stop - pos + 1);
        if (Loader) {
            if (Loader->ReadSamples(in.data(), n) != n)
                return TTaskResult::Failed(SourceReadReason(pos));
        } else {
            StoreFrames(Wav, pos, n, in.data());
            if (Wav.Store->Aborted())
                return TTaskResult::Failed(WavTmpAbortedReason);
        }
        if (!convert(std::span(in).first(size_t(n))))
            return TTaskResult::Failed(why);
        pos += n;
        if (!Sink.Report({{}, pos - 1, PercentOf(pos - Start, total)}))
            return TTaskResult::Cancelled();
    }
    // Silence flushes what the converter still holds, up to the length the rates call for.
    const TStereoSample silence{0, 0};
    for (int64_t fed = 0; written < expected && fed < (expected - written + 16) * (SourceRate / TargetRate + 2); ++fed)
        if (!convert(std::span(&silence, 1)))
            return TTaskResult::Failed(why);
    return TTaskResult::Done();
}

TTaskResult SaveAudioFileRun(const TSaveRequest& Request, TProgressSink& Sink)
{
    if (!Request.Wav || !Request.Cfg || Request.Stop < Request.Start || Request.Start < 0)
        return TTaskResult::Failed({});   // nothing to save: no message
    TWav& wav = *Request.Wav;
    if (Request.Loader)
        Request.Loader->SetPosition(Request.Start);
    std::unique_ptr<TWavSave> saver = CreateAudioSaver(Request.FileType, Request.FileFormat, Request.Force16,
                                                       *Request.Cfg, &wav, Request.Options, Request.Dither);
    if (!saver)
        return TTaskResult::Failed({});   // no saver for this container and format: no message

    std::error_code ec;
    fs::path target = Request.FileName;
    if (fs::is_symlink(target, ec))
        target = fs::canonical(target, ec);   // the link stays, the file it names is replaced
    std::string temp, why;
    if (!ReserveBeside(target, temp, why))
        return TTaskResult::Failed(why);
    if (!saver->Open(temp)) {
        ::unlink(temp.c_str());
        return TTaskResult::Failed(saver->ErrorText());
    }
    const TWavSaveOptions* options = Request.Options;
    TTaskResult result = options && options->Resample
                             ? WriteResampledRangeToSaver(*saver, Request.Loader, wav, Request.Start, Request.Stop,
                                                          options->TargetRate, options->SourceRate, Sink)
                             : WriteRangeToSaver(*saver, Request.Loader, wav, Request.Start, Request.Stop, Sink);
    saver->Close();
    if (result == TTaskOutcome::Done && saver->Failed())
        result = TTaskResult::Failed(saver->ErrorText());
    if (result == TTaskOutcome::Done && !ReplaceTarget(temp, target, why))
        result = TTaskResult::Failed(why);
    if (result != TTaskOutcome::Done) {
        ::unlink(temp.c_str());
        return result;
    }
    wav.Modified = false;
    wav.TagsModified = false;
    return result;
}
