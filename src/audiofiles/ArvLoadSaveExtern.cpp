/*
 * Builds the argument list of an external encoder from settings templates and song tags, runs the
 * program and puts its result in place. RunExternMP3EncoderRun reserves a temporary file beside
 * the target, BuildExternMP3Command fills that name and the tag values into the templates, and
 * RunExternProgram spawns the program and collects its error output. The target is replaced once
 * the program has succeeded and left a file with content. Templates are cut into arguments before
 * values go in, so a blank or quote in a title cannot split an argument. Small owner classes hold
 * the pipe ends, the spawn actions and the child, so early returns release them.
 */
#include "audiofiles/ArvLoadSaveExtern.h"

#include "audiofiles/ArvSetupLameExeOptions.h"
#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "platform/SaveBeside.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the genre placeholder gets for a genre number that has no name: "Other".
constexpr const char* UnnamedGenre = "12";

std::string WithoutLineBreaks(std::string_view aValue)
{
    std::string out;
    // argv passes C strings, so a NUL left inside a value would cut the argument short at that
    // point.
    std::copy_if(aValue.begin(), aValue.end(), std::back_inserter(out),
                 [](char c) { return c != '\0' && c != '\r' && c != '\n'; });
    return out;
}

std::string GenreOfID3v1(const TMP3ID3v1* aTag)
{
    if (!aTag)
        return {};
    const int genre = aTag->Genre();
    // The name is looked up only to see whether the number has one; what goes into the command is
    // the number as decimal text.
    return TMP3ID3Genre().GetGenreName(genre).empty() ? UnnamedGenre : std::to_string(genre);
}

std::string GenreOfID3v2(const TMP3ID3v2* aTag)
{
    const std::string text = aTag ? aTag->Genre() : std::string();
    // Three digits at most keep std::stoi below from overflowing. Free text such as "Rock" is no
    // number and passes unchanged, and an empty text stays empty so that the ID3v1 genre can take
    // its place.
    const bool number = !text.empty() && text.size() <= 3 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return number && TMP3ID3Genre().GetGenreName(std::stoi(text)).empty() ? UnnamedGenre : text;
}

// Closes a descriptor when it goes.
class TDescriptor {
public:
    // Takes over the descriptor; a negative one is held but not closed.
    explicit TDescriptor(int aFd) : fd(aFd) {}
    ~TDescriptor() { Close(); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return fd; }
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        // Forgetting the number keeps the destructor from closing it again, when it may already
        // belong to another open file.
        fd = -1;
    }

private:
    int fd;
};

