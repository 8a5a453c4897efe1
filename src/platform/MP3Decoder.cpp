#include "platform/MP3Decoder.h"

#include "platform/SharedLibrary.h"

#include <malloc.h>
#include <mpg123.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>

namespace {

// ---- the frame-header parser

// kbit/s by bit-rate index; index 0 (free format) and 15 are not decodable here.
constexpr std::array<std::array<int16_t, 15>, 5> BitrateTable{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},   // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},      // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},       // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},      // MPEG-2/2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},           // MPEG-2/2.5 layer II, III
}};
constexpr std::array<int32_t, 3> Mpeg1Rates{44100, 48000, 32000};

// ---- the library binding

#define ARV_SYMBOL_NAME(name) ARV_SYMBOL_TEXT(name)
#define ARV_SYMBOL_TEXT(name) #name

// One bound copy of the library. Decoder instances share it, so it stays loaded until the
// last of them is closed.
struct TLibrary {
    TSharedLibrary Module;
    decltype(&mpg123_init) Init = nullptr;
    decltype(&mpg123_exit) Exit = nullptr;
    decltype(&mpg123_new) New = nullptr;
    decltype(&mpg123_delete) Delete = nullptr;
    decltype(&mpg123_param) Param = nullptr;
    decltype(&mpg123_rates) Rates = nullptr;
    decltype(&mpg123_format_none) FormatNone = nullptr;
    decltype(&mpg123_format) Format = nullptr;
    decltype(&mpg123_open_feed) OpenFeed = nullptr;
    decltype(&mpg123_feed) Feed = nullptr;
    decltype(&mpg123_decode_frame) DecodeFrame = nullptr;
    decltype(&mpg123_plain_strerror) PlainError = nullptr;

    ~TLibrary()
    {
        if (Exit)
            Exit();
    }
};

// The header renames some entry points (large-file and enum-free variants); the expanded name
// is the one the library exports.
template <class F>
bool Bind(const TSharedLibrary& aModule, const char* aName, F& aFunction)
{
    aFunction = aModule.Symbol<std::remove_pointer_t<F>>(aName);
    return aFunction != nullptr;
}
#define ARV_BIND(lib, field, name) Bind((lib).Module, ARV_SYMBOL_NAME(name), (lib).field)

struct TDecoderBinding {
    std::mutex Lock;
    std::shared_ptr<const TLibrary> Library;
    bool Attempted = false;
    std::string Why;
};

TDecoderBinding& DecoderBinding()
{
    static TDecoderBinding binding;
    return binding;
}

std::shared_ptr<const TLibrary> BindLibrary(const std::string& aSystemName, std::string& aWhy)
{
    if (aSystemName.find('/') != std::string::npos) {
        aWhy = "the MP3 decoder library is bound by its system name only, not by the path " + aSystemName;
        return nullptr;
    }
    auto lib = std::make_shared<TLibrary>();
    std::string notLoaded;   // the loader's own text; ours names the library instead
    lib->Module = TSharedLibrary::Open(aSystemName, notLoaded);
    if (!lib->Module) {
        aWhy = "the MP3 decoder library " + aSystemName + " is not installed";
        return nullptr;
    }
    const bool bound = ARV_BIND(*lib, Init, mpg123_init) && ARV_BIND(*lib, Exit, mpg123_exit) &&
                       ARV_BIND(*lib, New, mpg123_new) && ARV_BIND(*lib, Delete, mpg123_delete) &&
                       ARV_BIND(*lib, Param, mpg123_param) && ARV_BIND(*lib, Rates, mpg123_rates) &&
                       ARV_BIND(*lib, FormatNone, mpg123_format_none) && ARV_BIND(*lib, Format, mpg123_format) &&
                       ARV_BIND(*lib, OpenFeed, mpg123_open_feed) && ARV_BIND(*lib, Feed, mpg123_feed) &&
                       ARV_BIND(*lib, DecodeFrame, mpg123_decode_frame) &&
                       ARV_BIND(*lib, PlainError, mpg123_plain_strerror);
    if (!bound) {
        lib->Exit = nullptr;   // never initialised
        aWhy = "the MP3 decoder library " + aSystemName + " lacks the functions this program calls";
        return nullptr;
    }
    if (lib->Init() != MPG123_OK) {
        lib->Exit = nullptr;
        aWhy = "the MP3 decoder library " + aSystemName + " does not initialise";
        return nullptr;
    }
    return lib;
}

// The decoder library sets up its working buffers while an instance decodes its first frame, and a
// damaged frame makes it read parts of them that nothing wrote: what the frame decodes to would
// hang on what that memory held before, left over from earlier instances. While one exists, the
// allocator fills what it hands out with one byte, so that the same bytes always decode alike.
class TFilledAllocations {
public:
    TFilledAllocations()
    {
        const std::lock_guard lock(Lock());
        if (Count()++ == 0)
            mallopt(M_PERTURB, FillByte);
    }
    ~TFilledAllocations()
    {
        const std::lock_guard lock(Lock());
        if (--Count() == 0)
            mallopt(M_PERTURB, Before());
    }
    TFilledAllocations(const TFilledAllocations&) = delete;
    TFilledAllocations& operator=(const TFilledAllocations&) = delete;

private:
    static constexpr int FillByte = 0x5A;
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    // What the process was started with, which is where the allocator goes back to.
    static int Before()
    {
        static const int before = [] {
            const char* value = std::getenv("MALLOC_PERTURB_");
            return value ? std::atoi(value) : 0;
        }();
        return before;
    }
};

}   // namespace

