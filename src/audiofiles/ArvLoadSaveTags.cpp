/*
 * Copies an MP3 with exchanged tags, writes tags into an existing file and reads the tags a file
 * holds. The copy works out which stretch of the source is audio, writes new ID3v2, audio and new
 * ID3v1 in that order into a temporary file, and replaces the target at the end. For files of the
 * own container the loader decides where the tags are, and files claimed by an enabled plug-in are
 * read through its loader. A tag's Enabled state says whether it takes part, its IsEmpty whether
 * it has anything to store.
 */
#include "audiofiles/ArvLoadSaveTags.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "platform/SaveBeside.h"
#include "audiofiles/WavLoadArv.h"
#include "audiofiles/WavLoadArvPlugin.h"
#include "samplestore/WavBase.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TFileStream OpenFile(const std::string& aFileName, const char* aMode)
{
    return TFileStream(std::fopen(aFileName.c_str(), aMode));
}

// Uses the current errno, so it must be called directly after the failed step; with errno 0 the
// message ends after the file name.
std::string Reason(const std::string& aWhat, const std::string& aFileName)
{
    return aWhat + " " + aFileName + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
}

}   // namespace

TTaskResult CopyMP3WithNewTagsRun(const std::string& aSourceFile, const std::string& aTargetFile,
                                  const TMP3ID3v1& aID3v1, const TMP3ID3v2& aID3v2, TProgressSink& aSink)
{
    // A read that merely meets the end of the file sets no errno, and an old value would then show
    // up as a false reason.
    errno = 0;
    TFileStream source = OpenFile(aSourceFile, "rb");
    if (!source || ::fseeko(source.get(), 0, SEEK_END) != 0)
        return TTaskResult::Failed(Reason("cannot read", aSourceFile));
    const int64_t size = ::ftello(source.get());
    if (size < 0 || ::fseeko(source.get(), 0, SEEK_SET) != 0)
        return TTaskResult::Failed(Reason("cannot read", aSourceFile));

    const fs::path target = ResolveSaveTarget(aTargetFile);
    std::string temp, why;
    if (!ReserveBeside(target, {}, temp, why))
        return TTaskResult::Failed(why);
    TRemoveFileOnExit removeTemp(temp);
    // This mode opens the reserved file and fails if it is gone, where "wb" would create a new
    // one.
    TFileStream out = OpenFile(temp, "r+b");
    if (!out)
        return TTaskResult::Failed(Reason("cannot write", temp));

    // The audio lies between the tags; a tag that is replaced is left behind.
    int64_t audioStart = 0, audioEnd = size;
    if (aID3v2.Enabled()) {
        TMP3ID3v2 old;
        // Reading the old tag leaves the stream just behind it, and that is where the audio
        // starts. With a disabled ID3v2 the start stays 0, so the old tag is copied as part of the
        // audio.
        audioStart = old.ReadFromStream(source.get()) ? ::ftello(source.get()) : 0;
        TMP3ID3v2 tag;
        tag.Assign(aID3v2);
        // An enabled but empty tag writes nothing, which removes the old one.
        if (!tag.IsEmpty() && !tag.WriteToStream(out.get()))
            return TTaskResult::Failed(Reason("cannot write the ID3v2 tag into", target.string()));
    }
    // The 128 bytes must fit behind the ID3v2, or the supposed tag would reach into it. With size
    // 5000 and start 1000 the audio ends at 4872; with size 1100 and start 1000 only 100 bytes
    // remain and the end stays 1100.
    if (TMP3ID3v1 old; aID3v1.Enabled() && old.ReadFromStream(source.get()) && size - audioStart >= 128)
        audioEnd = size - int64_t(TMP3ID3v1::Size);

    std::vector<char> piece(4096);
    int64_t pos = audioStart;
    // The share is taken of the whole source, so skipped tags count as done: position 2048 of 8192
    // gives 25. The test for size 0 avoids a division by zero.
    auto report = [&] {
        return aSink.Report({{}, pos, size > 0 ? int(std::nearbyint(100.0 * double(pos) / double(size))) : 0});
    };
    // Looking for the old tags has moved the read position.
    if (::fseeko(source.get(), audioStart, SEEK_SET) != 0)
        return TTaskResult::Failed(Reason("cannot read", aSourceFile));
    while (pos < audioEnd) {
        if (!report())
            return TTaskResult::Cancelled();
        // The last piece is cut at the end of the audio: 10000 bytes go as 4096, 4096 and 1808.
        const auto n = size_t(std::min<int64_t>(int64_t(piece.size()), audioEnd - pos));
        if (std::fread(piece.data(), 1, n, source.get()) != n)
            return TTaskResult::Failed(Reason("cannot read", aSourceFile));
        if (std::fwrite(piece.data(), 1, n, out.get()) != n)
            return TTaskResult::Failed(Reason("cannot write", target.string()));
        pos += int64_t(n);
    }
    // Must come last, as readers look for an ID3v1 tag in the final 128 bytes of a file.
    if (aID3v1.Enabled() && !aID3v1.IsEmpty() &&
        std::fwrite(aID3v1.Record().data(), 1, TMP3ID3v1::Size, out.get()) != TMP3ID3v1::Size)
        return TTaskResult::Failed(Reason("cannot write the ID3v1 tag into", target.string()));
    // Brings the display to 100 for a non-empty source and is the last chance to cancel, while the
    // target is still untouched.
    pos = size;
    if (!report())
        return TTaskResult::Cancelled();
    // The data must be on the disk before the copy takes the target's place. fclose can report a
    // late write error, so it is called by hand; release keeps the stream from being closed a
    // second time.
    if (std::fflush(out.get()) != 0 || ::fsync(::fileno(out.get())) != 0 || std::fclose(out.release()) != 0)
        return TTaskResult::Failed(Reason("cannot write", target.string()));
    source.reset();
    if (!ReplaceTarget(temp, target, why))
        return TTaskResult::Failed(why);
    removeTemp.Keep();
    return TTaskResult::Done();
}

