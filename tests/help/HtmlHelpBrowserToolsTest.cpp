/*
 * Checks the helpers that turn paths into file URLs and back, list files by pattern and build a
 * message page. Python's pathlib and urllib serve as the reference for escaping and decoding, so
 * the expected strings need not be worked out by hand. Where the helpers go further than Python,
 * fixed strings state the result. The same list of awkward paths feeds the comparison and the
 * round trip.
 */
#include "help/HtmlHelpBrowserTools.h"

#include "support/TestEnv.h"
#include "support/Python.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// getline drops the line ends, and a final one adds no empty line, so the page tests don't show
// whether the page ends with a line end.
std::vector<std::string> Lines(const std::string& aText)
{
    std::vector<std::string> lines;
    std::istringstream in(aText);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each path is absolute, because as_uri raises an error for a relative one. A "%", "#" or "?" in a
// file name must be escaped, or the URL would be read as having an escape, an anchor or a query
// there.
const std::vector<std::string> Paths = {
    "/usr/share/aurivestra/Help01/helpcontent.htm",
    "/home/user/My Help/Über uns.htm",
    "/tmp/100% sure/a#b?c.htm",
    "/opt/C:/odd:name;x=1&y.htm",
    "/tmp/~user/file-name_1.2.htm",
};

TEST(FileNameToURL, AgreesWithPathlib)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    const std::vector<std::string> python = PythonForEach("pathlib", "pathlib.PurePosixPath(t).as_uri()", Paths);
    // Stops here on a short answer, since the loop would read past the end of python.
    ASSERT_EQ(python.size(), Paths.size());
    for (size_t i = 0; i < Paths.size(); ++i)
        EXPECT_EQ(FileNameToURL(Paths[i]), python[i]) << Paths[i];
}

// Where we differ from pathlib: a relative path is made absolute against the current folder
// (pathlib refuses it), "." and ".." are resolved, and a folder keeps its trailing "/".
TEST(FileNameToURL, ExpandsRelativePathsAndKeepsAFoldersSlash)
{
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(FileNameToURL("Help01/page.htm"), FileNameToURL(cwd + "/Help01/page.htm"));
    EXPECT_EQ(FileNameToURL("/a/b/../c/./d.htm"), "file:///a/c/d.htm");
    EXPECT_EQ(FileNameToURL("/a/Help01/"), "file:///a/Help01/");
    // JoinURL leaves the "#" of its second argument as the start of an anchor, while FileNameToURL
    // escapes one in a path.
    EXPECT_EQ(JoinURL("/a/Help01/", "play.htm#loop"), "file:///a/Help01/play.htm#loop");
}

TEST(URLToFileName, GivesBackThePathOfEveryURL)
{
    for (const std::string& path : Paths)
        EXPECT_EQ(URLToFileName(FileNameToURL(path)), path);
    // Only file URLs are decoded, and only when the text begins with one: the web address keeps
    // its %20. An anchor stays on the path, and the host localhost is dropped.
    EXPECT_EQ(URLToFileName("file:///a/My%20Help/play.htm#loop"), "/a/My Help/play.htm#loop");
    EXPECT_EQ(URLToFileName("file://localhost/a/b.htm"), "/a/b.htm");
    EXPECT_EQ(URLToFileName("http://www.example.org/a%20b"), "http://www.example.org/a%20b");
    EXPECT_EQ(URLToFileName("see file:///a"), "see file:///a");
}

TEST(URLToFileName, AgreesWithPythonsDecoding)
{
    ARV_SKIP_UNLESS_TOOLS("python3");
    // Covers hex digits in both cases, an escaped slash, and the malformed %zz and %4, which stay
    // as they are.
    const std::vector<std::string> urls = {"file:///a/%C3%9Cber%20uns.htm", "file:///x/100%25/%7e%2F.htm",
                                           "file:///bad%zz%4.htm"};
    const std::vector<std::string> python = PythonForEach("urllib.parse", "urllib.parse.unquote(t[7:])", urls);
    ASSERT_EQ(python.size(), urls.size());
    for (size_t i = 0; i < urls.size(); ++i)
        EXPECT_EQ(URLToFileName(urls[i]), python[i]) << urls[i];
}

TEST(FilesMatching, MatchesTheNamePatternAsSpelled)
{
    TTempDir dir;
    // Written out of order, so the sorted result below is not just the order of creation.
    for (const char* name : {"b.htm", "a.htm", "c.HTM", "d.html", "e.txt"})
        WriteFileBytes(dir.File(name), "x");
    std::filesystem::create_directory(dir.Path() / "sub.htm");
    EXPECT_EQ(FilesMatching(dir.File("*.htm")), (std::vector<std::string>{dir.File("a.htm"), dir.File("b.htm")}));
    // Finds a.htm, b.htm and d.html. The folder sub.htm is no file, and c.HTM differs in case.
    EXPECT_EQ(FilesMatching(dir.File("*.htm*")).size(), 3u);
    EXPECT_TRUE(FilesMatching(dir.File("missing/*.htm")).empty());
}

TEST(MessagePageHtml, WithoutTitlePrefaceAndBackgroundHasNineLines)
{
    // An empty title, preface or background leaves out its whole element or attribute, not just
    // the text.
    EXPECT_EQ(Lines(MessagePageHtml("Tom & Jerry", "", "", "")),
              (std::vector<std::string>{"<html>", "<head>", "</head>", "<body>",
                                        "<font face=\"Arial,Helvetica\"><font size=+2>", "Tom &amp; Jerry",
                                        "</font></font>", "</body>", "</html>"}));
}

TEST(MessagePageHtml, PutsTitlePrefaceAndBackgroundInPlace)
{
    // The preface comes first in the smaller size, two line breaks follow, and the message itself
    // stays in size +2.
    const std::vector<std::string> lines = Lines(
        MessagePageHtml("MainForm.BtnOk", "Fehler", "Das Hilfethema wurde nicht gefunden.", "file:///a/bkgnd.jpg"));
    EXPECT_EQ(lines, (std::vector<std::string>{"<html>", "<head>", "  <title>Fehler</title>", "</head>",
                                               "<body background=\"file:///a/bkgnd.jpg\" nosave>",
                                               "<font face=\"Arial,Helvetica\"><font size=+0>",
                                               "Das Hilfethema wurde nicht gefunden.", "<br>", "<br>", "</font></font>",
                                               "<font face=\"Arial,Helvetica\"><font size=+2>", "MainForm.BtnOk",
                                               "</font></font>", "</body>", "</html>"}));
}

TEST(MessagePageHtml, IsWellFormedForXmllint)
{
    ARV_SKIP_UNLESS_TOOLS("xmllint");
    TTempDir dir;
    WriteFileBytes(dir.File("message.htm"), MessagePageHtml("<Key> & \"more\"", "Error", "Über", "file:///a/b.jpg"));
    const TToolResult r = RunTool("xmllint", {"--html", "--noout", dir.File("message.htm")});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
}

}   // namespace
