/*
 * Turns chunks of 16-bit samples into MP3 through LAME, whose functions are looked up at run time.
 * LoadMP3EncoderDll fills one process-wide binding, and MP3EncoderEntryPoints then hands out the
 * functions that open, feed, finish and close a stream. A new stream takes a shared hold on the
 * bound library, is set up from the caller's record and is filed under a numeric handle by which
 * the later calls find it. The order is init, encode, deinit, close: after deinit a stream takes
 * no more samples, but it keeps its encoder until close. One mutex guards the binding and the
 * handle table, while encoding runs outside it.
 */
#include "platform/MP3Encoder.h"

#include "platform/SharedLibrary.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

// Opened by its system name only, so that no file in the program's or the working folder can
// stand in for it.
constexpr const char* LameLibraryName = "libmp3lame.so.0";

// One MPEG-1 frame of samples per chunk; the output buffer holds what one chunk can produce and
// what the encoder still holds at the end (its own bound for a flush is 7,200 bytes). Both fit
// the savers' buffers of 4,096 samples and 8,192 bytes.
constexpr uint32_t ChunkFrames = 1152;
constexpr uint32_t OutputBufferSize = 8192;
constexpr uint8_t LayerMajorVersion = 1;
constexpr uint8_t LayerMinorVersion = 0;

// The entry points of the encoder library we use, bound by name.
struct TLame {
    TSharedLibrary module;
    // decltype takes each signature from the LAME header without calling the function, so a
    // pointer always matches its declaration and nothing here has to be linked against the
    // library.
    decltype(&lame_init) init = nullptr;
    decltype(&lame_close) close = nullptr;
    decltype(&lame_set_errorf) setErrorf = nullptr;
    decltype(&lame_set_debugf) setDebugf = nullptr;
    decltype(&lame_set_msgf) setMsgf = nullptr;
    decltype(&lame_set_num_channels) setNumChannels = nullptr;
    decltype(&lame_set_in_samplerate) setInSamplerate = nullptr;
    decltype(&lame_set_out_samplerate) setOutSamplerate = nullptr;
    decltype(&lame_set_mode) setMode = nullptr;
    decltype(&lame_set_quality) setQuality = nullptr;
    decltype(&lame_set_brate) setBrate = nullptr;
    decltype(&lame_set_error_protection) setErrorProtection = nullptr;
    decltype(&lame_set_original) setOriginal = nullptr;
    decltype(&lame_set_extension) setExtension = nullptr;
    decltype(&lame_set_bWriteVbrTag) setWriteVbrTag = nullptr;
    decltype(&lame_set_VBR) setVBR = nullptr;
    decltype(&lame_set_VBR_q) setVBRq = nullptr;
    decltype(&lame_set_VBR_min_bitrate_kbps) setVBRMin = nullptr;
    decltype(&lame_set_VBR_max_bitrate_kbps) setVBRMax = nullptr;
    decltype(&lame_set_VBR_hard_min) setVBRHardMin = nullptr;
    decltype(&lame_init_params) initParams = nullptr;
    decltype(&lame_encode_buffer) encode = nullptr;
    decltype(&lame_encode_buffer_interleaved) encodeInterleaved = nullptr;
    decltype(&lame_encode_flush) flush = nullptr;
    decltype(&get_lame_version_numerical) version = nullptr;
    // Texts for the settings page only: a library without them still encodes.
    decltype(&get_lame_version) versionText = nullptr;
    decltype(&get_lame_url) homePage = nullptr;
};

