#include "foundation/ArvCmdLine.h"

#include "foundation/ArvUtils.h"

#include <algorithm>

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// "/" introduces a switch as well, but on this system it also begins every absolute path:
// only a "/" followed by a plain word of letters and digits, as all switches are, is one.
bool IsSlashSwitch(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '/' && std::all_of(arg.begin() + 1, arg.end(), [](char c) {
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

bool HasCmdLineSwitch(std::string_view sw)
{
    const auto sameText = [sw](const std::string& entry) {
        return entry.size() == sw.size() && std::equal(entry.begin(), entry.end(), sw.begin(),
                                                       [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
    };
    const auto& switches = CmdLineSwitches();
    return std::any_of(switches.begin(), switches.end(), sameText);
}

void ParseCommandLine(const std::vector<std::string>& arguments)
{
    auto& switches = CmdLineSwitches();
    auto& files = CmdLineFiles();
    switches.clear();
    files.clear();
    constexpr size_t maxArguments = 999;
    for (size_t i = 0; i < arguments.size() && i < maxArguments && !arguments[i].empty(); ++i) {
        std::string arg = arguments[i];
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

void ParseCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    ParseCommandLine(arguments);
}

int32_t ParseRemoteNumber(std::string_view text) { return TextToInt(text).value_or(RemoteNoValue); }

int32_t ParseRemoteTime(std::string_view text) { return ParseTimeText(text, true).value_or(RemoteNoValue); }

void ParseRemoteCommand(std::string_view command, TArvRemoteStruct& remote, const TRemoteTimeConverter& toFrames,
                        const TRemoteDebugBox& debugBox)
{
    remote = {};
    const std::string_view text = command.substr(0, command.find('\0'));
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
        std::string& token = remote.Entry[j].Text;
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
        if (i < n && ++j > 9)
            break;
    }
    remote.Count = int32_t(j);

    for (size_t k = 1; k < remote.Entry.size(); ++k) {
        TArvRemoteEntry& entry = remote.Entry[k];
        entry.Value = ParseRemoteNumber(entry.Text);
        if (entry.Value == RemoteNoValue) {
            const int32_t ms = ParseRemoteTime(entry.Text);
            if (ms != RemoteNoValue)
                entry.Value = toFrames ? toFrames(ms) : ms;
        }
    }

    std::string& word = remote.Entry[0].Text;
    if (!word.empty() && word[0] == '@') {
        word.erase(0, 1);
        if (debugBox) {
            std::string lines;
            for (size_t k = 0; k < remote.Entry.size(); ++k)
                lines += (k ? "\n" : "") + remote.Entry[k].Text;
            debugBox("Aurivestra Remote - Debug - Command", lines);
        }
    }
}
