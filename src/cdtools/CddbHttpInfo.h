#pragma once
// The CDDB protocol without the network: the disc id of a TOC, the command strings of a query and
// a read, and what a server's replies say. Replies are outside data: nothing in them can make
// these routines read out of bounds or send anything.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QByteArray;

// One database entry as read: each text at most MaxText characters.
class TCDDBhttpInfo {
public:
    static constexpr int MaxText = 99;
    static constexpr int MaxTracks = 100;
    static constexpr int MaxComments = 100;

    std::string DTitle;                               // artist, " / " and disc title, by convention
    std::string Extd;                                 // extended disc data; may hold the year and a genre number
    std::array<std::string, MaxTracks> TrackTitles;   // index n: "TTITLE" followed by n
    std::vector<std::string> Comments;                // the first MaxComments comment lines, without "#"

    void Clear();
};

// The sum of the decimal digits of a number (0 for 0).
int CddbDigitSum(int64_t aNumber);
// The disc id of a TOC: the n track start offsets and the lead-out offset, in frames of 1/75 s
// with 150 added (the lead-in). 0 when the TOC holds no track.
uint32_t CddbDiscId(int aTrackCount, std::span<const int> aOffsets, int aLeadOut);
// A disc id as every place shows and sends it: 8 upper-case hexadecimal digits.
std::string CddbDiscIdText(uint32_t aId);
// The year after "YEAR", or else "JAHR", in the extended data; 0 when there is none.
int CddbGetYear(const TCDDBhttpInfo& aInfo);

// The command and greeting of a query string, percent-encoded where they carry the caller's texts.
struct TCddbGreeting {
    std::string UserName, HostName, ClientName, ClientVersion;
    int ProtocolLevel = 1;
};
// "cmd=cddb+query+..." for a TOC, with the fixed id 1 in place of the disc's when IgnoreDiscId;
// empty when the TOC is no disc (no tracks, more than 99, or fewer offsets than tracks).
std::string CddbQueryCommand(int aTrackCount, std::span<const int> aOffsets, bool aIgnoreDiscId, int aLeadOut);
// "cmd=cddb+read+..." for a category and a disc id taken from a server's match line; empty when
// either is not what the protocol allows there (a category of 1 to 20 letters a-z, an id of 8
// hexadecimal digits), so that server text never reaches the query string.
std::string CddbReadCommand(std::string_view aCategory, std::string_view aDiscId);
// "&hello=user+host+client+version&proto=n", each field percent-encoded.
std::string CddbGreetingText(const TCddbGreeting& aGreeting);

// A reply body as text (UTF-8): UTF-8 at protocol level 6, Latin-1 below.
std::string CddbReplyText(const QByteArray& aBody, int aProtocolLevel);
// The reply's lines as the document keeps them: split at LF (or a CR without LF), every control
// character a blank, trimmed; a line end at the very end starts no further line.
std::vector<std::string> CddbDocumentLines(std::string_view aText);
// The matches of a query reply. False when the reply is cut: a list of matches (210, 211)
// without its closing "." line; the items are then empty.
bool CddbQueryItems(const std::vector<std::string>& aDocument, std::vector<std::string>& aItems);
// The entry of a read reply (Info is cleared first). Values of a key spread over several lines
// are joined as they stand, then unescaped, trimmed and cut to MaxText characters. False when the
// reply is cut: an entry (210) without its closing "." line; Info is then empty.
bool CddbReadInfo(std::string_view aText, TCDDBhttpInfo& aInfo);