// Gives a complete table or null: one missing required function discards the whole library, so
// callers never have to test the required pointers before a call.
std::shared_ptr<const TLame> OpenLame(std::string& aWhy)
{
    auto lame = std::make_shared<TLame>();
    lame->module = TSharedLibrary::Open(LameLibraryName, aWhy);
    if (!lame->module)
        return nullptr;
    bool complete = true;
    // F is deduced from the pointer being filled, so every lookup is typed by its field. Just the
    // first missing name goes into aWhy; later misses leave that text alone.
    auto bind = [&]<class F>(F*& aEntry, const char* aName) {
        aEntry = lame->module.Symbol<F>(aName);
        if (!aEntry && complete) {
            aWhy = std::string(LameLibraryName) + " lacks " + aName;
            complete = false;
        }
    };
    bind(lame->init, "lame_init");
    bind(lame->close, "lame_close");
    bind(lame->setErrorf, "lame_set_errorf");
    bind(lame->setDebugf, "lame_set_debugf");
    bind(lame->setMsgf, "lame_set_msgf");
    bind(lame->setNumChannels, "lame_set_num_channels");
    bind(lame->setInSamplerate, "lame_set_in_samplerate");
    bind(lame->setOutSamplerate, "lame_set_out_samplerate");
    bind(lame->setMode, "lame_set_mode");
    bind(lame->setQuality, "lame_set_quality");
    bind(lame->setBrate, "lame_set_brate");
    bind(lame->setErrorProtection, "lame_set_error_protection");
    bind(lame->setOriginal, "lame_set_original");
    bind(lame->setExtension, "lame_set_extension");
    bind(lame->setWriteVbrTag, "lame_set_bWriteVbrTag");
    bind(lame->setVBR, "lame_set_VBR");
    bind(lame->setVBRq, "lame_set_VBR_q");
    bind(lame->setVBRMin, "lame_set_VBR_min_bitrate_kbps");
    bind(lame->setVBRMax, "lame_set_VBR_max_bitrate_kbps");
    bind(lame->setVBRHardMin, "lame_set_VBR_hard_min");
    bind(lame->initParams, "lame_init_params");
    bind(lame->encode, "lame_encode_buffer");
    bind(lame->encodeInterleaved, "lame_encode_buffer_interleaved");
    bind(lame->flush, "lame_encode_flush");
    bind(lame->version, "get_lame_version_numerical");
    // The two text queries bypass bind, because a miss there must not clear complete. Their
    // pointers may therefore stay null and need a test before use.
    lame->versionText = lame->module.Symbol<std::remove_pointer_t<decltype(lame->versionText)>>("get_lame_version");
    lame->homePage = lame->module.Symbol<std::remove_pointer_t<decltype(lame->homePage)>>("get_lame_url");
    return complete ? lame : nullptr;
}

// The encoder reports through the stream's results; it prints nothing.
void Quiet(const char*, va_list) {}

struct TStream {
    // Members are initialised in declaration order, so lame has to stay declared before flags:
    // init is called through it.
    explicit TStream(std::shared_ptr<const TLame> aLame) : lame(std::move(aLame)), flags(lame->init()) {}
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    // The body runs before the members are destroyed, so close is still called while this stream
    // holds the library.
    ~TStream()
    {
        if (flags)
            lame->close(flags);
    }

    std::shared_ptr<const TLame> lame;   // loaded while the stream lives, whatever is bound meanwhile
    lame_global_flags* flags;
    int channels = 2;
    // Set by deinit; from then on encode and deinit treat the handle as invalid, and just close
    // still accepts it.
    bool finished = false;
};

// What is bound, and the open streams by handle.
struct TEncoderBinding {
    // Guards every field below, but not the inside of a TStream, which its one using thread
    // touches without the lock.
    std::mutex lock;
    std::shared_ptr<const TLame> lame;
    int kind = 0;
    // The kind requested last, whether or not it bound. It starts at 255 so that a first request
    // for kind 0 or 1 is not taken for a repeat.
    int asked = 255;
    bool result = false;
    std::string error;   // why the last binding failed
    std::map<THBEStream, std::unique_ptr<TStream>> streams;
    THBEStream next = 1;
};

TEncoderBinding& EncoderBinding()
{
    // Built on first use, which the language makes thread-safe, so no start-up order among global
    // objects matters.
    static TEncoderBinding binding;
    return binding;
}

