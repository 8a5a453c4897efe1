#include "platform/AviFile.h"
#include "platform/CodecLibraryLog.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

struct TInputClose {
    void operator()(AVFormatContext* c) const noexcept { avformat_close_input(&c); }
};
struct TAviPacketFree {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
using TInput = std::unique_ptr<AVFormatContext, TInputClose>;
using TAviPacket = std::unique_ptr<AVPacket, TAviPacketFree>;

// The file with only the AVI reader: a file of another kind named ".avi" is refused, and chunks
// come as the file holds them, with the stream positions of its header.
TInput OpenInput(const std::string& aFileName, std::string& aWhy)
{
    AVFormatContext* c = avformat_alloc_context();
    if (!c) {
        aWhy = "out of memory";
        return nullptr;
    }
    c->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    const int err = avformat_open_input(&c, aFileName.c_str(), av_find_input_format("avi"), nullptr);
    if (err < 0) {   // the library has freed the context
        aWhy = "is no AVI file: " + AvErrorText(err);
        return nullptr;
    }
    return TInput(c);
}

uint32_t AviLe32(const char* aBytes)
{
    return uint32_t(uint8_t(aBytes[0])) | uint32_t(uint8_t(aBytes[1])) << 8 | uint32_t(uint8_t(aBytes[2])) << 16 |
           uint32_t(uint8_t(aBytes[3])) << 24;
}

// Whether the stream header of stream Stream (counted in the order of the header's stream lists,
// as the container library counts them) gives a scale or rate of 0. The library puts a frame
// rate of its own in their place, which would make every stream sample last 1/25 s.
bool HeaderTimingMissing(const std::string& aFileName, int aStream)
{
    std::ifstream in(aFileName, std::ios::binary);
    char head[24];
    if (!in.read(head, sizeof head) || std::memcmp(head + 12, "LIST", 4) != 0 || std::memcmp(head + 20, "hdrl", 4) != 0)
        return false;
    constexpr uint32_t MaxHeaderBytes = 1 << 20;
    std::vector<char> list(std::min(AviLe32(head + 16), MaxHeaderBytes));
    in.read(list.data(), std::streamsize(list.size()));
    list.resize(size_t(in.gcount()));
    int stream = -1;
    for (size_t at = 0; at + 12 <= list.size();) {
        const uint32_t size = AviLe32(&list[at + 4]);
        if (std::memcmp(&list[at], "LIST", 4) == 0 && std::memcmp(&list[at + 8], "strl", 4) == 0 &&
            ++stream == aStream) {
            // The stream list begins with its header: type, handler, flags, priority and
            // language, initial frames, then scale and rate.
            const size_t strh = at + 12;
            return strh + 8 + 28 <= list.size() && std::memcmp(&list[strh], "strh", 4) == 0 &&
                   (AviLe32(&list[strh + 8 + 20]) == 0 || AviLe32(&list[strh + 8 + 24]) == 0);
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return false;
}

}   // namespace

struct TAviFile::THandle {
    std::string FileName;
    TInput Input;
    int Stream = -1;
    TAviPacket Packet;
    bool Held = false;   // Packet is the next chunk, read ahead by Seek
    int64_t LastStart = -1;
    TAviStreamInfo Info;
    TWaveFormat Format;

    // The first audio stream; the others are skipped by the reader.
    bool FindStream(std::string& aWhy)
    {
        for (unsigned i = 0; i < Input->nb_streams; ++i) {
            AVStream* s = Input->streams[i];
            if (Stream < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                Stream = int(i);
            else
                s->discard = AVDISCARD_ALL;
        }
        if (Stream < 0) {
            aWhy = "holds no sound";
            return false;
        }
        return true;
    }

    void ReadHeader()
    {
        const AVStream& s = *Input->streams[Stream];
        Info.TimingMissing = HeaderTimingMissing(FileName, Stream);
        Info.Scale = Info.TimingMissing ? 0 : s.time_base.num;
        Info.Rate = Info.TimingMissing ? 0 : s.time_base.den;
        Info.Length = s.nb_frames > 0 ? s.nb_frames : (s.duration != AV_NOPTS_VALUE ? std::max<int64_t>(s.duration, 0) : 0);
        const AVCodecParameters& p = *s.codecpar;
        Format.FormatTag = uint16_t(p.codec_tag);
        if (p.codec_tag == WaveFormatExtensible || p.codec_tag > 0xFFFF) {
            const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
            Format.FormatTag = uint16_t(av_codec_get_tag(tables, p.codec_id));
        }
        Format.Channels = uint16_t(std::clamp(p.ch_layout.nb_channels, 0, 0xFFFF));
        Format.SamplesPerSec = uint32_t(std::max(p.sample_rate, 0));
        Format.AvgBytesPerSec = uint32_t(std::clamp<int64_t>(p.bit_rate / 8, 0, UINT32_MAX));
        Format.BlockAlign = uint16_t(std::clamp(p.block_align, 0, 0xFFFF));
        Format.BitsPerSample = uint16_t(std::clamp(p.bits_per_coded_sample, 0, 0xFFFF));
        if (p.extradata_size > 0)
            Format.Extra.assign(p.extradata,
                                p.extradata + std::min<size_t>(size_t(p.extradata_size), TWaveFormat::MaxExtraBytes));
    }

    // The next packet of the sound into Packet.
    bool ReadPacket()
    {
        av_packet_unref(Packet.get());
        while (av_read_frame(Input.get(), Packet.get()) >= 0) {
            if (Packet->stream_index == Stream)
                return true;
            av_packet_unref(Packet.get());
        }
        return false;
    }
};

TAviFile::TAviFile(std::unique_ptr<THandle> aHandle) : h(std::move(aHandle)) {}
TAviFile::~TAviFile() = default;

std::unique_ptr<TAviFile> TAviFile::Open(const std::string& aFileName, std::string& aWhy)
{
    RouteLibraryLog();
    auto h = std::make_unique<THandle>();
    h->FileName = aFileName;
    h->Packet.reset(av_packet_alloc());
    if (!h->Packet) {
        aWhy = "out of memory";
        return nullptr;
    }
    h->Input = OpenInput(aFileName, aWhy);
    if (!h->Input || !h->FindStream(aWhy))
        return nullptr;
    h->ReadHeader();
    if (h->Format.FormatTag == 0) {
        aWhy = "holds sound of no known format";
        return nullptr;
    }
    return std::unique_ptr<TAviFile>(new TAviFile(std::move(h)));
}

const TAviStreamInfo& TAviFile::StreamInfo() const { return h->Info; }
const TWaveFormat& TAviFile::Format() const { return h->Format; }

bool TAviFile::Read(TAviChunk& aChunk)
{
    RouteLibraryLog();
    if (!h->Held && !h->ReadPacket())
        return false;
    h->Held = false;
    // The reader gives every chunk of an AVI file its position; one without follows the last.
    h->LastStart = h->Packet->dts != AV_NOPTS_VALUE ? h->Packet->dts : h->LastStart + 1;
    aChunk.Start = h->LastStart;
    aChunk.Data = std::span<const uint8_t>(h->Packet->data, size_t(std::max(h->Packet->size, 0)));
    return true;
}

bool TAviFile::Seek(int64_t aStart)
{
    RouteLibraryLog();
    h->Held = av_seek_frame(h->Input.get(), h->Stream, aStart, AVSEEK_FLAG_BACKWARD) >= 0 && h->ReadPacket() &&
              h->Packet->dts != AV_NOPTS_VALUE && h->Packet->dts <= aStart;
    if (h->Held)
        return true;
    // Without an index that leads there, reading starts again from the file's first chunk.
    std::string why;
    TInput input = OpenInput(h->FileName, why);
    if (!input)
        return false;
    h->Input = std::move(input);
    const int stream = h->Stream;
    h->Stream = -1;
    return h->FindStream(why) && h->Stream == stream;
}
