#pragma once
// What the burner reads from the CD engine's messages (drives, the writing speed, the disc in the
// drive, the progress of a write) and the answers it makes of them for the main program. The
// engine's output comes from outside: anything it does not recognise gives no answer, never a
// wrong one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// At most this much of an engine run's output is read.
inline constexpr size_t MaxEngineOutput = 64 * 1024;

// The drives of "scanbus", one line each: the device, " : ", then maker, model and revision.
// A drive whose name holds a double quote or a control character is left out: the main program
// passes the line back in double quotes.
std::vector<std::string> ParseScanBus(std::string_view aOutput);
// The device of a drive line, as the engine takes it after "--device": what stands before " : ".
std::string DeviceOfDriveLine(const std::string& aLine);

// The highest writing speed of "drive-info" in multiples of the audio CD speed (176.4 kB/s),
// rounded; 0 when the output names none.
int ParseMaxWriteSpeed(std::string_view aOutput);
// The usual writing speeds up to Max and Max itself, slowest first, each as "<n>x".
std::vector<std::string> SpeedSteps(int aMax);

// The disc in the drive as "disk-info" tells it.
struct TCdDiscState {
    bool Known = false;   // the output said whether a disc is in the drive
    bool Disc = false;
    std::optional<bool> Empty;
    std::optional<bool> Appendable;
    std::optional<int> RemainingBlocks;   // 75 per second
};
TCdDiscState ParseDiskInfo(std::string_view aOutput);

// The answer lines for the main program: the free time as "minutes:seconds.hundredths" (a disc
// that takes nothing more has "0:00"), a disc as "1" or "0", empty as "1" or "0". Empty when the
// state does not say.
std::string TimeAnswer(const TCdDiscState& aState);
std::string DiskAnswer(const TCdDiscState& aState);
std::string EmptyAnswer(const TCdDiscState& aState);

// The share written, 0..100, of a progress line of "write" ("Wrote 12 of 345 MB ...").
std::optional<int> ParseWriteProgress(std::string_view aLine);
