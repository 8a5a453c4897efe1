/*
 * Checks the functions that query and edit an encoder command line held in one string. A table
 * drives most of it: a row names an operation, the line to start from, and the line and result
 * expected afterwards, and one parameterised body runs the row on a copy of its line. The last
 * test covers quoting, and holds the tokens of CommandLineTokens against the arguments
 * TExternArguments makes of the same text, so that editing and running split a line alike.
 */
#include "audiofiles/ArvSetupLameExeOptions.h"

#include "audiofiles/ArvLoadSaveExtern.h"

#include <gtest/gtest.h>

namespace {

// Picks the function a row calls. Value and Int are not pure reads: on an absent option they also
// write the default into the line.
enum class TOp { Has, Value, Int, Remove, Set, Switch };

// Rows are filled by position, so a new field in the middle shifts the values of every row below.
// The pointers refer to string literals, which outlive the tests.
struct TOptionCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* Name;
    TOp Op;
    const char* Line;
    const char* Option;
    const char* Argument;   // default of Value and Int, value of Set, argument of Switch
    bool On;                // Switch
    // Compared for every operation, the reading ones included, because those may add an absent
    // option.
    const char* ExpectLine;
    // A null pointer skips the check, while "" demands an empty result, as in ValueOfFlagIsEmpty.
    const char* ExpectResult;   // Has: "1" or "0"; Value and Int: the result; others: unused
};

// Adds nothing to the base; it only ties the row type to the tests and the table below.
class OptionText : public testing::TestWithParam<TOptionCase> {};

TEST_P(OptionText, EditsWholeTokensOnly)
{
    const TOptionCase& c = GetParam();
    // The functions edit the string they are given, so each row works on its own copy.
    std::string line = c.Line;
    std::string result;
    switch (c.Op) {
    case TOp::Has:
        // Turned into text so that one string comparison serves all the operations that give a
        // result.
        result = HasOption(line, c.Option) ? "1" : "0";
        break;
    case TOp::Value:
        result = GetOptionValue(line, c.Option, c.Argument);
        break;
    case TOp::Int:
        // std::stoi throws on text that does not start with a number, so an Int row needs a
        // numeric default in Argument, never "".
        result = std::to_string(GetOptionInt(line, c.Option, std::stoi(c.Argument)));
        break;
    case TOp::Remove:
        RemoveOption(line, c.Option);
        break;
    case TOp::Set:
        SetOption(line, c.Option, c.Argument);
        break;
    case TOp::Switch:
        SwitchOption(line, c.Option, c.On, c.Argument);
        break;
    }
    // With "-m" absent and "m" as default, Value turns "<inputfile> <outputfile>" into "-m m
    // <inputfile> <outputfile>"; a check of the result alone would miss that.
    EXPECT_EQ(line, c.ExpectLine);
    if (c.ExpectResult) {
        EXPECT_EQ(result, c.ExpectResult);
    }
}

// Seven tag options, each followed by its placeholder. Switching "--tt" off must take "<title>"
// along and leave the other six pairs as they are.
constexpr const char* Tags =
    "--tt <title> --ta <artist> --tl <album> --ty <year> --tc <comment> --tg <genre> --tn <track>";

