/*
 * Runs a table of addresses through two checks: whether a text counts as a stream address at all,
 * and whether that address may be used. The two differ on purpose, since an http address with
 * quotes, control characters or no server is still a stream but is refused. Local paths and other
 * schemes fail both.
 */
#include "foundation/StreamUrl.h"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* Name;
    std::string Url;
    bool Stream;   // opened as a stream rather than a file
    bool Acceptable;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const UrlCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StreamUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(StreamUrl, OnlyPlainWebAddressesAreAccepted)
{
    const UrlCase& c = GetParam();
    EXPECT_EQ(IsStreamAddress(c.Url), c.Stream);
    std::string why;
    EXPECT_EQ(StreamUrlAcceptable(c.Url, why), c.Acceptable);
    // A reason must be given exactly when the address is refused.
    EXPECT_EQ(why.empty(), c.Acceptable) << why;
}

// NulByte passes its length of 12, or the string would end before the NUL. The last argument turns
// each case's name into the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Table, StreamUrl,
                         testing::Values(UrlCase{"Http", "http://radio.example:8000/live.mp3?x=1&y=%20#a", true, true},
                                         UrlCase{"HttpsInCapitals", "HTTPS://[::1]/a.mp3", true, true},
                                         UrlCase{"ShellQuotes", "http://h/a.mp3\"; touch /tmp/x; \"", true, false},
                                         UrlCase{"Backquote", "http://h/`id`", true, false},
                                         UrlCase{"LineBreak", "http://h/a\nb", true, false},
                                         UrlCase{"NulByte", std::string("http://h/a\0b", 12), true, false},
                                         UrlCase{"Delete", "http://h/a\x7f", true, false},
                                         UrlCase{"NotAscii", "http://h/\xc3\xa4.mp3", true, false},
                                         UrlCase{"NoServer", "http:///etc/passwd", true, false},
                                         UrlCase{"SchemeOnly", "https://", true, false},
                                         UrlCase{"File", "file:///etc/passwd", false, false},
                                         UrlCase{"Ftp", "ftp://h/a.mp3", false, false},
                                         UrlCase{"Option", "-http://h/a.mp3", false, false},
                                         UrlCase{"LocalPath", "/home/u/http://x.mp3", false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