bool WriteFileTags(const std::string& aFileName, int32_t aFileType, TMP3ID3v1& aID3v1, TMP3ID3v2& aID3v2)
{
    // Only into a file that is there: a missing one would be made holding nothing but tags.
    std::error_code ec;
    if ((aFileType != FileTypeArv && aFileType != FileTypeMP3) || !fs::is_regular_file(aFileName, ec))
        return false;
    // The last bytes of an own file's audio may begin with "TAG": only its loader knows whether
    // they are a tag, and a file it refuses has no place we could trust for one.
    TMP3ID3v1::TPlace place = TMP3ID3v1::TPlace::Look;
    // An MP3 keeps the place Look; for the own container the loader is needed only when an ID3v1
    // is to be written.
    if (aFileType == FileTypeArv && aID3v1.Enabled()) {
        std::string why;
        const std::unique_ptr<TWavLoadArv> loader = OpenArvFile(aFileName, why);
        if (!loader)
            return false;
        place = loader->ID3v1().Enabled() ? TMP3ID3v1::TPlace::Replace : TMP3ID3v1::TPlace::Append;
    }
    // Both writes are tried even if the first fails, so a result of false can still leave one of
    // the tags written.
    const bool v2 = !aID3v2.Enabled() || aID3v2.SaveToFile(aFileName);
    const bool v1 = !aID3v1.Enabled() || aID3v1.SaveToFile(aFileName, place);
    return v2 && v1;
}

bool ReadFileTags(const std::string& aFileName, TMP3ID3v1& aID3v1, TMP3ID3v2& aID3v2)
{
    // Cleared before anything can fail, so the caller does not mistake earlier tags for those of
    // this file.
    aID3v1.Clear();
    aID3v2.Clear();
    const std::string ext = UpperExtension(aFileName);
    // Files of the codec plug-in that claims their extension carry their tags in its own way:
    // its decoder reads them, as it does when the file is loaded.
    if (const int plugin = ext == ".MP3" || ext == ".ARV" ? -1 : CodecPluginManager().IndexOfExtension(ext);
        plugin >= 0) {
        // ".MP2" and ".MP1" come here too when an enabled plug-in claims them; only ".MP3" and
        // ".ARV" are kept from plug-ins.
        const TArvPluginManagerInfo& info = CodecPluginManager().GetInfo(plugin);
        const std::unique_ptr<TWavLoadArvPlugin> loader = info.CreateLoader();
        // SongInfo is tested first, so a file whose plug-in carries no song information is not
        // even opened.
        if (!info.SongInfo || !loader->Open(aFileName))
            return false;
        aID3v2.Assign(loader->ID3v2());
        return aID3v2.Enabled() && !aID3v2.IsEmpty();
    }
    if (ext == ".ARV") {
        std::string why;
        const std::unique_ptr<TWavLoadArv> loader = OpenArvFile(aFileName, why);
        if (!loader)
            return false;
        aID3v1.Assign(loader->ID3v1());
        aID3v2.Assign(loader->ID3v2());
    } else if (ext == ".MP3" || ext == ".MP2" || ext == ".MP1") {
        // Enabled records whether the load found the tag; a tag that is there but empty is enabled
        // and still does not make the result true.
        aID3v1.SetEnabled(aID3v1.LoadFromFile(aFileName));
        aID3v2.SetEnabled(aID3v2.LoadFromFile(aFileName));
    } else {
        return false;
    }
    return (aID3v1.Enabled() && !aID3v1.IsEmpty()) || (aID3v2.Enabled() && !aID3v2.IsEmpty());
}
