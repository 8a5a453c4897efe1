/*
 * Keeps an ID3v2 tag as a list of frames, each a byte vector of header and data, and reads, edits
 * and writes it. Reading checks the tag header, then sends the area behind it through ParseFrames
 * into AppendFrame. TagBytes turns the list back into a version 3 tag. Writing reuses the old
 * tag's room when the frames fit; when the tag must grow in front of audio, WriteToStream moves
 * the audio through a temporary file and SaveToFile builds a new file beside the old one. Frames
 * are created with a pointer to the tag's modified flag, which successful reads and writes clear.
 */
#include "audiofiles/MP3ID3v2.h"

#include "audiofiles/MP3ID3Text.h"
#include "audiofiles/MP3ID3v2Convert.h"
#include "platform/SaveBeside.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

struct TV2FileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TV2FileClose>;

// Gives -1 also when the old position cannot be restored, because the callers go on reading or
// writing from there.
int64_t V2StreamSize(std::FILE* s)
{
    const int64_t here = ::ftello(s);
    if (here < 0 || ::fseeko(s, 0, SEEK_END) != 0)
        return -1;
    const int64_t size = ::ftello(s);
    return ::fseeko(s, here, SEEK_SET) == 0 ? size : -1;
}

// The header of a tag at the stream position, which it leaves unchanged: the bytes the tag
// takes behind the header (a 2.4 footer included) and its version and flags.
struct THeader {
    uint32_t Size = 0;
    uint32_t Footer = 0;
    int Version = 0;
    uint8_t Flags = 0;
};

// Takes the ten header bytes: "ID3", version, revision, flags and four size bytes. The size has
// seven bits per byte, so 00 00 02 01 means 2 * 128 + 1 = 257. The size excludes the header
// itself, and aHeader stays unchanged on failure.
bool ParseHeader(const uint8_t* h, THeader& aHeader)
{
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 255 || h[4] == 255 || !id3v2::IsSyncsafe(h + 6))
        return false;
    aHeader.Version = h[3];
    aHeader.Flags = h[5];
    aHeader.Size = id3v2::Syncsafe(h + 6);
    // This is only the footer the flags promise; PeekHeader replaces it by the bytes really found.
    aHeader.Footer = aHeader.Version == 4 && (aHeader.Flags & 0x10) ? 10 : 0;
    return true;
}

// The bytes of a 2.4 footer that are there behind the body of the tag whose header is H: the
// flag alone does not make one, and a footer cut off by the end of the file ends the tag there.
// Reads from the stream position, which it leaves behind what it read.
uint32_t FooterBytesPresent(std::FILE* s, const uint8_t* h, const THeader& aHeader)
{
    if (aHeader.Footer == 0 || ::fseeko(s, int64_t(aHeader.Size), SEEK_CUR) != 0)
        return 0;
    uint8_t footer[TMP3ID3v2::HeaderSize];
    // A footer cut off after four bytes gives n = 4, and those four must still match: "3DI" first,
    // then the header's own bytes from index 3 on.
    const size_t n = std::fread(footer, 1, aHeader.Footer, s);
    for (size_t i = 0; i < n; ++i)
        if (footer[i] != (i < 3 ? uint8_t("3DI"[i]) : h[i]))
            return 0;
    return uint32_t(n);
}

bool PeekHeader(std::FILE* s, THeader& aHeader)
{
    const int64_t here = ::ftello(s);
    uint8_t h[TMP3ID3v2::HeaderSize];
    const bool read = std::fread(h, 1, sizeof h, s) == sizeof h && ParseHeader(h, aHeader);
    // The stream now stands right behind the header, where FooterBytesPresent has to start. The
    // seek below then undoes both reads.
    if (read)
        aHeader.Footer = FooterBytesPresent(s, h, aHeader);
    ::fseeko(s, here, SEEK_SET);
    return read;
}

bool WriteAll(std::FILE* s, const void* aData, size_t n) { return std::fwrite(aData, 1, n, s) == n; }

// Copies From's bytes from its position to its end onto To's position.
bool CopyRest(std::FILE* aFrom, std::FILE* to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), aFrom);
        if (n > 0 && !WriteAll(to, buffer.data(), n))
            return false;
        // A short read means either the end or an error, and ferror tells them apart.
        if (n < buffer.size())
            return !std::ferror(aFrom);
    }
}

}   // namespace