uint32_t Get32(const uint8_t* aConfig, uint32_t aOffset)
{
    // The record arrives as plain bytes with no promise of alignment, so the field is copied out
    // rather than read through a cast pointer.
    uint32_t v;
    std::memcpy(&v, aConfig + aOffset, 4);
    return v;
}

// Sets the encoder up from a record of our layout.
uint32_t Configure(TStream& aStream, const uint8_t* aConfig)
{
    const TLame& lame = *aStream.lame;
    lame_global_flags* f = aStream.flags;
    const uint32_t mode = Get32(aConfig, MP3CfgMode);
    const int quality = MP3EncoderQualityLevel(Get32(aConfig, MP3CfgPreset));
    // Read as signed so that 0xFFFFFFFF becomes -1 and is refused. With VBR off the value is not
    // looked at, and above 9 it is cut down, so 12 acts as 9.
    const auto vbrQuality = int32_t(Get32(aConfig, MP3CfgVbrQuality));
    const bool vbr = Get32(aConfig, MP3CfgVbrEnable) != 0;
    // The header frame of a VBR file would have to be written at the start once the stream is
    // done, which a stream of chunks cannot do.
    if ((mode != MP3ModeStereo && mode != MP3ModeJointStereo && mode != MP3ModeMono) || quality < 0 ||
        Get32(aConfig, MP3CfgWriteVbrHeader) != 0 || (vbr && vbrQuality < 0))
        return BeErrInvalidFormatParameters;
    aStream.channels = mode == MP3ModeMono ? 1 : 2;
    // The three report hooks are silenced before any setting is made, so that no complaint about a
    // later value gets printed.
    lame.setErrorf(f, Quiet);
    lame.setDebugf(f, Quiet);
    lame.setMsgf(f, Quiet);
    lame.setNumChannels(f, aStream.channels);
    lame.setInSamplerate(f, int(Get32(aConfig, MP3CfgInRate)));
    lame.setOutSamplerate(f, int(Get32(aConfig, MP3CfgOutRate)));   // 0: the encoder chooses
    // The accepted modes 0, 1 and 3 have the same numbers as LAME's stereo, joint stereo and mono,
    // so a cast is enough; a new mode would need checking against that enum.
    lame.setMode(f, MPEG_mode(mode));
    lame.setQuality(f, quality);
    lame.setErrorProtection(f, Get32(aConfig, MP3CfgCRC) != 0);
    lame.setOriginal(f, Get32(aConfig, MP3CfgOriginal) != 0);
    lame.setExtension(f, Get32(aConfig, MP3CfgPrivate) != 0);
    lame.setWriteVbrTag(f, 0);
    if (vbr) {
        lame.setVBR(f, vbr_default);
        lame.setVBRq(f, std::min(vbrQuality, 9));
        lame.setVBRMin(f, int(Get32(aConfig, MP3CfgBitrate)));
        lame.setVBRMax(f, int(Get32(aConfig, MP3CfgMaxBitrate)));
        lame.setVBRHardMin(f, 1);   // the minimum holds for silent frames too
    } else {
        lame.setVBR(f, vbr_off);
        lame.setBrate(f, int(Get32(aConfig, MP3CfgBitrate)));
    }
    // Must follow all the setters, since LAME checks and applies them together here. A negative
    // result refuses the record, and the caller then drops the stream.
    return lame.initParams(f) < 0 ? BeErrInvalidFormatParameters : BeErrSuccessful;
}

// The lock covers just the lookup. The pointer stays good afterwards because the map owns each
// stream through a unique_ptr, so opening or closing other streams does not move it; closing this
// one ends its life, so that must not overlap a call using it.
TStream* Find(THBEStream aStream)
{
    TEncoderBinding& b = EncoderBinding();
    const std::scoped_lock guard(b.lock);
    const auto it = b.streams.find(aStream);
    return it == b.streams.end() ? nullptr : it->second.get();
}

// What the encoder's calls give: a byte count, or a negative code (-1: the buffer is too small).
uint32_t Output(int aResult, uint32_t* aOutputCount)
{
    // On failure the count is left untouched, which is why both callers zero it first.
    if (aResult < 0)
        return aResult == -1 ? BeErrBufferTooSmall : BeErrInvalidFormatParameters;
    *aOutputCount = uint32_t(aResult);
    return BeErrSuccessful;
}

