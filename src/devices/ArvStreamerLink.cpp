/*
 * Finds or starts the separate streamer program, sends it requests over a control socket and reads
 * its data from a second one. Connect stores the start options, and FindOrStart looks for a
 * running streamer before it launches one and polls until that answers. Ask carries requests out,
 * while AnswerLinkRequest takes in what the streamer reports about channels, rate and bit rate.
 * The reader thread works apart from the controller: it connects by pipe name and passes on full
 * blocks.
 */
#include "devices/ArvStreamerLink.h"

#include "foundation/ArvCfg.h"
#include "platform/UserSocket.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

constexpr int AnswerTimeoutMs = 1000;
constexpr int StartPolls = 100;
constexpr auto StartPollPause = std::chrono::milliseconds(10);
constexpr auto SettlePause = std::chrono::milliseconds(500);
constexpr auto ReconnectPause = std::chrono::milliseconds(50);
constexpr int ReadWaitMs = 10;
// Values the streamer may report; anything else is ignored and the last good one stays.
constexpr int MostChannels = 8;
constexpr int LowestRate = 4000, HighestRate = 384000;

// Id 0 adds nothing to a name, and neither does an id marked as unused; id 3 in use adds "3".
std::string IdSuffix(int aId, bool aUsed) { return aUsed && aId != 0 ? std::to_string(aId) : std::string(); }

// A whole decimal number and nothing else.
std::optional<int> Number(std::string_view aText)
{
    // from_chars takes a leading minus but no plus sign or blanks, and the end check refuses
    // trailing text: "48000" passes, "48000 Hz" and "+5" do not.
    int value = 0;
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    if (aText.empty() || error != std::errc() || end != aText.data() + aText.size())
        return std::nullopt;
    return value;
}

bool Answers(const std::string& aPath)
{
    // A path alone does not show that a streamer runs; a connection that succeeds does. No request
    // is sent.
    std::string why;
    TUserStreamClient probe(aPath);
    return probe.Connect(why);
}

}   // namespace

std::string StreamerControlName(int aId) { return "AurivestraStreamer" + IdSuffix(aId, true); }

std::string StreamerLinkName(int aId, bool aIdMatched) { return "AurivestraStreamerLink" + IdSuffix(aId, aIdMatched); }

std::string StreamerPipeName(int aId, bool aIdMatched, bool aLive)
{
    // Id 3, matched and live, gives a name ending in "3LIVE"; unmatched, the 3 is left out.
    return "AurivestraStreamerPipe" + IdSuffix(aId, aIdMatched) + (aLive ? "LIVE" : "PCM");
}

std::string StreamerProgramPath() { return GetProgramFolder() + "Streamer/AurivestraStreamer"; }

bool StreamerProgramFound()
{
    const std::string program = StreamerProgramPath();
    // With the error code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(program, error) && access(program.c_str(), X_OK) == 0;
}

std::vector<std::string> StreamerArguments(int aId, int aLeft, int aTop, bool aVisible, bool aTopmost, bool aRemote)
{
    // Defaults are left out: id 0, left -1, top 40 and a visible window with no further options
    // give just "-top" and "40".
    std::vector<std::string> arguments;
    if (aId != 0)
        arguments.insert(arguments.end(), {"-id", std::to_string(aId)});
    if (aLeft >= 0)
        arguments.insert(arguments.end(), {"-left", std::to_string(aLeft)});
    if (aTop >= 0)
        arguments.insert(arguments.end(), {"-top", std::to_string(aTop)});
    if (!aVisible)
        arguments.push_back("-hide");
    if (aTopmost)
        arguments.push_back("-topmost");
    if (aRemote)
        arguments.push_back("-remote");
    return arguments;
}

std::string FindStreamerWindow(int aId, bool& aMatched)
{
    std::string why;
    const std::string path = UserSocketPath(StreamerControlName(aId), why);
    aMatched = false;
    if (path.empty() || !Answers(path))
        return {};
    // The control name contains any id but 0, so an answer under that name proves the match. Id 0
    // has nothing to match.
    aMatched = aId != 0;
    return path;
}

void CloseStreamerWindow(const std::string& aPath)
{
    std::string why;
    AskUserSocket(aPath, "CLOSE", AnswerTimeoutMs, why);
}

TWavInpArvStreamerLinkCtrl::~TWavInpArvStreamerLinkCtrl() { Disconnect(); }

bool TWavInpArvStreamerLinkCtrl::Connect(int aId, int aLeft, int aTop, bool aVisible, bool aTopmost, bool aCloseOnExit,
                                         bool aRemote, int aLeadSeconds)
{
    id = aId;
    left = aLeft;
    top = aTop;
    visible = aVisible;
    // A hidden window is never asked to be topmost.
    topmost = aTopmost && aVisible;
    closeOnExit = aCloseOnExit;
    remote = aRemote;
    leadSeconds = aLeadSeconds;
    // Set ahead of the call because FindOrStart refuses to work while inactive. If the start
    // fails, active ends up false and a later GetWindow launches nothing.
    active = true;
    active = FindOrStart();
    return active;
}