// ---- TMP3ID3v2Frame

TMP3ID3v2Frame::TMP3ID3v2Frame(bool* aOwnerModified) : bytes(HeaderSize, 0), ownerModified(aOwnerModified)
{
    // Until SetID is called the ID is four blanks.
    std::memset(bytes.data(), ' ', 4);
}

std::string TMP3ID3v2Frame::GetID() const
{
    return bytes.size() < 4 ? std::string() : std::string(bytes.begin(), bytes.begin() + 4);
}

void TMP3ID3v2Frame::SetID(const std::string& aValue)
{
    if (bytes.size() < HeaderSize)
        bytes.resize(HeaderSize, 0);
    // A short ID is filled up with blanks and a long one cut, so the size field behind it is not
    // touched.
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = i < aValue.size() ? uint8_t(aValue[i]) : uint8_t(' ');
    Touch();
}

uint32_t TMP3ID3v2Frame::GetDataSize() const
{
    if (bytes.size() <= HeaderSize)
        return 0;
    // Frame sizes are plain big-endian numbers here, eight bits per byte: 00 00 01 02 means 258.
    return uint32_t(bytes[4]) << 24 | uint32_t(bytes[5]) << 16 | uint32_t(bytes[6]) << 8 | bytes[7];
}

void TMP3ID3v2Frame::SetDataSize(uint32_t aValue)
{
    // The vector and the size field change together, which keeps GetData within the bytes. Growth
    // is filled with zeros, and spans taken earlier may dangle after the resize.
    bytes.resize(HeaderSize + aValue, 0);
    for (int i = 0; i < 4; ++i)
        bytes[size_t(4 + i)] = uint8_t(aValue >> (24 - 8 * i));
    Touch();
}

std::span<const uint8_t> TMP3ID3v2Frame::GetData() const
{
    // The minimum keeps the offset valid for a vector shorter than a header; GetDataSize is 0 in
    // that case.
    return std::span(bytes).subspan(std::min(bytes.size(), HeaderSize), GetDataSize());
}

std::span<uint8_t> TMP3ID3v2Frame::GetData()
{
    return std::span(bytes).subspan(std::min(bytes.size(), HeaderSize), GetDataSize());
}

uint16_t TMP3ID3v2Frame::GetFlags() const { return bytes.size() < HeaderSize ? 0 : uint16_t(bytes[8] << 8 | bytes[9]); }

void TMP3ID3v2Frame::SetFlags(uint16_t aValue)
{
    if (bytes.size() < HeaderSize)
        bytes.resize(HeaderSize, 0);
    bytes[8] = uint8_t(aValue >> 8);
    bytes[9] = uint8_t(aValue);
    Touch();
}

// Finds where the text starts within the data. Byte 0 is the encoding; COMM and USLT follow it
// with three language bytes and a terminated description, WXXX and TXXX with the description
// alone. For COMM data 00 "eng" 00 "Hi" the terminator at index 4 gives 5, the index of "H".
size_t TMP3ID3v2Frame::TextOffset() const
{
    const std::span<const uint8_t> data = GetData();
    const std::string id = GetID();
    const uint8_t enc = data.empty() ? 0 : data[0];
    // Data too short to hold these parts gives an offset behind its end, which GetText takes as no
    // text.
    if (id == "COMM" || id == "USLT")
        return data.size() < 4 ? 5 : id3text::TerminatorEnd(data, 4, enc);
    if (id == "WXXX" || id == "TXXX")
        return data.size() < 1 ? 2 : id3text::TerminatorEnd(data, 1, enc);
    return 1;
}

std::string TMP3ID3v2Frame::GetText() const
{
    const std::span<const uint8_t> data = GetData();
    const size_t offset = TextOffset();
    // Also covers empty data, so data[0] below exists.
    if (offset >= data.size())
        return "";
    const uint8_t enc = GetID() == "WXXX" ? 0 : data[0];   // a link is always 8-bit text
    // BlankControls runs before Trim so that zeros inside the text become blanks and those at the
    // end are then cut off.
    return id3text::Trim(id3text::BlankControls(id3text::Decode(enc, data.subspan(offset))));
}