extern "C" {

uint32_t LameInitStream(const uint8_t* aConfig, uint32_t* aSamples, uint32_t* aBufferSize, THBEStream* aStream)
{
    if (!aConfig || !aSamples || !aBufferSize || !aStream)
        return BeErrInvalidFormatParameters;
    *aStream = 0;
    if (Get32(aConfig, MP3CfgConfig) != MP3ConfigLameType || Get32(aConfig, MP3CfgVersion) != MP3ConfigLameVersion ||
        Get32(aConfig, MP3CfgSize) != MP3ConfigSize)
        return BeErrInvalidFormat;
    TEncoderBinding& b = EncoderBinding();
    std::shared_ptr<const TLame> lame;
    {
        // Copying the pointer under the lock keeps the library loaded even if another thread
        // rebinds now, and lets the encoder be set up without holding up other streams.
        const std::scoped_lock guard(b.lock);
        lame = b.lame;
    }
    if (!lame)
        return BeErrNoMoreHandles;
    auto stream = std::make_unique<TStream>(std::move(lame));
    if (!stream->flags)
        return BeErrNoMoreHandles;
    // Returning here destroys the unfiled stream, which closes its encoder; the caller's handle is
    // still 0.
    if (const uint32_t r = Configure(*stream, aConfig); r != BeErrSuccessful)
        return r;
    *aSamples = ChunkFrames * uint32_t(stream->channels);
    *aBufferSize = OutputBufferSize;
    const std::scoped_lock guard(b.lock);
    // The counter may wrap past 4294967295 to 0, which means no stream, and may then meet handles
    // that are still open. Both are skipped.
    while (b.next == 0 || b.streams.contains(b.next))
        ++b.next;
    *aStream = b.next++;
    b.streams.emplace(*aStream, std::move(stream));
    return BeErrSuccessful;
}

uint32_t LameEncodeChunk(THBEStream aStream, uint32_t aSamples, const int16_t* aPcm, uint8_t* aOutput,
                         uint32_t* aOutputCount)
{
    TStream* s = Find(aStream);
    if (!s || s->finished)
        return BeErrInvalidHandle;
    // Samples count both channels: stereo takes up to 2304 and mono up to 1152, and 2303 is
    // refused in stereo because it would split a left/right pair. A shorter chunk is fine, and
    // zero samples may come with a null pointer.
    if (!aOutput || !aOutputCount || (aSamples > 0 && !aPcm) || aSamples > ChunkFrames * uint32_t(s->channels) ||
        aSamples % uint32_t(s->channels) != 0)
        return BeErrInvalidFormatParameters;
    *aOutputCount = 0;
    const int frames = int(aSamples) / s->channels;
    // The encoder takes its input through non-const pointers but only reads it.
    auto* pcm = const_cast<short*>(aPcm);
    // Stereo input is interleaved; mono goes through the two-pointer call with the same samples as
    // left and right.
    return Output(s->channels == 2 ? s->lame->encodeInterleaved(s->flags, pcm, frames, aOutput, int(OutputBufferSize))
                                   : s->lame->encode(s->flags, pcm, pcm, frames, aOutput, int(OutputBufferSize)),
                  aOutputCount);
}

uint32_t LameDeinitStream(THBEStream aStream, uint8_t* aOutput, uint32_t* aOutputCount)
{
    TStream* s = Find(aStream);
    if (!s || s->finished)
        return BeErrInvalidHandle;
    if (!aOutput || !aOutputCount)
        return BeErrInvalidFormatParameters;
    *aOutputCount = 0;
    // Marked before the flush, so a flush that fails still ends the stream and cannot be repeated.
    s->finished = true;
    return Output(s->lame->flush(s->flags, aOutput, int(OutputBufferSize)), aOutputCount);
}

uint32_t LameCloseStream(THBEStream aStream)
{
    TEncoderBinding& b = EncoderBinding();
    std::unique_ptr<TStream> closing;   // closed outside the lock
    // Declared after closing, so it is destroyed first: the lock is released before the encoder is
    // shut down and the library possibly let go.
    const std::scoped_lock guard(b.lock);
    const auto it = b.streams.find(aStream);
    if (it == b.streams.end())
        return BeErrInvalidHandle;
    closing = std::move(it->second);
    b.streams.erase(it);
    return BeErrSuccessful;
}

void LameVersion(TBeVersion* aVersion)
{
    if (!aVersion)
        return;
    *aVersion = {LayerMajorVersion, LayerMinorVersion, 0, 0};
    // The encoder's own numbers stay 0 when nothing is bound; the layer's are filled in either
    // way.
    TEncoderBinding& b = EncoderBinding();
    const std::scoped_lock guard(b.lock);
    if (!b.lame)
        return;
    lame_version_t v{};
    b.lame->version(&v);
    aVersion->MajorVersion = uint8_t(v.major);
    aVersion->MinorVersion = uint8_t(v.minor);
}

}   // extern "C"

}   // namespace

