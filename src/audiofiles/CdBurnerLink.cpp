/*
 * Hands arguments to the burner in one of two ways: first over the user's socket to a running one,
 * then by starting the program. For the socket the arguments are packed into one line of text,
 * percent-encoded and parted by single blanks, and the decoder takes back just what the encoder
 * can produce. A failed socket attempt falls through to the start.
 */
#include "audiofiles/CdBurnerLink.h"

#include "foundation/ArvCfg.h"
#include "audiofiles/MP3ID3Text.h"
#include "platform/UserSocket.h"

#include <QProcess>
#include <QStringList>

#include <filesystem>

namespace {

constexpr int AnswerTimeoutMs = 2000;
constexpr std::string_view RequestVerb = "KCDB";

// Blank and "%" must stay out of this set: one parts the arguments, the other begins an escape.
bool TravelsAsItIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._/,:+=@~").find(c) != std::string_view::npos;
}

// Lower-case hex digits give -1, since the encoder writes capitals.
int HexDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; }

std::optional<std::string> Decoded(std::string_view aText)
{
    std::string argument;
    for (size_t i = 0; i < aText.size(); ++i) {
        if (TravelsAsItIs(aText[i])) {
            argument += aText[i];
            continue;
        }
        if (aText[i] != '%' || i + 2 >= aText.size() || HexDigit(aText[i + 1]) < 0 || HexDigit(aText[i + 2]) < 0)
            return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a blank; "%41" gives "A", which is refused below because it
        // travels unescaped.
        const char c = char(HexDigit(aText[i + 1]) * 16 + HexDigit(aText[i + 2]));
        // Only one spelling of each argument is taken.
        if (TravelsAsItIs(c))
            return std::nullopt;
        argument += c;
        i += 2;
    }
    return argument;
}

}   // namespace

TCdBurnerProgram CdBurnerProgram() { return {"AurivestraCDBurnerMainWindow", "CDBurner/", "AurivestraCDBurner"}; }

std::string CdBurnerRequest(const std::vector<std::string>& aArguments)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string request(RequestVerb);
    for (const std::string& argument : aArguments) {
        request += ' ';
        for (const char c : argument) {
            if (TravelsAsItIs(c)) {
                request += c;
                continue;
            }
            request += '%';
            // Without the cast a byte above 127 could be negative as a char and index before the
            // table.
            request += hex[(unsigned char)c >> 4];
            request += hex[(unsigned char)c & 15];
        }
    }
    return request;
}

std::optional<std::vector<std::string>> CdBurnerRequestArguments(std::string_view aRequest)
{
    if (!aRequest.starts_with(RequestVerb))
        return std::nullopt;
    std::string_view rest = aRequest.substr(RequestVerb.size());
    std::vector<std::string> arguments;
    // "KCDB" alone means no arguments, while "KCDB " carries one empty argument.
    if (rest.empty())
        return arguments;
    if (rest.front() != ' ')
        return std::nullopt;
    rest.remove_prefix(1);
    for (;;) {
        const size_t blank = rest.find(' ');
        // The split comes before the decoding, so an escaped blank stays within its argument.
        const std::optional<std::string> argument = Decoded(rest.substr(0, blank));
        if (!argument)
            return std::nullopt;
        arguments.push_back(*argument);
        if (blank == std::string_view::npos)
            return arguments;
        rest.remove_prefix(blank + 1);
    }
}

bool RunCdBurner(const std::vector<std::string>& aArguments, const std::string& aFile, bool aActivate,
                 const std::string& aProgramFolder)
{
    const TCdBurnerProgram burner = CdBurnerProgram();
    std::vector<std::string> arguments = aArguments;
    if (!id3text::Trim(aFile).empty()) {
        // An absolute path begins with "/": whatever the name, it can never be taken for a switch.
        std::error_code error;
        // Resolved here against this program's current folder, as a newly started burner gets its
        // own folder as the working one.
        const std::filesystem::path absolute = std::filesystem::absolute(aFile, error);
        if (error)
            return false;
        arguments.push_back(absolute.string());
    }
    std::string why;
    const std::string folder = UserSocketFolder(why);
    const std::string socket = folder.empty() ? std::string() : folder + "/" + burner.Socket;
    std::error_code error;
    if (!socket.empty() && std::filesystem::is_socket(socket, error)) {
        // An answer counts whatever it says. Activation comes first; when it fails, the arguments
        // are not sent over the socket and the start below carries them.
        bool reached = !aActivate || AskUserSocket(socket, "ACTIVATE", AnswerTimeoutMs, why).has_value();
        if (reached && !arguments.empty())
            reached = AskUserSocket(socket, CdBurnerRequest(arguments), AnswerTimeoutMs, why).has_value();
        if (reached)
            return true;
    }
    // The parts are simply concatenated, so a folder passed in must end with "/".
    const std::string workFolder = (aProgramFolder.empty() ? GetProgramFolder() : aProgramFolder) + burner.Folder;
    QStringList list;
    for (const std::string& a : arguments)
        list << QString::fromStdString(a);
    // True means the process was launched; its later result is not awaited.
    return QProcess::startDetached(QString::fromStdString(workFolder + burner.Program), list,
                                   QString::fromStdString(workFolder));
}
