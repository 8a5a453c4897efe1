/*
 * Turns a list of timed entries into start and stop events by polling the clock. LoadFromFile or
 * an accepted Edit fills the list and switches polling on; a poll works out the windows with
 * TimerNextStartStop, begins the one that became due since lastEventTime and ends it at
 * activeStop. A second timer reloads the list when the file's stamp changes. RaiseStop has to run
 * before anything that clears the active fields, because its event is built from them.
 */
#include "devices/ArvTimer.h"

#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double NoStart = 1e99;

bool IsWeekly(uint8_t aType) { return aType >= 1 && aType <= 7; }

// Whether the check compares the two entries, and then on the times of day (true) or on the
// full moments (false).
bool OverlapTestOn(const TArvTimerData& a, const TArvTimerData& b, bool& aTimesOfDay)
{
    // The answer depends on the order of the pair: a weekly entry against a one-time one gives
    // false, the two swapped give true. CheckEntries reaches both orders.
    aTimesOfDay = true;
    if (IsWeekly(a.Type))
        return (IsWeekly(b.Type) && a.Type == b.Type) || b.Type == TimerTypeDaily;
    if (a.Type == TimerTypeOnce) {
        // Two one-time entries carry full dates, so the same hours on different days do not clash.
        aTimesOfDay = b.Type != TimerTypeOnce;
        return true;
    }
    return false;
}

}   // namespace

// Only the file watch starts here; polling waits for LoadFromFile or Edit. The clock function is
// declared ahead of lastEventTime in the class, so it is set when lastEventTime calls it.
TArvTimer::TArvTimer(std::function<TDateTime()> aNow, QObject* aParent)
    : QObject(aParent), now(std::move(aNow)), texts(GetAppLanguage(), GetProgramFolder() + "arvtimer.txr"),
      pollTimer(new QTimer(this)), errorTimer(new QTimer(this)), watchTimer(new QTimer(this)), lastEventTime(now())
{
    LoadDayNames();
    pollTimer->setInterval(PollIntervalMs);
    errorTimer->setInterval(ErrorDelayMs);
    errorTimer->setSingleShot(true);
    watchTimer->setInterval(WatchIntervalMs);
    connect(pollTimer, &QTimer::timeout, this, &TArvTimer::PollTimerTimer);
    connect(errorTimer, &QTimer::timeout, this, &TArvTimer::ErrorTimerTimer);
    connect(watchTimer, &QTimer::timeout, this, &TArvTimer::WatchTimerTimer);
    watchTimer->start();
}

TArvTimer::~TArvTimer() { Clear(); }

