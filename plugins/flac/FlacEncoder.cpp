// The FLAC encoder library of the codec plug-in: float samples into 8-, 16- or 24-bit files at
// the flac program's default compression, with the song information as Vorbis comments.
#define ARV_CODEC_ENCODER
#include "platform/CodecPluginExports.h"

#include "FlacHandles.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// libFLAC objects have to be released by libFLAC's own delete functions, so these closers let
// unique_ptr do it on each return path.
struct TEncoderCloser {
    void operator()(FLAC__StreamEncoder* aEncoder) const noexcept { FLAC__stream_encoder_delete(aEncoder); }
};
struct TMetadataCloser {
    void operator()(FLAC__StreamMetadata* aBlock) const noexcept { FLAC__metadata_object_delete(aBlock); }
};

// One output between open and close. The setters fill the settings and Comments, Start reads them
// and sets Encoder, and a non-null Encoder then marks the settings as fixed. Work keeps its memory
// from one write to the next.
struct TFlacOutput {
    std::string FileName;
    uint32_t Rate = 44100, Channels = 2, Bits = 16;
    // Declared before Encoder and so destroyed after it: libFLAC uses this block through a plain
    // pointer until the encoder has finished.
    std::unique_ptr<FLAC__StreamMetadata, TMetadataCloser> Comments{
        FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT)};
    std::unique_ptr<FLAC__StreamEncoder, TEncoderCloser> Encoder;   // once started
    uint64_t Bytes = 0, Frames = 0;
    std::vector<FLAC__int32> Work;
};

// aClient is the TFlacOutput that Start handed to libFLAC, so that object has to stay at its
// address until the encoder finishes. aBytes is a running total, hence assigned and not added.
void Progress(const FLAC__StreamEncoder*, FLAC__uint64 aBytes, FLAC__uint64, uint32_t, uint32_t, void* aClient)
{
    static_cast<TFlacOutput*>(aClient)->Bytes = aBytes;
}

// The table's lock covers only the lookup. A pointer from Find is good until the handle is closed,
// so a close must not overlap another call on the same handle.
TFlacHandles<TFlacOutput>& Outputs()
{
    static TFlacHandles<TFlacOutput> outputs;
    return outputs;
}

// A setting is taken only before the start.
TFlacOutput* Unstarted(int32_t aHandle)
{
    TFlacOutput* out = Outputs().Find(aHandle);
    // Null stands for an unknown handle and for a started encoder alike, so the setters need a
    // single test.
    return out && !out->Encoder ? out : nullptr;
}

}   // namespace

extern "C" {

// Only records the name. The file itself is created by kpluginStart, so a path that cannot be
// written shows up there and not here.
int32_t kpluginOpen(const char* aFileName)
{
    auto out = std::make_unique<TFlacOutput>();
    if (!aFileName || !out->Comments)
        return 0;
    out->FileName = aFileName;
    return Outputs().Add(std::move(out));
}

int32_t kpluginFrequency(int32_t aHandle, int32_t aHz)
{
    TFlacOutput* out = Unstarted(aHandle);
    if (!out || aHz <= 0)
        return -1;
    out->Rate = uint32_t(aHz);
    return 0;
}

int32_t kpluginChannels(int32_t aHandle, int32_t aChannels)
{
    TFlacOutput* out = Unstarted(aHandle);
    if (!out || (aChannels != 1 && aChannels != 2))
        return -1;
    out->Channels = uint32_t(aChannels);
    return 0;
}

int32_t kpluginBits(int32_t aHandle, int32_t aBits)
{
    TFlacOutput* out = Unstarted(aHandle);
    if (!out || (aBits != 8 && aBits != 16 && aBits != 24))
        return 1;
    out->Bits = uint32_t(aBits);
    return 0;
}

int32_t kpluginBitsEnum(void) { return 0; }

int32_t kpluginTag(int32_t aHandle, const char* aName, const char* aValue)
{
    TFlacOutput* out = Unstarted(aHandle);
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    if (!out || !aName || !aValue ||
        !FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, aName, aValue))
        return -1;
    // The false hands the entry's allocated memory to the comment block instead of copying it.
    // Appending keeps earlier entries, so a name given twice is stored twice.
    return FLAC__metadata_object_vorbiscomment_append_comment(out->Comments.get(), entry, false) ? 0 : -1;
}

