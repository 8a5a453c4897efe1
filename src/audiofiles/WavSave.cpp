#include "audiofiles/WavSave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

TWavSave::TWavSave() : buffer(size_t(BufferSize))
{
    FIsSaver = true;
    FFormatType = 1;
}

void TWavSave::SetWindowsWriteCache(bool Value)
{
    if (!IsOpen())
        windowsWriteCache = Value;
}

void TWavSave::SetDither(bool Value)
{
    dither = Value;
    for (TWavQuantizer& q : quantizers)
        q.SetDither(Value);
}

void TWavSave::SetDitherNoiseType(TWavQuantizerNoiseType Value)
{
    ditherNoiseType = Value;
    for (TWavQuantizer& q : quantizers)
        q.SetNoiseType(Value);
}

void TWavSave::SetDitherNoiseShaping(bool Value)
{
    ditherNoiseShaping = Value;
    for (TWavQuantizer& q : quantizers)
        q.SetNoiseShaping(Value);
}

void TWavSave::SetRandom(TArvRandom& Random)
{
    random = &Random;
    for (TWavQuantizer& q : quantizers)
        q.SetRandom(Random);
}

int TWavSave::QuantizerBits() const
{
    if (FBitsPerSample < 8)
        return 16;
    return std::min(32, (FBitsPerSample + 7) / 8 * 8);
}

bool TWavSave::Fail(const std::string& Why)
{
    if (!failed)
        errorText = Why;
    failed = true;
    return false;
}

bool TWavSave::CreateOutputFile(const std::string& FileName)
{
    failed = false;
    errorText.clear();
    const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail("cannot create " + FileName + ": " + std::strerror(errno));
    FStream.reset(::fdopen(fd, "w+b"));
    if (!FStream) {
        ::close(fd);
        return Fail("cannot create " + FileName + ": " + std::strerror(errno));
    }
    std::setvbuf(FStream.get(), nullptr, _IONBF, 0);   // the saver buffers on its own
    writeBehind = windowsWriteCache ? TWriteBehind() : TWriteBehind(fd);
    FFileName = FileName;
    filePos = 0;
    buffered = 0;
    if (!WriteHeadData()) {
        writeBehind = TWriteBehind();
        FStream.reset();
        FFileName.clear();
        return Fail("cannot write the head of " + FileName);
    }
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
    ok = FlushBuffer() && ok;
    // On the disk before the caller puts the file in place of another: a crash then leaves the
    // old file or the whole new one under the target's name, never a cut-off one.
    if (::fsync(fileno(FStream.get())) != 0 || !writeBehind.Drain())
        ok = Fail(std::string("cannot write the file to the disk: ") + std::strerror(errno));
    writeBehind = TWriteBehind();
    if (std::fclose(FStream.release()) != 0)
        ok = Fail(std::string("cannot close the file: ") + std::strerror(errno));
    FFileName.clear();
    return ok || Fail("cannot finish the file");   // the first reason stays
}

bool TWavSave::WriteAt(int64_t Offset, const void* Data, int64_t Count)
{
    if (Count == 0)
        return true;
    if (::fseeko(FStream.get(), Offset, SEEK_SET) != 0)
        return Fail(std::string("cannot write the file: ") + std::strerror(errno));
    if (std::fwrite(Data, 1, size_t(Count), FStream.get()) != size_t(Count) || !writeBehind.Written(Offset, Count))
        return Fail(std::string("cannot write the file: ") + std::strerror(errno));
    return true;
}

int64_t TWavSave::WriteBytes(const void* Data, int64_t Count)
{
    if (!FStream || Count < 0)
        return 0;
    if (Count <= BufferSize) {
        if (buffered + Count > BufferSize && !FlushBuffer())
            return 0;
        std::memcpy(buffer.data() + buffered, Data, size_t(Count));
        buffered += Count;
        return Count;
    }
    if (!FlushBuffer())
        return 0;
    const bool ok = WriteAt(filePos, Data, Count);
    filePos += Count;
    return ok ? Count : 0;
}

bool TWavSave::FlushBuffer()
{
    if (!FStream)
        return false;
    const bool ok = WriteAt(filePos, buffer.data(), buffered);
    filePos += buffered;
    buffered = 0;
    return ok;
}

bool TWavSave::FlushAndSeek(int64_t Offset)
{
    const bool ok = FlushBuffer();
    filePos = Offset;
    return ok;
}
