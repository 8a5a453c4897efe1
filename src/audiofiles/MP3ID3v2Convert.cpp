#include "audiofiles/MP3ID3v2Convert.h"

#include "audiofiles/MP3ID3Text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <zlib.h>

namespace id3v2 {
namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

bool ValidId(const uint8_t* p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

void Append(std::vector<uint8_t>& v, std::span<const uint8_t> aBytes)
{
    v.insert(v.end(), aBytes.begin(), aBytes.end());
}

// What the packed frames of one tag may unpack to, all together: more is a damaged or hostile
// tag, whose further packed frames stay as they are.
constexpr uint32_t MaxInflatedTag = 32u << 20;

// Unpacks a version 2.3 frame packed with zlib (behind the unpacked size, and the group byte when
// grouped) into a plain one, taking its size from Budget. False, leaving the frame as it is, for
// an encrypted one, one beyond the budget, one that is no zlib data or one that unpacks to another
// size than it names.
bool Inflate(TRawFrame& f, uint32_t& aBudget)
{
    const bool grouped = f.Flags & 0x20;
    if (!(f.Flags & 0x80) || (f.Flags & 0x40) || f.Data.size() < 4u + (grouped ? 1u : 0u))
        return false;
    const uint32_t size = Be32(f.Data.data());
    const size_t packedAt = 4 + (grouped ? 1 : 0);
    if (size == 0 || size > aBudget)
        return false;
    std::vector<uint8_t> plain(size_t(size) + 1);   // room for one byte more shows a longer stream
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = f.Data.data() + packedAt;
    z.avail_in = uInt(f.Data.size() - packedAt);
    z.next_out = plain.data();
    z.avail_out = uInt(plain.size());
    const int status = inflate(&z, Z_FINISH);
    const size_t got = plain.size() - z.avail_out;
    inflateEnd(&z);
    if (status != Z_STREAM_END || got != size)
        return false;
    plain.resize(size);
    if (grouped)
        plain.insert(plain.begin(), f.Data[4]);
    f.Data = std::move(plain);
    f.Flags &= uint16_t(~0x0080u);
    aBudget -= size;
    return true;
}

// Re-encodes frames whose strings are UTF-8 (which version 2.3 lacks) as UTF-16, and joins the
// several values that a version 2.4 text frame may hold with "/", as version 2.3 does. False for
// a frame too short for the fields in front of its strings.
bool RecodeV24(TRawFrame& f)
{
    std::vector<uint8_t>& d = f.Data;
    if (d.empty())
        return true;
    const uint8_t enc = d[0];
    const std::span<const uint8_t> all(d);
    std::vector<uint8_t> out;
    if (f.ID[0] == 'T' && f.ID != "TXXX") {
        std::string text = id3text::Decode(enc, all.subspan(1));
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        std::replace(text.begin(), text.end(), '\0', '/');
        const uint8_t to = id3text::FitsLatin1(text) ? 0 : 1;
        out.push_back(to);
        std::vector<uint8_t> body = id3text::EncodeTerminated(text, to);
        body.resize(body.size() - (to == 1 ? 2 : 1));   // text frames carry no terminator
        Append(out, body);
        d = std::move(out);
        return true;
    }
    if (enc != 3)
        return true;
    // The layout before the first encoded string, and how many encoded strings follow.
    size_t prefix = 1;
    int strings = 1;
    if (f.ID == "TXXX" || f.ID == "WXXX") {
        strings = f.ID == "TXXX" ? 2 : 1;
    } else if (f.ID == "COMM" || f.ID == "USLT") {
        prefix = 4;
        strings = 2;
    } else if (f.ID == "APIC") {
        const size_t mimeEnd = id3text::TerminatorEnd(all, 1, 0);
        prefix = std::min(mimeEnd + 1, d.size());   // MIME type, then the picture type
    } else {
        return true;
    }
    if (prefix > d.size())
        return false;   // shorter than its encoding byte and language
    out.push_back(1);
    Append(out, all.subspan(1, prefix - 1));
    size_t at = prefix;
    for (int s = 0; s < strings && at <= d.size(); ++s) {
        const bool last = s == strings - 1 && f.ID != "APIC" && f.ID != "WXXX";
        const size_t end = last ? d.size() : id3text::TerminatorEnd(all, at, 3);
        const size_t textEnd = (!last && end > at && d[end - 1] == 0) ? end - 1 : end;
        std::string text(all.begin() + long(at), all.begin() + long(textEnd));
        std::vector<uint8_t> enc16 = id3text::EncodeTerminated(text, 1);
        if (last)
            enc16.resize(enc16.size() - 2);
        Append(out, enc16);
        at = end;
    }
    Append(out, all.subspan(std::min(at, d.size())));   // a picture's data, a link
    d = std::move(out);
    return true;
}

// A version 2.4 frame as a version 2.3 frame, unpacked within Budget when packed; false when it
// cannot be one (encrypted, or compressed without its length).
bool FromV24(TRawFrame& f, uint32_t& aBudget)
{
    const uint8_t status = uint8_t(f.Flags >> 8), format = uint8_t(f.Flags);
    if (format & 0x04)
        return false;
    size_t at = 0;
    int group = -1;
    if ((format & 0x40) && at < f.Data.size())
        group = f.Data[at++];
    uint32_t length = 0;
    const bool hasLength = (format & 0x01) && at + 4 <= f.Data.size();
    if (hasLength) {
        length = Syncsafe(f.Data.data() + at);
        at += 4;
    }
    const bool compressed = format & 0x08;
    if (compressed && !hasLength)
        return false;
    std::vector<uint8_t> body(f.Data.begin() + long(std::min(at, f.Data.size())), f.Data.end());
    if (format & 0x02)
        body = Resync(body);
    uint8_t format23 = 0;
    std::vector<uint8_t> data;
    if (compressed) {
        format23 |= 0x80;
        PutBe32(data, length);
    }
    if (group >= 0) {
        format23 |= 0x20;
        data.push_back(uint8_t(group));
    }
    Append(data, body);
    f.Flags = uint16_t(((status << 1) & 0xE0) << 8 | format23);
    f.Data = std::move(data);
    if (compressed && !Inflate(f, aBudget))
        return true;   // kept packed, as read
    if (f.ID == "TDRC") {
        // The recording time of version 2.4; version 2.3 keeps the year.
        const std::string time = id3text::Trim(id3text::Decode(
            f.Data.empty() ? 0 : f.Data[0], std::span(f.Data).subspan(std::min<size_t>(1, f.Data.size()))));
        f.ID = "TYER";
        f.Data = {0};
        Append(f.Data, id3text::Utf8ToLatin1(time.substr(0, 4)));
    }
    return RecodeV24(f);
}

// Version 2.2 frames with a version 2.3 counterpart; others are not carried over.
constexpr std::array<std::array<const char*, 2>, 21> V22Ids{
    {{"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"},
     {"TAL", "TALB"}, {"TYE", "TYER"}, {"COM", "COMM"}, {"TCO", "TCON"}, {"TRK", "TRCK"}, {"TPA", "TPOS"},
     {"TCM", "TCOM"}, {"TOA", "TOPE"}, {"TCR", "TCOP"}, {"TEN", "TENC"}, {"WXX", "WXXX"}, {"TXX", "TXXX"},
     {"ULT", "USLT"}, {"TBP", "TBPM"}, {"PIC", "APIC"}}};

bool FromV22(TRawFrame& f)
{
    const auto it = std::find_if(V22Ids.begin(), V22Ids.end(), [&](const auto& p) { return f.ID == p[0]; });
    if (it == V22Ids.end())
        return false;
    f.ID = (*it)[1];
    if (f.ID == "APIC") {
        // A three-letter picture format in place of the MIME type.
        if (f.Data.size() < 5)
            return false;
        std::string kind(f.Data.begin() + 1, f.Data.begin() + 4);
        std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const std::string mime = "image/" + (kind == "jpg" ? std::string("jpeg") : kind);
        std::vector<uint8_t> data{f.Data[0]};
        data.insert(data.end(), mime.begin(), mime.end());
        data.push_back(0);
        data.insert(data.end(), f.Data.begin() + 4, f.Data.end());
        f.Data = std::move(data);
    }
    return true;
}

}   // namespace

uint32_t Syncsafe(const uint8_t* b)
{
    return uint32_t(b[0] & 0x7F) << 21 | uint32_t(b[1] & 0x7F) << 14 | uint32_t(b[2] & 0x7F) << 7 | (b[3] & 0x7F);
}

void PutSyncsafe(uint8_t* b, uint32_t v)
{
    b[0] = uint8_t((v >> 21) & 0x7F);
    b[1] = uint8_t((v >> 14) & 0x7F);
    b[2] = uint8_t((v >> 7) & 0x7F);
    b[3] = uint8_t(v & 0x7F);
}

bool IsSyncsafe(const uint8_t* b) { return ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0; }

std::vector<uint8_t> Resync(std::span<const uint8_t> aBytes)
{
    std::vector<uint8_t> out;
    out.reserve(aBytes.size());
    for (size_t i = 0; i < aBytes.size(); ++i) {
        out.push_back(aBytes[i]);
        if (aBytes[i] == 0xFF && i + 1 < aBytes.size() && aBytes[i + 1] == 0)
            ++i;
    }
    return out;
}

std::vector<TRawFrame> ParseFrames(int aVersion, uint8_t aTagFlags, std::vector<uint8_t> aArea)
{
    std::vector<TRawFrame> frames;
    if (aVersion < 2 || aVersion > 4 || (aVersion == 2 && (aTagFlags & 0x40)))
        return frames;   // unknown layout, or a compressed 2.2 tag nobody defined
    if (aVersion < 4 && (aTagFlags & 0x80))
        aArea = Resync(aArea);
    size_t pos = 0;
    if (aVersion >= 3 && (aTagFlags & 0x40) && aArea.size() >= 4) {
        // The extended header: its size excludes its own 4 bytes in 2.3 and includes them in 2.4.
        pos = aVersion == 3 ? size_t(Be32(aArea.data())) + 4 : size_t(Syncsafe(aArea.data()));
    }
    uint32_t inflateBudget = MaxInflatedTag;
    const size_t idLength = aVersion == 2 ? 3 : 4;
    const size_t headerLength = aVersion == 2 ? 6 : 10;
    while (pos + headerLength <= aArea.size()) {
        const uint8_t* h = aArea.data() + pos;
        if (!ValidId(h, idLength))
            break;   // padding, or something that is not a frame
        uint32_t size;
        uint16_t flags = 0;
        if (aVersion == 2) {
            size = uint32_t(h[3]) << 16 | uint32_t(h[4]) << 8 | h[5];
        } else {
            // Some writers put plain sizes into 2.4 tags; those show by a top bit.
            size = aVersion == 4 && IsSyncsafe(h + 4) ? Syncsafe(h + 4) : Be32(h + 4);
            flags = uint16_t(h[8] << 8 | h[9]);
        }
        if (size == 0 || size > aArea.size() - pos - headerLength)
            break;
        TRawFrame f{std::string(reinterpret_cast<const char*>(h), idLength), flags,
                    std::vector<uint8_t>(h + headerLength, h + headerLength + size)};
        pos += headerLength + size;
        if (aVersion == 4 && (aTagFlags & 0x80))
            f.Flags |= 0x02;   // the whole tag is unsynchronised: so is every frame
        if (aVersion == 3)
            Inflate(f, inflateBudget);   // a frame that does not unpack is kept as it was read
        const bool keep = aVersion == 2 ? FromV22(f) : aVersion == 4 ? FromV24(f, inflateBudget) : true;
        // A frame holds at least one byte; one left empty by its conversion would be lost on save.
        if (keep && !f.Data.empty())
            frames.push_back(std::move(f));
    }
    return frames;
}

}   // namespace id3v2
