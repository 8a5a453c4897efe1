#pragma once
// The time entry of the batch track editor, without its window: what may be typed into it and
// the frame a typed time stands for.
#include <cstdint>
#include <optional>
#include <string_view>

// The entry holds at most this many characters.
inline constexpr int TimeEntryMaxLength = 9;
// Digits, ":" and "." only; every other key, Backspace too, is dropped.
bool TimeEntryAccepts(char aKey);
// Minutes:seconds.milliseconds, the missing parts taken as zero ("12" is 12 minutes, "1:30" one
// minute thirty), as the nearest frame at Rate; none for a text that is no such time, which
// leaves the position where it is.
std::optional<int64_t> TimeEntryFrame(std::string_view aText, int32_t aRate);
