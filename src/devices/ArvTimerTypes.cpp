/*
 * Converts, checks and stores the data of recording entries. A moment is a double counting days
 * from 1899-12-30 with the time of day as its fraction, so adding 1 gives the same time on the
 * next day. ReadTimerList turns ini contents into settings and a sorted list and TimerListText
 * does the reverse, so a key added to one is needed in the other. WriteTimerList completes a
 * temporary file with that text before it replaces the list.
 */
#include "devices/ArvTimerTypes.h"

#include "platform/SaveBeside.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "platform/TextToInt.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t MsPerDay = 86400000;
// A function, not a global: moments may be made during other files' static initialisation.
QDate DayZero() { return QDate(1899, 12, 30); }

// The calendar day and the milliseconds into it of a moment, rounded to the millisecond.
struct TDayAndMs {
    int64_t Day;
    int64_t Ms;
};

// Rounding can reach the next midnight: 0.999999999999 gives 86400000 ms, which is carried to day
// 1 at 0 ms, as QTime has no such time. Because of floor the milliseconds are not negative before
// day zero: -0.25 is day -1 at 18:00.
TDayAndMs SplitMoment(TDateTime aMoment)
{
    int64_t day = int64_t(std::floor(aMoment));
    int64_t ms = std::llround((aMoment - double(day)) * double(MsPerDay));
    if (ms >= MsPerDay) {
        ++day;
        ms -= MsPerDay;
    }
    return {day, ms};
}

QDateTime ToQDateTime(TDateTime aMoment)
{
    const TDayAndMs split = SplitMoment(aMoment);
    return QDateTime(DayZero().addDays(split.Day), QTime::fromMSecsSinceStartOfDay(int(split.Ms)));
}

TDateTime FromQDateTime(const QDate& aDate, const QTime& aTime)
{
    return double(DayZero().daysTo(aDate)) + double(aTime.msecsSinceStartOfDay()) / double(MsPerDay);
}

std::string Format(TDateTime aMoment, const char* aForm)
{
    return ToQDateTime(aMoment).toString(QString::fromLatin1(aForm)).toStdString();
}

// Placeholders are matched without case on ASCII letters only, so positions stay those of the text.
std::string AsciiLower(const std::string& aText) { return QByteArray::fromStdString(aText).toLower().toStdString(); }

std::string TrimBlanks(std::string_view aText)
{
    while (!aText.empty() && aText.front() == ' ')
        aText.remove_prefix(1);
    while (!aText.empty() && aText.back() == ' ')
        aText.remove_suffix(1);
    return std::string(aText);
}

bool NameCharsAllowed(const std::string& aName)
{
    // The cast lets UTF-8 bytes above 127 pass where char is signed. The first test also catches a
    // zero byte, which strchr would find at the end of its list.
    return std::none_of(aName.begin(), aName.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || std::strchr("\"*/:<>?\\|", c) != nullptr;
    });
}

void ReplaceFirst(std::string& aText, const std::string& aPlaceholder, const std::string& aBy)
{
    // The placeholder must be given in lower case; it is sought in a lowered copy of equal length
    // and replaced in the text itself, first occurrence only.
    const size_t at = AsciiLower(aText).find(aPlaceholder);
    if (at != std::string::npos)
        aText.replace(at, aPlaceholder.size(), aBy);
}

// The file's booleans and integers are read like the settings' (a bad number is the default).
int ReadInt(const TIniContents& aIni, const std::string& aSection, const char* aIdent, int aDefault)
{
    const std::string* text = aIni.FindValue(aSection, aIdent);
    return text ? TextToInt(*text).value_or(aDefault) : aDefault;
}

std::string ReadText(const TIniContents& aIni, const std::string& aSection, const char* aIdent,
                     const std::string& aDefault)
{
    const std::string* text = aIni.FindValue(aSection, aIdent);
    return text ? *text : aDefault;
}

}   // namespace

int TArvTimerDataList::Add(const std::string& aFileName, uint8_t aType, TDateTime aStart, TDateTime aStop,
                           bool aEnabled, const std::string& aURL)
{
    // Stop goes before Start here, unlike in the parameters; both have the same type, so the
    // compiler would not notice a swap.
    items.push_back(std::make_unique<TArvTimerData>(aFileName, aURL, aEnabled, aType, aStop, aStart));
    return Count() - 1;
}

