/*
 * Loads codec plug-ins, shared libraries that export functions under fixed names, and wraps those
 * functions in decoder and encoder objects. Load opens a library or shares the one already open
 * for that path, binds the exports to typed pointers and refuses the library when a required one
 * is absent. Calls into the plug-in then run under the lock of that library, and many optional
 * exports that are absent turn into an empty result or no action. ResolveInsideFolder and
 * IsInsideFolder are separate path checks that Load does not make itself, so a caller who wants
 * them runs them first.
 */
#include "platform/CodecPlugin.h"

#include "platform/CodecPluginExports.h"
#include "platform/SharedLibrary.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// One loaded library. Every decoder and encoder object of one path shares it, and with it the
// lock that keeps calls into the library one at a time.
class TCodecPluginLibrary {
public:
    // Hands out the open library for this path or opens it. The registry holds weak pointers, so
    // it keeps no library loaded: once the last object using one is gone, the next call opens it
    // anew. The key is the path text as given; it is not resolved here.
    static std::shared_ptr<TCodecPluginLibrary> Load(const std::string& aPath, std::string& aWhy)
    {
        static std::mutex registryLock;
        static std::map<std::string, std::weak_ptr<TCodecPluginLibrary>> loaded;
        // Held until the new library is registered, so two threads asking for the same path cannot
        // both open it.
        const std::lock_guard guard(registryLock);
        // An unknown path gets an empty entry here, whose lock gives null, and so falls through to
        // the opening below.
        if (auto shared = loaded[aPath].lock())
            return shared;
        // The test for an empty path must come first, since front() needs at least one character.
        if (aPath.empty() || aPath.front() != '/') {
            aWhy = "a plug-in library is loaded only by its absolute path, not by \"" + aPath + "\"";
            return nullptr;
        }
        TSharedLibrary opened = TSharedLibrary::Open(aPath, aWhy);
        if (!opened)
            return nullptr;
        // The constructor is private, which make_shared cannot reach, hence the plain new.
        auto library = std::shared_ptr<TCodecPluginLibrary>(new TCodecPluginLibrary(aPath, std::move(opened)));
        loaded[aPath] = library;
        return library;
    }
    TCodecPluginLibrary(const TCodecPluginLibrary&) = delete;
    TCodecPluginLibrary& operator=(const TCodecPluginLibrary&) = delete;

    // A null result stands for an absent export: the Missing checks and the optional calls rely on
    // that.
    template <class F>
    F* Bind(const char* aName) const
    {
        return module.Symbol<F>(aName);
    }
    // The caller holds the library for as long as it keeps the returned lock. The mutex is not
    // recursive, so a method that holds it must not call another one that takes it.
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock(lock); }
    const std::string& Path() const { return path; }

private:
    TCodecPluginLibrary(std::string aPath, TSharedLibrary aModule) : path(std::move(aPath)), module(std::move(aModule))
    {
    }
    std::string path;
    TSharedLibrary module;
    mutable std::mutex lock;
};

namespace {

// The names of the missing exports among the required ones, joined by ", ".
std::string MissingExports(const std::vector<std::pair<const char*, bool>>& aRequired)
{
    // With kpluginClose and kpluginChannels absent the result is "kpluginClose, kpluginChannels";
    // an empty result means that nothing is missing.
    std::string missing;
    for (const auto& [name, present] : aRequired)
        if (!present)
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    return missing;
}

template <class TExports>
std::shared_ptr<TCodecPluginLibrary> LoadBound(const std::string& aPath, TExports& aExports, std::string& aWhy)
{
    auto library = TCodecPluginLibrary::Load(aPath, aWhy);
    if (!library)
        return nullptr;
    // Binding comes before the check, which looks at the pointers just filled. On a refusal the
    // local share of the library is dropped, so the pointers in the exports must not be called.
    aExports.Bind(*library);
    if (const std::string missing = aExports.Missing(); !missing.empty()) {
        aWhy = aPath + " lacks the required exports " + missing;
        return nullptr;
    }
    return library;
}

}   // namespace