// The rows fix a few rules. An option matches only as a whole token with its case: "-b" is found
// neither in "--vbr-new" nor in "my-b". An argument ends at the next option or placeholder, yet
// "-1.5" counts as an argument. Remove takes the argument but leaves a placeholder standing,
// whereas switching off also drops the placeholder passed as Argument if it follows the option. An
// absent option goes to the front. With repeats, Value reads the last, Remove drops them all, and
// Set keeps one: "-b 64 <inputfile> -b 128" set to 192 becomes "-b 192 <inputfile>".
INSTANTIATE_TEST_SUITE_P(
    Table, OptionText,
    testing::Values(
        TOptionCase{"HasFindsOption", TOp::Has, "-b 128 <inputfile> <outputfile>", "-b", "", false,
                    "-b 128 <inputfile> <outputfile>", "1"},
        TOptionCase{"HasFindsPlaceholder", TOp::Has, "-b 64 <inputfile> <outputfile>", "<outputfile>", "", false,
                    "-b 64 <inputfile> <outputfile>", "1"},
        TOptionCase{"HasNotInsideLongerOption", TOp::Has, "--vbr-new -V 2 <inputfile>", "-v", "", false,
                    "--vbr-new -V 2 <inputfile>", "0"},
        TOptionCase{"HasNotInsideArgument", TOp::Has, "--tc my-b <comment>", "-b", "", false, "--tc my-b <comment>",
                    "0"},
        TOptionCase{"HasOptionAtLineEnd", TOp::Has, "<inputfile> <outputfile> -p", "-p", "", false,
                    "<inputfile> <outputfile> -p", "1"},

        TOptionCase{"ValueStopsAtPlaceholder", TOp::Value, "-b 150 <inputfile> <outputfile>", "-b", "64", false,
                    "-b 150 <inputfile> <outputfile>", "150"},
        TOptionCase{"ValueStopsAtNextOption", TOp::Value, "-m j -b 128", "-m", "m", false, "-m j -b 128", "j"},
        TOptionCase{"ValueOfAbsentOptionIsAddedAtFront", TOp::Value, "<inputfile> <outputfile>", "-m", "m", false,
                    "-m m <inputfile> <outputfile>", "m"},
        TOptionCase{"ValueOfAbsentPlaceholderIsAddedAlone", TOp::Value, "-b 64", "<inputfile>", "", false,
                    "<inputfile> -b 64", ""},
        TOptionCase{"ValueKeepsHyphenInsideArgument", TOp::Value, "--tc Hello-World --ta <artist>", "--tc", "", false,
                    "--tc Hello-World --ta <artist>", "Hello-World"},
        TOptionCase{"ValueOfSeveralWords", TOp::Value, "--tt My  Song --ta <artist>", "--tt", "", false,
                    "--tt My  Song --ta <artist>", "My  Song"},
        TOptionCase{"ValueMayBeNegativeNumber", TOp::Value, "--scale -1.5 -b 64", "--scale", "1", false,
                    "--scale -1.5 -b 64", "-1.5"},
        TOptionCase{"ValueOfFlagIsEmpty", TOp::Value, "-c -o", "-c", "x", false, "-c -o", ""},
        TOptionCase{"ValueOfRepeatedOptionIsTheLast", TOp::Value, "-b 64 -b 128 <inputfile>", "-b", "", false,
                    "-b 64 -b 128 <inputfile>", "128"},

        TOptionCase{"IntReadsArgument", TOp::Int, "--vbr-new -V 2 <inputfile>", "-V", "4", false,
                    "--vbr-new -V 2 <inputfile>", "2"},
        TOptionCase{"IntFallsBackOnFraction", TOp::Int, "--lowpass 15.5", "--lowpass", "16", false, "--lowpass 15.5",
                    "16"},
        TOptionCase{"IntFallsBackOnMissingArgument", TOp::Int, "-V <inputfile>", "-V", "4", false, "-V <inputfile>",
                    "4"},
        TOptionCase{"IntOfAbsentOptionAddsDefault", TOp::Int, "-b 64", "-V", "4", false, "-V 4 -b 64", "4"},

        TOptionCase{"RemoveTakesArgument", TOp::Remove, "-b 128 -m s <inputfile> <outputfile>", "-m", "", false,
                    "-b 128 <inputfile> <outputfile>", nullptr},
        TOptionCase{"RemoveLeavesPlaceholder", TOp::Remove, "--tt <title> --ta <artist>", "--tt", "", false,
                    "<title> --ta <artist>", nullptr},
        TOptionCase{"RemoveAbsentLeavesLineAlone", TOp::Remove, " -b 128  <inputfile>", "-V", "", false,
                    " -b 128  <inputfile>", nullptr},
        TOptionCase{"RemoveNotInsideLongerOption", TOp::Remove, "--vbr-new -b 64 -V 2", "-b", "", false,
                    "--vbr-new -V 2", nullptr},
        TOptionCase{"RemoveCaseMatters", TOp::Remove, "-V 2 -v", "-v", "", false, "-V 2", nullptr},
        TOptionCase{"RemoveModeWithItsArgument", TOp::Remove, "-m m <inputfile> <outputfile>", "-m", "", false,
                    "<inputfile> <outputfile>", nullptr},
        TOptionCase{"RemoveEveryOccurrence", TOp::Remove, "-b 64 <inputfile> -b 128 <outputfile>", "-b", "", false,
                    "<inputfile> <outputfile>", nullptr},
        TOptionCase{"RemoveAtLineEnd", TOp::Remove, "<inputfile> <outputfile> -p", "-p", "", false,
                    "<inputfile> <outputfile>", nullptr},
        TOptionCase{"RemoveKeepsOtherSpacing", TOp::Remove, "-b 64   -c\t<inputfile>", "-c", "", false,
                    "-b 64   <inputfile>", nullptr},
        TOptionCase{"RemoveNegativeArgument", TOp::Remove, "--scale -2 -b 64", "--scale", "", false, "-b 64", nullptr},

        TOptionCase{"SetReplacesInPlace", TOp::Set, "-m m -b 128 <inputfile> <outputfile>", "-b", "192", false,
                    "-m m -b 192 <inputfile> <outputfile>", nullptr},
        TOptionCase{"SetAbsentGoesToFront", TOp::Set, "-b 128 <inputfile> <outputfile>", "-V", "2", false,
                    "-V 2 -b 128 <inputfile> <outputfile>", nullptr},
        TOptionCase{"SetNotFooledByPrefix", TOp::Set, "--vbr-new <inputfile>", "-b", "64", false,
                    "-b 64 --vbr-new <inputfile>", nullptr},
        TOptionCase{"SetFlagOnEmptyLine", TOp::Set, "", "-c", "", false, "-c", nullptr},
        TOptionCase{"SetTrimsLine", TOp::Set, "  --lowpass 30  ", "--lowpass", "16", false, "--lowpass 16", nullptr},
        TOptionCase{"SetLeavesOneOfRepeatedOption", TOp::Set, "-b 64 <inputfile> -b 128", "-b", "192", false,
                    "-b 192 <inputfile>", nullptr},

        TOptionCase{"SwitchOffRemovesPlaceholder", TOp::Switch, Tags, "--tt", "<title>", false,
                    "--ta <artist> --tl <album> --ty <year> --tc <comment> --tg <genre> --tn <track>", nullptr},
        TOptionCase{"SwitchOffLeavesPlaceholderElsewhere", TOp::Switch, "--tt <title> --tc <title>", "--tt", "<title>",
                    false, "--tc <title>", nullptr},
        TOptionCase{"SwitchOffAbsentLeavesLine", TOp::Switch, "--ta <artist>", "--tt", "<title>", false,
                    "--ta <artist>", nullptr},
        TOptionCase{"SwitchOnAddsWithPlaceholder", TOp::Switch, "--ta <artist>", "--tt", "<title>", true,
                    "--tt <title> --ta <artist>", nullptr},
        TOptionCase{"SwitchOnPresentIsNotDoubled", TOp::Switch, "--tt <title> --ta <artist>", "--tt", "<title>", true,
                    "--tt <title> --ta <artist>", nullptr},
        TOptionCase{"SwitchFlagOn", TOp::Switch, "-o", "-c", "", true, "-c -o", nullptr},
        TOptionCase{"SwitchFlagOff", TOp::Switch, "-c -o -p", "-o", "", false, "-c -p", nullptr}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The window reads a line as the encoder run does: a quoted argument with blanks, or with an
// option's name inside, is one token.
TEST(ArvSetupLameExeOptions, QuotesGroupAsInTheEncoderRun)
{
    // "-V" stands here twice, once as plain text inside the quotes and once as a real option.
    std::string line = R"(--tt "My -V song" -V 2)";
    // The value comes back with its quotes, so it can be put into a line again and still be one
    // token.
    EXPECT_EQ(GetOptionValue(line, "--tt", ""), R"("My -V song")");
    // A search that looked inside the quotes would meet "-V song" first, find no number and give
    // the default 0.
    EXPECT_EQ(GetOptionInt(line, "-V", 0), 2);
    RemoveOption(line, "-V");
    // The blank before the removed option goes too, and the quoted "-V" stays.
    EXPECT_EQ(line, R"(--tt "My -V song")");
    // The lines cover a quoted placeholder, an empty quoted argument, quotes in the middle of a
    // word (a"b c"d), tabs and line ends as blanks, and a quote that is never closed.
    for (const std::string text : {R"(--tt "My -V song" -V 2)", R"(-b 128 "<inputfile>" "" a"b c"d)",
                                   "-q\t2\r\n--abr  96", R"(--tc "unterminated -b 3)"}) {
        std::vector<std::string> tokens;
        for (const TCommandToken& t : CommandLineTokens(text))
            tokens.push_back(t.Text);
        // The order and number of tokens count as well, so an empty argument dropped by one side
        // would show.
        EXPECT_EQ(tokens, TExternArguments(text).Items()) << text;
    }
}

}   // namespace