bool TWavInpArvStreamerLinkCtrl::FindOrStart()
{
    if (!active)
        return false;
    // A path that has stopped answering is forgotten, so that the streamer is looked up afresh
    // below.
    if (!window.empty() && !Answers(window))
        window.clear();
    if (!window.empty())
        return false;
    window = FindStreamerWindow(id, idMatched);
    if (!window.empty())
        return true;
    const std::string program = StreamerProgramPath();
    if (!StreamerProgramFound()) {
        lastError = "no streamer program was found at " + program;
        return false;
    }
    QStringList arguments;
    for (const std::string& a : StreamerArguments(id, left, top, visible, topmost, remote))
        arguments << QString::fromStdString(a);
    const QString folder = QString::fromStdString(std::filesystem::path(program).parent_path().string());
    if (!QProcess::startDetached(QString::fromStdString(program), arguments, folder)) {
        lastError = program + ": cannot be started";
        return false;
    }
    // A hundred pauses of 10 ms give the new program at least a second to open its control socket;
    // the loop ends early once it answers.
    for (int i = 0; i < StartPolls && window.empty(); ++i) {
        std::this_thread::sleep_for(StartPollPause);
        window = FindStreamerWindow(id, idMatched);
    }
    if (window.empty()) {
        lastError = program + ": started, but it does not answer";
        return false;
    }
    // Only a streamer started here gets this extra half second; one found running has already
    // returned above.
    std::this_thread::sleep_for(SettlePause);
    return true;
}

std::string TWavInpArvStreamerLinkCtrl::GetWindow()
{
    // This can block the caller: when the streamer is gone, the search, the start and its pauses
    // all run inside this call.
    if (window.empty() || !Answers(window))
        FindOrStart();
    return window;
}

bool TWavInpArvStreamerLinkCtrl::IdMatched()
{
    // Comes first because a renewed search may change idMatched.
    GetWindow();
    return idMatched;
}

bool TWavInpArvStreamerLinkCtrl::Ask(const std::string& aRequest)
{
    std::string why;
    if (window.empty())
        return false;
    if (AskUserSocket(window, aRequest, AnswerTimeoutMs, why))
        return true;
    lastError = why;
    return false;
}

void TWavInpArvStreamerLinkCtrl::Disconnect()
{
    if (closeOnExit && !window.empty())
        CloseStreamerWindow(window);
    // Clearing the path keeps the destructor from sending a second CLOSE after an explicit
    // Disconnect, and the inactive state keeps GetWindow from starting the streamer again.
    window.clear();
    active = false;
}

void TWavInpArvStreamerLinkCtrl::SendRun() { Ask("RUN"); }

void TWavInpArvStreamerLinkCtrl::SendURL(const std::string& aURL)
{
    // The address goes over the socket only, never on a command line other users can read.
    Ask("URL " + aURL);
}

std::string TWavInpArvStreamerLinkCtrl::AnswerLinkRequest(const std::string& aRequest)
{
    // "CHAN 2" splits into "CHAN" and "2". Without a blank, the whole request is the verb and the
    // argument is empty.
    const size_t blank = aRequest.find(' ');
    const std::string_view verb = std::string_view(aRequest).substr(0, blank);
    const std::string_view argument =
        blank == std::string::npos ? std::string_view() : std::string_view(aRequest).substr(blank + 1);
    // Answered before the number is parsed, since these verbs need none.
    if (verb == "PCM" || verb == "LIVE")
        return "1";
    const std::optional<int> value = Number(argument);
    if (!value)
        return "0";
    // "FREQ 48000" sets Frequency, while "CHAN 9" changes nothing; both are answered with "0".
    if (verb == "CHAN" && *value >= 1 && *value <= MostChannels)
        Channels = *value;
    else if (verb == "FREQ" && *value >= LowestRate && *value <= HighestRate)
        Frequency = *value;
    else if (verb == "BITR" && *value >= 0)
        Bitrate = *value;
    return "0";
}

TWavInpArvStreamerLinkPipeReaderThread::TWavInpArvStreamerLinkPipeReaderThread(std::string aPipeName, size_t aBlockSize,
                                                                               TData aData)
    : pipeName(std::move(aPipeName)), blockSize(aBlockSize), data(std::move(aData)),
      thread([this](const std::stop_token& aStop) { Run(aStop); })
{
}

TWavInpArvStreamerLinkPipeReaderThread::~TWavInpArvStreamerLinkPipeReaderThread() = default;   // jthread stops, joins

void TWavInpArvStreamerLinkPipeReaderThread::Run(const std::stop_token& aStop)
{
    std::vector<std::byte> block(blockSize);
    size_t filled = 0;
    std::string why;
    TUserStreamClient pipe(UserSocketPath(pipeName, why));
    std::mutex pauseLock;
    std::condition_variable_any pause;
    while (!aStop.stop_requested()) {
        if (!pipe.Connected() && !pipe.Connect(why)) {
            // Waits for the next try, or ends at once when the reader is stopped.
            std::unique_lock lock(pauseLock);
            pause.wait_for(lock, aStop, ReconnectPause, [] { return false; });
            continue;
        }
        // Reads into the unfilled rest only: after 1000 bytes of a 4096-byte block, 3096 are asked
        // for next. The short wait lets the loop check for a stop often.
        const int64_t got = pipe.Read(std::span(block).subspan(filled), ReadWaitMs);
        if (got < 0) {
            filled = 0;   // the rest of this block went with the connection
            continue;
        }
        filled += size_t(got);
        if (filled == block.size()) {
            // Runs on the reader thread, and the same buffer is filled again afterwards. A slow
            // callback holds up both reading and stopping.
            data(block);
            filled = 0;
        }
    }
}
