#pragma once
// The track identifier without its window: the identification modules beside the program, the
// result file a module writes and its watch, the titles read from it with their case
// conversion, numbering and generated file names, and how the track processor takes them over.
// The program never talks to a module beyond starting it and asking it to come to the front.
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TTrackProcessorSettings;
class TTrackProcessorTracks;

inline constexpr int TrackIdentifierMaxTitles = 99;
// The module programs' name prefix, the socket a running module holds and the result file's name.
inline constexpr std::string_view TrackIdentifierName = "AurivestraProTracki";
// A result file is read up to this size; the rest of a larger one is ignored.
inline constexpr std::size_t TrackIdentifierMaxResultBytes = 1024 * 1024;
inline constexpr std::string_view TrackIdentifierDefaultPattern = "%N %A %C %T";

struct TArvTrkProCDDBTrackInfoRecord {
    bool Selected = false;
    int32_t Number = 0;   // 0 while not selected
    int32_t Length = 0;   // milliseconds; 0: none
    std::string Title;
    std::string FileName;   // "---" for a title that is not selected
};

enum class TCaseConversion { None = 0, Lower = 1, Upper = 2, FirstLetters = 3 };

// What shapes the titles and names; the form keeps these in its settings section.
struct TArvTrkProCDDBNaming {
    std::string Pattern{TrackIdentifierDefaultPattern};
    bool Generator = true;
    // 0: characters a file name cannot hold are removed; else they become this Latin-1 character.
    uint8_t ReplaceChar = 32;
    TCaseConversion Conversion = TCaseConversion::FirstLetters;
    bool SplitArtist = true;
    // Placeholders of the pattern are filled in; off, the names are the pattern itself.
    bool Expand = true;
    int FirstTrackNumber = 1;
};

// The disc and its titles, records numbered 1..99 in list order.
struct TArvTrkProCDDBInfo {
    std::string RawAlbum;   // as read: may hold "artist / album"
    std::string Album, Artist, Label, Year, Genre;
    int32_t Id3Genre = 255;   // -1: none
    int Count = 0;            // the number of the last record with a title
    std::array<TArvTrkProCDDBTrackInfoRecord, TrackIdentifierMaxTitles + 1> Records{};   // [0] unused

    TArvTrkProCDDBTrackInfoRecord& Record(int aNumber) { return Records.at(size_t(aNumber)); }
    const TArvTrkProCDDBTrackInfoRecord& Record(int aNumber) const { return Records.at(size_t(aNumber)); }
    // No disc, no titles, genre 255; the records' lengths stay.
    void Reset();
    bool AnySelected() const;
};

// Letters A-Z and the umlauts Ä Ö Ü in UTF-8; upper case also makes every ß "SS", first letters
// change only the first character and those after a character up to 32 (blank or control).
std::string ConvertCase(std::string_view aText, TCaseConversion aConversion);
// "ConvertChar" as stored: anything but 0..3 is none.
TCaseConversion CaseConversionFromSetting(int aValue);

// "minutes:seconds" with seconds 0..59 in milliseconds; 0 for anything else.
int32_t ParseTrackLength(std::string_view aText);
// "MM:SS"; minutes past 99 keep all their digits.
std::string FormatTrackLength(int32_t aMilliseconds);

// The disc and the titles of a result file's text into Info: every record unselected and
// numbered as its place, titles past "99" ignored, a genre number above 255 (or below 0, or not
// a number) -1, a length that does not parse 0; a record without a title keeps its length.
void ParseInfoText(std::string_view aText, TArvTrkProCDDBInfo& aInfo);
// At most TrackIdentifierMaxResultBytes of the file; none when it cannot be read.
std::optional<std::string> ReadResultText(const std::string& aFileName);

