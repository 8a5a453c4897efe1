/*
 * Splits two kinds of text: the program's arguments into switches and files, and a remote command
 * into a command word with up to nine arguments. ParseCommandLine fills two process-wide lists
 * without a lock, so it has to run before HasCmdLineSwitch or another reader looks at them.
 * ParseRemoteCommand cuts the text into tokens first, then tries each argument as a number and
 * after that as a time; RemoteNoValue marks text that is neither.
 */
#include "foundation/ArvCmdLine.h"

#include "foundation/ArvUtils.h"

#include <algorithm>

namespace {

// Changes only a to z, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
// intact.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Without the cast, bytes above 127 would be negative where char is signed and would count as
// blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// "/" introduces a switch as well, but on this system it also begins every absolute path:
// only a "/" followed by a plain word of letters and digits, as all switches are, is one.
bool IsSlashSwitch(const std::string& aArg)
{
    return aArg.size() > 1 && aArg[0] == '/' && std::all_of(aArg.begin() + 1, aArg.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

}   // namespace

std::vector<std::string>& CmdLineSwitches()
{
    static std::vector<std::string> switches;
    return switches;
}

std::vector<std::string>& CmdLineFiles()
{
    static std::vector<std::string> files;
    return files;
}

// The stored entries keep their dash, so sw needs it too: "-play" finds "-PLAY", "play" does not.
bool HasCmdLineSwitch(std::string_view sw)
{
    const auto sameText = [sw](const std::string& aEntry) {
        return aEntry.size() == sw.size() && std::equal(aEntry.begin(), aEntry.end(), sw.begin(),
                                                        [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
    };
    const auto& switches = CmdLineSwitches();
    return std::any_of(switches.begin(), switches.end(), sameText);
}

void ParseCommandLine(const std::vector<std::string>& aArguments)
{
    auto& switches = CmdLineSwitches();
    auto& files = CmdLineFiles();
    switches.clear();
    files.clear();
    constexpr size_t maxArguments = 999;
    // The first empty argument ends the parsing; whatever follows it is ignored.
    for (size_t i = 0; i < aArguments.size() && i < maxArguments && !aArguments[i].empty(); ++i) {
        std::string arg = aArguments[i];
        // Both spellings are stored alike: "/play" and "-play" become "-PLAY", while "/home/a.wav"
        // stays a file with its case kept.
        if (IsSlashSwitch(arg))
            arg[0] = '-';
        if (arg[0] == '-') {
            std::transform(arg.begin(), arg.end(), arg.begin(), UpperAscii);
            switches.push_back(std::move(arg));
        } else {
            files.push_back(std::move(arg));
        }
    }
}

void ParseCommandLine(int aArgc, const char* const* aArgv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < aArgc; ++i)
        arguments.emplace_back(aArgv[i]);
    ParseCommandLine(arguments);
}

int32_t ParseRemoteNumber(std::string_view aText) { return TextToInt(aText).value_or(RemoteNoValue); }

int32_t ParseRemoteTime(std::string_view aText)
{
    // The fraction of the seconds is decimal: "0:01.5" is a second and a half.
    const size_t dot = aText.find('.');
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : aText.substr(dot + 1);
    // A dot needs one to three digits after it, so "1." and "1.2345" are refused.
    if (dot != std::string_view::npos &&
        (fraction.empty() || fraction.size() > 3 ||
         !std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return RemoteNoValue;
    const std::optional<int32_t> whole = ParseTimeText(aText.substr(0, dot), false);
    if (!whole)
        return RemoteNoValue;
    int32_t ms = 0;
    // Missing digits count as zero: "5" gives 500 ms, "05" gives 50.
    for (size_t k = 0; k < 3; ++k)
        ms = ms * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
    // Subtracting on the limit's side keeps the comparison itself from overflowing.
    return *whole <= 2147483646 - ms ? *whole + ms : RemoteNoValue;
}

const TArvRemoteEntry& RemoteArgument(const TArvRemoteStruct& aRemote, int aIndex)
{
    // Static, because a reference to it is returned. Index 0, the command word, gets it as well.
    static const TArvRemoteEntry missing{{}, RemoteNoValue};
    return aIndex >= 1 && aIndex <= 9 ? aRemote.Entry[size_t(aIndex)] : missing;
}

void ParseRemoteCommand(std::string_view aCommand, TArvRemoteStruct& aRemote, const TRemoteTimeConverter& aToFrames,
                        const TRemoteDebugBox& aDebugBox)
{
    aRemote = {};
    // A null character ends the command, so a fixed-size buffer can be passed whole.
    const std::string_view text = aCommand.substr(0, aCommand.find('\0'));
    const size_t n = text.size();
    size_t i = 0;
    size_t j = 0;
    const auto skipBlanks = [&] {
        while (i < n && IsBlankOrControl(text[i]))
            ++i;
    };
    while (i < n) {
        skipBlanks();
        if (i >= n)
            break;
        std::string& token = aRemote.Entry[j].Text;
        // Quoted text keeps its case and blanks; without a closing quote it runs to the end.
        // Unquoted tokens are put in upper case.
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? n : close;
            token.assign(text.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? n : close + 1;
        } else {
            for (; i < n && !IsBlankOrControl(text[i]); ++i)
                token += UpperAscii(text[i]);
            skipBlanks();
        }
        // Advances only while text remains; after the token at index 9 the rest is dropped.
        if (i < n && ++j > 9)
            break;
    }
    // j is an index, so the command word is not counted: "PLAY 5" gives 1, "PLAY" alone 0.
    aRemote.Count = int32_t(j);

    for (size_t k = 1; k < aRemote.Entry.size(); ++k) {
        TArvRemoteEntry& entry = aRemote.Entry[k];
        entry.Value = ParseRemoteNumber(entry.Text);
        // Plain numbers stay as given. Only times go through aToFrames, and without a converter
        // they remain milliseconds.
        if (entry.Value == RemoteNoValue) {
            const int32_t ms = ParseRemoteTime(entry.Text);
            if (ms != RemoteNoValue)
                entry.Value = aToFrames ? aToFrames(ms) : ms;
        }
    }

    std::string& word = aRemote.Entry[0].Text;
    // The leading "@" is removed even without a debug box, so the command word matches as usual.
    if (!word.empty() && word[0] == '@') {
        word.erase(0, 1);
        if (aDebugBox) {
            std::string lines;
            for (size_t k = 0; k < aRemote.Entry.size(); ++k)
                lines += (k ? "\n" : "") + aRemote.Entry[k].Text;
            aDebugBox("Aurivestra Remote - Debug - Command", lines);
        }
    }
}
