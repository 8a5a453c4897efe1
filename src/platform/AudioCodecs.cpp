/*
 * Converts compressed WAVE data to and from interleaved 16-bit samples with FFmpeg's libavcodec,
 * and reads, writes and describes the format records. The format tag picks the codec, first from
 * the small table here and, where the caller allows it, from the library's own RIFF tags. Opening
 * a decoder also settles how its data must be cut: fixed blocks, whole packets, or a byte stream
 * that a parser splits into frames; Decode, Flush and Reset follow that choice. Encoders exist
 * only for the table's codecs and complete the header themselves. Failures to open come back as
 * text, to which the thread's last library message is added.
 */
#include "platform/AudioCodecs.h"
#include "platform/CodecLibraryLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

// The codec library's own messages never reach the terminal: each thread keeps the last error
// it was told, as the reason a codec refused, for the texts the callers give.
namespace {
thread_local std::string lastLibraryError;

void LibraryLog(void*, int aLevel, const char* aFormat, va_list aArgs)
{
    // In the library's scale a larger number is less serious, so warnings and chatter stop here.
    if (aLevel > AV_LOG_ERROR)
        return;
    char text[512];
    // Longer messages are cut to 511 characters and the terminator.
    std::vsnprintf(text, sizeof text, aFormat, aArgs);
    lastLibraryError = text;
    while (!lastLibraryError.empty() && (lastLibraryError.back() == '\n' || lastLibraryError.back() == ' '))
        lastLibraryError.pop_back();
}
}   // namespace

void RouteLibraryLog()
{
    // The library has one callback for the whole process, so it is set once, while the stored text
    // is cleared on each call. Without the clearing, AvErrorText could add the reason of an
    // earlier failure.
    static std::once_flag routed;
    std::call_once(routed, [] { av_log_set_callback(&LibraryLog); });
    lastLibraryError.clear();
}

// Gives the library's text for the code, followed by the logged reason in brackets if there is
// one. The reason belongs to the calling thread, so this must run on the thread where the call
// failed.
std::string AvErrorText(int aErr)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(aErr, text, sizeof text);
    return lastLibraryError.empty() ? std::string(text) : std::string(text) + " (" + lastLibraryError + ")";
}

