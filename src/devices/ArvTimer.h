#pragma once
// The recording scheduler: keeps the entries of "timer.lst", looks at the clock every 750 ms and
// tells its listener when an entry's recording is to start and when it is to stop. It records
// nothing itself. It watches the file for changes made outside, refuses inconsistent entries and
// runs the list editor through the window that hosts it.

#include "devices/ArvTimerTypes.h"
#include "foundation/Txtrsc.h"

#include <QObject>

#include <array>
#include <functional>
#include <string>

class QTimer;

// What the list editor works on: the scheduler's own list (edited in place) and a copy of its
// settings, which the editor hands back changed on OK (Enabled being its switch).
struct TArvTimerEditRequest {
    TArvTimerDataList* List = nullptr;
    TArvTimerSettings Settings;
    std::string WorkDir;
};

class TArvTimer : public QObject {
public:
    static constexpr int PollIntervalMs = 750;
    static constexpr int WatchIntervalMs = 10000;
    static constexpr int ErrorDelayMs = 220;

    // Now gives the current moment (tests set their own clock).
    explicit TArvTimer(std::function<TDateTime()> aNow = NowDateTime, QObject* aParent = nullptr);
    ~TArvTimer() override;

    using TNotifyEvent = std::function<void(const TArvTimerNotifyInfo& aInfo)>;
    TNotifyEvent OnStartTimer;
    TNotifyEvent OnStopTimer;
    // An error box: caption and text. Unset: nothing is shown.
    std::function<void(const std::string& aCaption, const std::string& aText)> ShowError;
    // A start that could not be made while nobody may be watching (the status line says it).
    std::function<void(const std::string& aText)> ReportFailure;
    // Shows the list editor modally; true when it closed with OK.
    std::function<bool(TArvTimerEditRequest& aRequest)> RunEditor;

    bool Enabled() const;
    int Count() const { return list.Count(); }
    int NextIndex() const { return nextIndex; }
    bool Recording() const { return recording; }
    std::string WorkDir;
    const TArvTimerSettings& Settings() const { return settings; }

    void Clear();
    // Path empty: the file named before. Verbose: inconsistent entries are told in boxes and
    // the editor opens; otherwise scheduling is switched off silently.
    void LoadFromFile(const std::string& aPath, bool aVerbose);
    bool SaveToFile();
    bool CheckEntries(bool aVerbose);
    bool Edit();
    std::string GetEntryText(int aIndex) const;
    int Add(const std::string& aFileName, uint8_t aType, TDateTime aStart, TDateTime aStop, bool aEnabled,
            const std::string& aURL);
    TArvTimerData* Items(int aIndex) const { return list.Items(aIndex); }

    // The next start and stop of an entry seen at Now (without the lead of stream entries).
    static void TimerNextStartStop(const TArvTimerData& aEntry, TDateTime aNow, TDateTime& aStart, TDateTime& aStop);

    // The timers' work, run by them (and by tests on their own clock).
    void PollTimerTimer();
    void WatchTimerTimer();
    void ErrorTimerTimer();

private:
    std::string Text(const char* aKey) const { return texts.GetText(aKey); }
    void LoadDayNames();
    TArvTimerNotifyInfo NotifyInfo() const;
    void RaiseStop();
    TDateTime ApplyStreamerLead(TDateTime aStart) const;
    void Error(const std::string& aCaption, const std::string& aText) const;
    void SetPolling(bool aOn);

    std::function<TDateTime()> now;
    TTxtRsc texts;
    TArvTimerDataList list;
    TArvTimerSettings settings;
    std::string iniFileName;
    int64_t fileStamp = 0;
    QTimer* pollTimer;
    QTimer* errorTimer;
    QTimer* watchTimer;
    int errorTimerTag = 0;
    TDateTime lastEventTime;
    bool recording = false;
    int activeIndex = 0;
    TDateTime activeStart = 0, activeStop = 0;
    std::string activeFileName, activeURL;
    int nextIndex = 0;
    std::array<std::string, 7> dayNames;
};
