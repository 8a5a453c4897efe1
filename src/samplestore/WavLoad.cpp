#include "samplestore/WavLoad.h"

#include <sys/stat.h>

int64_t TWavLoad::GetFileSize()
{
    if (FFileSizeCache == 0 && FStream) {
        struct stat info {};
        if (::fstat(fileno(FStream.get()), &info) == 0)
            FFileSizeCache = info.st_size;
    }
    return FFileSizeCache;
}

void TWavLoad::Close()
{
    // The size belongs to the file that is closed now, not to the next one.
    FFileSizeCache = 0;
    TWavBase::Close();
}

bool TWavLoad::Fail(const std::string& aWhy)
{
    const std::string name = FFileName;
    Close();
    errorText = (name.empty() ? std::string() : name + ": ") + aWhy;
    return false;
}

bool TWavLoad::RefuseKind(const std::string& aWhy)
{
    Fail(aWhy);
    wrongKind = true;
    return false;
}

void TWavLoad::SeekData(int64_t aByteOffset)
{
    std::FILE* const f = FStream.get();
    if (!f)
        return;
    // A seek always costs a system call, and sequential reading asks for the place it is at. The
    // end of the file is sought again: a file that is still growing reads on from there.
    const int64_t target = FDataOffset + aByteOffset;
    if (!std::feof(f) && ::ftello(f) == target)
        return;
    ::fseeko(f, target, SEEK_SET);
}

int64_t TWavLoad::ReadRaw(void* aBuffer, int64_t aBytes)
{
    if (!FStream || FBlockAlign <= 0 || aBytes <= 0)
        return 0;
    const int64_t wanted = FBlockAlign * (aBytes / FBlockAlign);
    return int64_t(std::fread(aBuffer, 1, size_t(wanted), FStream.get()));
}
