/*
 * Turns a list of argument strings into one TCdBurnerCommand. The arguments of a program start and
 * those unpacked from a request go through the same loop, so both are read alike. Parsing does not
 * stop at a bad option: it is noted in Refused and the rest is still read.
 */
#include "cdburner/CdBurnerCommand.h"

#include "audiofiles/CdBurnerLink.h"

#include <charconv>

namespace {

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 text pass unchanged.
std::string Lower(std::string aText)
{
    for (char& c : aText)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return aText;
}

}   // namespace

bool TCdBurnerCommand::HasQuery() const
{
    return !DeviceListFile.empty() || !SpeedListFile.empty() || !TimeFile.empty() || !DiskFile.empty() ||
           !EmptyFile.empty();
}

TCdBurnerCommand ParseCdBurnerArguments(const std::vector<std::string>& aArguments)
{
    TCdBurnerCommand command;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        const std::string& argument = aArguments[i];
        // The test for empty comes first because front() needs a character. A later list replaces
        // an earlier one: "a.kcd b.kcd" leaves b.kcd.
        if (argument.empty() || argument.front() != '-') {
            command.ListFile = argument;
            continue;
        }
        const std::string option = Lower(argument);
        bool* const flag = option == "-nopause"      ? &command.NoPause
                           : option == "-dao"        ? &command.DiscAtOnce
                           : option == "-simulation" ? &command.Simulation
                           : option == "-autostart"  ? &command.AutoStart
                           : option == "-shutdown"   ? &command.ShutDown
                                                     : nullptr;
        std::string* const value = option == "-device"       ? &command.Device
                                   : option == "-devicelist" ? &command.DeviceListFile
                                   : option == "-speedlist"  ? &command.SpeedListFile
                                   : option == "-time"       ? &command.TimeFile
                                   : option == "-disk"       ? &command.DiskFile
                                   : option == "-empty"      ? &command.EmptyFile
                                                             : nullptr;
        if (flag) {
            *flag = true;
        } else if (option == "-nosplash") {
            // The burner shows no splash window to leave out.
        } else if ((value || option == "-speed") && i + 1 < aArguments.size()) {
            // The next argument is the value even if it begins with "-", and the loop moves past
            // it.
            const std::string& next = aArguments[++i];
            if (value) {
                *value = next;
                continue;
            }
            int speed = 0;
            const auto [end, error] = std::from_chars(next.data(), next.data() + next.size(), speed);
            // The whole text must be a number: "8" is taken, but with "8x" the reading ends before
            // the x, so the option is refused and Speed keeps its former value.
            if (error == std::errc() && end == next.data() + next.size() && speed >= 0)
                command.Speed = speed;
            else
                command.Refused.push_back(argument + " " + next);
        } else {
            // Also reached by an option that needs a value but stands last.
            command.Refused.push_back(argument);
        }
    }
    return command;
}

std::optional<TCdBurnerCommand> ParseCdBurnerRequest(const std::string& aRequest)
{
    const std::optional<std::vector<std::string>> arguments = CdBurnerRequestArguments(aRequest);
    if (!arguments)
        return std::nullopt;
    return ParseCdBurnerArguments(*arguments);
}
