/*
 * Turns the texts of a track into its output name and its tags, and stores them in a session
 * section. The functions work on the values passed in and keep no state, so the form can call them
 * on each change. The order of TBatchTrackField ties the parts together: it indexes the texts and
 * the keys and gives the copy bits, so a new or moved field affects all of them.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackFields.h"

#include "audiofiles/MP3ID3Sync.h"
#include "audiofiles/MP3ID3Text.h"
#include "foundation/ArvUtils.h"
#include "platform/IniFile.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

#include <utility>

namespace {

// In the order of TBatchTrackField. The names are also the keys in session files, so renaming one
// loses the texts already stored under it.
constexpr std::array<const char*, BatchTrackFieldCount> FieldKeys{"FileName", "Title", "Artist", "Album",
                                                                  "Comment",  "Year",  "Genre",  "Label"};

// An empty field leaves a dash behind: " -" at the very end or "- " at the very start goes.
void DropDanglingDash(std::string& aText)
{
    // Expects trimmed text. With number 3, artist "ABBA" and no title, the default pattern gives
    // "03 ABBA -": the dash is found at 7, 7 + 2 is the length 9, and "03 ABBA" remains.
    if (const size_t at = aText.find(" -"); at != std::string::npos && at + 2 == aText.size())
        aText = id3text::Trim(aText.substr(0, at));
    if (aText.starts_with("- "))
        aText = id3text::Trim(aText.substr(2));
}

}   // namespace

const char* BatchTrackFieldKey(TBatchTrackField aField) { return FieldKeys[size_t(aField)]; }

// The bit follows from the enum's position: Title is 1, giving 2, and Genre is 6, giving 64.
int BatchTrackFieldCopyBit(TBatchTrackField aField) { return aField == TBatchTrackField::Label ? 0 : 1 << int(aField); }

std::string BuildFileName(const TBatchTrackFields& aFields, int aTrackNumber, uint8_t aReplaceChar)
{
    using enum TBatchTrackField;
    static constexpr std::array<std::pair<const char*, TBatchTrackField>, 6> Placeholders{
        {{"%A", Artist}, {"%B", Label}, {"%C", Album}, {"%Y", Year}, {"%G", Genre}, {"%T", Title}}};
    std::string name = id3text::Trim(aFields[FileName]);
    for (const auto& [placeholder, field] : Placeholders)
        ReplaceText(name, placeholder, id3text::Trim(aFields[field]));
    ReplaceText(name, "%N", ZeroPad(aTrackNumber, 2));
    // Trimmed before the dash is looked for, since a blank left behind it by an empty last field
    // would hide it from the test at the end.
    name = id3text::Trim(name);
    DropDanglingDash(name);
    // Cleaned last, so that characters unfit for a file name are caught whether they came from the
    // pattern or from a field.
    return CleanFileName(name, char(aReplaceChar));
}

void SetTrackDataField(TTrackProcessorTrackData& aData, TBatchTrackField aField, const std::string& aText)
{
    using enum TBatchTrackField;
    // The fields both tags carry as text, at their place in ID3CommonFields.
    static constexpr std::array<std::pair<TBatchTrackField, size_t>, 5> CommonFields{
        {{Title, 0}, {Artist, 1}, {Album, 2}, {Year, 3}, {Comment, 4}}};
    const std::string text = id3text::Trim(aText);
    // The second value of a pair indexes ID3CommonFields, whose entries hold the setters for both
    // tags, so the pairs must match that table's order. The pattern and the label match no pair
    // and change nothing.
    for (const auto& [field, common] : CommonFields)
        if (field == aField) {
            (aData.ID3v1.*ID3CommonFields[common].SetV1)(text);
            (aData.ID3v2.*ID3CommonFields[common].SetV2)(text);
        }
    // Handled apart because the two tags store it differently, as a number and as text.
    if (aField == Genre) {
        aData.ID3v1.SetGenre(ID3v1GenreOf(text));
        aData.ID3v2.SetGenre(text);
    }
}

void SetTrackDataNumber(TTrackProcessorTrackData& aData, int aNumber)
{
    // A number outside a byte leaves the ID3v1 track as it was instead of wrapping round: 300
    // would become 44.
    if (aNumber >= 0 && aNumber <= 255)
        aData.ID3v1.SetTrack(uint8_t(aNumber));
    aData.ID3v2.SetTrack(std::to_string(aNumber));
}

std::string BatchTrackSectionName(int aSessionID, int aTrackNumber)
{
    return std::to_string(aSessionID) + "." + std::to_string(aTrackNumber);
}

TBatchTrackSection ReadBatchTrackSection(const TCustomIniReader& aIni, const std::string& aSection)
{
    TBatchTrackSection section;
    const int start = aIni.ReadInteger(aSection, "Start", -1);
    const int stop = aIni.ReadInteger(aSection, "Stop", -1);
    // Both are taken or neither: Start 5 with Stop 3 leaves -1 for both, as does a missing key.
    // Equal values are valid and mean a single frame, since Stop is inclusive.
    if (start >= 0 && stop >= start) {
        section.Start = start;
        section.Stop = stop;
    }
    // Index 0 is the pattern, the one field with a default other than empty.
    for (int i = 0; i < BatchTrackFieldCount; ++i)
        section.Fields.Texts[size_t(i)] =
            aIni.ReadString(aSection, FieldKeys[size_t(i)], i == 0 ? DefaultTrackFileNamePattern : "");
    return section;
}

void WriteBatchTrackSection(TCustomIniFile& aIni, const std::string& aSection, int64_t aStart, int64_t aStop,
                            const TBatchTrackFields& aFields)
{
    aIni.WriteString(aSection, "Start", std::to_string(aStart));
    aIni.WriteString(aSection, "Stop", std::to_string(aStop));
    for (int i = 0; i < BatchTrackFieldCount; ++i) {
        const std::string text = id3text::Trim(aFields.Texts[size_t(i)]);
        // Deleting the key removes a text stored earlier. On the next read the field is empty
        // again, except the pattern, which returns as the default one.
        if (text.empty())
            aIni.DeleteKey(aSection, FieldKeys[size_t(i)]);
        else
            aIni.WriteString(aSection, FieldKeys[size_t(i)], text);
    }
}
