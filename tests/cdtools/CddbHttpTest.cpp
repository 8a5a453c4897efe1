// The CDDB client: disc ids against libdiscid, the reply parsers, and whole requests to a server
// on the loopback (the query string as it arrives, the CDDB codes, and a server that fails,
// stalls, cuts or refuses); split values joined as the CDDB::File reader joins them.
#include "cdtools/CddbHttp.h"

#include "support/Python.h"
#include "support/StreamTestServer.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace {

// Checks the CDDB client from its plain functions up to whole requests. Tables of cases cover the
// disc id, the year and the reply parsers without any network; the loopback tests then run
// TCDDBhttp against a local server and look at both the request that arrived and the result the
// client keeps. These go through CddbRun, which starts a request and lets the Qt event loop run
// until Finished comes. Where libdiscid or perl's CDDB::File is installed, it serves as an
// independent judge; otherwise that comparison is skipped.
struct CddbTocCase {
    const char* Name;
    // Track starts in sectors, 75 to the second, counted with the 150 sectors that precede the
    // first track on a usual disc.
    std::vector<int> Offsets;
    int LeadOut;
    // The id holds a checksum, the length in seconds and the track count. For {150, 20000} and
    // 40000 the tracks start at 2 s and 266 s, whose digits add up to 2 + 14 = 0x10; 533 - 2 = 531
    // s is 0x0213; two tracks give 02, together 0x10021302.
    uint32_t Id;
};

// GoogleTest finds this by its name and shows the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const CddbTocCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class CddbDiscIds : public testing::TestWithParam<CddbTocCase> {};

