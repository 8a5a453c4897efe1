/*
 * Carries a saver's bytes to its file. Descendants append through WriteBytes, which collects them
 * in buffer; a full buffer goes to the file at filePos, either directly or through the background
 * writer. filePos is where the buffer's first byte will land, so filePos + buffered is the logical
 * end of what was written. CreateOutputFile must succeed before bytes are accepted, and
 * CloseOutputFile writes the tail and settles what is outstanding. Failures along the way go
 * through Fail, which keeps the first reason until the next file is created.
 */
#include "audiofiles/WavSave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

TWavSave::TWavSave() : buffer(size_t(BufferSize))
{
    FIsSaver = true;
    FFormatType = 1;
}

TWavSave::~TWavSave()
{
    if (unsyncedFile >= 0)
        ::close(unsyncedFile);
}

int TWavSave::TakeUnsyncedFile() { return std::exchange(unsyncedFile, -1); }

void TWavSave::SetBackgroundWrites(bool aValue)
{
    if (!IsOpen())
        backgroundWrites = aValue;
}

void TWavSave::SetWindowsWriteCache(bool aValue)
{
    if (!IsOpen())
        windowsWriteCache = aValue;
}

void TWavSave::SetDither(bool aValue)
{
    dither = aValue;
    for (TWavQuantizer& q : quantizers)
        q.SetDither(aValue);
}

void TWavSave::SetDitherNoiseType(TWavQuantizerNoiseType aValue)
{
    ditherNoiseType = aValue;
    for (TWavQuantizer& q : quantizers)
        q.SetNoiseType(aValue);
}

void TWavSave::SetDitherNoiseShaping(bool aValue)
{
    ditherNoiseShaping = aValue;
    for (TWavQuantizer& q : quantizers)
        q.SetNoiseShaping(aValue);
}

void TWavSave::SetRandom(TArvRandom& aRandom)
{
    random = &aRandom;
    for (TWavQuantizer& q : quantizers)
        q.SetRandom(aRandom);
}

int TWavSave::QuantizerBits() const
{
    // Widths below 8 belong to coded formats whose encoder is fed 16-bit values. Others round up
    // to whole bytes: 12 gives 16, 20 gives 24.
    if (FBitsPerSample < 8)
        return 16;
    return std::min(32, (FBitsPerSample + 7) / 8 * 8);
}

bool TWavSave::Fail(const std::string& aWhy)
{
    // Later failures are often consequences of the first, so they do not replace its text. The
    // result is false so that callers can return it directly.
    if (!failed)
        errorText = aWhy;
    failed = true;
    return false;
}