void TArvTimerDataList::Delete(int aIndex)
{
    if (aIndex >= 0 && aIndex < Count())
        items.erase(items.begin() + aIndex);
}

// Entries are held by pointer, so one got here stays valid through Add and Sort, until the entry
// is deleted or the list cleared.
TArvTimerData* TArvTimerDataList::Items(int aIndex) const
{
    return aIndex >= 0 && aIndex < Count() ? items[size_t(aIndex)].get() : nullptr;
}

void TArvTimerDataList::Sort()
{
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return CompareTimerEntries(*a, *b) < 0; });
}

TDateTime EncodeDateTime(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond, int aMs)
{
    return FromQDateTime(QDate(aYear, aMonth, aDay), QTime(aHour, aMinute, aSecond, aMs));
}

// Local wall-clock time, like the entries' times, which carry no zone.
TDateTime NowDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return FromQDateTime(now.date(), now.time());
}

// Qt counts Monday 1 to Sunday 7; the remainder turns this into Sunday 1, Monday 2, up to Saturday
// 7, the numbers of the weekly types.
int DayOfWeek(TDateTime aMoment) { return DayZero().addDays(SplitMoment(aMoment).Day).dayOfWeek() % 7 + 1; }

TDateTime TimeOfDay(TDateTime aMoment) { return aMoment - std::floor(aMoment); }

TDateTime DateOf(TDateTime aMoment) { return std::floor(aMoment); }

std::string DateTimeText(TDateTime aMoment) { return Format(aMoment, "yyyy-MM-dd HH:mm:ss"); }
std::string DateText(TDateTime aMoment) { return Format(aMoment, "yyyy-MM-dd"); }
std::string TimeText(TDateTime aMoment) { return Format(aMoment, "HH:mm:ss"); }
std::string TimerDateText(TDateTime aMoment) { return DateText(aMoment); }
// Dashes, because NameCharsAllowed refuses the colon in a file name.
std::string TimerTimeText(TDateTime aMoment) { return Format(aMoment, "HH-mm-ss"); }

// On failure aMoment is left as it was, as in the two parsers below.
bool ParseDateTimeText(const std::string& aText, TDateTime& aMoment)
{
    const QDateTime parsed =
        QDateTime::fromString(QString::fromStdString(aText), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!parsed.isValid())
        return false;
    aMoment = FromQDateTime(parsed.date(), parsed.time());
    return true;
}

bool ParseDateText(const std::string& aText, TDateTime& aDate)
{
    const QDate parsed = QDate::fromString(QString::fromStdString(aText), QStringLiteral("yyyy-MM-dd"));
    if (!parsed.isValid())
        return false;
    aDate = double(DayZero().daysTo(parsed));
    return true;
}

// Gives a bare fraction of a day, 06:00:00 being 21600000 / 86400000 = 0.25, the form in which
// repeating entries are read.
bool ParseTimeText(const std::string& aText, TDateTime& aTime)
{
    const QTime parsed = QTime::fromString(QString::fromStdString(aText), QStringLiteral("HH:mm:ss"));
    if (!parsed.isValid())
        return false;
    aTime = double(parsed.msecsSinceStartOfDay()) / double(MsPerDay);
    return true;
}

// The folder has to exist at the time of the call; a relative one is looked for under aWorkDir, if
// that is given. CheckEntries passes the template and PollTimerTimer the expanded name, as the
// prefix adds text and a folder may go away in between.
bool ValidTimerFileName(const std::string& aTemplate, const std::string& aWorkDir)
{
    const size_t slash = aTemplate.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : aTemplate.substr(0, slash + 1);
    const std::string name = TrimBlanks(slash == std::string::npos ? aTemplate : aTemplate.substr(slash + 1));
    if (!folder.empty()) {
        const std::string path =
            folder[0] == '/' || aWorkDir.empty() ? folder : AddTrailingBackslash(aWorkDir) + folder;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
    }
    return !name.empty() && name != "." && name != ".." && NameCharsAllowed(name);
}

