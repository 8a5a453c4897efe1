#pragma once
// Scheduled recordings: the entries (a time window and the file or stream to record), their
// sorted list, the rules for their file names and the file "timer.lst" that keeps them.
//
// Moments are TDateTime values: days since 1899-12-30 in local time, the time of day being the
// fraction. A repeating entry keeps only a time of day (0 <= value < 1).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIniContents;
class TArvTimerEditOneForm;

using TDateTime = double;

// 0 once, 1..7 weekly on that weekday (1 Sunday ... 7 Saturday), 8 daily.
constexpr uint8_t TimerTypeOnce = 0;
constexpr uint8_t TimerTypeDaily = 8;

struct TArvTimerData {
    TArvTimerData(std::string aFileName, std::string aURL, bool aEnabled, uint8_t aType, TDateTime aStop,
                  TDateTime aStart)
        : FileName(std::move(aFileName)), Start(aStart), Stop(aStop), Type(aType), Enabled(aEnabled),
          URL(std::move(aURL))
    {
    }

    std::string FileName;   // template; may hold "(prefix)", "(date)", "(time)"
    TDateTime Start;
    TDateTime Stop;
    uint8_t Type;
    bool Enabled;
    std::string URL;                          // empty: the sound card
    TArvTimerEditOneForm* Editor = nullptr;   // the editor row showing it; never stored
};

class TArvTimerDataList {
public:
    int Count() const { return int(items.size()); }
    int Add(const std::string& aFileName, uint8_t aType, TDateTime aStart, TDateTime aStop, bool aEnabled,
            const std::string& aURL);
    // Indices outside the list are ignored (Delete) or give null (Items).
    void Delete(int aIndex);
    void Clear() { items.clear(); }
    TArvTimerData* Items(int aIndex) const;
    void Sort();

private:
    std::vector<std::unique_ptr<TArvTimerData>> items;
};

// What the scheduler hands to its listener when a recording starts or stops.
struct TArvTimerNotifyInfo {
    std::string FileName;   // expanded: placeholders replaced, extension added
    int32_t KBPS = 0;
    int32_t Frequency = 0;
    int32_t Bits = 0;
    bool Stereo = false;
    std::string URL;
    bool StreamerVisible = false;
    int32_t StreamerPreliminary = 0;
};

// The recording settings of the file's [Config] section.
struct TArvTimerSettings {
    bool Enabled = false;
    std::string DefaultExt = "wav";
    std::string Prefix = "recorder";
    int32_t KBPS = 192;
    int32_t BitsPerSample = 16;
    int32_t Frequency = 0;
    bool Stereo = true;
    bool StreamerVisible = true;
    int32_t StreamerPreliminary = 30;   // seconds, 0..99
};

inline constexpr const char* DefaultTimerFileName = "(prefix)_(date)_(time)";
inline constexpr int MaxStreamerPreliminary = 99;

// TDateTime from and to the local calendar; DayOfWeek 1 = Sunday.
TDateTime EncodeDateTime(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond, int aMs = 0);
TDateTime NowDateTime();
int DayOfWeek(TDateTime aMoment);
TDateTime TimeOfDay(TDateTime aMoment);
TDateTime DateOf(TDateTime aMoment);
// The file's text forms: "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd" and "HH:mm:ss". Parsing is strict
// and false for any other text.
std::string DateTimeText(TDateTime aMoment);
std::string DateText(TDateTime aMoment);
std::string TimeText(TDateTime aMoment);
bool ParseDateTimeText(const std::string& aText, TDateTime& aMoment);
bool ParseDateText(const std::string& aText, TDateTime& aDate);
bool ParseTimeText(const std::string& aText, TDateTime& aTime);
// "2007-03-09" and "21-05-00": the forms that go into file names.
std::string TimerDateText(TDateTime aMoment);
std::string TimerTimeText(TDateTime aMoment);

// A relative folder in the template is taken from WorkDir.
bool ValidTimerFileName(const std::string& aTemplate, const std::string& aWorkDir = {});
// A prefix goes into a file name as it stands: no folder and nothing a name may not hold.
bool ValidTimerPrefix(const std::string& aPrefix);
std::string ExpandTimerFileName(const std::string& aTemplate, const std::string& aPrefix,
                                const std::string& aDefaultExt, TDateTime aMoment);
int CompareTimerEntries(const TArvTimerData& a, const TArvTimerData& b);
// 0 when the file does not exist; otherwise changes whenever the file is written.
int64_t TimerFileStamp(const std::string& aPath);
// True when [s1, e1) and [s2, e2) share a moment.
bool TimeRangesOverlap(TDateTime s1, TDateTime e1, TDateTime s2, TDateTime e2);
// The DefaultExt rule: lower-cased, dots removed, anything but wav, mp3 or arv is wav.
std::string NormalizeTimerExt(const std::string& aExt);

// Reads the settings and the entries of a parsed "timer.lst"; entries whose dates do not
// convert or whose file name is empty are dropped. The list is sorted.
void ReadTimerList(const TIniContents& aIni, TArvTimerSettings& aSettings, TArvTimerDataList& aList);
std::string TimerListText(const TArvTimerSettings& aSettings, const TArvTimerDataList& aList);
// Writes the file beside its place and renames it over, readable by the user alone (stream
// addresses may hold credentials); false with Why, the old file kept.
bool WriteTimerList(const std::string& aPath, const TArvTimerSettings& aSettings, const TArvTimerDataList& aList,
                    std::string& aWhy);