std::string ResolveInsideFolder(const std::string& aFolder, const std::string& aName, std::string& aWhy,
                                bool aExecutable)
{
    // The name is judged twice: first as text, then, after links are resolved, by where it really
    // leads. On a refusal the result is empty and the reason says which step failed.
    const fs::path name(aName);
    if (aName.empty()) {
        aWhy = "no file is named";
        return {};
    }
    if (name.is_absolute()) {
        aWhy = "\"" + aName + "\" is refused: plug-in files are named relative to their folder";
        return {};
    }
    // Compares whole path parts: "sub/../a.so" is refused although it would stay inside, while
    // "a..b.so" passes.
    for (const fs::path& part : name)
        if (part == "..") {
            aWhy = "\"" + aName + "\" is refused: it leads out of its folder";
            return {};
        }
    std::error_code ec;
    // canonical needs an existing path, so a missing folder ends here with the system's message,
    // and a missing file at the second call.
    const fs::path folder = fs::canonical(aFolder, ec);
    if (ec) {
        aWhy = aFolder + ": " + ec.message();
        return {};
    }
    const fs::path file = fs::canonical(folder / name, ec);
    if (ec) {
        aWhy = (folder / name).string() + ": " + ec.message();
        return {};
    }
    // Catches what the text cannot show, such as a symbolic link in the folder that points
    // elsewhere. A name of "." fails here too, since the folder does not lie inside itself.
    if (!IsInsideFolder(file.string(), folder.string())) {
        aWhy = "\"" + aName + "\" is refused: it leads to " + file.string() + ", outside " + folder.string();
        return {};
    }
    // An error while asking also reads as false, so a file whose type cannot be told is refused.
    if (!fs::is_regular_file(file, ec)) {
        aWhy = file.string() + " is not a file";
        return {};
    }
    // Asked for only by callers that mean to run the file.
    if (aExecutable && ::access(file.c_str(), X_OK) != 0) {
        aWhy = file.string() + " may not be run";
        return {};
    }
    // The resolved path goes back, not the name: it is absolute, as TCodecPluginLibrary::Load
    // demands, and has no links left in it at the time of the check.
    return file.string();
}

bool IsInsideFolder(const std::string& aPath, const std::string& aFolder)
{
    std::error_code ec;
    // Both paths are resolved, so links and relative spellings compare equal; one that cannot be
    // resolved counts as not inside.
    const fs::path path = fs::canonical(aPath, ec);
    if (ec)
        return false;
    const fs::path folder = fs::canonical(aFolder, ec);
    if (ec)
        return false;
    // Compares part by part, not character by character: for the folder /opt/a, the path /opt/ab/x
    // differs at "ab" and is outside. The folder must be used up and the path must have something
    // left, which excludes the folder itself.
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end() && rest != path.end();
}

// ---- decoder

struct TCodecDecoderLibrary::TExports {
    // Null means that the library lacks the export. After a successful Load, Open, Close,
    // FileSize, NumSamples, Frequency, Channels and at least one of the three read functions are
    // set; the rest must be tested before a call.
    TArvDecOpen* Open = nullptr;
    TArvDecClose* Close = nullptr;
    TArvDecFileSize* FileSize = nullptr;
    TArvDecNumSamples* NumSamples = nullptr;
    TArvDecSeek* Seek = nullptr;
    TArvDecReadFloat* ReadFloat = nullptr;
    TArvDecRead32* Read32 = nullptr;
    TArvDecRead* Read16 = nullptr;
    TArvDecFrequency* Frequency = nullptr;
    TArvDecChannels* Channels = nullptr;
    TArvDecBitrate* Bitrate = nullptr;
    TArvDecBitrateMin* BitrateMin = nullptr;
    TArvDecBitrateMax* BitrateMax = nullptr;
    TArvDecBits* Bits = nullptr;
    TArvDecTag* Tag = nullptr;
    TArvDecError* Error = nullptr;

