// The FLAC decoder library of the codec plug-in: files of any width and rate, read as 32-bit
// samples of the first two channels, with their Vorbis comments as tags.
#define ARV_CODEC_DECODER
#include "platform/CodecPluginExports.h"

#include "FlacHandles.h"

#include <FLAC/stream_decoder.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TDecoderCloser {
    void operator()(FLAC__StreamDecoder* aDecoder) const noexcept { FLAC__stream_decoder_delete(aDecoder); }
};

struct TFlacInput {
    std::unique_ptr<FLAC__StreamDecoder, TDecoderCloser> Decoder{FLAC__stream_decoder_new()};
    uint32_t Rate = 0, Channels = 0, Bits = 0;
    uint64_t Total = 0;
    int64_t FileSize = 0;
    std::vector<std::pair<std::string, std::string>> Tags;   // names in upper case, file order
    std::vector<int32_t> Pending;   // decoded samples not yet read, interleaved, full 32-bit scale
    size_t PendingAt = 0;
    uint64_t Next = 0;               // the frame the next read starts with
    uint64_t Expected = 0;           // the sample frame the decoder's next frame should start at
    bool HeaderRead = false;         // the decoder's reset after the scan passes the metadata again
    bool Scanning = false;           // the open's pass over every frame: count them, keep no samples
    uint64_t Scanned = 0;            // where the last frame the scan decoded ends
    uint64_t Decodable = 0;          // sample frames in frames the scan decoded
    std::vector<uint64_t> Damaged;   // the sample frames where the scan found damage, ascending
    std::string Refusal;             // why a frame cannot be read as the stream's samples
};

// Why the calling thread's last open failed.
thread_local std::string lastOpenError;

std::string Upper(std::string aText)
{
    std::transform(aText.begin(), aText.end(), aText.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return aText;
}

void NoteDamage(TFlacInput& aIn, uint64_t aSample)
{
    if (aIn.Damaged.empty() || aIn.Damaged.back() < aSample)
        aIn.Damaged.push_back(aSample);
}

FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* aFrame,
                                     const FLAC__int32* const aBuffer[], void* aClient)
{
    auto& in = *static_cast<TFlacInput*>(aClient);
    // A frame of other channels or width than the stream header says cannot be read as the
    // stream's samples (and a frame of fewer channels has no buffer for the ones it lacks).
    if (aFrame->header.channels != in.Channels || aFrame->header.bits_per_sample != in.Bits) {
        in.Refusal = "its stream header says " + std::to_string(in.Channels) + " channels of " +
                     std::to_string(in.Bits) + " bits, but a frame holds " + std::to_string(aFrame->header.channels) +
                     " channels of " + std::to_string(aFrame->header.bits_per_sample) + " bits";
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const uint32_t frames = aFrame->header.blocksize;
    // The decoder skips a damaged frame: the frame after it starts later than expected, and the
    // frames it lost read as silence, so those after it keep their place.
    const uint64_t start = aFrame->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                               ? aFrame->header.number.sample_number
                               : uint64_t(aFrame->header.number.frame_number) * frames;
    const uint64_t gap = start > in.Expected ? start - in.Expected : 0;
    if (in.Scanning) {
        if (gap > 0)
            NoteDamage(in, in.Expected);
        in.Scanned = start + frames;
        in.Decodable += frames;
        in.Expected = in.Scanned;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    in.Expected = start + frames;
    const uint32_t out = std::min(in.Channels, 2u);
    const int shift = 32 - int(aFrame->header.bits_per_sample);
    in.Pending.erase(in.Pending.begin(), in.Pending.begin() + std::ptrdiff_t(in.PendingAt));
    in.PendingAt = 0;
    const size_t at = in.Pending.size() + size_t(gap) * out;
    in.Pending.resize(at + size_t(frames) * out, 0);
    int32_t* dst = in.Pending.data() + at;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < out; ++c)
            *dst++ = int32_t(uint32_t(aBuffer[c][i]) << shift);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* aBlock, void* aClient)
{
    auto& in = *static_cast<TFlacInput*>(aClient);
    if (in.HeaderRead)
        return;
    if (aBlock->type == FLAC__METADATA_TYPE_STREAMINFO) {
        in.Rate = aBlock->data.stream_info.sample_rate;
        in.Channels = aBlock->data.stream_info.channels;
        in.Bits = aBlock->data.stream_info.bits_per_sample;
        in.Total = aBlock->data.stream_info.total_samples;
    } else if (aBlock->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        const FLAC__StreamMetadata_VorbisComment& comments = aBlock->data.vorbis_comment;
        for (uint32_t i = 0; i < comments.num_comments; ++i) {
            const std::string entry(reinterpret_cast<const char*>(comments.comments[i].entry),
                                    comments.comments[i].length);
            const size_t equals = entry.find('=');
            if (equals != std::string::npos)
                in.Tags.emplace_back(Upper(entry.substr(0, equals)), entry.substr(equals + 1));
        }
    }
}

// The decoder writes a damaged frame as silence (or skips it, and Write fills its place); the
// scan notes where, for the file's reason.
void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* aClient)
{
    auto& in = *static_cast<TFlacInput*>(aClient);
    if (in.Scanning)
        NoteDamage(in, in.Expected);
}

