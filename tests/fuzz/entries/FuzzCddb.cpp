#include "FuzzInput.h"

#include "cdtools/CddbHttpInfo.h"

#include <QByteArray>

#include <algorithm>

namespace {

// The number of characters of UTF-8 text.
size_t CddbFuzzCharacters(const std::string& aText)
{
    return size_t(std::count_if(aText.begin(), aText.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// What the program shows of a reply's texts: one line each, trimmed, within the field's size.
bool CddbFuzzFieldFits(const std::string& aText)
{
    const bool controls =
        std::any_of(aText.begin(), aText.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
    const bool blankEnds = !aText.empty() && (aText.front() == ' ' || aText.back() == ' ');
    return !controls && !blankEnds && CddbFuzzCharacters(aText) <= size_t(TCDDBhttpInfo::MaxText);
}

}   // namespace

// Reads the input as a CDDB server's reply, at protocol level 1 (Latin-1) and 6 (UTF-8): as the
// document's lines, as a query's matches and as a read's entry with its year. Lines and texts
// hold no control characters, the entry's texts fit their fields, a cut reply gives nothing.
TFuzzResult FuzzCddb(std::span<const uint8_t> aData)
{
    const QByteArray body(reinterpret_cast<const char*>(aData.data()), qsizetype(aData.size()));
    size_t items = 0, titles = 0;
    for (const int level : {1, 6}) {
        const std::string text = CddbReplyText(body, level);
        const std::vector<std::string> document = CddbDocumentLines(text);
        for (const std::string& line : document)
            if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }))
                return FuzzBroken("a document line holds a control character");
        std::vector<std::string> matches;
        if (!CddbQueryItems(document, matches) && !matches.empty())
            return FuzzBroken("a cut query reply gave matches");
        if (matches.size() > document.size())
            return FuzzBroken("more matches than lines");
        TCDDBhttpInfo info;
        const bool complete = CddbReadInfo(text, info);
        std::vector<const std::string*> fields{&info.DTitle, &info.Extd};
        for (const std::string& t : info.TrackTitles)
            fields.push_back(&t);
        for (const std::string* f : fields) {
            if (!CddbFuzzFieldFits(*f))
                return FuzzBroken("an entry text does not fit its field: " + *f);
            if (!complete && !f->empty())
                return FuzzBroken("a cut read reply gave an entry");
            titles += !f->empty();
        }
        if (info.Comments.size() > size_t(TCDDBhttpInfo::MaxComments) ||
            std::any_of(info.Comments.begin(), info.Comments.end(),
                        [](const std::string& c) { return !CddbFuzzFieldFits(c); }))
            return FuzzBroken("the comments do not fit");
        if (CddbGetYear(info) < 0)
            return FuzzBroken("a negative year");
        items += matches.size();
    }
    return FuzzAccepted(std::to_string(items) + " matches, " + std::to_string(titles) + " texts");
}