    void Bind(const TCodecPluginLibrary& aLib)
    {
        Open = aLib.Bind<TArvDecOpen>("kpluginOpen");
        Close = aLib.Bind<TArvDecClose>("kpluginClose");
        FileSize = aLib.Bind<TArvDecFileSize>("kpluginFileSize");
        NumSamples = aLib.Bind<TArvDecNumSamples>("kpluginNumSamples");
        Seek = aLib.Bind<TArvDecSeek>("kpluginSeek");
        ReadFloat = aLib.Bind<TArvDecReadFloat>("kpluginReadFloat");
        Read32 = aLib.Bind<TArvDecRead32>("kpluginRead32");
        // The 16-bit form is the one whose export name carries no number.
        Read16 = aLib.Bind<TArvDecRead>("kpluginRead");
        Frequency = aLib.Bind<TArvDecFrequency>("kpluginFrequency");
        Channels = aLib.Bind<TArvDecChannels>("kpluginChannels");
        Bitrate = aLib.Bind<TArvDecBitrate>("kpluginBitrate");
        BitrateMin = aLib.Bind<TArvDecBitrateMin>("kpluginBitrateMin");
        BitrateMax = aLib.Bind<TArvDecBitrateMax>("kpluginBitrateMax");
        Bits = aLib.Bind<TArvDecBits>("kpluginBits");
        Tag = aLib.Bind<TArvDecTag>("kpluginTag");
        Error = aLib.Bind<TArvDecError>("kpluginError");
    }
    std::string Missing() const
    {
        // One read function of the three is enough, so they share one entry, and its text names
        // the alternatives when none is there.
        return MissingExports({{"kpluginOpen", Open},
                               {"kpluginClose", Close},
                               {"kpluginFileSize", FileSize},
                               {"kpluginNumSamples", NumSamples},
                               {"kpluginReadFloat, kpluginRead32 or kpluginRead", ReadFloat || Read32 || Read16},
                               {"kpluginFrequency", Frequency},
                               {"kpluginChannels", Channels}});
    }
};

std::unique_ptr<TCodecDecoderLibrary> TCodecDecoderLibrary::Load(const std::string& aPath, std::string& aWhy)
{
    // Filled before the decoder object exists, so an object is made only for a library that passed
    // the check.
    auto exports = std::make_unique<TExports>();
    auto library = LoadBound(aPath, *exports, aWhy);
    if (!library)
        return nullptr;
    return std::unique_ptr<TCodecDecoderLibrary>(new TCodecDecoderLibrary(std::move(library), std::move(exports)));
}

// The object owns the library together with the pointers, because these are valid only while the
// library stays loaded.
TCodecDecoderLibrary::TCodecDecoderLibrary(std::shared_ptr<TCodecPluginLibrary> aLibrary,
                                           std::unique_ptr<TExports> aExports)
    : library(std::move(aLibrary)), x(std::move(aExports))
{
}

TCodecDecoderLibrary::~TCodecDecoderLibrary() = default;

int32_t TCodecDecoderLibrary::Open(const std::string& aFileName) const
{
    const auto guard = library->Lock();
    // The plug-in's answer is passed on unjudged; the caller has to tell a handle from a refusal.
    return x->Open(aFileName.c_str());
}

void TCodecDecoderLibrary::Close(int32_t aHandle) const
{
    const auto guard = library->Lock();
    x->Close(aHandle);
}

int32_t TCodecDecoderLibrary::FileSize(int32_t aHandle) const
{
    const auto guard = library->Lock();
    return x->FileSize(aHandle);
}

int32_t TCodecDecoderLibrary::NumSamples(int32_t aHandle) const
{
    const auto guard = library->Lock();
    return x->NumSamples(aHandle);
}

int32_t TCodecDecoderLibrary::Frequency(int32_t aHandle) const
{
    const auto guard = library->Lock();
    return x->Frequency(aHandle);
}

int32_t TCodecDecoderLibrary::Channels(int32_t aHandle) const
{
    const auto guard = library->Lock();
    return x->Channels(aHandle);
}

namespace {

template <class F>
std::optional<int32_t> CallOptional(const TCodecPluginLibrary& aLib, F* aExport, int32_t aHandle)
{
    // Tested before locking, as there is nothing to call. An absent export gives no value, which
    // the caller can tell from a plug-in that answers 0.
    if (!aExport)
        return std::nullopt;
    const auto guard = aLib.Lock();
    return aExport(aHandle);
}

}   // namespace