TFlacHandles<TFlacInput>& Inputs()
{
    static TFlacHandles<TFlacInput> inputs;
    return inputs;
}

// A value of an open file; 0 for a handle that is not open.
template <class F>
int32_t Of(int32_t aHandle, F aValue)
{
    const TFlacInput* in = Inputs().Find(aHandle);
    return in ? int32_t(aValue(*in)) : 0;
}

// Decodes every frame once: a frame that contradicts the stream header fails the file before
// anything reads it, and a stream whose header leaves the length open (as an encoder writing
// to a pipe does) gets the length its frames hold. False when a frame cannot be decoded.
bool ScanFrames(TFlacInput& aIn)
{
    FLAC__StreamDecoder* decoder = aIn.Decoder.get();
    aIn.HeaderRead = true;
    aIn.Scanning = true;
    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder) &&
                         FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    aIn.Scanning = false;
    if (!decoded) {
        lastOpenError = aIn.Refusal.empty() ? "its frames cannot be decoded" : aIn.Refusal;
        return false;
    }
    if (aIn.Decodable == 0) {
        lastOpenError = "holds no frame the decoder can read";
        return false;
    }
    if (aIn.Total == 0)
        aIn.Total = aIn.Scanned;
    else if (aIn.Scanned < aIn.Total)
        NoteDamage(aIn, aIn.Scanned);   // damaged or missing up to the end
    aIn.Expected = 0;
    return FLAC__stream_decoder_reset(decoder) && FLAC__stream_decoder_process_until_end_of_metadata(decoder);
}

// The damaged frames of an open file, for its reason.
std::string DamageText(const TFlacInput& aIn)
{
    constexpr size_t MaxNamed = 12;
    std::string text =
        aIn.Damaged.size() == 1 ? "holds damaged frames at sample frame " : "holds damaged frames at sample frames ";
    for (size_t i = 0; i < aIn.Damaged.size() && i < MaxNamed; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(aIn.Damaged[i]);
    if (aIn.Damaged.size() > MaxNamed)
        text += " and " + std::to_string(aIn.Damaged.size() - MaxNamed) + " more places";
    return text + "; they read as silence";
}

}   // namespace