namespace {

// Put together from single bytes, so neither the alignment of p nor the byte order of the machine
// matters. The caller makes sure that two bytes are there.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ReadLe32(const uint8_t* p)
{
    // Each byte is widened before the shift; as an int, a top byte of 0x80 or more would not fit
    // after the shift by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutLe16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void PutLe32(std::vector<uint8_t>& v, uint32_t x)
{
    PutLe16(v, uint16_t(x));
    PutLe16(v, uint16_t(x >> 16));
}

// The codecs of compressed WAVE data this program reads and writes.
struct TCodecEntry {
    uint16_t Tag;
    AVCodecID Id;
    int FixedFramesPerBlock;   // 0: from the block size and the extra bytes
    int FixedBlockBytes;       // per channel for sample-wise codecs, per block otherwise
};
constexpr std::array<TCodecEntry, 5> Codecs{{
    {WaveFormatAdpcm, AV_CODEC_ID_ADPCM_MS, 0, 0},
    {WaveFormatALaw, AV_CODEC_ID_PCM_ALAW, 1, 1},
    {WaveFormatMuLaw, AV_CODEC_ID_PCM_MULAW, 1, 1},
    {WaveFormatImaAdpcm, AV_CODEC_ID_ADPCM_IMA_WAV, 0, 0},
    {WaveFormatGsm610, AV_CODEC_ID_GSM_MS, 320, 65},
}};

// Null means that the tag is outside the table, in which case some callers go on to LibraryCodec.
const TCodecEntry* FindEntry(uint16_t aTag)
{
    for (const TCodecEntry& e : Codecs)
        if (e.Tag == aTag)
            return &e;
    return nullptr;
}

// The library's free function takes the address of the pointer to clear it; here that clears only
// the parameter. It also frees the extradata attached to the context.
struct TContextFree {
    void operator()(AVCodecContext* c) const noexcept { avcodec_free_context(&c); }
};
struct TFrameFree {
    void operator()(AVFrame* f) const noexcept { av_frame_free(&f); }
};
struct TPacketFree {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct TParserFree {
    void operator()(AVCodecParserContext* p) const noexcept { av_parser_close(p); }
};
using TContext = std::unique_ptr<AVCodecContext, TContextFree>;
using TParser = std::unique_ptr<AVCodecParserContext, TParserFree>;
using TFrame = std::unique_ptr<AVFrame, TFrameFree>;
using TPacket = std::unique_ptr<AVPacket, TPacketFree>;

// Appends the samples of a decoded frame as interleaved 16-bit values.
void AppendInterleaved(const AVFrame& f, int aChannels, std::vector<int16_t>& aPcm)
{
    const auto fmt = AVSampleFormat(f.format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    // New samples go behind what aPcm already holds, which lets callers collect many packets in
    // one buffer.
    const size_t start = aPcm.size();
    aPcm.resize(start + size_t(f.nb_samples) * size_t(aChannels));
    int16_t* out = aPcm.data() + start;
    for (int i = 0; i < f.nb_samples; ++i)
        for (int c = 0; c < aChannels; ++c) {
            const uint8_t* plane = f.extended_data[planar ? c : 0];
            // Planar frames have one plane per channel, packed ones a single plane: in packed
            // stereo, the right sample of frame 3 is at index 3 * 2 + 1 = 7.
            const int index = planar ? i : i * aChannels + c;
            int16_t v = 0;
            switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_S16:
                v = reinterpret_cast<const int16_t*>(plane)[index];
                break;
            case AV_SAMPLE_FMT_S32:
                v = int16_t(reinterpret_cast<const int32_t*>(plane)[index] >> 16);
                break;
            case AV_SAMPLE_FMT_FLT:
                // Full scale needs the clamp: 1.0 becomes 32768, one more than 16 bits can hold,
                // and is taken to 32767, while -1.0 fits as -32768.
                v = int16_t(
                    std::clamp(std::lrint(reinterpret_cast<const float*>(plane)[index] * 32768.0f), -32768L, 32767L));
                break;
            case AV_SAMPLE_FMT_U8:
                // Unsigned 8-bit samples rest at 128: 128 becomes 0, 0 becomes -32768 and 255
                // becomes 32512.
                v = int16_t((plane[index] - 128) << 8);
                break;
            // A sample format not listed gives zeros, so the length still matches the frame.
            default:
                break;
            }
            *out++ = v;
        }
}

// The codec the library reads under a WAVE format tag, beyond this program's own list; none when
// it knows no such tag.
AVCodecID LibraryCodec(const TWaveFormat& aFormat)
{
    // The lookup walks the tables up to the null entry, which therefore has to stay.
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    const AVCodecID id = av_codec_get_id(tables, aFormat.FormatTag);
    // The float tag covers both widths.
    return id == AV_CODEC_ID_PCM_F32LE && aFormat.BitsPerSample == 64 ? AV_CODEC_ID_PCM_F64LE : id;
}

// The names of a codec, for the codec lists and the details of a decoder in use.
TAudioCodecInfo CodecInfo(uint16_t aTag, AVCodecID aId, bool aEncoder)
{
    TAudioCodecInfo info;
    info.FormatTag = aTag;
    // Asked of the library at run time, because a build of it may leave out decoders.
    info.CanDecode = avcodec_find_decoder(aId) != nullptr;
    info.CanEncode = aEncoder;
    const AVCodecDescriptor* d = avcodec_descriptor_get(aId);
    info.Name = d && d->long_name ? d->long_name : (d ? d->name : "");
    info.Details = std::string("Format tag ") + std::to_string(aTag) + "; " +
                   (aEncoder ? "reads and writes" : "reads only") + " through the " + LIBAVCODEC_IDENT +
                   " codec library";
    return info;
}

}   // namespace

std::string AudioFormatName(const TWaveFormat& f)
{
    auto grouped = [](uint32_t n) {
        std::string s = std::to_string(n);
        // Works from the right so that earlier commas do not shift later positions: 1234567
        // becomes 1234,567 and then 1,234,567. The test for i > 0 keeps a comma from the front of
        // 100.
        for (int i = int(s.size()) - 3; i > 0; i -= 3)
            s.insert(size_t(i), ",");
        return s;
    };
    // The rate is rounded to the nearest 1024 bytes: 176400 bytes a second shows as 172 kB/s.
    return grouped(f.SamplesPerSec) + " Hz, " + std::to_string(f.BitsPerSample) + " Bit, " +
           (f.Channels == 1 ? "Mono" : "Stereo") + ", " + std::to_string((f.AvgBytesPerSec + 512) / 1024) + " kB/s";
}

uint16_t ExtensibleSubFormat(const TWaveFormat& aFormat)
{
    // Every sub-format GUID shares the tail behind its tag.
    static constexpr std::array<uint8_t, 16> Guid = ExtensibleSubFormatGuid(0);
    // The extra bytes hold 6 bytes of other fields and then the 16-byte GUID, 22 in all. The
    // GUID's first two bytes are the tag itself, so only the 14 after them are compared. The
    // result is 0 for any other format or a foreign GUID.
    if (aFormat.FormatTag != WaveFormatExtensible || aFormat.Extra.size() < 22 ||
        std::memcmp(aFormat.Extra.data() + 8, Guid.data() + 2, Guid.size() - 2) != 0)
        return 0;
    return Le16(aFormat.Extra.data() + 6);
}

std::vector<uint8_t> TWaveFormat::Bytes() const
{
    // The fields must keep the order and widths that FromBytes reads: 18 bytes, of which the last
    // two count the extra bytes that follow.
    std::vector<uint8_t> v;
    v.reserve(HeaderBytes + Extra.size());
    PutLe16(v, FormatTag);
    PutLe16(v, Channels);
    PutLe32(v, SamplesPerSec);
    PutLe32(v, AvgBytesPerSec);
    PutLe16(v, BlockAlign);
    PutLe16(v, BitsPerSample);
    PutLe16(v, uint16_t(Extra.size()));
    v.insert(v.end(), Extra.begin(), Extra.end());
    return v;
}

bool TWaveFormat::FromBytes(std::span<const uint8_t> aData, TWaveFormat& aFormat)
{
    // The length is checked twice, first for the fixed part, because the count of extra bytes lies
    // inside it, then for the extra bytes themselves. On failure aFormat is left unchanged; bytes
    // after the counted ones are ignored.
    if (aData.size() < HeaderBytes)
        return false;
    const uint8_t* p = aData.data();
    const size_t extra = Le16(p + 16);
    if (extra > MaxExtraBytes || aData.size() < HeaderBytes + extra)
        return false;
    aFormat.FormatTag = Le16(p);
    aFormat.Channels = Le16(p + 2);
    aFormat.SamplesPerSec = ReadLe32(p + 4);
    aFormat.AvgBytesPerSec = ReadLe32(p + 8);
    aFormat.BlockAlign = Le16(p + 12);
    aFormat.BitsPerSample = Le16(p + 14);
    aFormat.Extra.assign(p + HeaderBytes, p + HeaderBytes + extra);
    return true;
}

// Returns how many sample frames one block of BlockAlign bytes decodes to, or 0 when the fields do
// not allow an answer; OpenCodec refuses a table codec on 0. Plain PCM and float are answered
// separately because the table does not list them.
int TWaveFormat::FramesPerBlock() const
{
    const TCodecEntry* e = FindEntry(FormatTag);
    if (FormatTag == WaveFormatPcm || FormatTag == WaveFormatIeeeFloat)
        return 1;
    if (!e || Channels == 0 || BlockAlign == 0)
        return 0;
    if (e->FixedFramesPerBlock == 1)
        return 1;
    // For GSM a block may hold several units: 130 bytes are two of 65 and give 640 frames, while
    // fewer than 65 bytes give 0.
    if (e->FixedFramesPerBlock > 0)
        return BlockAlign / e->FixedBlockBytes * e->FixedFramesPerBlock;
    if (Extra.size() >= 2 && Le16(Extra.data()) > 0)
        return Le16(Extra.data());
    // Without the count in the extra bytes: what a block of 4-bit samples holds after its
    // per-channel header (4 bytes for IMA, 7 for the other ADPCM, which also stores 2 samples).
    const int header = FormatTag == WaveFormatImaAdpcm ? 4 : 7;
    const int stored = FormatTag == WaveFormatImaAdpcm ? 1 : 2;
    // Two samples fit in a byte. An IMA mono block of 256 bytes has 252 after the header and gives
    // 252 * 2 + 1 = 505 frames; a stereo block of 1024 bytes of the other kind gives 1010 * 2 / 2
    // + 2 = 1012. A block smaller than its headers gives 0.
    const int body = BlockAlign - header * Channels;
    return body < 0 ? 0 : body * 2 / Channels + stored;
}

std::vector<TAudioCodecInfo> ListAudioCodecs()
{
    static constexpr std::array<uint32_t, 7> Rates{8000, 11025, 16000, 22050, 32000, 44100, 48000};
    RouteLibraryLog();
    std::vector<TAudioCodecInfo> list;
    for (const TCodecEntry& e : Codecs) {
        const AVCodec* encoder = avcodec_find_encoder(e.Id);
        TAudioCodecInfo info = CodecInfo(e.Tag, e.Id, encoder != nullptr);
        if (!info.CanDecode && !info.CanEncode)
            continue;
        // What an encoder can write is found by opening one for each rate and channel count, 14
        // attempts per codec. Refused combinations are simply left out, and the listed format is
        // the header as the encoder completed it.
        if (encoder)
            for (uint32_t rate : Rates)
                for (uint16_t channels = 1; channels <= 2; ++channels) {
                    TWaveFormat wanted;
                    wanted.FormatTag = e.Tag;
                    wanted.SamplesPerSec = rate;
                    wanted.Channels = channels;
                    std::string why;
                    if (auto enc = TAudioEncoder::Open(wanted, why))
                        info.Formats.push_back({enc->Format(), AudioFormatName(enc->Format())});
                }
        list.push_back(std::move(info));
    }
    return list;
}

bool FindAudioCodec(uint16_t aFormatTag, TAudioCodecInfo& aInfo)
{
    // The table's codecs come first because only they can offer encoding. This builds the full
    // list, trial encoders included, on each call, so it is not a cheap lookup.
    for (TAudioCodecInfo& info : ListAudioCodecs())
        if (info.FormatTag == aFormatTag) {
            aInfo = std::move(info);
            return true;
        }
    TWaveFormat format;
    format.FormatTag = aFormatTag;
    const AVCodecID id = LibraryCodec(format);
    if (id == AV_CODEC_ID_NONE || !avcodec_find_decoder(id))
        return false;
    // A codec known only to the library is reported as read-only, since TAudioEncoder opens
    // nothing outside the table.
    aInfo = CodecInfo(aFormatTag, id, false);
    return true;
}

// ---- decoding

struct TAudioDecoder::THandle {
    TWaveFormat Format;
    const AVCodec* Codec = nullptr;
    TContext Context;
    TFrame Frame;
    TPacket Packet;
    std::vector<uint8_t> Padded;   // the codec reads a little past the end of its input
    int FramesPerBlock = 0;        // 0: packets are whole blocks of BlockAlign bytes, or found by Parser
    TParser Parser;                // finds the codec's frames in data cut anywhere (MPEG audio in AVI)
    std::vector<uint8_t> ParserInput;
    std::vector<size_t> Refused;   // of the last Decode

    // Builds a fresh context from Format and Codec alone, which is why Reset can call it again. It
    // replaces Context straight away, so after a failure Context is empty or not usable.
    bool OpenContext(std::string& aWhy)
    {
        Context.reset(avcodec_alloc_context3(Codec));
        if (!Context) {
            aWhy = "out of memory";
            return false;
        }
        Context->sample_rate = int(Format.SamplesPerSec);
        av_channel_layout_default(&Context->ch_layout, Format.Channels);
        Context->block_align = Format.BlockAlign;
        Context->bits_per_coded_sample = Format.BitsPerSample;
        if (!Format.Extra.empty()) {
            // The library frees this buffer along with the context and may read past its end, so
            // it must come from the library's allocator and carry zeroed padding.
            Context->extradata = static_cast<uint8_t*>(av_mallocz(Format.Extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!Context->extradata) {
                aWhy = "out of memory";
                return false;
            }
            std::memcpy(Context->extradata, Format.Extra.data(), Format.Extra.size());
            Context->extradata_size = int(Format.Extra.size());
        }
        const int err = avcodec_open2(Context.get(), Codec, nullptr);
        if (err < 0) {
            aWhy = "the codec refuses the format: " + AvErrorText(err);
            return false;
        }
        // Some codecs decode a fixed channel count whatever the header declares (GSM 6.10 is
        // mono); the samples of channels the codec does not deliver do not exist.
        if (Context->ch_layout.nb_channels != Format.Channels) {
            aWhy = "the header declares " + std::to_string(Format.Channels) + " channels, but the codec decodes " +
                   std::to_string(Context->ch_layout.nb_channels);
            return false;
        }
        return true;
    }

    // Sends one packet and appends every frame it yields. A packet that the codec accepts without
    // giving a frame also counts as failed. Samples appended before a failure stay in aPcm.
    bool DecodePacket(const uint8_t* aData, size_t aBytes, std::vector<int16_t>& aPcm)
    {
        Padded.assign(aData, aData + aBytes);
        Padded.resize(aBytes + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        Packet->data = Padded.data();
        Packet->size = int(aBytes);
        if (avcodec_send_packet(Context.get(), Packet.get()) < 0)
            return false;
        bool any = false;
        // One packet can hold several frames, so all are fetched before the next packet is sent.
        while (avcodec_receive_frame(Context.get(), Frame.get()) == 0) {
            const bool fits = Frame->ch_layout.nb_channels == Format.Channels;
            if (fits)
                AppendInterleaved(*Frame, Format.Channels, aPcm);
            av_frame_unref(Frame.get());
            if (!fits)
                return false;   // a frame of another channel count than the stream's
            any = true;
        }
        return any;
    }
};

TAudioDecoder::TAudioDecoder(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}
TAudioDecoder::~TAudioDecoder() = default;

std::unique_ptr<TAudioDecoder> TAudioDecoder::Open(const TWaveFormat& aSource, std::string& aWhy)
{
    RouteLibraryLog();
    if (!FindEntry(aSource.FormatTag)) {
        aWhy = "no codec for format tag " + std::to_string(aSource.FormatTag);
        return nullptr;
    }
    return OpenCodec(aSource, aWhy);
}

// Unlike Open, also accepts tags that only the library knows.
std::unique_ptr<TAudioDecoder> TAudioDecoder::OpenAnyCodec(const TWaveFormat& aSource, std::string& aWhy)
{
    RouteLibraryLog();
    if (!FindEntry(aSource.FormatTag) && LibraryCodec(aSource) == AV_CODEC_ID_NONE) {
        aWhy = "no codec for format tag " + std::to_string(aSource.FormatTag);
        return nullptr;
    }
    return OpenCodec(aSource, aWhy);
}

std::unique_ptr<TAudioDecoder> TAudioDecoder::OpenCodec(const TWaveFormat& aSource, std::string& aWhy)
{
    // BlockAlign must be at least 1 because Decode divides and steps by it.
    if (aSource.Channels < 1 || aSource.Channels > 8 || aSource.SamplesPerSec < 1 || aSource.SamplesPerSec > 768000 ||
        aSource.BlockAlign < 1) {
        aWhy = "impossible format fields (channels, rate or block size)";
        return nullptr;
    }
    const TCodecEntry* entry = FindEntry(aSource.FormatTag);
    const AVCodecID id = entry ? entry->Id : LibraryCodec(aSource);
    auto h = std::make_unique<THandle>();
    h->Format = aSource;
    bool fits = true;
    if (entry) {
        // Both conditions matter: a block that holds no frame could not be decoded, and a
        // sample-wise stereo stream with a block size other than 2 would be cut in the middle of a
        // frame.
        h->FramesPerBlock = aSource.FramesPerBlock();
        // A sample-wise codec's block is one frame: its bytes per sample for every channel.
        fits = h->FramesPerBlock >= 1 &&
               (entry->FixedFramesPerBlock != 1 || aSource.BlockAlign == entry->FixedBlockBytes * aSource.Channels);
    } else if (id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT) {
        // The library's plain sample codecs (PCM of any kind) take whole frames.
        h->FramesPerBlock = 1;
        // For 24-bit stereo the block must be 6 bytes: 6 * 8 = 24 * 2.
        fits = aSource.BlockAlign * 8 == av_get_bits_per_sample(id) * aSource.Channels;
    } else if (!(id == AV_CODEC_ID_AAC && !aSource.Extra.empty()) && id != AV_CODEC_ID_FLAC) {
        // Frames may straddle the container's chunks; raw AAC set up by its extra bytes and FLAC
        // come as whole frames, which their parsers would not find.
        h->Parser.reset(av_parser_init(id));
    }
    if (!fits) {
        aWhy = "the block size does not fit the codec";
        return nullptr;
    }
    h->Codec = avcodec_find_decoder(id);
    if (!h->Codec) {
        aWhy = "the codec library has no decoder for format tag " + std::to_string(aSource.FormatTag);
        return nullptr;
    }
    h->Frame.reset(av_frame_alloc());
    h->Packet.reset(av_packet_alloc());
    if (!h->Frame || !h->Packet) {
        aWhy = "out of memory";
        return nullptr;
    }
    // Comes after Format and Codec are set, because the context is built from them.
    if (!h->OpenContext(aWhy))
        return nullptr;
    return std::unique_ptr<TAudioDecoder>(new TAudioDecoder(std::move(h)));
}

const TWaveFormat& TAudioDecoder::Format() const { return h->Format; }

std::string TAudioDecoder::CheckFirstPacket(std::span<const uint8_t> aPacket) const
{
    // Looks for the ADTS start: twelve set bits followed by two zero layer bits. The mask leaves
    // out the version and checksum bits, so FF F1 and FF F9 both pass, while FF FB, an MP3 header,
    // does not. An empty result means there is no objection.
    const bool adts = aPacket.size() >= 2 && aPacket[0] == 0xFF && (aPacket[1] & 0xF6) == 0xF0;
    if (h->Codec->id == AV_CODEC_ID_AAC && h->Format.Extra.empty() && !adts)
        return "holds AAC frames without headers of their own (ADTS), and its format record lacks the decoder "
               "setup (codec data) they need";
    return {};
}

int64_t TAudioDecoder::InputBytesFor(int64_t aOutputBytes) const
{
    // Codecs of no fixed block size count as one byte of input per two of output.
    const int64_t perBlock = std::max<int64_t>(int64_t(h->FramesPerBlock) * h->Format.Channels * 2, 2);
    // Rounded up to whole blocks, at least one. With IMA mono blocks of 256 bytes and 505 frames,
    // a block gives 1010 bytes, so 4096 bytes of output need 5 blocks or 1280 bytes of input.
    const int64_t blocks = std::max<int64_t>(1, (aOutputBytes + perBlock - 1) / perBlock);
    return blocks * h->Format.BlockAlign;
}

bool TAudioDecoder::Decode(std::span<const uint8_t> aData, std::vector<int16_t>& aPcm)
{
    const size_t block = h->Format.BlockAlign;
    // Cleared in every mode but filled only for fixed blocks, so the list speaks of the latest
    // call alone.
    h->Refused.clear();
    if (h->Parser) {
        // The parser may read past the end as well, hence the zeroed padding behind the copy.
        h->ParserInput.assign(aData.begin(), aData.end());
        h->ParserInput.resize(aData.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        bool ok = true;
        for (size_t at = 0; at < aData.size();) {
            uint8_t* frame = nullptr;
            int frameBytes = 0;
            const int used =
                av_parser_parse2(h->Parser.get(), h->Context.get(), &frame, &frameBytes, h->ParserInput.data() + at,
                                 int(aData.size() - at), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            // Without progress and without a frame the loop would not end. Using no bytes is fine
            // as long as a frame came out.
            if (used < 0 || (used == 0 && frameBytes == 0))
                break;
            at += size_t(used);
            // A damaged frame costs its own samples only.
            if (frameBytes > 0)
                ok = h->DecodePacket(frame, size_t(frameBytes), aPcm) && ok;
        }
        // True does not mean that samples were added: the data may have held only part of a frame,
        // which the parser keeps for the next call or for Flush.
        return ok;
    }
    // The data must be exactly one packet here, since nothing in this mode looks for packet
    // borders.
    if (WholePackets())
        return !aData.empty() && h->DecodePacket(aData.data(), aData.size(), aPcm);
    if (h->FramesPerBlock == 1) {
        // Sample-wise codecs take any number of whole frames in one packet.
        const size_t whole = aData.size() / block * block;
        return whole > 0 && h->DecodePacket(aData.data(), whole, aPcm);
    }
    // Blocks go one at a time so that a bad one does not take the others with it. A short last
    // block is passed on as it is.
    for (size_t at = 0; at < aData.size(); at += block)
        if (!h->DecodePacket(aData.data() + at, std::min(block, aData.size() - at), aPcm)) {
            // Silence the length of a block stands in for a refused one, so that later samples
            // keep their place in time. The number stored counts blocks from the start of this
            // call's data, not of the stream.
            aPcm.resize(aPcm.size() + size_t(h->FramesPerBlock) * h->Format.Channels, 0);
            h->Refused.push_back(at / block);
        }
    // False with any refused block, although aPcm then still holds the good blocks and the
    // silence.
    return !aData.empty() && h->Refused.empty();
}

const std::vector<size_t>& TAudioDecoder::RefusedBlocks() const { return h->Refused; }

bool TAudioDecoder::ExactOnlyFromStart() const
{
    // These decoders carry state on from frame to frame, such as the random sequence mentioned in
    // Reset, so decoding begun midway can give other samples than decoding from the start.
    switch (h->Codec->id) {
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_AAC_LATM:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
        return true;
    default:
        return false;
    }
}

// Holds for raw AAC with extra bytes, for FLAC, and for codecs outside the table for which the
// library has no parser. The caller must then keep packet borders intact.
bool TAudioDecoder::WholePackets() const { return !h->Parser && h->FramesPerBlock == 0; }

bool TAudioDecoder::Flush(std::vector<int16_t>& aPcm)
{
    if (!h->Parser)
        return false;
    uint8_t* frame = nullptr;
    int frameBytes = 0;
    // Empty input tells the parser that the stream has ended, so it hands out the frame it was
    // still holding. It can only recognise a frame's end by the next one's start in some formats,
    // so without this the last frame could be lost.
    av_parser_parse2(h->Parser.get(), h->Context.get(), &frame, &frameBytes, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE,
                     0);
    return frameBytes > 0 && h->DecodePacket(frame, size_t(frameBytes), aPcm);
}

void TAudioDecoder::Reset()
{
    // A flush leaves some state as it was (the random sequence of AAC and AC-3, the window shape
    // AAC overlaps the first frame with), so a new stream gets a new context; only when that
    // cannot be had is the old one flushed.
    TContext used = std::move(h->Context);
    // The old context was moved aside because OpenContext overwrites the member. On success it is
    // freed when this function returns; on failure it goes back in place of the unfinished one.
    if (std::string why; !h->OpenContext(why)) {
        h->Context = std::move(used);
        avcodec_flush_buffers(h->Context.get());
    }
    // The parser has no flush of its own: a new one forgets the part of a frame it held.
    if (h->Parser)
        h->Parser.reset(av_parser_init(h->Codec->id));
}

// ---- encoding

struct TAudioEncoder::THandle {
    // The header as completed by Open, not as the caller asked for it; this is the one to store
    // with the data.
    TWaveFormat Format;
    TContext Context;
    TFrame Frame;
    TPacket Packet;
    int FramesPerBlock = 0;
};

TAudioEncoder::TAudioEncoder(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}
TAudioEncoder::~TAudioEncoder() = default;

std::unique_ptr<TAudioEncoder> TAudioEncoder::Open(const TWaveFormat& aTarget, std::string& aWhy)
{
    RouteLibraryLog();
    const TCodecEntry* entry = FindEntry(aTarget.FormatTag);
    const AVCodec* codec = entry ? avcodec_find_encoder(entry->Id) : nullptr;
    if (!codec) {
        aWhy = "no encoder for format tag " + std::to_string(aTarget.FormatTag);
        return nullptr;
    }
    if (aTarget.Channels < 1 || aTarget.Channels > 2 || aTarget.SamplesPerSec < 1 || aTarget.SamplesPerSec > 768000) {
        aWhy = "impossible format fields (channels or rate)";
        return nullptr;
    }
    auto h = std::make_unique<THandle>();
    h->Context.reset(avcodec_alloc_context3(codec));
    h->Frame.reset(av_frame_alloc());
    h->Packet.reset(av_packet_alloc());
    if (!h->Context || !h->Frame || !h->Packet) {
        aWhy = "out of memory";
        return nullptr;
    }
    AVCodecContext& c = *h->Context;
    c.sample_rate = int(aTarget.SamplesPerSec);
    av_channel_layout_default(&c.ch_layout, aTarget.Channels);
    // The codec's first sample format is taken. Packed and planar 16-bit both pass the check
    // below, since it compares the packed form, and EncodeBlock handles either layout.
    c.sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (av_get_packed_sample_fmt(c.sample_fmt) != AV_SAMPLE_FMT_S16) {
        aWhy = "the encoder does not take 16-bit samples";
        return nullptr;
    }
    const int err = avcodec_open2(&c, codec, nullptr);
    if (err < 0) {
        aWhy = "the codec cannot write this format: " + AvErrorText(err);
        return nullptr;
    }
    // Sample-wise codecs take any count; a block of 1,024 frames keeps the calls few.
    h->FramesPerBlock = c.frame_size > 0 ? c.frame_size : 1024;

    TWaveFormat& f = h->Format;
    f.FormatTag = aTarget.FormatTag;
    f.Channels = aTarget.Channels;
    f.SamplesPerSec = aTarget.SamplesPerSec;
    // The byte rate is exact here: stereo A-law at 44100 Hz has 2-byte blocks and 88200 bytes a
    // second.
    if (entry->FixedFramesPerBlock == 1) {
        f.BlockAlign = uint16_t(entry->FixedBlockBytes * aTarget.Channels);
        f.BitsPerSample = 8;
        f.AvgBytesPerSec = f.SamplesPerSec * f.BlockAlign;
    } else {
        // The block size is known only once the codec is open; the table's value serves where the
        // library reports none, such as 65 for GSM.
        f.BlockAlign = uint16_t(c.block_align > 0 ? c.block_align : entry->FixedBlockBytes);
        f.BitsPerSample = uint16_t(c.bits_per_coded_sample);
        // Rounded to the nearest byte: 505 frames in 256 bytes at 22050 Hz are 11177.8 and give
        // 11178. The product is taken in 64 bits because a high rate times a large block exceeds
        // 32.
        f.AvgBytesPerSec =
            uint32_t((uint64_t(f.SamplesPerSec) * f.BlockAlign + h->FramesPerBlock / 2) / uint64_t(h->FramesPerBlock));
        // IMA and GSM headers carry just the frame count, written below where readers expect it.
        // Other block codecs keep the library's own extra bytes, up to the size FromBytes accepts.
        if (c.extradata_size > 0 && aTarget.FormatTag != WaveFormatImaAdpcm && aTarget.FormatTag != WaveFormatGsm610) {
            f.Extra.assign(c.extradata,
                           c.extradata + std::min<size_t>(size_t(c.extradata_size), TWaveFormat::MaxExtraBytes));
        } else {
            f.Extra.clear();
            PutLe16(f.Extra, uint16_t(h->FramesPerBlock));   // frames per block
        }
    }
    // Count, sample format and channel layout must be set before av_frame_get_buffer, which works
    // out the buffer size from them.
    h->Frame->nb_samples = h->FramesPerBlock;
    h->Frame->format = c.sample_fmt;
    h->Frame->sample_rate = c.sample_rate;
    if (av_channel_layout_copy(&h->Frame->ch_layout, &c.ch_layout) < 0 || av_frame_get_buffer(h->Frame.get(), 0) < 0) {
        aWhy = "out of memory";
        return nullptr;
    }
    return std::unique_ptr<TAudioEncoder>(new TAudioEncoder(std::move(h)));
}

const TWaveFormat& TAudioEncoder::Format() const { return h->Format; }
int TAudioEncoder::FramesPerBlock() const { return h->FramesPerBlock; }

bool TAudioEncoder::EncodeBlock(std::span<const int16_t> aPcm, std::vector<uint8_t>& aOut)
{
    const int channels = h->Format.Channels;
    // Only a full block is taken, counted in samples over all channels: 505 stereo frames need
    // 1010 values. The caller has to fill up a short last block.
    if (aPcm.size() != size_t(h->FramesPerBlock) * size_t(channels))
        return false;
    AVFrame& frame = *h->Frame;
    // The encoder may still hold the previous block's buffer; the frame then gets one of its own,
    // so that new samples do not overwrite it.
    if (av_frame_make_writable(&frame) < 0)
        return false;
    if (av_sample_fmt_is_planar(AVSampleFormat(frame.format))) {
        for (int c = 0; c < channels; ++c) {
            // Splits the interleaved input by channel: frame i of channel c comes from i *
            // channels + c.
            auto* plane = reinterpret_cast<int16_t*>(frame.extended_data[c]);
            for (int i = 0; i < h->FramesPerBlock; ++i)
                plane[i] = aPcm[size_t(i * channels + c)];
        }
    } else {
        std::memcpy(frame.data[0], aPcm.data(), aPcm.size_bytes());
    }
    if (avcodec_send_frame(h->Context.get(), &frame) < 0)
        return false;
    // Packets are appended to aOut as they come. An encoder may give none for a block, so true
    // says that the block was accepted, not that aOut grew.
    while (avcodec_receive_packet(h->Context.get(), h->Packet.get()) == 0) {
        aOut.insert(aOut.end(), h->Packet->data, h->Packet->data + h->Packet->size);
        av_packet_unref(h->Packet.get());
    }
    return true;
}
