#include "platform/AviFile.h"
#include "platform/CodecLibraryLog.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct TInputClose {
    void operator()(AVFormatContext* c) const noexcept { avformat_close_input(&c); }
};
struct TAviPacketFree {
    void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct TFileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using TInput = std::unique_ptr<AVFormatContext, TInputClose>;
using TAviPacket = std::unique_ptr<AVPacket, TAviPacketFree>;

// The file as the container library reads it. An index that cannot lead to the sound is hidden
// from the library (its chunk reads as "JUNK"), so the library walks the chunks in their order
// instead of following it.
class TAviInput {
public:
    TAviInput(std::FILE* aFile, int64_t aHiddenTag) : file(aFile), hiddenTag(aHiddenTag) {}
    ~TAviInput()
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
    TAviInput(const TAviInput&) = delete;
    TAviInput& operator=(const TAviInput&) = delete;

    // The library's reader of the file; null when there is no memory for it.
    AVIOContext* Io()
    {
        constexpr int BufferBytes = 32768;
        if (!io) {
            auto* buffer = static_cast<unsigned char*>(av_malloc(BufferBytes));
            io = buffer ? avio_alloc_context(buffer, BufferBytes, 0, this, &Read, nullptr, &Seek) : nullptr;
            if (buffer && !io)
                av_free(buffer);
        }
        return io;
    }

private:
    static int Read(void* aSelf, uint8_t* aBuffer, int aSize)
    {
        auto& self = *static_cast<TAviInput*>(aSelf);
        const int64_t at = self.position;
        const ssize_t got = ::pread(fileno(self.file), aBuffer, size_t(aSize), at);
        if (got <= 0)
            return got == 0 ? AVERROR_EOF : AVERROR(errno);
        self.position += got;
        static constexpr char Junk[] = "JUNK";
        for (int64_t i = std::max(self.hiddenTag, at); self.hiddenTag >= 0 && i < self.hiddenTag + 4 && i < at + got;
             ++i)
            aBuffer[i - at] = uint8_t(Junk[i - self.hiddenTag]);
        return int(got);
    }
    static int64_t Seek(void* aSelf, int64_t aOffset, int aWhence)
    {
        auto& self = *static_cast<TAviInput*>(aSelf);
        struct stat info {};
        if (::fstat(fileno(self.file), &info) != 0)
            return -1;
        switch (aWhence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return info.st_size;
        case SEEK_SET:
            self.position = aOffset;
            break;
        case SEEK_CUR:
            self.position += aOffset;
            break;
        case SEEK_END:
            self.position = info.st_size + aOffset;
            break;
        default:
            return -1;
        }
        return self.position;
    }