extern "C" {

int32_t kpluginOpen(const char* aFileName)
{
    lastOpenError.clear();
    auto in = std::make_unique<TFlacInput>();
    FLAC__StreamDecoder* decoder = in->Decoder.get();
    if (!decoder)
        return 0;
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (FLAC__stream_decoder_init_file(decoder, aFileName, Write, Metadata, Error, in.get()) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(decoder) || in->Rate == 0 || in->Channels == 0) {
        lastOpenError = "is no FLAC file, or its stream header cannot be read";
        return 0;
    }
    if (in->Total > uint64_t(INT32_MAX) || !ScanFrames(*in) || in->Total > uint64_t(INT32_MAX)) {
        if (lastOpenError.empty())
            lastOpenError = "holds more sample frames than this program reads";
        return 0;
    }
    struct stat info {};
    if (::stat(aFileName, &info) == 0)
        in->FileSize = info.st_size;
    return Inputs().Add(std::move(in));
}

int32_t kpluginClose(int32_t aHandle) { return Inputs().Remove(aHandle) ? 0 : -1; }

int32_t kpluginFileSize(int32_t aHandle)
{
    return Of(aHandle, [](const TFlacInput& aIn) { return std::min<int64_t>(aIn.FileSize, INT32_MAX); });
}

int32_t kpluginNumSamples(int32_t aHandle)
{
    return Of(aHandle, [](const TFlacInput& aIn) { return aIn.Total; });
}

int32_t kpluginFrequency(int32_t aHandle)
{
    return Of(aHandle, [](const TFlacInput& aIn) { return aIn.Rate; });
}

int32_t kpluginChannels(int32_t aHandle)
{
    return Of(aHandle, [](const TFlacInput& aIn) { return aIn.Channels; });
}

int32_t kpluginBits(int32_t aHandle)
{
    return Of(aHandle, [](const TFlacInput& aIn) { return aIn.Bits; });
}

int32_t kpluginSeek(int32_t aHandle, int32_t aFrame)
{
    TFlacInput* in = Inputs().Find(aHandle);
    if (!in || aFrame < 0)
        return -1;
    // Reading on from where the last read ended needs no seek.
    if (uint64_t(aFrame) == in->Next)
        return 0;
    in->Pending.clear();
    in->PendingAt = 0;
    in->Next = in->Expected = uint64_t(aFrame);
    if (in->Next >= in->Total)
        return 0;   // reads deliver nothing there
    if (FLAC__stream_decoder_seek_absolute(in->Decoder.get(), in->Next))
        return 0;
    // A failed seek leaves the decoder to be flushed before it decodes again.
    FLAC__stream_decoder_flush(in->Decoder.get());
    in->Pending.clear();
    return -1;
}

int32_t kpluginRead32(int32_t aHandle, int32_t* aBuffer, int32_t aBytes)
{
    TFlacInput* in = Inputs().Find(aHandle);
    if (!in || aBytes < 0)
        return -1;
    const size_t channels = std::min(in->Channels, 2u);
    const size_t wanted = size_t(aBytes) / 4 / channels * channels;
    size_t delivered = 0;
    while (delivered < wanted && in->Next + delivered / channels < in->Total) {
        if (in->PendingAt == in->Pending.size()) {
            in->Pending.clear();
            in->PendingAt = 0;
            if (FLAC__stream_decoder_get_state(in->Decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM) {
                // Frames lost at the end read as silence up to the length.
                const size_t rest = size_t(in->Total - in->Next) * channels - delivered;
                const size_t n = std::min(wanted - delivered, rest);
                std::fill_n(aBuffer + delivered, n, 0);
                delivered += n;
                break;
            }
            if (!FLAC__stream_decoder_process_single(in->Decoder.get()))
                return delivered > 0 ? int32_t(delivered * 4) : -1;
            continue;
        }
        const size_t n = std::min(wanted - delivered, in->Pending.size() - in->PendingAt);
        std::memcpy(aBuffer + delivered, in->Pending.data() + in->PendingAt, n * 4);
        in->PendingAt += n;
        delivered += n;
    }
    in->Next += delivered / channels;
    return int32_t(delivered * 4);
}

int32_t kpluginError(int32_t aHandle, char* aBuffer, int32_t aSize)
{
    const TFlacInput* in = aHandle == 0 ? nullptr : Inputs().Find(aHandle);
    if ((aHandle != 0 && !in) || !aBuffer || aSize < 1)
        return -1;
    const std::string text = in ? (in->Damaged.empty() ? std::string() : DamageText(*in)) : lastOpenError;
    if (text.empty())
        return 1;
    const size_t n = std::min(text.size(), size_t(aSize) - 1);
    std::memcpy(aBuffer, text.data(), n);
    aBuffer[n] = '\0';
    return 0;
}

int32_t kpluginTag(int32_t aHandle, const char* aName, char* aBuffer, int32_t aSize)
{
    const TFlacInput* in = Inputs().Find(aHandle);
    if (!in || !aName || !aBuffer || aSize < 1)
        return -1;
    const std::string name = Upper(aName);
    for (const auto& [tag, value] : in->Tags)
        if (tag == name) {
            const size_t n = std::min(value.size(), size_t(aSize) - 1);
            std::memcpy(aBuffer, value.data(), n);
            aBuffer[n] = '\0';
            return 0;
        }
    return 1;
}

}   // extern "C"
