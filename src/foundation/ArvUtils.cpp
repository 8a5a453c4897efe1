#include "foundation/ArvUtils.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

int VersionNumber(int major, int minor) { return major * 100 + minor; }

std::string VersionText(int major, int minor) { return std::to_string(major) + "." + ZeroPad(minor, 2); }

std::string VersionSuffix(int release, int build)
{
    std::string s;
    if (release > 0)
        s = "SP" + std::to_string(release) + " ";
    if (build < 500)
        s += " Alpha";
    else if (build < 1000)
        s += " Beta";
    else
        s.clear();
    const auto first = s.find_first_not_of(' ');
    s = first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') + 1 - first);
    return s + "  ( build " + std::to_string(build) + " )";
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

TCpuThrottle::TCpuThrottle(TClock clock, TSleep sleep) : clock(std::move(clock)), sleep(std::move(sleep)) {}

void TCpuThrottle::Throttle(int periodMs, int maxSleepMs, int percent)
{
    if (percent >= 100) {
        sleep(1);
        return;
    }
    const float share = float(percent) / 100.0f;
    const int64_t budget = std::lrint(float(periodMs) * share);
    int64_t now = clock();
    if (now < periodStart || now - periodStart > 9999)
        periodStart = now;
    const int64_t elapsed = now - periodStart;
    if (budget > elapsed) {
        sleep(1);
        return;
    }
    // With no share at all the loop may not run, so it waits as long as it is allowed to.
    int64_t pause = share > 0.0f ? std::lrint(float(elapsed) / share) - elapsed : maxSleepMs;
    if (pause <= 0)
        pause = 1;
    sleep(std::min<int64_t>(pause, maxSleepMs));
    for (;;) {
        now = clock();
        if (now < periodStart)
            periodStart = now;
        const int64_t passed = now - periodStart;
        if (passed >= periodMs)
            break;
        sleep(periodMs - passed);
    }
    periodStart = now;
}

void ThrottleCpu(int periodMs, int maxSleepMs, int percent)
{
    static TCpuThrottle throttle(
        [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        },
        [](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    static std::mutex guard;
    const std::lock_guard lock(guard);
    throttle.Throttle(periodMs, maxSleepMs, percent);
}

std::string CollapseControlChars(std::string_view text)
{
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 32; };
    std::string s(text);
    size_t i = 0;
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

int HashText(std::string_view text)
{
    uint32_t h = 0;
    for (const char c : text) {
        h = (h << 4) + static_cast<unsigned char>(c);
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return int(h % 1000003u);
}

std::string ZeroPad(int64_t value, int width)
{
    std::string s = std::to_string(value);
    if (int(s.size()) < width)
        s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

std::string FormatMinSec(int64_t ms) { return ZeroPad(ms / 60000, 2) + ":" + ZeroPad(ms % 60000 / 1000, 2); }

std::string FormatMinSecMs(int64_t ms) { return FormatMinSec(ms) + "." + ZeroPad(ms % 1000, 3); }

std::string FormatHourMinSec(int64_t ms) { return ZeroPad(ms / 3600000, 2) + ":" + FormatMinSec(ms % 3600000); }

std::string FormatTimeOfDay(const QTime& time)
{
    if (!time.isValid())
        return {};
    return ZeroPad(time.hour(), 2) + ":" + ZeroPad(time.minute(), 2) + ":" + ZeroPad(time.second(), 2);
}

QTime MsToDateTime(int64_t ms)
{
    if (ms < 0 || ms >= 24 * 3600000LL)
        return {};
    return QTime(int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
}

std::optional<int32_t> ParseTimeText(std::string_view text, bool allowMs)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const size_t dot = allowMs ? text.find('.', colon + 1) : std::string_view::npos;
    const auto minutes = TextToInt(text.substr(0, colon));
    const auto seconds = TextToInt(text.substr(colon + 1, dot == std::string_view::npos ? dot : dot - colon - 1));
    if (!minutes || *minutes < 0 || !seconds || *seconds < 0 || *seconds > 59)
        return std::nullopt;
    int64_t ms = int64_t(*minutes) * 60000 + *seconds * 1000;
    if (dot != std::string_view::npos) {
        const auto millis = TextToInt(text.substr(dot + 1));
        if (!millis || *millis < 0 || *millis > 999)
            return std::nullopt;
        ms += *millis;
    }
    // A time that does not fit the 32-bit millisecond counts of the callers is no time.
    if (ms >= 2147483647)
        return std::nullopt;
    return int32_t(ms);
}

int32_t ParseMinSec(std::string_view text) { return ParseTimeText(text, false).value_or(-1); }

int32_t ParseMinSecMs(std::string_view text) { return ParseTimeText(text, true).value_or(-1); }
