#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The switches of the command line (arguments beginning with "-", upper-cased) and the other
// arguments, in command-line order; filled by ParseCommandLine at start-up.
std::vector<std::string>& CmdLineSwitches();
std::vector<std::string>& CmdLineFiles();
// True when the switch list holds the whole entry sw, letter case ignored.
bool HasCmdLineSwitch(std::string_view sw);

// Splits the arguments after the program name; the first empty argument ends the list.
void ParseCommandLine(const std::vector<std::string>& aArguments);
void ParseCommandLine(int aArgc, const char* const* aArgv);

// A remote command: entry 0 is the command word, entries 1..9 its arguments.
struct TArvRemoteEntry {
    std::string Text;
    int32_t Value = 0;   // RemoteNoValue when the text is neither a number nor a time
};
struct TArvRemoteStruct {
    std::array<TArvRemoteEntry, 10> Entry;
    int32_t Count = 0;   // arguments after the command word, 0..10 (10: more than ten tokens)
};
constexpr int32_t RemoteNoValue = 2147483647;

using TRemoteTimeConverter = std::function<int(int)>;   // milliseconds to a frame index
using TRemoteDebugBox = std::function<void(const std::string& aCaption, const std::string& aText)>;

// Splits one remote-control line. Times are passed through toFrames. A command word
// beginning with "@" loses it and the entries are shown through debugBox.
void ParseRemoteCommand(std::string_view aCommand, TArvRemoteStruct& aRemote, const TRemoteTimeConverter& aToFrames,
                        const TRemoteDebugBox& aDebugBox = {});
int32_t ParseRemoteNumber(std::string_view aText);   // RemoteNoValue when no integer
// "m:ss" or "m:ss.f" with up to three decimals of the second, in ms; else RemoteNoValue.
int32_t ParseRemoteTime(std::string_view aText);
// Argument Index (1..9) of a parsed command; any other index is a missing argument (empty text,
// no value). A line of more than ten tokens keeps only the first ten: Count 10 says so.
const TArvRemoteEntry& RemoteArgument(const TArvRemoteStruct& aRemote, int aIndex);