bool mp3decInfo(uint32_t aHeader, TMP3FrameInfo& aInfo)
{
    const uint32_t version = (aHeader >> 19) & 3, layerBits = (aHeader >> 17) & 3;
    const uint32_t bitrateIndex = (aHeader >> 12) & 15, rateIndex = (aHeader >> 10) & 3;
    if ((aHeader & 0xFFE00000u) != 0xFFE00000u || version == 1 || layerBits == 0 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rateIndex == 3)
        return false;
    const bool mpeg1 = version == 3;
    const int32_t layer = int32_t(4 - layerBits);
    const int32_t padding = int32_t((aHeader >> 9) & 1);
    const int32_t bitrate = BitrateTable[mpeg1 ? size_t(layer - 1) : layer == 1 ? 3 : 4][bitrateIndex];
    const int32_t rate = Mpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    int32_t bytes, samples;
    if (layer == 1) {
        bytes = (12000 * bitrate / rate + padding) * 4;
        samples = 384;
    } else {
        samples = layer == 3 && !mpeg1 ? 576 : 1152;
        bytes = samples / 8 * 1000 * bitrate / rate + padding;
    }
    if (bytes <= 4)
        return false;
    aInfo.Version = mpeg1 ? 10 : version == 2 ? 20 : 25;
    aInfo.Layer = layer;
    aInfo.Bitrate = bitrate;
    aInfo.Frequency = rate;
    aInfo.Channels = ((aHeader >> 6) & 3) == 3 ? 1 : 2;
    aInfo.Length = bytes - 4;
    aInfo.Samples = samples;
    return true;
}

bool LoadMP3DecoderDll(const std::string& aSystemName)
{
    TDecoderBinding& b = DecoderBinding();
    const std::lock_guard lock(b.Lock);
    b.Library.reset();
    b.Attempted = true;
    b.Why.clear();
    b.Library = BindLibrary(aSystemName, b.Why);
    return b.Library != nullptr;
}

void UnloadMP3DecoderDll()
{
    TDecoderBinding& b = DecoderBinding();
    const std::lock_guard lock(b.Lock);
    b.Library.reset();
    b.Why = "the MP3 decoder library is unloaded";
}

struct TMP3Decoder::THandle {
    std::shared_ptr<const TLibrary> Library;
    mpg123_handle* Decoder = nullptr;
    bool Decoded = false;   // a frame came out, so the library's buffers are set up

    ~THandle()
    {
        if (Decoder)
            Library->Delete(Decoder);
    }
};

TMP3Decoder::TMP3Decoder(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}
TMP3Decoder::~TMP3Decoder() = default;

std::unique_ptr<TMP3Decoder> TMP3Decoder::Open(int aChannels, std::string& aWhy)
{
    auto handle = std::make_unique<THandle>();
    {
        TDecoderBinding& b = DecoderBinding();
        const std::lock_guard lock(b.Lock);
        if (!b.Attempted) {
            b.Attempted = true;
            b.Library = BindLibrary(MP3DecoderLibrary, b.Why);
        }
        if (!b.Library) {
            aWhy = b.Why;
            return nullptr;
        }
        handle->Library = b.Library;
    }
    const TLibrary& lib = *handle->Library;
    int err = MPG123_OK;
    handle->Decoder = lib.New(nullptr, &err);
    const auto fail = [&](int aCode) {
        aWhy = std::string("the MP3 decoder refuses an instance: ") + lib.PlainError(aCode);
        return nullptr;
    };
    if (!handle->Decoder)
        return fail(err);
    // Whole frames are fed one by one and each must come out at once and at its full length, as
    // the frame index counts it: no read-ahead, no gapless trimming, and an information frame
    // decodes as the ordinary (silent) frame it is. Every frame comes out in the same channels.
    const bool mono = aChannels == 1;
    const long flags =
        MPG123_QUIET | MPG123_IGNORE_INFOFRAME | MPG123_NO_READAHEAD | (mono ? MPG123_MONO_MIX : MPG123_FORCE_STEREO);
    if ((err = lib.Param(handle->Decoder, MPG123_ADD_FLAGS, flags, 0)) != MPG123_OK ||
        (err = lib.Param(handle->Decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0)) != MPG123_OK ||
        (err = lib.FormatNone(handle->Decoder)) != MPG123_OK)
        return fail(err);
    const long* rates = nullptr;
    size_t count = 0;
    lib.Rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        if ((err = lib.Format(handle->Decoder, rates[i], mono ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16)) !=
            MPG123_OK)
            return fail(err);
    if ((err = lib.OpenFeed(handle->Decoder)) != MPG123_OK)
        return fail(err);
    return std::unique_ptr<TMP3Decoder>(new TMP3Decoder(std::move(handle)));
}

int64_t TMP3Decoder::Process(std::span<const uint8_t> aFrame, std::span<int16_t> aOut)
{
    const TLibrary& lib = *h->Library;
    std::optional<TFilledAllocations> filled;
    if (!h->Decoded)
        filled.emplace();
    if (lib.Feed(h->Decoder, aFrame.data(), aFrame.size()) != MPG123_OK)
        return -1;
    int64_t written = -1;
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int r = lib.DecodeFrame(h->Decoder, &frameNumber, &audio, &bytes);
        if (r == MPG123_NEW_FORMAT)
            continue;
        if (r != MPG123_OK)
            return r == MPG123_NEED_MORE ? written : -1;
        // A second frame in the bytes fed is one the index does not know: it is dropped, so that
        // the decoder stays in step with the index.
        if (written < 0) {
            h->Decoded = true;
            written = int64_t(std::min(bytes, aOut.size_bytes()));
            std::memcpy(aOut.data(), audio, size_t(written));
        }
    }
}