std::optional<int32_t> TCodecDecoderLibrary::Bitrate(int32_t aHandle) const
{
    return CallOptional(*library, x->Bitrate, aHandle);
}
std::optional<int32_t> TCodecDecoderLibrary::BitrateMin(int32_t aHandle) const
{
    return CallOptional(*library, x->BitrateMin, aHandle);
}
std::optional<int32_t> TCodecDecoderLibrary::BitrateMax(int32_t aHandle) const
{
    return CallOptional(*library, x->BitrateMax, aHandle);
}
std::optional<int32_t> TCodecDecoderLibrary::Bits(int32_t aHandle) const
{
    return CallOptional(*library, x->Bits, aHandle);
}

void TCodecDecoderLibrary::Seek(int32_t aHandle, int32_t aFrame) const
{
    // Without the export the call does nothing and the caller is not told.
    if (!x->Seek)
        return;
    const auto guard = library->Lock();
    x->Seek(aHandle, aFrame);
}

TCodecSampleKind TCodecDecoderLibrary::SampleKind() const
{
    // Prefers float, then 32-bit, then 16-bit when a library offers several. Read makes its choice
    // through this method, so a caller that lays out its buffer by the answer matches the function
    // that fills it. It takes no lock, which lets Read call it while holding one.
    return x->ReadFloat ? TCodecSampleKind::Float : x->Read32 ? TCodecSampleKind::Int32 : TCodecSampleKind::Int16;
}

// The size is handed on in the unit the caller gave, without conversion to a sample count, and the
// plug-in's result comes back unchanged.
int32_t TCodecDecoderLibrary::Read(int32_t aHandle, void* aBuffer, int32_t aBytes) const
{
    const auto guard = library->Lock();
    switch (SampleKind()) {
    case TCodecSampleKind::Float:
        return x->ReadFloat(aHandle, static_cast<float*>(aBuffer), aBytes);
    case TCodecSampleKind::Int32:
        return x->Read32(aHandle, static_cast<int32_t*>(aBuffer), aBytes);
    case TCodecSampleKind::Int16:
        break;
    }
    return x->Read16(aHandle, static_cast<int16_t*>(aBuffer), aBytes);
}

bool TCodecDecoderLibrary::HasTags() const { return x->Tag != nullptr; }

template <class F>
std::optional<std::string> TCodecDecoderLibrary::TextOf(int32_t aRoom, F aCall) const
{
    // Below 2 there is no room for one character and its terminator.
    if (aRoom < 2)
        return std::nullopt;
    // Zeroed, one byte kept back and terminated: a plug-in that fills the whole size, or forgets
    // the terminator, still leaves a text that ends inside the buffer.
    std::vector<char> buffer(size_t(aRoom), '\0');
    int32_t result = 0;
    {
        // The lock covers just the plug-in's call; the buffer is local and needs none.
        const auto guard = library->Lock();
        result = aCall(buffer.data(), aRoom - 1);
    }
    buffer.back() = '\0';
    // A result other than 0 counts as failure, and whatever was written to the buffer is
    // discarded.
    if (result != 0)
        return std::nullopt;
    // Takes the text up to its first zero byte: with a room of 16 that is at most 15 characters.
    return std::string(buffer.data());
}

std::optional<std::string> TCodecDecoderLibrary::Tag(int32_t aHandle, const char* aName, int32_t aRoom) const
{
    if (!x->Tag)
        return std::nullopt;
    return TextOf(aRoom, [&](char* aBuffer, int32_t aSize) { return x->Tag(aHandle, aName, aBuffer, aSize); });
}

std::optional<std::string> TCodecDecoderLibrary::Error(int32_t aHandle, int32_t aRoom) const
{
    if (!x->Error)
        return std::nullopt;
    return TextOf(aRoom, [&](char* aBuffer, int32_t aSize) { return x->Error(aHandle, aBuffer, aSize); });
}

// ---- encoder