// The steps after a read, each also run on its own when its setting changes: the titles, artist,
// label, year and genre case-converted as they stand; the artist taken off the raw album; the
// selected records numbered from the first number down the list; the file names generated.
void ConvertTexts(TArvTrkProCDDBInfo& aInfo, TCaseConversion aConversion);
void SplitArtist(TArvTrkProCDDBInfo& aInfo, TCaseConversion aConversion, bool aSplit);
void NumberRecords(TArvTrkProCDDBInfo& aInfo, int aFirstNumber);
void BuildFileNames(TArvTrkProCDDBInfo& aInfo, const TArvTrkProCDDBNaming& aNaming);
// All four, in the order a read runs them.
void PrepareInfo(TArvTrkProCDDBInfo& aInfo, const TArvTrkProCDDBNaming& aNaming);
// Records Number and Number + Direction change places (nothing beyond either end); the new place.
int MoveRecord(TArvTrkProCDDBInfo& aInfo, int aNumber, int aDirection);
// One line of the title list: number (or "---"), the length when any record has one, the title.
std::string TitleLine(const TArvTrkProCDDBInfo& aInfo, int aNumber);

// The replace-character spin steps over the control characters: 1 becomes 32, 2..31 become 0.
int StepReplaceChar(int aValue);
// A character of 32 or more that a file name cannot hold.
bool InvalidReplaceChar(int aValue);

// Modules: executable files "<program folder>cddb/tracki/AurivestraProTracki<name>", by name.
std::string TrackIdentifierModuleFolder(const std::string& aProgramFolder);
std::vector<std::string> ListTrackIdentifierModules(const std::string& aProgramFolder);
std::string TrackIdentifierModulePath(const std::string& aProgramFolder, const std::string& aName);
// "freedb" in any case, else the first; -1 without modules.
int DefaultModuleIndex(const std::vector<std::string>& aModules);
// Index when it lies in the list, else "freedb" in any case; -1 when neither.
int AutostartModuleIndex(const std::vector<std::string>& aModules, int aIndex);
// Starts the module by its absolute path with no arguments in its own folder and does not wait
// for it; false when it cannot be started.
bool StartTrackIdentifierModule(const std::string& aProgramFolder, const std::string& aName);
// A module runs: it holds this user's socket "AurivestraProTracki".
bool TrackIdentifierModuleRunning();
// Asks the running module to come to the front ("ACTIVATE"); false, with Why, when none listens.
bool ActivateTrackIdentifierModule(std::string& aWhy);
// "<config folder>cddb/tracki/AurivestraProTracki.out".
std::string TrackIdentifierResultFile(const std::string& aConfigFolder);

// Watches the result file by its date on every poll. A file is taken only once its size and date
// held still from one poll to the next, so a module still writing it is not read half-written.
class TTrackIdentifierResultWatch {
public:
    enum class TChange {
        None,
        Present,   // the file there at the reset: read it, nothing pops up
        Renewed,   // a newer file: read it and come to the front
    };
    explicit TTrackIdentifierResultWatch(std::string aFileName) : fileName(std::move(aFileName)) {}
    const std::string& FileName() const { return fileName; }
    // Remembers the file's date now; the next polls report the file as Present once it holds still.
    void Reset();
    TChange Poll();

private:
    struct TStamp {
        std::uintmax_t Size = 0;
        timespec Date{};
        bool operator==(const TStamp& aOther) const;
        bool Later(const TStamp& aOther) const;
    };
    std::optional<TStamp> Stamp() const;

    std::string fileName;
    std::optional<TStamp> remembered, lastSeen;
    bool firstTick = true;
    bool presentPending = false;
};

// The track processor's lengths for the identifier: track i's in milliseconds for i up to 99 —
// a whole source file's own length in file mode (0 when it does not open or is damaged: its
// readable part is no length of the title), else its range at the document's rate. Damaged, when
// given, receives each damaged source file as "name: what is wrong".
std::vector<int32_t> TrackLengthsForIdentifier(const TTrackProcessorTracks& aTracks, bool aFileMode, int32_t aRate,
                                               std::vector<std::string>* aDamaged = nullptr);
// What the track processor takes over when the identifier ends with OK (there were titles): for
// each selected record numbered n up to the track count, track n's output name (the file name
// when generated, else none) and, with Tags, both tags enabled and filled from the disc and the
// title. NextTrackNumber moves past the highest number given; UseOutputFileNames follows.
void ApplyIdentification(const TArvTrkProCDDBInfo& aInfo, bool aGenerator, bool aTags,
                         TTrackProcessorSettings& aSettings, const TTrackProcessorTracks& aTracks);
