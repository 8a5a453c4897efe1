// The addresses the Open HTTP command takes: a web address with a server, in either scheme and
// any case, and nothing a reader program could take for something else.
#include "mainwindow/MainStream.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* Name;
    const char* Url;
    bool Accepted;
};

// GoogleTest finds this overload by argument lookup and prints the name for a parameter. Without
// it a failure would show the struct as raw bytes.
void PrintTo(const AddressCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class HttpStreamAddress : public testing::TestWithParam<AddressCase> {};

// The text goes through fromUtf8, so the row with bytes above 127 reaches the check as one real
// non-ASCII letter.
TEST_P(HttpStreamAddress, IsTakenOnlyWithAServerAndPlainCharacters)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(HttpStreamAddressAccepted(QString::fromUtf8(c.Url)), c.Accepted) << c.Url;
}

// Each row runs as a test of its own, and the last lambda makes its Name the end of the test's
// name. Names must therefore be unique and hold just letters, digits or underscores. The NotAscii
// literal is split after \xa4 because a hex escape takes in every hex digit that follows, and the
// d of "dio" is one.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpStreamAddress,
    testing::Values(AddressCase{"Http", "http://radio.example/live.mp3", true},
                    AddressCase{"HttpsWithPortInCapitals", "HTTPS://Radio.Example:8443/Live?x=1", true},
                    AddressCase{"Loopback", "http://127.0.0.1:8000/stream.mp3", true},
                    AddressCase{"SchemeAlone", "http://", false},
                    AddressCase{"NoServerBeforeThePath", "http:///live.mp3", false},
                    AddressCase{"PortWithoutServer", "http://:8000/live.mp3", false},
                    AddressCase{"Blank", "http://radio.example/live stream.mp3", false},
                    AddressCase{"LeadingBlank", " http://radio.example/", false},
                    AddressCase{"Tab", "http://radio.example/\tlive", false},
                    AddressCase{"LineBreak", "http://radio.example/\nlive", false},
                    AddressCase{"Quote", "http://radio.example/\"live\"", false},
                    AddressCase{"NotAscii",
                                "http://r\xc3\xa4"
                                "dio.example/",
                                false},
                    AddressCase{"Ftp", "ftp://x", false}, AddressCase{"FileName", "/home/user/live.mp3", false},
                    AddressCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
