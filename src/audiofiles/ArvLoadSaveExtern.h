#pragma once
// The external MP3 encoder: a program that turns a WAV file into an MP3 file, started with an
// argument list built from the settings' templates and the song's tags. No shell ever sees the
// command: every template is cut into arguments first, and a value goes into one argument as it
// is, whatever characters it holds.
#include "platform/TaskProgress.h"

#include <string>
#include <string_view>
#include <vector>

struct TCfgMP3Extern;
struct TWav;

// The arguments of a command line. Each remembers which of its characters the template gave, so
// that a placeholder is only found in the template's own text, never in a value put in before:
// a title "<outputfile>" stays a title.
class TExternArguments {
public:
    // Blank-separated arguments of Template; double quotes the user typed keep blanks together
    // and are dropped ("" is an empty argument).
    explicit TExternArguments(std::string_view aTemplate = {});

    void Append(const TExternArguments& aMore);
    // Puts Value in place of the first occurrence of Placeholder; false when there is none.
    bool ReplaceFirst(std::string_view aPlaceholder, std::string_view aValue);
    const std::vector<std::string>& Items() const { return items; }

private:
    std::vector<std::string> items;
    std::vector<std::string> fromTemplate;   // per character of items: 'T' from the template, 'V' from a value
};

// Replaces the first occurrence of Placeholder by Value2, or by Value1 when Value2 is empty, or
// by "." when both are. NUL, CR and LF are taken out of the values first.
void ReplaceTagPlaceholder(TExternArguments& aArguments, std::string_view aPlaceholder, std::string_view aValue1,
                           std::string_view aValue2);

struct TExternCommand {
    std::string Program;   // a name without a folder is looked up in PATH
    std::vector<std::string> Arguments;
};

// The command for messages: the program and each argument in double quotes.
std::string CommandLineText(const TExternCommand& aCommand);

// OptionParams, the song information when a tag holds any, and StereoParams or MonoParams, with
// the tags' values and the two file names in place of their placeholders.
TExternCommand BuildExternMP3Command(const TCfgMP3Extern& aCfg, const TWav& aWav, const std::string& aInputFile,
                                     const std::string& aOutputFile);

// Runs a program to its end, telling Sink every 10 ms; a stop the sink asks for ends the program
// and the run is Cancelled. Done only for exit status 0; a failure's reason ends with the last
// line the program wrote to its error output. NotStarted, when given, becomes true when the
// program could not be started.
TTaskResult RunExternProgram(const TExternCommand& aCommand, TProgressSink& aSink, bool* aNotStarted = nullptr);

// Encodes InputFile into OutputFile with the [ExternMP3Encoder] settings. The encoder writes a
// private new file beside OutputFile, which takes OutputFile's place only when the program ended
// with status 0, was not cancelled and wrote something; in every other outcome OutputFile keeps
// what it held. NotStarted, when given, receives the command line when the program could not be
// started.
TTaskResult RunExternMP3EncoderRun(const std::string& aInputFile, const std::string& aOutputFile, const TWav& aWav,
                                   const TCfgMP3Extern& aCfg, TProgressSink& aSink, std::string* aNotStarted = nullptr);