void TMP3ID3v2Frame::SetText(const std::string& aValue)
{
    const std::string text = id3text::Trim(aValue);
    // An unchanged text keeps the frame's bytes as they are, with their encoding and description.
    if (text == GetText())
        return;
    const std::string id = GetID();
    // A user text keeps its description, which names what the text is.
    std::string description;
    if (const std::span<const uint8_t> old = GetData(); id == "TXXX" && !old.empty()) {
        const size_t end = TextOffset();
        // Decodes what lies between the encoding byte and the text: in 00 "ab" 00 "x" the offset
        // is 4, so three bytes are taken, and the terminator among them is cut off next.
        description = id3text::Decode(old[0], old.subspan(1, std::min(end, old.size()) - 1));
        description.erase(std::find(description.begin(), description.end(), '\0'), description.end());
    }
    // One encoding byte covers both strings, so a description outside Latin-1 forces UTF-16 on the
    // text too. WXXX stays at 0, as GetText reads its link as 8-bit text.
    const uint8_t enc = id == "WXXX" || (id3text::FitsLatin1(text) && id3text::FitsLatin1(description)) ? 0 : 1;
    std::vector<uint8_t> data{enc};
    if (id == "COMM" || id == "USLT")
        data.insert(data.end(), 3, 0);   // no language
    if (id == "COMM" || id == "USLT" || id == "WXXX" || id == "TXXX") {
        // Except for TXXX the description is empty here, which leaves just its terminator, with a
        // byte-order mark before it in encoding 1.
        const std::vector<uint8_t> head = id3text::EncodeTerminated(description, enc);
        data.insert(data.end(), head.begin(), head.end());
    }
    std::vector<uint8_t> body = id3text::EncodeTerminated(text, enc);
    body.resize(body.size() - (enc == 1 ? 2 : 1));   // no terminator behind the text
    data.insert(data.end(), body.begin(), body.end());
    // The new data was gathered in its own vector because the resize may move the frame's bytes.
    // They must have their new size before the copy. For "Hi" in a plain text frame the data is 00
    // 48 69, size 3.
    SetDataSize(uint32_t(data.size()));
    std::copy(data.begin(), data.end(), bytes.begin() + HeaderSize);
    Touch();
}

// ---- TMP3ID3v2

void TMP3ID3v2::Clear()
{
    // Clearing an already empty tag is no change.
    if (!frames.empty())
        modified = true;
    frames.clear();
}

// The tag goes on owning the frame; the pointer is good until that frame is deleted or the tag
// cleared.
TMP3ID3v2Frame* TMP3ID3v2::GetFrame(int aIndex) const
{
    return aIndex >= 0 && aIndex < FrameCount() ? frames[size_t(aIndex)].get() : nullptr;
}

TMP3ID3v2Frame* TMP3ID3v2::FindFrame(const std::string& aID) const
{
    for (const auto& f : frames)
        if (f->GetID() == aID)
            return f.get();
    return nullptr;
}

int TMP3ID3v2::AddFrame(const std::string& aID, uint16_t aFlags, bool aAllowDuplicate, uint32_t aDataSize,
                        const uint8_t* aData)
{
    // The result is the new frame's index, or -1 when duplicates are not allowed and the ID is
    // present.
    if (!aAllowDuplicate && FindFrame(aID))
        return -1;
    auto frame = std::make_unique<TMP3ID3v2Frame>(&modified);
    frame->SetID(aID);
    frame->SetFlags(aFlags);
    // Without data the frame is a bare header, which FramesSize and TagBytes leave out until it
    // gets some.
    if (aData && aDataSize > 0) {
        frame->SetDataSize(aDataSize);
        std::memcpy(frame->GetData().data(), aData, aDataSize);
    }
    frames.push_back(std::move(frame));
    modified = true;
    return FrameCount() - 1;
}

void TMP3ID3v2::AppendFrame(const std::string& aID, uint16_t aFlags, std::span<const uint8_t> aData)
{
    // Duplicates are allowed because a tag may hold several frames of one ID, such as comments in
    // different languages.
    AddFrame(aID, aFlags, true, uint32_t(aData.size()), aData.data());
}

void TMP3ID3v2::DeleteFrame(int aIndex)
{
    if (aIndex < 0 || aIndex >= FrameCount())
        return;
    frames.erase(frames.begin() + aIndex);
    modified = true;
}