    std::FILE* file;   // borrowed; read with pread, so other reads of it do not move this one
    int64_t hiddenTag;
    int64_t position = 0;
    AVIOContext* io = nullptr;
};

// The file with only the AVI reader: a file of another kind named ".avi" is refused, and chunks
// come as the file holds them, with the stream positions of its header.
TInput OpenInput(TAviInput& aInput, std::string& aWhy)
{
    AVFormatContext* c = avformat_alloc_context();
    if (!c || !aInput.Io()) {
        avformat_free_context(c);
        aWhy = "out of memory";
        return nullptr;
    }
    c->pb = aInput.Io();
    c->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
    const int err = avformat_open_input(&c, nullptr, av_find_input_format("avi"), nullptr);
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

// Reads Bytes at Offset; false when the file does not hold them.
bool ReadAt(std::FILE* aFile, int64_t aOffset, void* aBuffer, size_t aBytes)
{
    return ::fseeko(aFile, aOffset, SEEK_SET) == 0 && std::fread(aBuffer, 1, aBytes, aFile) == aBytes;
}

// The file's index (idx1), checked against the chunks of stream Stream before the library follows
// it: Tag is where the index chunk starts (-1: none), Fault why it cannot lead to the stream's
// chunks (empty when it can).
struct TIndexCheck {
    int64_t Tag = -1;
    std::string Fault;
};

TIndexCheck CheckIndex(std::FILE* aFile, int aStream)
{
    TIndexCheck check;
    struct stat info {};
    if (::fstat(fileno(aFile), &info) != 0)
        return check;
    const int64_t fileSize = info.st_size;
    int64_t movi = -1, count = 0;
    char head[12];
    for (int64_t at = 12; at + 8 <= fileSize && ReadAt(aFile, at, head, sizeof head);) {
        const int64_t size = AviLe32(head + 4);
        if (std::memcmp(head, "LIST", 4) == 0 && std::memcmp(head + 8, "movi", 4) == 0)
            movi = at + 8;
        if (std::memcmp(head, "idx1", 4) == 0) {
            check.Tag = at;
            count = std::min(size, fileSize - at - 8) / 16;
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (check.Tag < 0)
        return check;
    const char id[2] = {char('0' + aStream / 10 % 10), char('0' + aStream % 10)};
    // Offsets count from the "movi" tag, or (in some writers' files) from the file's start.
    int64_t base = -1, last = -1;
    std::vector<char> entries(size_t(count) * 16);
    if (!ReadAt(aFile, check.Tag + 8, entries.data(), entries.size()))
        return check;
    for (int64_t i = 0; i < count; ++i) {
        const char* e = &entries[size_t(i) * 16];
        if (e[0] != id[0] || e[1] != id[1])
            continue;
        const int64_t offset = AviLe32(e + 8), size = AviLe32(e + 12);
        if (base < 0) {
            char tag[4];
            for (const int64_t b : {movi, int64_t(0)})
                if (base < 0 && b >= 0 && ReadAt(aFile, b + offset, tag, 4) && std::memcmp(tag, e, 4) == 0)
                    base = b;
            if (base < 0) {
                check.Fault = "does not point at the sound's first chunk";
                return check;
            }
        }
        const int64_t at = base + offset;
        if (at + 8 + size > fileSize) {
            check.Fault = "points outside the file";
            return check;
        }
        if (at <= last) {
            check.Fault = "lists the sound's chunks out of their order";
            return check;
        }
        last = at;
    }
    return check;
}

}   // namespace

struct TAviFile::THandle {
    std::string FileName;
    std::unique_ptr<std::FILE, TFileClose> File;
    std::unique_ptr<TAviInput> Reader;   // before Input, which reads through it
    TInput Input;
    std::string IndexFault;
    int64_t HiddenTag = -1;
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
        Info.Length =
            s.nb_frames > 0 ? s.nb_frames : (s.duration != AV_NOPTS_VALUE ? std::max<int64_t>(s.duration, 0) : 0);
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

    // Opens the file again, reading from its start; false when it cannot be read or its sound
    // is no longer the stream it was.
    bool Reopen(std::string& aWhy)
    {
        Input.reset();
        Reader = std::make_unique<TAviInput>(File.get(), HiddenTag);
        Input = OpenInput(*Reader, aWhy);
        const int stream = Stream;
        Stream = -1;
        return Input && FindStream(aWhy) && Stream == stream;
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
    h->File.reset(std::fopen(aFileName.c_str(), "rb"));
    if (!h->File) {
        aWhy = "cannot be read";
        return nullptr;
    }
    h->Reader = std::make_unique<TAviInput>(h->File.get(), -1);
    h->Input = OpenInput(*h->Reader, aWhy);
    if (!h->Input || !h->FindStream(aWhy))
        return nullptr;
    if (TIndexCheck index = CheckIndex(h->File.get(), h->Stream); !index.Fault.empty()) {
        // Read again with the index hidden: the chunks in their order are the sound.
        h->IndexFault = std::move(index.Fault);
        h->HiddenTag = index.Tag;
        if (!h->Reopen(aWhy))
            return nullptr;
    }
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
    return h->Reopen(why);
}

const std::string& TAviFile::IndexFault() const { return h->IndexFault; }