// Owns the list of descriptor steps that the new process carries out before the program starts.
// Copying is off because two copies would destroy the same list.
class TSpawnActions {
public:
    TSpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~TSpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
    TSpawnActions(const TSpawnActions&) = delete;
    TSpawnActions& operator=(const TSpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

// A started program; one still running when this goes is killed, and every one is reaped.
class TChildProcess {
public:
    explicit TChildProcess(pid_t aPid) : pid(aPid) {}
    ~TChildProcess()
    {
        // A pid stays reserved until its process is reaped, so the signal reaches our child and no
        // other as long as ended is false.
        if (!ended) {
            ::kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this wait is short; without it the dead program would
            // stay behind as a zombie.
            Wait(0);
        }
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // True once the program has ended; Flags 0 waits for that, WNOHANG only looks.
    bool Wait(int aFlags)
    {
        while (!ended) {
            // An interrupted call goes round again. The result 0 comes only with WNOHANG and means
            // that the program still runs.
            const pid_t r = ::waitpid(pid, &status, aFlags);
            if (r == pid || (r < 0 && errno != EINTR))
                ended = true;
            else if (r == 0)
                break;
        }
        return ended;
    }
    // Asks the program to end, and ends it when it has not done so within two seconds.
    void Stop()
    {
        ::kill(pid, SIGTERM);
        // 200 looks with pauses of 10 ms make up the two seconds; a program that obeys sooner is
        // noticed at the next look.
        for (int i = 0; i < 200 && !Wait(WNOHANG); ++i)
            ::usleep(10000);
        // The loop may already have reaped the program, and its pid could then belong to a
        // stranger, so the signal depends on ended.
        if (!ended)
            ::kill(pid, SIGKILL);
        Wait(0);
    }
    // The raw status of waitpid, to be taken apart with WIFEXITED and its relatives; it means
    // something only after Wait has returned true.
    int Status() const { return status; }

private:
    pid_t pid;
    int status = 0;
    bool ended = false;
};

// The end of what a program writes to its error output.
class TOutputTail {
public:
    void Add(const char* aData, size_t aSize)
    {
        // The text may grow to twice Keep before it is cut, so the costly erase at the front does
        // not run for each small piece. With 8000 bytes held and 500 added, 8500 exceeds 8192: the
        // first 4404 go and the last 4096 stay.
        text.append(aData, aSize);
        if (text.size() > 2 * Keep)
            text.erase(0, text.size() - Keep);
    }
    // The last line that holds more than blanks, without control characters (progress lines end
    // in CR and terminal codes).
    std::string LastLine() const
    {
        std::string line;
        size_t end = text.size();
        // Walks backwards line by line until one has text left. For "bad file\n  \r" the first
        // round finds nothing behind the CR, the second finds two blanks that are trimmed away,
        // and the third yields "bad file".
        while (line.empty() && end > 0) {
            const size_t start = text.find_last_of("\r\n", end - 1);
            const size_t from = start == std::string::npos ? 0 : start + 1;
            // Compared as unsigned, since bytes of UTF-8 letters from 0x80 up would be negative in
            // a signed char and get dropped.
            for (size_t i = from; i < end; ++i)
                if (static_cast<unsigned char>(text[i]) >= 0x20)
                    line += text[i];
            // On a line of blanks find_first_not_of gives npos and everything is erased; the next
            // line then computes npos + 1 = 0, which is a valid position in the empty string.
            line.erase(0, line.find_first_not_of(' '));
            line.erase(line.find_last_not_of(' ') + 1);
            end = start == std::string::npos ? 0 : start;
        }
        return line;
    }

private:
    static constexpr size_t Keep = 4096;
    std::string text;
};

// Reads what is waiting in Fd into Tail; false once the pipe is closed or broken.
bool ReadAvailable(int aFd, TOutputTail& aTail)
{
    // Reads until the pipe is empty, so the descriptor must be non-blocking; on a blocking one the
    // last read would hold up the caller while the program is silent.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(aFd, buffer, sizeof buffer);
        if (n > 0)
            aTail.Add(buffer, size_t(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 && errno == EAGAIN;
    }
}

// For display only: a value 5" appears as "5\"". The program itself is started with the unquoted
// arguments.
std::string Quoted(const std::string& aText)
{
    std::string out = "\"";
    for (const char c : aText) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}   // namespace

TExternArguments::TExternArguments(std::string_view aTemplate)
{
    for (TCommandToken& token : CommandLineTokens(aTemplate)) {
        // Taken before the move, while the token still has its length. A token "<title>" gets the
        // mask "TTTTTTT".
        fromTemplate.emplace_back(token.Text.size(), 'T');
        items.push_back(std::move(token.Text));
    }
}

// The masks travel along with the arguments, so values filled in before stay marked 'V' and a
// later ReplaceFirst on the joined list still passes over them.
void TExternArguments::Append(const TExternArguments& aMore)
{
    items.insert(items.end(), aMore.items.begin(), aMore.items.end());
    fromTemplate.insert(fromTemplate.end(), aMore.fromTemplate.begin(), aMore.fromTemplate.end());
}

bool TExternArguments::ReplaceFirst(std::string_view aPlaceholder, std::string_view aValue)
{
    // An empty placeholder would be found at position 0 of the first argument and push the value
    // in there.
    if (aPlaceholder.empty())
        return false;
    // A hit counts only if its whole stretch of the mask is 'T'. When a title "<outputfile>" was
    // put in, its 12 characters are marked 'V', the comparison fails and the search moves on to
    // the template's own placeholder.
    const std::string templateOnly(aPlaceholder.size(), 'T');
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t at = items[i].find(aPlaceholder); at != std::string::npos; at = items[i].find(aPlaceholder, at + 1))
            if (fromTemplate[i].compare(at, aPlaceholder.size(), templateOnly) == 0) {
                items[i].replace(at, aPlaceholder.size(), aValue);
                // The mask must stay as long as its argument, or later comparisons would look at
                // the wrong characters. "--tt=<title>" with the value "Song" becomes "--tt=Song"
                // with the mask "TTTTTVVVV".
                fromTemplate[i].replace(at, aPlaceholder.size(), aValue.size(), 'V');
                return true;
            }
    return false;
}

void ReplaceTagPlaceholder(TExternArguments& aArguments, std::string_view aPlaceholder, std::string_view aValue1,
                           std::string_view aValue2)
{
    // Cleaned before the test for emptiness, so a Value2 of nothing but line breaks gives way to
    // Value1: "\r\n" and "Blue" yield "Blue".
    const std::string value2 = WithoutLineBreaks(aValue2), value1 = WithoutLineBreaks(aValue1);
    // The result is ignored because a template need not contain each placeholder.
    aArguments.ReplaceFirst(aPlaceholder, !value2.empty() ? value2 : !value1.empty() ? value1 : ".");
}

std::string CommandLineText(const TExternCommand& aCommand)
{
    std::string out = Quoted(aCommand.Program);
    for (const std::string& argument : aCommand.Arguments)
        out += " " + Quoted(argument);
    return out;
}

TExternCommand BuildExternMP3Command(const TCfgMP3Extern& aCfg, const TWav& aWav, const std::string& aInputFile,
                                     const std::string& aOutputFile)
{
    TExternArguments arguments(aCfg.OptionParams);
    // Either tag may be missing; a null pointer then counts as a tag whose values are empty.
    const TMP3ID3v1* v1 = aWav.ID3v1.get();
    const TMP3ID3v2* v2 = aWav.ID3v2.get();
    // Without any song information the whole SongInfoParams template is left out, instead of
    // passing options filled with ".".
    if ((v1 && !v1->IsEmpty()) || (v2 && !v2->IsEmpty())) {
        // Filled on its own before it joins the rest, so a "<title>" written in OptionParams is
        // not replaced.
        TExternArguments song(aCfg.SongInfoParams);
        // Pairs the getters of the same field in both tags. Genre and track stand apart below
        // because their ID3v1 values are numbers that must become text first.
        auto put = [&](std::string_view aPlaceholder, std::string (TMP3ID3v1::*aValue1)() const,
                       std::string (TMP3ID3v2::*aValue2)() const) {
            ReplaceTagPlaceholder(song, aPlaceholder, v1 ? (v1->*aValue1)() : std::string(),
                                  v2 ? (v2->*aValue2)() : std::string());
        };
        put("<title>", &TMP3ID3v1::Title, &TMP3ID3v2::Title);
        put("<artist>", &TMP3ID3v1::Artist, &TMP3ID3v2::Artist);
        put("<album>", &TMP3ID3v1::Album, &TMP3ID3v2::Album);
        put("<year>", &TMP3ID3v1::Year, &TMP3ID3v2::Year);
        put("<comment>", &TMP3ID3v1::Comment, &TMP3ID3v2::Comment);
        ReplaceTagPlaceholder(song, "<genre>", GenreOfID3v1(v1), GenreOfID3v2(v2));
        // With an ID3v1 tag present its number always gives some text, even "0", so "." can appear
        // here only when that tag is missing.
        ReplaceTagPlaceholder(song, "<track>", v1 ? std::to_string(v1->Track()) : std::string(),
                              v2 ? v2->Track() : std::string());
        arguments.Append(song);
    }
    // The file names go in after all templates are joined, so their placeholders may stand in any
    // of them. The first one wins in the order options, song information, channel parameters.
    arguments.Append(TExternArguments(aWav.Stereo ? aCfg.StereoParams : aCfg.MonoParams));
    arguments.ReplaceFirst("<inputfile>", aInputFile);
    arguments.ReplaceFirst("<outputfile>", aOutputFile);
    // The Visible setting chose whether the encoder's console window showed. A program started
    // here never gets a window of its own, so the setting changes nothing.
    return {aCfg.FileName, arguments.Items()};
}

TTaskResult RunExternProgram(const TExternCommand& aCommand, TProgressSink& aSink, bool* aNotStarted)
{
    // Cleared first, so that a failure to make the pipe or prepare the start does not count as a
    // program that could not be started.
    if (aNotStarted)
        *aNotStarted = false;
    int fds[2];
    // With close-on-exec another program started at the same moment does not inherit the write
    // end, which would keep our read end from seeing the end of the output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return TTaskResult::Failed(std::string("cannot make a pipe: ") + std::strerror(errno));
    TDescriptor errorOutput(fds[0]), errorInput(fds[1]);
    // Only our end reads without blocking; the program writes as it always does.
    if (::fcntl(errorOutput.Get(), F_SETFL, O_NONBLOCK) != 0)
        return TTaskResult::Failed(std::string("cannot make a pipe: ") + std::strerror(errno));

    // The program gets nothing to read, its output is dropped, its error output comes here, and
    // it inherits no other handle of ours.
    TSpawnActions actions;
    // The order matters: the pipe is copied onto the error output first, and then everything from
    // descriptor 3 up is closed, including the pipe's original ends.
    if (::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
        ::posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
        ::posix_spawn_file_actions_adddup2(actions.Get(), errorInput.Get(), STDERR_FILENO) != 0 ||
        ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1) != 0)
        return TTaskResult::Failed("cannot prepare the start of " + aCommand.Program);
    // The program's name comes first, as argv[0] by convention. The pointers lead into aCommand,
    // which must stay unchanged until the program is started; the casts only satisfy the
    // signature.
    std::vector<char*> argv{const_cast<char*>(aCommand.Program.c_str())};
    for (const std::string& argument : aCommand.Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, hence strerror(error) below. The
    // program gets our environment.
    const int error = ::posix_spawnp(&pid, aCommand.Program.c_str(), actions.Get(), nullptr, argv.data(), environ);
    if (error != 0) {
        if (aNotStarted)
            *aNotStarted = true;
        return TTaskResult::Failed(aCommand.Program + " cannot be started: " + std::strerror(error));
    }
    // From here on each return ends and reaps the program if it still runs.
    TChildProcess child(pid);
    // As long as we held the write end ourselves, reading could not come to the end of the file.
    errorInput.Close();
    TOutputTail tail;
    bool reading = true;
    // Each round waits up to 10 ms, in poll or in usleep, then asks the sink. Reading along is
    // necessary: a program whose error output fills the pipe would block in its write and never
    // end.
    while (!child.Wait(WNOHANG)) {
        if (reading) {
            pollfd waiting{errorOutput.Get(), POLLIN, 0};
            // A closed pipe makes poll return at once, so after the end of the output the loop
            // changes to usleep; otherwise it would spin without pause.
            if (::poll(&waiting, 1, 10) > 0)
                reading = ReadAvailable(errorOutput.Get(), tail);
        } else {
            ::usleep(10000);
        }
        if (!aSink.Report({{}, 0, 0})) {
            child.Stop();
            return TTaskResult::Cancelled();
        }
    }
    // What the program wrote between the last poll and its end still waits in the pipe, often the
    // very line that tells the reason. The read cannot hang, even if a process it left behind
    // holds the pipe open.
    if (reading)
        ReadAvailable(errorOutput.Get(), tail);

    const int status = child.Status();
    // The exit code is valid only after a normal end, so WIFEXITED is asked first here and in the
    // message.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return TTaskResult::Done();
    std::string why =
        aCommand.Program + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                              : " was ended by signal " + std::to_string(WTERMSIG(status)));
    // The reason then reads, for example, "enc ended with status 1: bad file".
    if (const std::string line = tail.LastLine(); !line.empty())
        why += ": " + line;
    return TTaskResult::Failed(why);
}

TTaskResult RunExternMP3EncoderRun(const std::string& aInputFile, const std::string& aOutputFile, const TWav& aWav,
                                   const TCfgMP3Extern& aCfg, TProgressSink& aSink, std::string* aNotStarted)
{
    const fs::path target = ResolveSaveTarget(aOutputFile);
    std::string temp, why;
    if (!ReserveBeside(target, target.extension().string(), temp, why))
        return TTaskResult::Failed(why);
    // Each return before Keep below removes the temporary file, on failure as well as on cancel.
    TRemoveFileOnExit removeTemp(temp);
    // Whole paths, so that no file name can read as an option.
    std::error_code ec;
    const TExternCommand command =
        BuildExternMP3Command(aCfg, aWav, fs::absolute(aInputFile, ec).string(), fs::absolute(temp, ec).string());
    bool notStarted = false;
    const TTaskResult result = RunExternProgram(command, aSink, &notStarted);
    if (notStarted && aNotStarted)
        *aNotStarted = CommandLineText(command);
    if (result != TTaskOutcome::Done)
        return result;
    // Status 0 does not prove that anything was written: the reserved file may still be empty or
    // may be gone. Both count as failure, so that the target is not replaced by nothing.
    const auto size = fs::file_size(temp, ec);
    if (ec || size == 0)
        return TTaskResult::Failed(aCfg.FileName + " wrote nothing into " + target.string());
    if (!ReplaceTarget(temp, target, why))
        return TTaskResult::Failed(why);
    // Comes after the replacement, so that a failed one still clears the temporary file away.
    removeTemp.Keep();
    return TTaskResult::Done();
}
