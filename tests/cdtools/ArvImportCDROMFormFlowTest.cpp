// Where the CD import wizard's Next and Prev lead, and what its [Config] section reads and
// writes, as tables.
#include "cdtools/ArvImportCDROMFormConfig.h"
#include "cdtools/ArvImportCDROMFormPages.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using TIcdKind = TImportCDROMStep::TKind;

// The state is filled by position: page, whether a request runs, track count, whether there are
// matches, one-track mode. Rows stop at the last value that matters to them and leave the rest at
// its default, so a new member belongs at the end of the state.
struct IcdFlowCase {
    const char* Name;
    TImportCDROMFlowState State;
    TImportCDROMStep Next, Prev;
};

// gtest finds this by argument lookup and prints the row's name on a failure; without it the case
// would appear as raw bytes.
void PrintTo(const IcdFlowCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class IcdPageFlow : public testing::TestWithParam<IcdFlowCase> {};

TEST_P(IcdPageFlow, LeadsWhereTheStateSays)
{
    const IcdFlowCase& c = GetParam();
    EXPECT_EQ(ImportCDROMNext(c.State), c.Next);
    EXPECT_EQ(ImportCDROMPrev(c.State), c.Prev);
}

// A step built from nothing has to mean no move, since the rows compare against it wherever a
// button leads nowhere.
constexpr TImportCDROMStep IcdStay{};
constexpr TImportCDROMStep IcdGo(int aPage) { return {TIcdKind::Go, aPage}; }

// Rows come in pairs that differ in one value: from pgTrackFormat with 3 tracks, Prev gives
// pgServer without matches and pgResults with them. A count of -1 and one of 0 both end in
// NoTracks, and NoTracks and Close carry the current page. The row names become test names, so
// they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, IcdPageFlow,
    testing::Values(
        IcdFlowCase{"NoDrivesGoesOnToTheEmptyDriveList", {pgErrorNoDrives}, IcdGo(pgSelectDrive), IcdStay},
        IcdFlowCase{"NoDiscSaysSo", {pgSelectDrive, false, -1}, {TIcdKind::NoTracks, pgSelectDrive}, IcdStay},
        IcdFlowCase{"DiscWithoutTracksSaysSo", {pgSelectDrive, false, 0}, {TIcdKind::NoTracks, pgSelectDrive}, IcdStay},
        IcdFlowCase{"DiscGoesToTheServer", {pgSelectDrive, false, 3}, IcdGo(pgServer), IcdStay},
        IcdFlowCase{
            "MatchesAreRead", {pgServer, false, 3, true}, {TIcdKind::ReadMatch, pgResults}, IcdGo(pgSelectDrive)},
        IcdFlowCase{"NoMatchesSkipTheResults", {pgServer, false, 3, false}, IcdGo(pgTrackFormat), IcdGo(pgSelectDrive)},
        IcdFlowCase{"BackWithoutMatchesSkipsTheResults",
                    {pgTrackFormat, false, 3, false},
                    IcdGo(pgSelectMode),
                    IcdGo(pgServer)},
        IcdFlowCase{
            "BackWithMatchesShowsTheResults", {pgTrackFormat, false, 3, true}, IcdGo(pgSelectMode), IcdGo(pgResults)},
        IcdFlowCase{
            "OneTrackSkipsTheTrackPage", {pgSelectMode, false, 3, false, true}, IcdGo(pgOptions), IcdGo(pgTrackFormat)},
        IcdFlowCase{"TracksShowTheTrackPage",
                    {pgSelectMode, false, 3, false, false},
                    IcdGo(pgSelectTrack),
                    IcdGo(pgTrackFormat)},
        IcdFlowCase{"OneTrackBackSkipsTheTrackPage",
                    {pgOptions, false, 3, false, true},
                    {TIcdKind::Close, pgOptions},
                    IcdGo(pgSelectMode)},
        IcdFlowCase{"TracksBackToTheTrackPage",
                    {pgOptions, false, 3, false, false},
                    {TIcdKind::Close, pgOptions},
                    IcdGo(pgSelectTrack)},
        IcdFlowCase{"RunningRequestHoldsThePage", {pgServer, true, 3, true}, IcdStay, IcdStay},
        IcdFlowCase{"RunningReadHoldsTheResults", {pgResults, true, 3, true}, IcdStay, IcdStay}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// One key of [Config] as the file holds it, and what it reads as.
struct IcdConfigCase {
    const char* Line;
    // A predicate instead of an expected value, because the settings checked have different types.
    std::function<bool(const TImportCDROMSettings&)> Reads;
};

TEST(IcdConfig, ValuesOutOfRangeReadAsTheirDefaults)
{
    // Limits are probed from both sides: Output=4 is kept while 5 and -1 fall back to Edit, and
    // Volume=0 is a real value while 101 gives 90. An empty URL line counts as present, so the
    // address handed to Read does not replace it.
    const IcdConfigCase cases[] = {
        {"Drive=-1", [](const auto& s) { return s.Drive == 0; }},
        {"Drive=3", [](const auto& s) { return s.Drive == 3; }},
        {"Port=abc", [](const auto& s) { return s.Port == 80; }},
        {"Port=70000", [](const auto& s) { return s.Port == 80; }},
        {"Port=8080", [](const auto& s) { return s.Port == 8080; }},
        {"Volume=101", [](const auto& s) { return s.Volume == 90; }},
        {"Volume=0", [](const auto& s) { return s.Volume == 0; }},
        {"ConvertChar=4", [](const auto& s) { return s.ConvertChar == TImportCharConversion::FirstUpper; }},
        {"ConvertChar=2", [](const auto& s) { return s.ConvertChar == TImportCharConversion::Upper; }},
        {"Mode=3", [](const auto& s) { return s.Mode == TImportTrackMode::AllTracks; }},
        {"Mode=0", [](const auto& s) { return s.Mode == TImportTrackMode::OneTrack; }},
        {"Output=5", [](const auto& s) { return s.Output == TImportOutputMode::Edit; }},
        {"Output=-1", [](const auto& s) { return s.Output == TImportOutputMode::Edit; }},
        {"Output=4", [](const auto& s) { return s.Output == TImportOutputMode::Playback; }},
        {"FormatDefault=0", [](const auto& s) { return s.NameFormat() == "%N %A %T"; }},
        {"URL=", [](const auto& s) { return s.URL.empty(); }},
    };
    TTempDir dir;
    // Each round overwrites the same file and opens it with a new object, so a row sees its own
    // key and nothing of the row before.
    for (const IcdConfigCase& c : cases) {
        WriteFileBytes(dir.File("cddb.ini"), std::string("[Config]\n") + c.Line + "\n");
        TCacheIniFile ini(dir.File("cddb.ini"));
        EXPECT_TRUE(c.Reads(TImportCDROMConfig(ini).Read("http://default/cddb.cgi"))) << c.Line;
    }
    // This file was never written, so what is read here is the defaults alone, with the URL taken
    // from the argument.
    TCacheIniFile missing(dir.File("none.ini"));
    const TImportCDROMSettings defaults = TImportCDROMConfig(missing).Read("http://default/cddb.cgi");
    EXPECT_EQ(defaults.URL, "http://default/cddb.cgi");
    EXPECT_EQ(defaults.NameFormat(), "%N %A %T");
    EXPECT_EQ(defaults.ConvertChar, TImportCharConversion::FirstUpper);
    EXPECT_TRUE(defaults.SubDir);
}

TEST(IcdConfig, WritesOnlyWhileWritingAndSeedsANewFile)
{
    TTempDir dir;
    const std::string file = dir.File("cddb.ini");
    {
        // Both objects are gone at the end of this block, before the file's text is read and
        // compared.
        TCacheIniFile ini(file);
        TImportCDROMConfig config(ini);
        // Seeding comes before SetWriting(true), yet its URL is in the expected text: it does not
        // wait for that switch.
        config.SeedServerSettings("http://default/cddb.cgi");
        config.WriteDrive(2);   // still loading: not written
        config.SetWriting(true);
        // Stored trimmed and with upper-case placeholders, as %T - %N; it differs from the default
        // format, so FormatDefault becomes 0.
        config.WriteFormat("  %t - %n ");
    }
    std::string text = ReadFileBytes(file);
    // Carriage returns are dropped so that the comparison holds with either line ending.
    std::erase(text, '\r');
    EXPECT_EQ(text,
              "[Config]\nURL=http://default/cddb.cgi\nProxy=\nPort=80\nMode=2\nFormat=%T - %N\nFormatDefault=0\n\n");
    TCacheIniFile ini(file);
    TImportCDROMConfig config(ini);
    config.SeedServerSettings("http://other/");   // the file exists: nothing is seeded
    config.SetWriting(true);
    // The default format in lower case is still recognised as the default, which turns
    // FormatDefault back on.
    config.WriteFormat("%n %a %t");
    EXPECT_EQ(config.Read({}).URL, "http://default/cddb.cgi");
    EXPECT_TRUE(config.Read({}).FormatDefault);
    config.DeleteServerSettings();
    EXPECT_EQ(config.Read("http://fallback/").URL, "http://fallback/");
}

}   // namespace