int MP3EncoderQualityLevel(uint32_t aPreset)
{
    // The encoder's levels run from 0 (slowest, best) to 9; 5 is its usual balance.
    switch (aPreset) {
    case MP3PresetNormal:
        return 5;
    case MP3PresetLow:
        return 7;
    case MP3PresetHigh:
        return 2;
    case MP3PresetBest:
        return 0;
    // Preset values have gaps: 3 and 4 end up here, for instance, and Configure turns the -1 into
    // a refusal of the record.
    default:
        return -1;
    }
}

bool LoadMP3EncoderDll(int aKind)
{
    TEncoderBinding& b = EncoderBinding();
    const std::scoped_lock guard(b.lock);
    // Failures are remembered as well, so repeating a failed request does not try again until
    // another kind has been asked for in between.
    if (aKind == b.asked)
        return b.result;
    b.asked = aKind;
    // Drops just the binding's hold; streams already open have their own and go on encoding with
    // the library they started with.
    b.lame.reset();
    b.kind = 0;
    b.error.clear();
    if (aKind == 0 || aKind == 1) {
        b.lame = OpenLame(b.error);
        // A request for 0 is recorded as kind 1, the value MP3EncoderEntryPoints tests for.
        if (b.lame)
            b.kind = 1;
    } else {
        // Kind 2 names a library of another interface that no system here provides: it binds
        // nothing, as other kinds do.
        b.error = "no MP3 encoder library of kind " + std::to_string(aKind) + " exists on this system";
    }
    b.result = b.kind != 0;
    return b.result;
}

int GetMP3EncoderDllType()
{
    TEncoderBinding& b = EncoderBinding();
    const std::scoped_lock guard(b.lock);
    return b.kind;
}

std::string MP3EncoderDllError()
{
    TEncoderBinding& b = EncoderBinding();
    const std::scoped_lock guard(b.lock);
    return b.error;
}

TMP3EncoderLibraryInfo MP3EncoderLibraryInfo()
{
    TEncoderBinding& b = EncoderBinding();
    const std::scoped_lock guard(b.lock);
    if (!b.lame)
        return {};
    // Covers both a query the library lacks and one that returns null; either gives an empty
    // string.
    const auto text = [](const char* (*aQuery)()) {
        return aQuery && aQuery() ? std::string(aQuery()) : std::string();
    };
    return {LameLibraryName, text(b.lame->versionText), text(b.lame->homePage)};
}

TMP3EncoderEntryPoints MP3EncoderEntryPoints()
{
    if (GetMP3EncoderDllType() != 1)
        return {};
    // These are plain functions that look up the binding on each call, so a table kept after
    // unbinding can still be called; opening a stream then returns BeErrNoMoreHandles.
    return {LameInitStream, LameEncodeChunk, LameDeinitStream, LameCloseStream, LameVersion};
}