TEST_P(CddbDiscIds, EqualLibdiscid)
{
    const CddbTocCase& c = GetParam();
    const int n = int(c.Offsets.size());
    // Compared with the table before the tool is looked for, so the ids are checked even where the
    // rest is skipped.
    EXPECT_EQ(CddbDiscIdText(CddbDiscId(n, c.Offsets, c.LeadOut)), CddbDiscIdText(c.Id));
    const std::string python = PythonWith("libdiscid");
    if (python.empty())
        GTEST_SKIP() << "no python3 with libdiscid (python3-libdiscid) to compare with";
    // The list keeps a comma after its last number, which Python accepts.
    std::string offsets;
    for (const int o : c.Offsets)
        offsets += std::to_string(o) + ",";
    const TToolResult r =
        RunTool(python, {"-c", "import libdiscid; print(libdiscid.put(1, " + std::to_string(n) + ", " +
                                   std::to_string(c.LeadOut) + ", [" + offsets + "]).freedb_id.upper())"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, CddbDiscIdText(c.Id) + "\n");
}

// The last argument turns Name into part of the test's name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tocs, CddbDiscIds,
    testing::Values(CddbTocCase{"TwoTracks", {150, 20000}, 40000, 0x10021302},
                    CddbTocCase{"LibdiscidsTwentyTwoTracks",
                                {150,    9700,   25887,  39297,  53795,  63735,  77517,  94877,
                                 107270, 123552, 135522, 148422, 161197, 174790, 192022, 205545,
                                 218010, 228700, 239590, 255470, 266932, 288750},
                                303602,
                                0x370fce16},
                    // 10000 div 75 - 182 div 75 = 131 s, where the seconds of the difference are 130.
                    CddbTocCase{"FirstTrackLateInItsSecond", {182}, 10000, 0x02008301}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CddbYear, FromTheExtendedData)
{
    // The key is found in any case and anywhere in the text, and the number must follow it: 17
    // stands before YEAR and is passed over. A number with a comma attached, or one too large for
    // an int, gives 0.
    const std::pair<const char*, int> rows[] = {
        {"JAHR: 1987 Live", 1987},
        {"year 2001", 2001},
        {"ID3G: 17 YEAR: 1999", 1999},
        {"YEAR: none at all", 0},
        {"YEAR", 0},
        {"no year here", 0},
        {"YEAR: 1987, remastered", 0},
        {"YEAR 99999999999", 0},
    };
    for (const auto& [extd, year] : rows) {
        TCDDBhttpInfo info;
        info.Extd = extd;
        EXPECT_EQ(CddbGetYear(info), year) << extd;
    }
}

struct CddbQueryCase {
    const char* Name;
    const char* Reply;
    // What CddbQueryItems returns: whether the reply arrived whole, not whether it has matches. A
    // 202 or even a proxy's HTML page is true with no items; a list without its closing dot is
    // false.
    bool Complete;
    std::vector<std::string> Items;
};

void PrintTo(const CddbQueryCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class CddbQueryReplies : public testing::TestWithParam<CddbQueryCase> {};

TEST_P(CddbQueryReplies, GiveTheirMatches)
{
    const CddbQueryCase& c = GetParam();
    // Starts with an old item, so a parser that only appended to the list, or left it alone on
    // failure, would be caught.
    std::vector<std::string> items{"left over"};
    EXPECT_EQ(CddbQueryItems(CddbDocumentLines(c.Reply), items), c.Complete);
    EXPECT_EQ(items, c.Items);
}

// The cases also fix the trimming: blanks at the end of a line and a tab before a match are
// dropped, lines may end in a bare line feed, and text after the closing dot is ignored.
INSTANTIATE_TEST_SUITE_P(
    Codes, CddbQueryReplies,
    testing::Values(
        CddbQueryCase{"ExactMatch", "200 rock 10021302 Artist / Title  \r\n", true, {"rock 10021302 Artist / Title"}},
        CddbQueryCase{
            "InexactMatches",
            "211 Found inexact matches, list follows\r\nrock 10021302 A / B\r\n\tjazz 10021303 C / D\r\n.\r\n",
            true,
            {"rock 10021302 A / B", "jazz 10021303 C / D"}},
        CddbQueryCase{"ExactMatches",
                      "210 Found exact matches\nrock 10021302 A / B\n.\nafter 1 2\n",
                      true,
                      {"rock 10021302 A / B"}},
        CddbQueryCase{"NoMatch", "202 No match for disc ID 10021302.\r\n", true, {}},
        CddbQueryCase{"EntryNotFound", "401 rock 10021302 No such CD entry in database.\r\n", true, {}},
        CddbQueryCase{"ListWithoutItsEnd", "211 Found inexact matches\r\nrock 10021302 A / B\r\n", false, {}},
        CddbQueryCase{"NoCode", "<html>proxy error</html>\r\n", true, {}},
        CddbQueryCase{"CodeWithoutBlank", "200\r\n", true, {}}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CddbRead, KeysCommentsAndEscapes)
{
    // Keys match in any case and with blanks round the equals sign; the escapes for tab and line
    // feed become blanks, a doubled backslash becomes one, and an unknown escape stays as it is.
    // The literal is broken after \x01 because the C of Ctrl is a hex digit and would be read into
    // the escape.
    std::string reply = "210 rock 10021302 CD database entry follows\r\n# xmcd\r\n#\r\n#  Disc length: 533\r\n"
                        "DISCID=10021302\r\ndtitle = Artist / Title\r\nTTITLE0=One\\tTwo\\nThree \\\\ Four\\x\r\n"
                        "TTITLE1=\x01"
                        "Ctrl\r\nTTITLE3=Kept\r\nTTITLE3= Joined\r\nTTITLE100=Beyond\r\nTTITLEx=Odd\r\n"
                        "TTITLE05=Padded\r\nEXTD=YEAR: 1987\r\n";
    // With the three comments at the top this makes 113, of which the first 100 are kept. The last
    // kept one is therefore number 96 of this loop, 3 + 96 being index 99.
    for (int i = 0; i < 110; ++i)
        reply += "# comment " + std::to_string(i) + "\r\n";
    // 120 characters, of which 99 are expected to remain.
    reply += "TTITLE2=" + std::string(120, 'x') + "\r\n.\r\n";
    TCDDBhttpInfo info;
    ASSERT_TRUE(CddbReadInfo(reply, info));
    EXPECT_EQ(info.DTitle, "Artist / Title");
    EXPECT_EQ(info.TrackTitles[0], "One Two Three \\ Four\\x");
    EXPECT_EQ(info.TrackTitles[1], "Ctrl");
    EXPECT_EQ(info.TrackTitles[2], std::string(99, 'x'));
    EXPECT_EQ(info.TrackTitles[3], "Kept Joined");
    EXPECT_EQ(info.TrackTitles[5], "") << "TTITLE05 is no key of the protocol";
    for (size_t n = 6; n < info.TrackTitles.size(); ++n)
        EXPECT_EQ(info.TrackTitles[n], "") << n;
    EXPECT_EQ(CddbGetYear(info), 1987);
    ASSERT_EQ(info.Comments.size(), 100u);
    EXPECT_EQ(info.Comments[0], "xmcd");
    EXPECT_EQ(info.Comments[1], "") << "a lone # is an empty comment and counts";
    EXPECT_EQ(info.Comments[2], "Disc length: 533");
    EXPECT_EQ(info.Comments[99], "comment 96");

    // The same info is passed again: a reply cut before its dot must fail and also clear the title
    // left by the reply before.
    EXPECT_FALSE(CddbReadInfo("210 rock 10021302 CD database entry follows\r\nDTITLE=Cut\r\n", info));
    EXPECT_EQ(info.DTitle, "");
    // A refusal by the server is still a whole reply, so the result is true and the entry empty.
    EXPECT_TRUE(CddbReadInfo("401 rock 10021302 No such CD entry in database.\r\n", info));
    EXPECT_EQ(info.DTitle, "");
}

TEST(CddbRead, RefusesServerTextThatWouldChangeTheCommand)
{
    EXPECT_EQ(CddbReadCommand("rock", "0a1b2c3d"), "cmd=cddb+read+rock+0A1B2C3D");
    // Category and id come out of a server's reply and go into the next query string, so anything
    // that could add a parameter there yields an empty command. A category with a capital, an
    // empty one and one of 21 characters are refused, as is an id that is not exactly eight hex
    // digits.
    for (const auto& [category, id] :
         std::vector<std::pair<std::string, std::string>>{{"rock&cmd=x", "10021302"},
                                                          {"Rock", "10021302"},
                                                          {"", "10021302"},
                                                          {std::string(21, 'a'), "10021302"},
                                                          {"rock", "1002130"},
                                                          {"rock", "1002130g"},
                                                          {"rock", "10021302+"}})
        EXPECT_EQ(CddbReadCommand(category, id), "") << category << " " << id;
}

// Runs one request of the client to the end and gives what Finished said; none when it did not
// come within 10 s.
std::optional<bool> CddbRun(TCDDBhttp& aClient, const std::function<bool()>& aStart)
{
    // Three outcomes are kept apart: true and false are what Finished said, empty means that it
    // never came.
    std::optional<bool> result;
    // Connected before the start, so that a Finished sent while aStart still runs is not lost.
    const QMetaObject::Connection c =
        QObject::connect(&aClient, &TCDDBhttp::Finished, [&](bool aReceived) { result = aReceived; });
    // A start that returns false has sent nothing, so there is nothing to wait for.
    if (aStart() && !QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        ADD_FAILURE() << "the request did not finish";
    // The slot writes to a local variable by reference; left connected, a later request of the
    // same client would write to a dead one.
    QObject::disconnect(c);
    return result;
}

const std::vector<int> CddbTwoTracks{150, 20000};

TEST(CddbLoopback, QueryStringAsTheServerReceivesIt)
{
    TStreamTestServer server({"200 rock 10021302 Artist / Title\r\n"});
    TCDDBhttp client;
    client.URL = server.Url();
    EXPECT_EQ(CddbRun(client, [&] { return client.CddbQuery(2, CddbTwoTracks, false, 40000); }), true);
    EXPECT_EQ(client.Items(), std::vector<std::string>{"rock 10021302 Artist / Title"});
    EXPECT_EQ(client.Document(), std::vector<std::string>{"200 rock 10021302 Artist / Title"});

    client.UserName = "a b+c&d=e";
    client.HostName = "host name";
    client.ProtocolLevel = 6;
    // With the third argument true the query carries the id 00000001 in place of the computed one;
    // offsets and length stay the same.
    EXPECT_EQ(CddbRun(client, [&] { return client.CddbQuery(2, CddbTwoTracks, true, 40000); }), true);
    EXPECT_EQ(CddbRun(client, [&] { return client.CddbRead("rock", "10021302"); }), true);
    // The plus signs separate the words of a command, so blanks and plus signs inside the user's
    // values arrive as %20 and %2B. The 533 is the lead-out in seconds, 40000 div 75.
    const QList<QByteArray> expected{
        "/stream.mp3?cmd=cddb+query+10021302+2+150+20000+533&hello=user+localhost+cda+1.0&proto=1",
        "/stream.mp3?cmd=cddb+query+00000001+2+150+20000+533&hello=a%20b%2Bc%26d%3De+host%20name+cda+1.0&proto=6",
        "/stream.mp3?cmd=cddb+read+rock+10021302&hello=a%20b%2Bc%26d%3De+host%20name+cda+1.0&proto=6"};
    EXPECT_EQ(server.Requests(), expected);

    // Refused before anything is sent, with no Finished.
    EXPECT_EQ(CddbRun(client, [&] { return client.CddbRead("rock&cmd=x", "10021302"); }), std::nullopt);
    EXPECT_EQ(CddbRun(client, [&] { return client.CddbQuery(0, {}, false, 40000); }), std::nullopt);
    EXPECT_EQ(server.Requests().size(), 3);
}

TEST(CddbLoopback, GoesThroughTheProxyOfTheSettings)
{
    TStreamTestServer proxy({"202 No match for disc ID 10021302.\r\n"});
    TCDDBhttp client;
    // Names under .invalid never resolve, so an answer can only have come by way of the proxy.
    client.URL = "http://cddb.invalid/~cddb/cddb.cgi";
    client.Proxy = "127.0.0.1";
    client.ProxyPort = QUrl(proxy.Url()).port();
    EXPECT_EQ(CddbRun(client, [&] { return client.CddbQuery(2, CddbTwoTracks, false, 40000); }), true);
    EXPECT_TRUE(client.Items().empty());
    ASSERT_EQ(proxy.Requests().size(), 1);
    // A proxy is sent the whole address, not just the path, which shows that the client treated
    // the local server as one.
    EXPECT_TRUE(proxy.Requests()[0].startsWith("http://cddb.invalid/~cddb/cddb.cgi?cmd=cddb+query+10021302+2+"))
        << proxy.Requests()[0].toStdString();
}

TEST(CddbLoopback, RepliesDecodeByProtocolLevel)
{
    // The same title in two encodings: level 5 is read as Latin-1, where é is the byte E9, and
    // level 6 as UTF-8, where it is C3 A9. Both must end up as UTF-8 in the info.
    TStreamTestServer latin1({"210 rock 10021302 entry\r\nDTITLE=Caf\xe9\r\n.\r\n"});
    TStreamTestServer utf8({"210 rock 10021302 entry\r\nDTITLE=Caf\xc3\xa9\r\n.\r\n"});
    TCDDBhttp client;
    client.URL = latin1.Url();
    client.ProtocolLevel = 5;
    ASSERT_EQ(CddbRun(client, [&] { return client.CddbRead("rock", "10021302"); }), true);
    EXPECT_EQ(client.Info().DTitle, "Caf\xc3\xa9");
    client.URL = utf8.Url();
    client.ProtocolLevel = 6;
    ASSERT_EQ(CddbRun(client, [&] { return client.CddbRead("rock", "10021302"); }), true);
    EXPECT_EQ(client.Info().DTitle, "Caf\xc3\xa9");
}

// How the transport ends: served as given, or the serve's hold released never.
struct CddbTransportCase {
    const char* Name;
    TStreamServe Serve;
    bool Refused = false;
    // The request is cancelled once the server has seen it, so the abort meets a request under way
    // and not one still unsent.
    bool Abort = false;
};

void PrintTo(const CddbTransportCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class CddbTransportFailures : public testing::TestWithParam<CddbTransportCase> {};

TEST_P(CddbTransportFailures, EndFalseWithoutItems)
{
    const CddbTransportCase& c = GetParam();
    TStreamTestServer server(c.Serve);
    TCDDBhttp client;
    client.URL = c.Refused ? TStreamTestServer::RefusingUrl() : server.Url();
    // Far below the 10 s of CddbRun, so a stalled server ends in the client's own timeout and not
    // in a failure of the helper.
    client.Timeout = 300;
    const std::optional<bool> result = CddbRun(client, [&] {
        const bool started = client.CddbQuery(2, CddbTwoTracks, false, 40000);
        if (c.Abort) {
            if (!QTest::qWaitFor([&] { return !server.Requests().isEmpty(); }, 5000))
                ADD_FAILURE() << "the server saw no request";
            client.CddbAbort();
        }
        return started;
    });
    // An empty result would not equal false: every failure must still be announced by Finished.
    EXPECT_EQ(result, false);
    EXPECT_TRUE(client.Items().empty());
    EXPECT_FALSE(client.Running());
}

const QByteArray CddbListReply = "211 Found inexact matches\r\nrock 10021302 A / B\r\n.\r\n";

// The first line of the list reply is 27 bytes long, so the stall comes right after it; 40 bytes
// end inside the match line. Without an announced length only the missing dot tells that a list
// was cut. The reply with status 500 has a perfect body, so the status alone must fail it.
INSTANTIATE_TEST_SUITE_P(
    Ends, CddbTransportFailures,
    testing::Values(CddbTransportCase{"HttpStatus500", {CddbListReply, true, 500}},
                    CddbTransportCase{"EmptyBody", {QByteArray()}},
                    CddbTransportCase{"StallAfterTheFirstLine", {CddbListReply, true, 200, 27}},
                    CddbTransportCase{"CutBeforeTheAnnouncedEnd", {CddbListReply, true, 200, -1, 40}},
                    CddbTransportCase{"CutListWithoutLength", {CddbListReply, false, 200, -1, 40}},
                    CddbTransportCase{"LargerThanOneMegabyte",
                                      {"211 Found\r\n" + QByteArray(TCDDBhttp::MaxReplyBytes, 'x') + "\r\n.\r\n", true,
                                       200, -1, -1, 1 << 16}},
                    CddbTransportCase{"Refused", {CddbListReply}, true},
                    CddbTransportCase{"Aborted", {CddbListReply, true, 200, 0}, false, true}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(CddbLoopback, SplitValuesJoinAsCddbFileJoinsThem)
{
    ARV_SKIP_UNLESS_TOOLS("perl");
    if (RunTool("perl", {"-MCDDB::File", "-e", "1"}).ExitCode != 0)
        GTEST_SKIP() << "perl's CDDB::File (libcddb-file-perl) is not installed";
    // A server splits long values at any character, blanks at either end of a piece included.
    const std::string entry = "# xmcd\n#\n# Track frame offsets:\n#\t150\n#\t20000\n#\n# Disc length: 533 seconds\n#\n"
                              "DISCID=10021302\nDTITLE=A long artist name / \nDTITLE=and its title\n"
                              "TTITLE0=Split in the mid\nTTITLE0=dle of a word\nTTITLE1=Ends on a blank \n"
                              "TTITLE1= and starts on one\nEXTD=YEAR: 19\nEXTD=87\nPLAYORDER=\n";
    const TTempDir dir;
    const std::string file = dir.File("rock-10021302");
    WriteFileBytes(file, entry);
    // The values are joined with NUL, which none of them contains, so blanks at their ends survive
    // the comparison.
    const TToolResult perl =
        RunTool("perl", {"-MCDDB::File", "-e",
                         "my $d = CDDB::File->new($ARGV[0]); print join(\"\\0\", $d->_title_line, $d->extd, "
                         "map { $_->{_tline} } $d->tracks)",
                         file});
    ASSERT_EQ(perl.ExitCode, 0) << perl.Err;

    // The server's reply is the same entry that perl reads from the file, between the status line
    // and the closing dot.
    TStreamTestServer server(
        {QByteArray::fromStdString("210 rock 10021302 CD database entry follows\n" + entry + ".\n")});
    TCDDBhttp client;
    client.URL = server.Url();
    ASSERT_EQ(CddbRun(client, [&] { return client.CddbRead("rock", "10021302"); }), true);
    const TCDDBhttpInfo& info = client.Info();
    const std::string ours = info.DTitle + '\0' + info.Extd + '\0' + info.TrackTitles[0] + '\0' + info.TrackTitles[1];
    EXPECT_EQ(ours, perl.Out);
    EXPECT_EQ(info.TrackTitles[1], "Ends on a blank  and starts on one");
    // The year is split into 19 and 87, so it is found only if the pieces are joined before the
    // search.
    EXPECT_EQ(CddbGetYear(info), 1987);
}

}   // namespace
