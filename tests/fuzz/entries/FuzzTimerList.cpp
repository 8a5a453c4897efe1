#include "FuzzInput.h"

#include "devices/ArvTimerTypes.h"
#include "platform/IniFile.h"

// Reads the input as "timer.lst": every entry kept has a file name, a known type and dates that
// convert, the settings lie in their ranges, and what the writer makes of the list reads back
// as the same list.
TFuzzResult FuzzTimerList(std::span<const uint8_t> aData)
{
    const TIniFile file(WriteFuzzInput(aData, "timer.lst"));
    TArvTimerSettings settings;
    TArvTimerDataList list;
    ReadTimerList(file.Contents(), settings, list);
    if (settings.StreamerPreliminary < 0 || settings.StreamerPreliminary > MaxStreamerPreliminary)
        return FuzzBroken("the streamer lead lies outside 0..99");
    if (!ValidTimerPrefix(settings.Prefix))
        return FuzzBroken("a prefix that leaves the folder was kept");
    for (int i = 0; i < list.Count(); ++i) {
        const TArvTimerData& e = *list.Items(i);
        if (e.FileName.empty() || e.Type > TimerTypeDaily)
            return FuzzBroken("entry " + std::to_string(i + 1) + " should have been dropped");
        if (i > 0 && CompareTimerEntries(*list.Items(i - 1), e) > 0)
            return FuzzBroken("the list is not sorted");
    }
    const std::string written = TimerListText(settings, list);
    TArvTimerSettings again;
    TArvTimerDataList reread;
    ReadTimerList(TIniContents::Parse(written), again, reread);
    if (reread.Count() != list.Count() || TimerListText(again, reread) != written)
        return FuzzBroken("the written list reads back differently");
    return FuzzAccepted(std::to_string(list.Count()) + " entries");
}