void TMP3ID3v2::ExchangeFrames(int aIndex1, int aIndex2)
{
    if (aIndex1 == aIndex2 || aIndex1 < 0 || aIndex2 < 0 || aIndex1 >= FrameCount() || aIndex2 >= FrameCount())
        return;
    std::swap(frames[size_t(aIndex1)], frames[size_t(aIndex2)]);
    modified = true;
}

std::string TMP3ID3v2::GetFrameText(const std::string& aID) const
{
    const TMP3ID3v2Frame* f = FindFrame(aID);
    return f ? f->GetText() : std::string();
}

// Changes the first frame with the ID and leaves later ones alone. An empty text deletes that
// frame, and a missing frame is added only for a text that is not empty.
void TMP3ID3v2::SetFrameText(const std::string& aID, const std::string& aText)
{
    const std::string text = id3text::Trim(aText);
    for (int i = 0; i < FrameCount(); ++i) {
        if (frames[size_t(i)]->GetID() != aID)
            continue;
        if (text.empty()) {
            modified = true;
            DeleteFrame(i);
        } else {
            frames[size_t(i)]->SetText(text);
        }
        // Leaving right after the deletion means the shifted indices are not used again.
        return;
    }
    if (text.empty())
        return;
    modified = true;
    // With duplicates allowed AddFrame does not return -1, so GetFrame finds the new frame.
    GetFrame(AddFrame(aID, 0, true, 0, nullptr))->SetText(text);
}

void TMP3ID3v2::SetProperty(const std::string& aID, const std::string& aValue)
{
    const std::string text = id3text::Trim(aValue);
    if (text != GetFrameText(aID))
        SetFrameText(aID, text);
}