bool TWavSave::CreateOutputFile(const std::string& aFileName)
{
    failed = false;
    errorText.clear();
    // A descriptor from the previous file that nobody took would leak once the next one is stored.
    if (unsyncedFile >= 0)
        ::close(std::exchange(unsyncedFile, -1));
    const int fd = ::open(aFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail("cannot create " + aFileName + ": " + std::strerror(errno));
    FStream.reset(::fdopen(fd, "w+b"));
    if (!FStream) {
        ::close(fd);
        return Fail("cannot create " + aFileName + ": " + std::strerror(errno));
    }
    std::setvbuf(FStream.get(), nullptr, _IONBF, 0);   // the saver buffers on its own
    writeBehind = windowsWriteCache ? TWriteBehind() : TWriteBehind(fd);
    FFileName = aFileName;
    filePos = 0;
    buffered = 0;
    if (!WriteHeadData()) {
        // Queued writes refer to this descriptor and to writeBehind, so they are dropped before
        // either goes away.
        writer.Discard();
        writeBehind = TWriteBehind();
        FStream.reset();
        FFileName.clear();
        return Fail("cannot write the head of " + aFileName);
    }
    // The width may have changed since the last file, and its leftover shaping error must not
    // colour the first sample of this one.
    for (TWavQuantizer& q : quantizers) {
        q.SetBits(QuantizerBits());
        q.Reset();
    }
    return true;
}

bool TWavSave::CloseOutputFile()
{
    if (!FStream)
        return false;
    bool ok = WriteTailData();
    // The call stands left of && so that it runs even when an earlier step failed; the same holds
    // for the next line.
    ok = FlushBuffer() && ok;
    ok = SettleWrites() && ok;
    // On the disk before the caller puts the file in place of another: a crash then leaves the
    // old file or the whole new one under the target's name, never a cut-off one. Without the
    // sync here, whoever takes the descriptor syncs it before that.
    if (!syncOnClose) {
        // The duplicate refers to the same open file and stays valid after fclose closes the
        // stream's own descriptor.
        unsyncedFile = ::fcntl(fileno(FStream.get()), F_DUPFD_CLOEXEC, 0);
        if (unsyncedFile < 0)
            ok = Fail(std::string("cannot keep the file for its sync: ") + std::strerror(errno));
    } else if (::fsync(fileno(FStream.get())) != 0 || !writeBehind.Drain()) {
        ok = Fail(std::string("cannot write the file to the disk: ") + std::strerror(errno));
    }
    writeBehind = TWriteBehind();
    if (std::fclose(FStream.release()) != 0)
        ok = Fail(std::string("cannot close the file: ") + std::strerror(errno));
    FFileName.clear();
    return ok || Fail("cannot finish the file");   // the first reason stays
}

bool TWavSave::WriteFailed(int aError)
{
    writer.Discard();   // nothing written after a failed write may reach the file
    return Fail(std::string("cannot write the file: ") + std::strerror(aError));
}

bool TWavSave::SettleWrites()
{
    const auto failure = writer.Wait();
    return !failure || WriteFailed(failure->Error);
}

// In background mode true means only that the write was accepted. A failure returned here may
// belong to an earlier write, and SettleWrites finds those still outstanding.
bool TWavSave::WriteAt(int64_t aOffset, const void* aData, int64_t aCount)
{
    if (aCount == 0)
        return true;
    if (backgroundWrites) {
        const auto failure = writer.Write(fileno(FStream.get()), &writeBehind, aOffset, aData, size_t(aCount), 0);
        return !failure || WriteFailed(failure->Error);
    }
    // Header patches move the offset back and forth, so each direct write seeks first.
    if (::fseeko(FStream.get(), aOffset, SEEK_SET) != 0)
        return Fail(std::string("cannot write the file: ") + std::strerror(errno));
    if (std::fwrite(aData, 1, size_t(aCount), FStream.get()) != size_t(aCount) || !writeBehind.Written(aOffset, aCount))
        return Fail(std::string("cannot write the file: ") + std::strerror(errno));
    return true;
}

int64_t TWavSave::WriteBytes(const void* aData, int64_t aCount)
{
    if (!FStream || aCount < 0)
        return 0;
    if (aCount <= BufferSize) {
        // With 262,000 bytes waiting, 200 more would pass 262,144, so the buffer is emptied first
        // and the 200 start the next one.
        if (buffered + aCount > BufferSize && !FlushBuffer())
            return 0;
        std::memcpy(buffer.data() + buffered, aData, size_t(aCount));
        buffered += aCount;
        return aCount;
    }
    // A piece larger than the buffer skips it, but what waits there precedes it in the file and
    // has to go first.
    if (!FlushBuffer())
        return 0;
    const bool ok = WriteAt(filePos, aData, aCount);
    filePos += aCount;
    return ok ? aCount : 0;
}

bool TWavSave::FlushBuffer()
{
    if (!FStream)
        return false;
    bool ok = true;
    if (backgroundWrites && buffered > 0) {
        // The writer takes the buffer as it is; one whose bytes it has written takes its place.
        const auto failure =
            writer.Write(fileno(FStream.get()), &writeBehind, filePos, std::exchange(buffer, {}), size_t(buffered), 0);
        ok = !failure || WriteFailed(failure->Error);
        buffer = writer.TakeSpare();
        // WriteBytes copies into the buffer without growing it, so the spare must have the full
        // size again.
        buffer.resize(size_t(BufferSize));
    } else {
        ok = WriteAt(filePos, buffer.data(), buffered);
    }
    filePos += buffered;
    buffered = 0;
    return ok;
}

bool TWavSave::FlushAndSeek(int64_t aOffset)
{
    // The flush uses the old filePos, so it has to come before the change. No seek happens here:
    // the next write passes the new offset along.
    const bool ok = FlushBuffer();
    filePos = aOffset;
    return ok;
}

bool TWavSave::WriteStandalone(const std::function<bool(std::FILE*)>& aWrite)
{
    // In memory, as a new file would receive them.
    const int fd = ::memfd_create("tag", MFD_CLOEXEC);
    TFileStream f(fd >= 0 ? ::fdopen(fd, "w+b") : nullptr);
    if (!f) {
        // The text is built before close, which could change errno.
        const std::string why = std::string("cannot make room for a tag in memory: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return Fail(why);
    }
    if (!aWrite(f.get()) || ::fseeko(f.get(), 0, SEEK_END) != 0)
        return Fail("cannot put the tag together");
    // The position after seeking to the end is the tag's size; the bytes then pass through
    // WriteBytes like others and land at the current write position.
    std::vector<uint8_t> bytes(size_t(::ftello(f.get())));
    std::rewind(f.get());
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return Fail("cannot put the tag together");
    return bytes.empty() || WriteBytes(bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
}
