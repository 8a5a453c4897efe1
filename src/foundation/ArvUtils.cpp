/*
 * Small helpers without a common state: version texts, a throttle for work loops, text clean-up
 * and hashing, and conversion between milliseconds and time texts. The longer time formats are
 * built from FormatMinSec and ZeroPad, and both parsers returning -1 go through ParseTimeText.
 * Only the throttle remembers anything between calls, namely the start of its current period.
 */
#include "foundation/ArvUtils.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

int VersionNumber(int aMajor, int aMinor) { return aMajor * 100 + aMinor; }

std::string VersionText(int aMajor, int aMinor) { return std::to_string(aMajor) + "." + ZeroPad(aMinor, 2); }

std::string VersionSuffix(int aRelease, int aBuild)
{
    std::string s;
    if (aRelease > 0)
        s = "SP" + std::to_string(aRelease) + " ";
    // Builds below 500 are alpha and those below 1000 beta; from 1000 on the service pack is
    // dropped as well. The trimming removes the leading blank that stays when there is no release:
    // 0 and 703 give "Beta  ( build 703 )".
    if (aBuild < 500)
        s += " Alpha";
    else if (aBuild < 1000)
        s += " Beta";
    else
        s.clear();
    const auto first = s.find_first_not_of(' ');
    s = first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') + 1 - first);
    return s + "  ( build " + std::to_string(aBuild) + " )";
}

int GetVersionNumber() { return VersionNumber(ARV_VERSION_MAJOR, ARV_VERSION_MINOR); }

std::string GetVersionText() { return VersionText(ARV_VERSION_MAJOR, ARV_VERSION_MINOR); }

std::string GetVersionSuffix() { return VersionSuffix(ARV_VERSION_RELEASE, ARV_VERSION_BUILD); }