// Resolves a number in the first pair of parentheses to its table name: "(17)" and "(17)Rock" both
// give "Rock". A number from 148 to 255 gives an empty string, while "(300)" and "(Live)" come
// back as the whole text.
std::string TMP3ID3v2::Genre() const
{
    const std::string text = GetFrameText("TCON");
    const size_t open = text.find('(');
    const size_t close = open == std::string::npos ? std::string::npos : text.find(')', open);
    // Rejects a missing or empty pair and more than ten characters inside, which bounds what
    // std::stol gets.
    if (close == std::string::npos || close - open < 2 || close - open - 1 > 10)
        return text;
    const std::string inner = text.substr(open + 1, close - open - 1);
    // A sign may lead the number but must have digits behind it.
    size_t digits = inner[0] == '-' || inner[0] == '+' ? 1 : 0;
    if (digits == inner.size() ||
        !std::all_of(inner.begin() + long(digits), inner.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    const long number = std::stol(inner);
    return number >= 0 && number <= 255 ? genres.GetGenreName(int(number)) : text;
}

void TMP3ID3v2::SetGenre(const std::string& aValue)
{
    const std::string text = id3text::Trim(aValue);
    if (text == Genre())
        return;
    const int index = genres.IndexOfGenre(text);
    // A known name is stored with its number in front: "rock" becomes "(17)rock", which Genre
    // reads back as "Rock". Other names are stored as they are.
    SetFrameText("TCON", index >= 0 ? "(" + std::to_string(index) + ")" + text : text);
}

// Appends to the frames already there, so both callers clear the tag first.
bool TMP3ID3v2::ParseArea(int aVersion, uint8_t aFlags, std::vector<uint8_t> aArea)
{
    for (const id3v2::TRawFrame& f : id3v2::ParseFrames(aVersion, aFlags, std::move(aArea)))
        AppendFrame(f.ID, f.Flags, f.Data);
    return true;
}

bool TMP3ID3v2::ReadFromStream(std::FILE* aStream)
{
    // Clearing comes before the checks, so a failed read leaves an empty tag and not the frames of
    // the previous file.
    Clear();
    if (!aStream)
        return false;
    const int64_t start = ::ftello(aStream);
    THeader header;
    if (start < 0 || !PeekHeader(aStream, header) || ::fseeko(aStream, int64_t(HeaderSize), SEEK_CUR) != 0)
        return false;
    const int64_t size = V2StreamSize(aStream);
    const int64_t end = start + int64_t(HeaderSize) + header.Size;
    // A tag that claims more bytes than the stream has is refused before memory is taken for it.
    if (size < 0 || end > size)
        return false;
    std::vector<uint8_t> area(header.Size);
    if (std::fread(area.data(), 1, area.size(), aStream) != area.size())
        return false;
    // Adding frames raises modified, hence the reset below. The stream is left behind the tag and
    // its footer, where the audio begins.
    ParseArea(header.Version, header.Flags, std::move(area));
    ::fseeko(aStream, end + header.Footer, SEEK_SET);
    modified = false;
    return true;
}

bool TMP3ID3v2::LoadFromFile(const std::string& aFileName)
{
    TFile f(std::fopen(aFileName.c_str(), "rb"));
    if (!f) {
        // A file that cannot be opened also empties the tag, just as a failed read does.
        Clear();
        return false;
    }
    return ReadFromStream(f.get());
}

// Must leave out the same frames as TagBytes, since it provides the size those frames are laid
// into. Each counted frame includes its own header.
uint32_t TMP3ID3v2::FramesSize() const
{
    uint32_t sum = 0;
    for (const auto& f : frames)
        if (f->GetDataSize() > 0)
            sum += uint32_t(f->Raw().size());
    return sum;
}

std::vector<uint8_t> TMP3ID3v2::TagBytes(uint32_t aSize) const
{
    std::vector<uint8_t> out{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    // The size in the header counts what follows the header, padding included.
    id3v2::PutSyncsafe(out.data() + 6, aSize);
    // A frame without data would end the list for every reader, hiding the frames behind it.
    for (const auto& f : frames)
        if (f->GetDataSize() > 0)
            out.insert(out.end(), f->Raw().begin(), f->Raw().end());
    // Fills up with zeros as padding. aSize must be at least FramesSize, or the last frames would
    // be cut.
    out.resize(HeaderSize + aSize, 0);
    return out;
}

// Rounds so that header and frames together fill whole blocks. With a padding of 2048 and 3000
// bytes of frames, 3010 rounds up to 4096 and 4086 is returned. A padding of 10 or less turns
// rounding off.
uint32_t TMP3ID3v2::RoundedSize(uint32_t aSize) const
{
    if (padding <= 10)
        return aSize;
    const uint32_t block = uint32_t(padding);
    const uint32_t whole = (std::max<uint32_t>(aSize, 1) + uint32_t(HeaderSize) + block - 1) / block * block;
    return whole - uint32_t(HeaderSize);
}

bool TMP3ID3v2::WriteToStream(std::FILE* aStream)
{
    if (!aStream)
        return false;
    const int64_t start = ::ftello(aStream);
    const int64_t streamSize = V2StreamSize(aStream);
    if (start < 0 || streamSize < 0)
        return false;
    THeader old;
    // A header whose tag would run past the end counts as no tag; its bytes are then kept and
    // moved behind the new one.
    const bool hasTag = PeekHeader(aStream, old) && start + int64_t(HeaderSize + old.Size + old.Footer) <= streamSize;
    const uint32_t oldSize = hasTag ? old.Size + old.Footer : 0;
    const uint32_t needed = FramesSize();
    if (needed > 0x0FFFFFFF - HeaderSize - 1024)
        return false;   // beyond what a syncsafe size can hold
    uint32_t size;
    TFile tail;
    // Keeping the old size leaves everything behind the tag in place. An old footer becomes
    // padding: 2000 bytes plus 10 of footer hold 1500 bytes of frames and 510 zeros.
    if (hasTag && needed <= oldSize) {
        size = oldSize;
    } else {
        const int64_t behind = hasTag ? start + int64_t(HeaderSize) + oldSize : start;
        if (behind < streamSize) {
            // What follows must be saved before the longer tag overwrites its beginning.
            tail.reset(std::tmpfile());
            if (!tail || ::fseeko(aStream, behind, SEEK_SET) != 0 || !CopyRest(aStream, tail.get()) ||
                std::fflush(tail.get()) != 0)
                return false;
        }
        // An old tag with nothing behind it grows to the exact size; the other cases are rounded,
        // which leaves room for later edits.
        size = !hasTag || tail ? RoundedSize(needed) : needed;
    }
    const std::vector<uint8_t> bytes = TagBytes(size);
    if (::fseeko(aStream, start, SEEK_SET) != 0 || !WriteAll(aStream, bytes.data(), bytes.size()))
        return false;
    if (tail && (::fseeko(tail.get(), 0, SEEK_SET) != 0 || !CopyRest(tail.get(), aStream)))
        return false;
    if (std::fflush(aStream) != 0)
        return false;
    modified = false;
    return true;
}

bool TMP3ID3v2::SaveToFile(const std::string& aFileName)
{
    namespace fs = std::filesystem;
    saveError.clear();
    // Reset so that failed does not report an error left over from an earlier call.
    errno = 0;
    const auto failed = [this](const std::string& aWhat, const std::string& aName) {
        saveError = aWhat + " " + aName + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    };
    std::error_code ec;
    if (!fs::exists(aFileName, ec)) {
        // The mode allows reading as well, because WriteToStream first looks for an old tag.
        TFile f(std::fopen(aFileName.c_str(), "w+b"));
        return (f && WriteToStream(f.get())) || failed("cannot write the ID3v2 tag into", aFileName);
    }
    // Write through a link to the file it names, so that the link stays a link.
    const fs::path target = fs::canonical(aFileName, ec);
    if (ec) {
        saveError = "cannot find " + aFileName + ": " + ec.message();
        return false;
    }
    TFile f(std::fopen(target.c_str(), "r+b"));
    if (!f)
        return failed("cannot open", target.string());
    THeader old;
    const int64_t size = V2StreamSize(f.get());
    // The file was just opened, so the tag starts at 0 and its length can be compared with the
    // file size directly.
    const bool hasTag = PeekHeader(f.get(), old) && int64_t(HeaderSize + old.Size + old.Footer) <= size;
    const uint32_t oldSize = hasTag ? old.Size + old.Footer : 0;
    const int64_t behind = hasTag ? int64_t(HeaderSize + oldSize) : 0;
    // Writing in place is enough when no audio has to move: the frames fit the old room, or
    // nothing lies behind the tag.
    if ((hasTag && FramesSize() <= oldSize) || behind >= size)
        return WriteToStream(f.get()) || failed("cannot write the ID3v2 tag into", target.string());

    // The tag grows in front of audio: a new file gets the tag and a copy of the audio, and
    // only when all of it is on disk does it replace the old one, as a save does.
    std::string temp;
    if (!ReserveBeside(target, {}, temp, saveError))
        return false;
    // Each failing return below leaves with this guard still armed; Keep is called only after the
    // replacement succeeded.
    TRemoveFileOnExit removeTemp(temp);
    TFile out(std::fopen(temp.c_str(), "r+b"));
    if (!out)
        return failed("cannot write", temp);
    const std::vector<uint8_t> bytes = TagBytes(RoundedSize(FramesSize()));
    // Copying from behind leaves out the old tag with its padding and footer. fflush comes before
    // fsync, which covers only what has left the stream's buffer. The file is closed by hand
    // because TV2FileClose drops the result of fclose, and release prevents a second close.
    if (!WriteAll(out.get(), bytes.data(), bytes.size()) || ::fseeko(f.get(), behind, SEEK_SET) != 0 ||
        !CopyRest(f.get(), out.get()) || std::fflush(out.get()) != 0 || ::fsync(::fileno(out.get())) != 0 ||
        std::fclose(out.release()) != 0)
        return failed("cannot write", temp);
    // The old file has been read to its end and is closed before it is replaced.
    f.reset();
    if (!ReplaceTarget(temp, target, saveError))
        return false;
    removeTemp.Keep();
    modified = false;
    return true;
}

void TMP3ID3v2::Assign(const TMP3ID3v2& aSource)
{
    // Clear would destroy the frames of a tag assigned to itself.
    if (&aSource == this)
        return;
    const bool sourceModified = aSource.modified;
    Clear();
    enabled = aSource.enabled;
    padding = aSource.padding;
    // The frames go through bytes and back, so the new ones point to this tag's modified flag and
    // not to the source's. Frames without data are not taken over.
    const std::vector<uint8_t> bytes = aSource.TagBytes(aSource.FramesSize());
    // Version 3 and flags 0 match the header TagBytes writes, and ParseArea expects the area
    // without that header.
    ParseArea(3, 0, std::vector<uint8_t>(bytes.begin() + HeaderSize, bytes.end()));
    // Set last, because clearing and adding frames raise the flag.
    modified = sourceModified;
}