struct TCodecEncoderLibrary::TExports {
    // Null means an absent export, as for the decoder, but the required set differs: Open, Close,
    // Start, Frequency, Channels and one of the three write functions.
    TArvEncOpen* Open = nullptr;
    TArvEncClose* Close = nullptr;
    TArvEncStart* Start = nullptr;
    TArvEncWriteFloat* WriteFloat = nullptr;
    TArvEncWrite32* Write32 = nullptr;
    TArvEncWrite* Write16 = nullptr;
    TArvEncFrequency* Frequency = nullptr;
    TArvEncChannels* Channels = nullptr;
    TArvEncFileSize* FileSize = nullptr;
    TArvEncNumSamples* NumSamples = nullptr;
    TArvEncBitrate* Bitrate = nullptr;
    TArvEncBitrateMin* BitrateMin = nullptr;
    TArvEncBitrateMax* BitrateMax = nullptr;
    TArvEncVBRQuality* VBRQuality = nullptr;
    TArvEncBits* Bits = nullptr;
    TArvEncBitsEnum* BitsEnum = nullptr;
    TArvEncTag* Tag = nullptr;

    void Bind(const TCodecPluginLibrary& aLib)
    {
        // Several names are the same as in a decoder library but are bound here with the encoder's
        // function types. The names alone do not tell the two kinds apart; Missing does, through
        // kpluginStart and the write functions.
        Open = aLib.Bind<TArvEncOpen>("kpluginOpen");
        Close = aLib.Bind<TArvEncClose>("kpluginClose");
        Start = aLib.Bind<TArvEncStart>("kpluginStart");
        WriteFloat = aLib.Bind<TArvEncWriteFloat>("kpluginWriteFloat");
        Write32 = aLib.Bind<TArvEncWrite32>("kpluginWrite32");
        Write16 = aLib.Bind<TArvEncWrite>("kpluginWrite");
        Frequency = aLib.Bind<TArvEncFrequency>("kpluginFrequency");
        Channels = aLib.Bind<TArvEncChannels>("kpluginChannels");
        FileSize = aLib.Bind<TArvEncFileSize>("kpluginFileSize");
        NumSamples = aLib.Bind<TArvEncNumSamples>("kpluginNumSamples");
        Bitrate = aLib.Bind<TArvEncBitrate>("kpluginBitrate");
        BitrateMin = aLib.Bind<TArvEncBitrateMin>("kpluginBitrateMin");
        BitrateMax = aLib.Bind<TArvEncBitrateMax>("kpluginBitrateMax");
        VBRQuality = aLib.Bind<TArvEncVBRQuality>("kpluginVBRQuality");
        Bits = aLib.Bind<TArvEncBits>("kpluginBits");
        BitsEnum = aLib.Bind<TArvEncBitsEnum>("kpluginBitsEnum");
        Tag = aLib.Bind<TArvEncTag>("kpluginTag");
    }
    std::string Missing() const
    {
        // FileSize and NumSamples are not demanded here, unlike in a decoder, so their callers
        // must expect no value.
        return MissingExports({{"kpluginOpen", Open},
                               {"kpluginClose", Close},
                               {"kpluginStart", Start},
                               {"kpluginWriteFloat, kpluginWrite32 or kpluginWrite", WriteFloat || Write32 || Write16},
                               {"kpluginFrequency", Frequency},
                               {"kpluginChannels", Channels}});
    }
};

std::unique_ptr<TCodecEncoderLibrary> TCodecEncoderLibrary::Load(const std::string& aPath, std::string& aWhy)
{
    auto exports = std::make_unique<TExports>();
    auto library = LoadBound(aPath, *exports, aWhy);
    if (!library)
        return nullptr;
    return std::unique_ptr<TCodecEncoderLibrary>(new TCodecEncoderLibrary(std::move(library), std::move(exports)));
}

TCodecEncoderLibrary::TCodecEncoderLibrary(std::shared_ptr<TCodecPluginLibrary> aLibrary,
                                           std::unique_ptr<TExports> aExports)
    : library(std::move(aLibrary)), x(std::move(aExports))
{
}

TCodecEncoderLibrary::~TCodecEncoderLibrary() = default;

namespace {

// A call with a handle and one value to an export that may be missing.
template <class F>
void SetOptional(const TCodecPluginLibrary& aLib, F* aExport, int32_t aHandle, int32_t aValue)
{
    // A value for an absent export is dropped, and the caller gets no sign of it.
    if (!aExport)
        return;
    const auto guard = aLib.Lock();
    aExport(aHandle, aValue);
}

}   // namespace