void TArvTimer::LoadDayNames()
{
    // Sunday comes first, so that index DayOfWeek - 1 finds the name.
    static constexpr const char* keys[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
    for (size_t i = 0; i < dayNames.size(); ++i)
        dayNames[i] = QString::fromStdString(Text(keys[i])).left(15).toStdString();
}

bool TArvTimer::Enabled() const { return pollTimer->isActive(); }

void TArvTimer::SetPolling(bool aOn)
{
    if (aOn)
        pollTimer->start();
    else
        pollTimer->stop();
}

// Raises no stop event even when a recording runs; WatchTimerTimer and Edit call RaiseStop before
// they get here. With lastEventTime at the present, a window that began earlier is not started
// afterwards.
void TArvTimer::Clear()
{
    list.Clear();
    lastEventTime = now();
    recording = false;
    activeStart = activeStop = 0;
    activeFileName.clear();
    activeURL.clear();
    nextIndex = 0;
}

int TArvTimer::Add(const std::string& aFileName, uint8_t aType, TDateTime aStart, TDateTime aStop, bool aEnabled,
                   const std::string& aURL)
{
    return list.Add(aFileName, aType, aStart, aStop, aEnabled, aURL);
}

void TArvTimer::LoadFromFile(const std::string& aPath, bool aVerbose)
{
    if (!aPath.empty())
        iniFileName = aPath;
    Clear();
    bool on = false;
    if (!iniFileName.empty()) {
        // The stamp is taken before the reading: a write that falls in between leaves an older
        // stamp, and the next watch tick loads again.
        fileStamp = TimerFileStamp(iniFileName);
        QFile file(QString::fromStdString(iniFileName));
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        ReadTimerList(TIniContents::Parse(std::string_view(text.constData(), size_t(text.size()))), settings, list);
        on = settings.Enabled;
    }
    list.Sort();
    recording = false;
    activeStart = activeStop = 0;
    activeFileName.clear();
    nextIndex = Count();
    SetPolling(on && Count() > 0);
    if (!CheckEntries(aVerbose)) {
        if (aVerbose) {
            // Tag 1 makes ErrorTimerTimer open the editor after its message.
            errorTimerTag = 1;
            errorTimer->start();
        } else {
            SetPolling(false);
        }
    }
}

bool TArvTimer::SaveToFile()
{
    // The live switch is the poll timer, not settings.Enabled; Edit therefore sets polling before
    // it saves.
    TArvTimerSettings stored = settings;
    stored.Enabled = Enabled();
    std::string why;
    const bool written = WriteTimerList(iniFileName, stored, list, why);
    // Taken anew so that WatchTimerTimer does not mistake this write for an outside change.
    fileStamp = TimerFileStamp(iniFileName);
    if (!written)
        Error(Text("Error"), Text("ErrTimerListNotWritten") + "\n\n" + why);
    return written;
}

void TArvTimer::Error(const std::string& aCaption, const std::string& aText) const
{
    if (ShowError)
        ShowError(aCaption, aText);
}

// Ends at the first fault among the enabled entries and, when verbose, names it by 1-based
// numbers. Only one-time entries need a stop after the start, as repeating ones may run over
// midnight.
bool TArvTimer::CheckEntries(bool aVerbose)
{
    const auto fail = [&](int aNumber, int aPartner, const char* aKey) {
        if (aVerbose) {
            std::string caption = Text("Error") + " " + Text("Timer") + " " + std::to_string(aNumber);
            if (aPartner > 0)
                caption += " + " + Text("Timer") + " " + std::to_string(aPartner);
            Error(caption, Text(aKey));
        }
        return false;
    };
    for (int i = 0; i < Count(); ++i) {
        const TArvTimerData& a = *list.Items(i);
        if (!a.Enabled)
            continue;
        if (!ValidTimerFileName(a.FileName, WorkDir))
            return fail(i + 1, 0, "ErrInvalidFileName");
        if (a.Type == TimerTypeOnce && !(a.Stop > a.Start))
            return fail(i + 1, 0, "ErrInvalidStartStop");
        for (int j = 0; j < Count(); ++j) {
            const TArvTimerData& b = *list.Items(j);
            bool timesOfDay = true;
            if (j == i || !b.Enabled || !OverlapTestOn(a, b, timesOfDay))
                continue;
            const bool overlap = timesOfDay ? TimeRangesOverlap(TimeOfDay(a.Start), TimeOfDay(a.Stop),
                                                                TimeOfDay(b.Start), TimeOfDay(b.Stop))
                                            : TimeRangesOverlap(a.Start, a.Stop, b.Start, b.Stop);
            if (overlap)
                return fail(i + 1, j + 1, "ErrOverlappingTimers");
        }
    }
    return true;
}

// The start may lie in the past while the window is open: a daily 08:00 to 09:00 seen at 08:30
// gives today's 08:00, seen at 10:00 tomorrow's. An unknown type gives 0 for both, which
// PollTimerTimer passes over.
void TArvTimer::TimerNextStartStop(const TArvTimerData& aEntry, TDateTime aNow, TDateTime& aStart, TDateTime& aStop)
{
    const TDateTime startTime = TimeOfDay(aEntry.Start), stopTime = TimeOfDay(aEntry.Stop);
    if (aEntry.Type == TimerTypeOnce) {
        aStart = aEntry.Start;
        aStop = aEntry.Stop;
    } else if (aEntry.Type == TimerTypeDaily) {
        // A stop not after the start lies on the next day: the window runs over midnight.
        aStart = DateOf(aNow) + startTime;
        aStop = DateOf(aNow) + stopTime;
        if (aStart >= aStop)
            aStop += 1;
        if (aStop < aNow) {
            aStart += 1;
            aStop += 1;
        }
    } else if (IsWeekly(aEntry.Type)) {
        // Type 2 (Monday) seen on a Wednesday (4) takes five steps; on the right weekday there are
        // none.
        TDateTime day = aNow;
        for (int i = 0; i < 7 && DayOfWeek(day) != aEntry.Type; ++i)
            day += 1;
        aStart = DateOf(day) + startTime;
        aStop = DateOf(day) + stopTime;
        if (aStart >= aStop)
            aStop += 1;
    } else {
        aStart = aStop = 0;
    }
}

// Takes the lead off a stream entry's start, unless the earlier moment falls inside the stored
// span of an entry. With a lead of 30 s and a one-time entry ending at 19:59:45, a start at
// 20:00:00 stays there instead of moving to 19:59:30.
TDateTime TArvTimer::ApplyStreamerLead(TDateTime aStart) const
{
    const TDateTime moved = aStart - settings.StreamerPreliminary / SecondsPerDay;
    for (int i = 0; i < Count(); ++i) {
        const TArvTimerData& e = *list.Items(i);
        if (e.Start <= moved && moved <= e.Stop)
            return aStart;
    }
    return moved;
}

TArvTimerNotifyInfo TArvTimer::NotifyInfo() const
{
    TArvTimerNotifyInfo info;
    info.FileName = activeFileName;
    info.KBPS = settings.KBPS;
    info.Frequency = settings.Frequency;
    info.Bits = settings.BitsPerSample;
    info.Stereo = settings.Stereo;
    info.URL = activeURL;
    info.StreamerVisible = settings.StreamerVisible;
    info.StreamerPreliminary = settings.StreamerPreliminary;
    return info;
}

// The flag is cleared first, so a listener that asks Recording() already sees it ended; the active
// file name stays for NotifyInfo.
void TArvTimer::RaiseStop()
{
    recording = false;
    if (OnStopTimer)
        OnStopTimer(NotifyInfo());
}

// The windows are looked at before the stop is handled. With entries 20:00 to 21:00 and 21:00 to
// 22:00, the tick just after 21:00 finds the second due, ends the first and begins the second in
// one pass.
void TArvTimer::PollTimerTimer()
{
    const TDateTime moment = now();
    nextIndex = Count();
    int best = -1;
    TDateTime bestStart = NoStart, bestStop = 0, nextStart = NoStart;
    for (int i = 0; i < Count(); ++i) {
        const TArvTimerData& e = *list.Items(i);
        if (!e.Enabled)
            continue;
        TDateTime start = 0, stop = 0;
        TimerNextStartStop(e, moment, start, stop);
        if (settings.StreamerPreliminary > 0 && !e.URL.empty())
            start = ApplyStreamerLead(start);
        if (!recording && start > moment && start < nextStart) {
            nextStart = start;
            nextIndex = i;
        }
        // A window that has passed already (the computer slept through it) is not begun.
        if (start > 0 && start > lastEventTime && start <= moment && start < bestStart && stop > moment) {
            // Of several due windows the earliest start wins. The comparison with lastEventTime
            // keeps a window from being begun twice, since that moves on with a start.
            best = i;
            bestStart = start;
            bestStop = stop;
        }
    }
    if (recording && moment >= activeStop) {
        RaiseStop();
        lastEventTime = moment;
    }
    if (best >= 0) {
        if (recording)
            RaiseStop();
        const TArvTimerData& e = *list.Items(best);
        TDateTime start = 0, stop = 0;
        // Computed again without the stream lead, so the date and time in the file name are the
        // entry's own.
        TimerNextStartStop(e, moment, start, stop);
        const std::string fileName = ExpandTimerFileName(e.FileName, settings.Prefix, settings.DefaultExt, start);
        // Set before the name is checked, so that a bad name is reported once and not on each
        // tick.
        lastEventTime = moment;
        if (!ValidTimerFileName(fileName, WorkDir)) {
            if (ReportFailure)
                ReportFailure(Text("ErrInvalidFileName") + " " + fileName);
        } else {
            activeFileName = fileName;
            activeURL = e.URL;
            recording = true;
            activeStart = bestStart;
            activeStop = bestStop;
            activeIndex = best;
            if (OnStartTimer)
                OnStartTimer(NotifyInfo());
        }
    }
    if (recording)
        nextIndex = activeIndex;
}

// A stamp of 0 means no file, and the list in memory stays in use. The stop is raised before
// loading, which would drop the active recording without telling the listener.
void TArvTimer::WatchTimerTimer()
{
    const int64_t stamp = TimerFileStamp(iniFileName);
    if (stamp == 0 || stamp == fileStamp)
        return;
    if (recording)
        RaiseStop();
    LoadFromFile({}, false);
}

// Edit also calls this directly, with the tag at 0, to show the message without opening a second
// editor.
void TArvTimer::ErrorTimerTimer()
{
    errorTimer->stop();
    SetPolling(false);
    Error(Text("Error"), Text("ErrTimerDisabledAfterError"));
    if (errorTimerTag > 0)
        Edit();
    errorTimerTag = 0;
}

bool TArvTimer::Edit()
{
    if (!RunEditor)
        return false;
    // The editor changes the list in place, so a reload must not clear it meanwhile.
    watchTimer->stop();
    bool accepted = false;
    for (;;) {
        if (recording)
            RaiseStop();
        TArvTimerEditRequest request{&list, settings, WorkDir};
        request.Settings.Enabled = Enabled();
        const bool wasOn = Enabled();
        SetPolling(false);
        const bool ok = RunEditor(request);
        SetPolling(wasOn);
        if (!ok) {
            // Cancelled: reading the file again undoes the changes made in place.
            LoadFromFile({}, false);
            break;
        }
        if (!CheckEntries(true)) {
            errorTimerTag = 0;
            ErrorTimerTimer();
            continue;
        }
        // Starts that passed while the editor was open are not made up for.
        lastEventTime = now();
        recording = false;
        activeStart = activeStop = 0;
        activeFileName.clear();
        nextIndex = Count();
        SetPolling(request.Settings.Enabled && Count() > 0);
        settings = request.Settings;
        settings.StreamerPreliminary = std::clamp(settings.StreamerPreliminary, 0, MaxStreamerPreliminary);
        list.Sort();
        SaveToFile();
        accepted = true;
        break;
    }
    watchTimer->start();
    return accepted;
}

// Shows the entry's own window, without the stream lead.
std::string TArvTimer::GetEntryText(int aIndex) const
{
    const TArvTimerData* e = list.Items(aIndex);
    if (!e)
        return {};
    TDateTime start = 0, stop = 0;
    TimerNextStartStop(*e, now(), start, stop);
    return dayNames[size_t(DayOfWeek(start) - 1)] + " " + DateTimeText(start) + " - " + DateTimeText(stop) + " \"" +
           ExpandTimerFileName(e->FileName, settings.Prefix, settings.DefaultExt, start) + "\"";
}