// The prefix becomes part of a path, so '/' is refused with the other characters and ".."
// separately. An empty prefix passes.
bool ValidTimerPrefix(const std::string& aPrefix)
{
    return NameCharsAllowed(aPrefix) && aPrefix.find("..") == std::string::npos;
}

std::string ExpandTimerFileName(const std::string& aTemplate, const std::string& aPrefix,
                                const std::string& aDefaultExt, TDateTime aMoment)
{
    std::string name = aTemplate;
    // The prefix goes in first, so a date or time placeholder inside it can be expanded too.
    ReplaceFirst(name, "(prefix)", aPrefix);
    ReplaceFirst(name, "(date)", TimerDateText(aMoment));
    ReplaceFirst(name, "(time)", TimerTimeText(aMoment));
    // Only a dot after the last slash counts as an extension: "a.b/news" has its dot at 1 and its
    // slash at 3, and becomes "a.b/news.wav" when the default is wav.
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        name += "." + aDefaultExt;
    return name;
}

// Weekly starts are bare times in a loaded list, so the weekday is added: Monday 06:00 gives 2.25,
// a daily 06:00 gives 0.25, and a present-day one-time entry lies in the tens of thousands. This
// sorts daily, then weekly from Sunday to Saturday, then one-time.
int CompareTimerEntries(const TArvTimerData& a, const TArvTimerData& b)
{
    const auto key = [](const TArvTimerData& e) {
        return e.Start + (e.Type >= 1 && e.Type <= 7 ? double(e.Type) : 0.0);
    };
    const double ka = key(a), kb = key(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// 0 stands for no file. The number is good only for comparing with an earlier stamp.
int64_t TimerFileStamp(const std::string& aPath)
{
    struct stat info {};
    if (aPath.empty() || ::stat(aPath.c_str(), &info) != 0)
        return 0;
    // The size joins the time: two writes within the clock's step still tell apart mostly.
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec + int64_t(info.st_size) * 7919;
}

// Ranges that merely touch do not overlap: 20:00 to 21:00 and 21:00 to 22:00 end in 21:00 < 21:00,
// which is false.
bool TimeRangesOverlap(TDateTime s1, TDateTime e1, TDateTime s2, TDateTime e2) { return s1 < e2 && s2 < e1; }

// ".MP3" becomes "mp3"; an empty or unknown extension becomes "wav".
std::string NormalizeTimerExt(const std::string& aExt)
{
    std::string ext = AsciiLower(aExt);
    std::erase(ext, '.');
    return ext == "mp3" || ext == "arv" ? ext : "wav";
}

// Overwrites settings and list completely. Sections other than Config are taken as entries,
// whatever their names; whether a file name is usable is left to CheckEntries.
void ReadTimerList(const TIniContents& aIni, TArvTimerSettings& aSettings, TArvTimerDataList& aList)
{
    const std::string config = "Config";
    TArvTimerSettings s;
    s.Enabled = ReadInt(aIni, config, "Enabled", 0) != 0;
    s.DefaultExt = NormalizeTimerExt(ReadText(aIni, config, "DefaultExt", "wav"));
    s.Prefix = ReadText(aIni, config, "Prefix", s.Prefix);
    if (!ValidTimerPrefix(s.Prefix))
        s.Prefix = TArvTimerSettings{}.Prefix;
    s.KBPS = ReadInt(aIni, config, "KBPS", s.KBPS);
    s.BitsPerSample = ReadInt(aIni, config, "Bits", s.BitsPerSample);
    s.Frequency = ReadInt(aIni, config, "Frequency", s.Frequency);
    s.Stereo = ReadInt(aIni, config, "Stereo", 1) != 0;
    s.StreamerVisible = ReadInt(aIni, config, "StreamerVisible", 1) != 0;
    s.StreamerPreliminary =
        std::clamp(ReadInt(aIni, config, "StreamerPreliminary", s.StreamerPreliminary), 0, MaxStreamerPreliminary);
    aSettings = s;

    aList.Clear();
    for (const TIniSection& section : aIni.Sections()) {
        if (IniNameKey(section.Name) == IniNameKey(config))
            continue;
        const std::string& name = section.Name;
        const bool enabled = ReadInt(aIni, name, "Enabled", 0) != 0;
        // The mask comes before the narrowing and the cap: -1 becomes 255 and is then limited to
        // TimerTypeDaily, 257 becomes 1.
        const uint8_t type = std::min<uint8_t>(uint8_t(ReadInt(aIni, name, "Type", 0) & 0xFF), TimerTypeDaily);
        TDateTime start = 0, stop = 0;
        // The cast picks this file's ParseTimeText where foundation's overload is in sight too.
        const auto parse =
            type == TimerTypeOnce ? &ParseDateTimeText : static_cast<decltype(&ParseDateTimeText)>(&ParseTimeText);
        // An entry without a name or with a time that does not parse is passed over, so the next
        // save leaves it out.
        const std::string fileName = ReadText(aIni, name, "FileName", {});
        if (!parse(ReadText(aIni, name, "Start", {}), start) || !parse(ReadText(aIni, name, "Stop", {}), stop) ||
            fileName.empty())
            continue;
        aList.Add(fileName, type, start, stop, enabled, ReadText(aIni, name, "URL", {}));
    }
    aList.Sort();
}

std::string TimerListText(const TArvTimerSettings& aSettings, const TArvTimerDataList& aList)
{
    TIniContents ini;
    const std::string config = "Config";
    ini.SetValue(config, "Enabled", aSettings.Enabled ? "1" : "0");
    ini.SetValue(config, "DefaultExt", aSettings.DefaultExt);
    ini.SetValue(config, "Prefix", aSettings.Prefix);
    ini.SetValue(config, "KBPS", std::to_string(aSettings.KBPS));
    ini.SetValue(config, "Bits", std::to_string(aSettings.BitsPerSample));
    ini.SetValue(config, "Frequency", std::to_string(aSettings.Frequency));
    ini.SetValue(config, "Stereo", aSettings.Stereo ? "1" : "0");
    ini.SetValue(config, "StreamerVisible", aSettings.StreamerVisible ? "1" : "0");
    ini.SetValue(config, "StreamerPreliminary", std::to_string(aSettings.StreamerPreliminary));
    for (int i = 0; i < aList.Count(); ++i) {
        const TArvTimerData& e = *aList.Items(i);
        // Numbered by position, so an entry's section name changes when the order does.
        const std::string section = "Timer" + std::to_string(i + 1);
        // Repeating entries are written as time only, the form ReadTimerList expects for their
        // types.
        const auto text = e.Type == TimerTypeOnce ? &DateTimeText : &TimeText;
        ini.SetValue(section, "Enabled", e.Enabled ? "1" : "0");
        ini.SetValue(section, "Type", std::to_string(e.Type));
        ini.SetValue(section, "Start", text(e.Start));
        ini.SetValue(section, "Stop", text(e.Stop));
        ini.SetValue(section, "FileName", e.FileName);
        if (!e.URL.empty())
            ini.SetValue(section, "URL", e.URL);
    }
    return IniText(ini);
}

bool WriteTimerList(const std::string& aPath, const TArvTimerSettings& aSettings, const TArvTimerDataList& aList,
                    std::string& aWhy)
{
    const std::filesystem::path target = ResolveSaveTarget(aPath);
    std::string temp;
    if (!ReserveBeside(target, ".tmp", temp, aWhy))
        return false;
    // Removes the temporary file on the early returns below, until Keep is called.
    TRemoveFileOnExit removeTemp(temp);
    const std::string text = TimerListText(aSettings, aList);
    // Opened without O_CREAT, so the file must exist already from ReserveBeside.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    // A short write counts as failed. fsync comes before the replacement, so that a crash does not
    // leave the list's name on unwritten data.
    bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    // The file is closed even after a failed write, and an error from close counts too.
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written) {
        aWhy = aPath + ": " + std::strerror(errno);
        return false;
    }
    // The new file takes the old one's mode: the old one is made private first.
    if (::chmod(target.c_str(), 0600) != 0 && errno != ENOENT) {
        aWhy = aPath + ": " + std::strerror(errno);
        return false;
    }
    if (!ReplaceTarget(temp, target, aWhy))
        return false;
    removeTemp.Keep();
    // Covers a first save as well, when there was no old file to take the mode from. A failure
    // here returns false although the new list is already in place.
    if (::chmod(target.c_str(), 0600) != 0) {
        aWhy = aPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
