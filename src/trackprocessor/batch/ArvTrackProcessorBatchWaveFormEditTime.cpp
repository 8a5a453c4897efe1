/*
 * Turns typed text into a frame by completing it, parsing it and scaling the milliseconds by the
 * rate.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditTime.h"

#include "audiofiles/MP3ID3Text.h"
#include "foundation/ArvUtils.h"

#include <cmath>
#include <string>

bool TimeEntryAccepts(char aKey) { return (aKey >= '0' && aKey <= '9') || aKey == ':' || aKey == '.'; }

std::optional<int64_t> TimeEntryFrame(std::string_view aText, int32_t aRate)
{
    std::string text = id3text::Trim(aText);
    // The colon goes first: "12" becomes "12:00.000", which already has its point, so the next
    // test adds nothing.
    if (text.find(':') == std::string::npos)
        text += ":00.000";
    if (text.find('.') == std::string::npos)
        text += ".000";
    const int32_t ms = ParseMinSecMs(text);
    if (ms < 0)
        return std::nullopt;
    return int64_t(std::nearbyint(double(ms) / 1000.0 * aRate));
}