int32_t TCodecEncoderLibrary::Open(const std::string& aFileName) const
{
    const auto guard = library->Lock();
    return x->Open(aFileName.c_str());
}

int32_t TCodecEncoderLibrary::Close(int32_t aHandle) const
{
    const auto guard = library->Lock();
    // Unlike the decoder's Close this one has a result, which goes to the caller as it is.
    return x->Close(aHandle);
}

int32_t TCodecEncoderLibrary::Start(int32_t aHandle) const
{
    const auto guard = library->Lock();
    return x->Start(aHandle);
}

void TCodecEncoderLibrary::SetFrequency(int32_t aHandle, int32_t aHz) const
{
    // Frequency and Channels are required exports, so these two setters do reach the plug-in; the
    // bitrate and quality setters may do nothing.
    SetOptional(*library, x->Frequency, aHandle, aHz);
}
void TCodecEncoderLibrary::SetChannels(int32_t aHandle, int32_t aChannels) const
{
    SetOptional(*library, x->Channels, aHandle, aChannels);
}
void TCodecEncoderLibrary::SetBitrate(int32_t aHandle, int32_t aKbps) const
{
    SetOptional(*library, x->Bitrate, aHandle, aKbps);
}
void TCodecEncoderLibrary::SetBitrateMin(int32_t aHandle, int32_t aKbps) const
{
    SetOptional(*library, x->BitrateMin, aHandle, aKbps);
}
void TCodecEncoderLibrary::SetBitrateMax(int32_t aHandle, int32_t aKbps) const
{
    SetOptional(*library, x->BitrateMax, aHandle, aKbps);
}
void TCodecEncoderLibrary::SetVBRQuality(int32_t aHandle, int32_t aQuality) const
{
    SetOptional(*library, x->VBRQuality, aHandle, aQuality);
}

bool TCodecEncoderLibrary::HasBits() const { return x->Bits != nullptr; }
// Only the presence of this export is reported; it is not called here.
bool TCodecEncoderLibrary::BitsEnumerated() const { return x->BitsEnum != nullptr; }

// Calls the export without testing it, so HasBits must have answered true before.
int32_t TCodecEncoderLibrary::OfferBits(int32_t aHandle, int32_t aBits) const
{
    const auto guard = library->Lock();
    return x->Bits(aHandle, aBits);
}

bool TCodecEncoderLibrary::HasTags() const { return x->Tag != nullptr; }

// Needs HasTags to be true, since the pointer is not tested here; the decoder's Tag tests its own.
void TCodecEncoderLibrary::Tag(int32_t aHandle, const char* aName, const std::string& aValue) const
{
    const auto guard = library->Lock();
    x->Tag(aHandle, aName, aValue.c_str());
}

std::optional<int32_t> TCodecEncoderLibrary::FileSize(int32_t aHandle) const
{
    return CallOptional(*library, x->FileSize, aHandle);
}

std::optional<int32_t> TCodecEncoderLibrary::NumSamples(int32_t aHandle) const
{
    return CallOptional(*library, x->NumSamples, aHandle);
}

TCodecSampleKind TCodecEncoderLibrary::SampleKind() const
{
    // The same order of preference as in the decoder, and Write follows it, so the caller must
    // supply samples of this kind.
    return x->WriteFloat ? TCodecSampleKind::Float : x->Write32 ? TCodecSampleKind::Int32 : TCodecSampleKind::Int16;
}

int32_t TCodecEncoderLibrary::Write(int32_t aHandle, const void* aBuffer, int32_t aBytes) const
{
    const auto guard = library->Lock();
    switch (SampleKind()) {
    case TCodecSampleKind::Float:
        return x->WriteFloat(aHandle, static_cast<const float*>(aBuffer), aBytes);
    case TCodecSampleKind::Int32:
        return x->Write32(aHandle, static_cast<const int32_t*>(aBuffer), aBytes);
    case TCodecSampleKind::Int16:
        break;
    }
    // Reached for 16-bit samples alone. Load has made sure that one write function exists, so with
    // the other two absent this pointer is set.
    return x->Write16(aHandle, static_cast<const int16_t*>(aBuffer), aBytes);
}
