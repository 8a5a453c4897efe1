#pragma once
#include "platform/MemoryStatus.h"
#include "platform/TextToInt.h"

#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Version of this build: major.minor, service-pack release and build number.
int GetVersionNumber();           // major * 100 + minor
std::string GetVersionText();     // "6.70", "6.05"
std::string GetVersionSuffix();   // "SP2  Beta  ( build 703 )"
int VersionNumber(int aMajor, int aMinor);
std::string VersionText(int aMajor, int aMinor);
std::string VersionSuffix(int aRelease, int aBuild);

// Runs the pending events of the application, then sleeps ms milliseconds (none for 0).
void ProcessMessagesSleep(uint16_t ms);

// Lets a work loop that calls Throttle after every step use about percent of the time,
// measured in periods of periodMs and sleeping at most maxSleepMs at once.
class TCpuThrottle {
public:
    using TClock = std::function<int64_t()>;       // milliseconds, monotonic
    using TSleep = std::function<void(int64_t)>;   // sleeps the milliseconds given
    TCpuThrottle(TClock aClock, TSleep aSleep);
    void Throttle(int aPeriodMs, int aMaxSleepMs, int aPercent);

private:
    TClock clock;
    TSleep sleep;
    int64_t periodStart = 0;
};
// The shared throttle of the whole process.
void ThrottleCpu(int aPeriodMs, int aMaxSleepMs, int aPercent);

// Removes control characters and the blanks beside them; a control character between two
// printable ones becomes a blank. The result is trimmed.
std::string CollapseControlChars(std::string_view aText);
// ELF hash of the bytes, modulo 1000003.
int HashText(std::string_view aText);
// value right-aligned in width characters with every blank of the field a "0" (-5, 3: "0-5").
std::string ZeroPad(int64_t aValue, int aWidth);

// Time texts; ms >= 0.
std::string FormatMinSecMs(int64_t ms);            // "75:00.250"
std::string FormatMinSec(int64_t ms);              // "02:03"
std::string FormatHourMinSec(int64_t ms);          // "01:02:03"
std::string FormatTimeOfDay(const QTime& aTime);   // "13:05:09"; empty for an invalid time
QTime MsToDateTime(int64_t ms);                    // invalid from 24 hours on
// "M:SS" or, with ms allowed, "M:SS.mmm" where mmm counts milliseconds ("1:02.5" is 62005).
std::optional<int32_t> ParseTimeText(std::string_view aText, bool aAllowMs);
int32_t ParseMinSec(std::string_view aText);     // -1 when invalid
int32_t ParseMinSecMs(std::string_view aText);   // -1 when invalid