int32_t kpluginStart(int32_t aHandle)
{
    TFlacOutput* out = Unstarted(aHandle);
    if (!out)
        return -1;
    std::unique_ptr<FLAC__StreamEncoder, TEncoderCloser> encoder(FLAC__stream_encoder_new());
    FLAC__StreamMetadata* blocks[] = {out->Comments.get()};
    if (!encoder || !FLAC__stream_encoder_set_channels(encoder.get(), out->Channels) ||
        !FLAC__stream_encoder_set_bits_per_sample(encoder.get(), out->Bits) ||
        !FLAC__stream_encoder_set_sample_rate(encoder.get(), out->Rate) ||
        !FLAC__stream_encoder_set_compression_level(encoder.get(), 5) ||
        !FLAC__stream_encoder_set_metadata(encoder.get(), blocks, 1) ||
        FLAC__stream_encoder_init_file(encoder.get(), out->FileName.c_str(), Progress, out) !=
            FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return -1;
    // The encoder is stored only once everything has succeeded. After a failure the local pointer
    // frees it and the output still counts as unstarted, so its settings can be changed and the
    // start tried again.
    out->Encoder = std::move(encoder);
    return 0;
}

int32_t kpluginWriteFloat(int32_t aHandle, const float* aBuffer, int32_t aBytes)
{
    TFlacOutput* out = Outputs().Find(aHandle);
    if (!out || !out->Encoder || aBytes < 0)
        return -1;
    // Four bytes a float: 4,096 bytes of stereo are 1,024 samples, or 512 frames.
    const size_t frames = size_t(aBytes) / 4 / out->Channels;
    const size_t samples = frames * out->Channels;
    // Full scale 1.0 to the file's width, rounded to the nearest step (halves to even) and clipped.
    const double scale = double(1 << (out->Bits - 1));
    // At 16 bits the scale is 32,768: 0.5 becomes 16,384, -1.0 becomes -32,768, and 1.0 is clipped
    // to 32,767.
    out->Work.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
        const double value = double(aBuffer[i]) * scale;
        // NaN is tested first because clamp would let it through and lrint has no defined result
        // for it.
        out->Work[i] = std::isnan(value) ? 0 : FLAC__int32(std::lrint(std::clamp(value, -scale, scale - 1)));
    }
    if (!FLAC__stream_encoder_process_interleaved(out->Encoder.get(), out->Work.data(), uint32_t(frames)))
        return -1;
    out->Frames += frames;
    return aBytes;
}

int32_t kpluginNumSamples(int32_t aHandle)
{
    const TFlacOutput* out = Outputs().Find(aHandle);
    return out ? int32_t(std::min<uint64_t>(out->Frames, INT32_MAX)) : 0;
}

// The size last reported to Progress. It trails the samples written, since the encoder collects a
// whole block before it writes one.
int32_t kpluginFileSize(int32_t aHandle)
{
    const TFlacOutput* out = Outputs().Find(aHandle);
    return out ? int32_t(std::min<uint64_t>(out->Bytes, INT32_MAX)) : 0;
}

int32_t kpluginClose(int32_t aHandle)
{
    // The handle is gone whatever finish returns, but the object lives to the end of this
    // function, because finish still encodes the last samples and can call Progress.
    const std::unique_ptr<TFlacOutput> out = Outputs().Remove(aHandle);
    if (!out)
        return -1;
    // An output that was never started has nothing to finish and closes successfully.
    return !out->Encoder || FLAC__stream_encoder_finish(out->Encoder.get()) ? 0 : -1;
}

}   // extern "C"