void ProcessMessagesSleep(uint16_t ms)
{
    QCoreApplication::processEvents();
    if (ms != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TCpuThrottle::TCpuThrottle(TClock aClock, TSleep aSleep) : clock(std::move(aClock)), sleep(std::move(aSleep)) {}

// Work may go on until its share of the period is used up, then the rest of the period is slept
// away. With a period of 100 ms and 25 percent the budget is 25 ms: a call at 10 ms sleeps only 1
// ms, while one at 30 ms asks for a pause of 30 / 0.25 - 30 = 90 ms.
void TCpuThrottle::Throttle(int aPeriodMs, int aMaxSleepMs, int aPercent)
{
    if (aPercent >= 100) {
        sleep(1);
        return;
    }
    const float share = float(aPercent) / 100.0f;
    const int64_t budget = std::lrint(float(aPeriodMs) * share);
    int64_t now = clock();
    // A clock that went back, or a gap of 10 seconds or more, starts a new period, so idle time is
    // not counted as work.
    if (now < periodStart || now - periodStart > 9999)
        periodStart = now;
    const int64_t elapsed = now - periodStart;
    if (budget > elapsed) {
        sleep(1);
        return;
    }
    // With no share at all the loop may not run, so it waits as long as it is allowed to.
    int64_t pause = share > 0.0f ? std::lrint(float(elapsed) / share) - elapsed : aMaxSleepMs;
    if (pause <= 0)
        pause = 1;
    sleep(std::min<int64_t>(pause, aMaxSleepMs));
    // Waits out what is left of the period when the pause was capped or ended early. The clock
    // must advance while sleep runs, otherwise this loop does not end.
    for (;;) {
        now = clock();
        if (now < periodStart)
            periodStart = now;
        const int64_t passed = now - periodStart;
        if (passed >= aPeriodMs)
            break;
        sleep(aPeriodMs - passed);
    }
    periodStart = now;
}

void ThrottleCpu(int aPeriodMs, int aMaxSleepMs, int aPercent)
{
    static TCpuThrottle throttle(
        [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        },
        [](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    static std::mutex guard;
    // The lock is held during the sleeps too, so threads calling at the same time wait for one
    // another and share one period.
    const std::lock_guard lock(guard);
    throttle.Throttle(aPeriodMs, aMaxSleepMs, aPercent);
}

std::string CollapseControlChars(std::string_view aText)
{
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 32; };
    std::string s(aText);
    size_t i = 0;
    // After an erase the index stays, so the character that moved up is tested against its new
    // neighbour. In "a\r\nb" the "\r" goes first, then the "\n" before "b" becomes a blank: "a b".
    // Runs of plain blanks are left as they are.
    while (i < s.size()) {
        const char c = s[i];
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        const bool atEnd = i + 1 >= s.size();
        if ((c == ' ' || isControl(c)) && !atEnd && isControl(next)) {
            s.erase(i, 1);
        } else if (isControl(c) && (atEnd || next == ' ' || isControl(next))) {
            s.erase(i, 1);
        } else {
            if (isControl(c))
                s[i] = ' ';
            ++i;
        }
    }
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t first = 0, last = s.size();
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && isBlank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

int HashText(std::string_view aText)
{
    uint32_t h = 0;
    for (const char c : aText) {
        // The unsigned cast keeps bytes from 128 on positive, so the hash does not depend on
        // whether char is signed. The top four bits are folded back and cleared in each round, so
        // the next shift loses nothing.
        h = (h << 4) + static_cast<unsigned char>(c);
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return int(h % 1000003u);
}

std::string ZeroPad(int64_t aValue, int aWidth)
{
    std::string s = std::to_string(aValue);
    if (int(s.size()) < aWidth)
        s.insert(0, size_t(aWidth) - s.size(), '0');
    return s;
}

// Minutes are not wrapped at 60; FormatHourMinSec therefore passes in only the remainder below one
// hour.
std::string FormatMinSec(int64_t ms) { return ZeroPad(ms / 60000, 2) + ":" + ZeroPad(ms % 60000 / 1000, 2); }

std::string FormatMinSecMs(int64_t ms) { return FormatMinSec(ms) + "." + ZeroPad(ms % 1000, 3); }

std::string FormatHourMinSec(int64_t ms) { return ZeroPad(ms / 3600000, 2) + ":" + FormatMinSec(ms % 3600000); }

std::string FormatTimeOfDay(const QTime& aTime)
{
    if (!aTime.isValid())
        return {};
    return ZeroPad(aTime.hour(), 2) + ":" + ZeroPad(aTime.minute(), 2) + ":" + ZeroPad(aTime.second(), 2);
}

QTime MsToDateTime(int64_t ms)
{
    if (ms < 0 || ms >= 24 * 3600000LL)
        return {};
    return QTime(int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
}

std::optional<int32_t> ParseTimeText(std::string_view aText, bool aAllowMs)
{
    const size_t colon = aText.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const size_t dot = aAllowMs ? aText.find('.', colon + 1) : std::string_view::npos;
    const auto minutes = TextToInt(aText.substr(0, colon));
    // Without a dot npos is the length, which takes the rest of the text.
    const auto seconds = TextToInt(aText.substr(colon + 1, dot == std::string_view::npos ? dot : dot - colon - 1));
    if (!minutes || *minutes < 0 || !seconds || *seconds < 0 || *seconds > 59)
        return std::nullopt;
    // Computed in 64 bits, as a large minute count times 60000 would overflow 32. The largest time
    // accepted is "35791:23.646", which is 2147483646 ms.
    int64_t ms = int64_t(*minutes) * 60000 + *seconds * 1000;
    if (dot != std::string_view::npos) {
        const auto millis = TextToInt(aText.substr(dot + 1));
        if (!millis || *millis < 0 || *millis > 999)
            return std::nullopt;
        ms += *millis;
    }
    // A time that does not fit the 32-bit millisecond counts of the callers is no time.
    if (ms >= 2147483647)
        return std::nullopt;
    return int32_t(ms);
}

// Valid times are never negative, so -1 cannot be mistaken for one.
int32_t ParseMinSec(std::string_view aText) { return ParseTimeText(aText, false).value_or(-1); }

int32_t ParseMinSecMs(std::string_view aText) { return ParseTimeText(aText, true).value_or(-1); }
