// The stream reader program on its own: the files it leaves for each kind of answer.
#include "audiofiles/WavLoadStream.h"
#include "foundation/ArvCfg.h"
#include "support/Patience.h"
#include "support/StreamTestServer.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The default of -1 stands for a reader that did not end by itself in time or crashed; no case
// expects it, so such a run fails the exit code check.
struct TReaderRun {
    int ExitCode = -1;
    std::string Err;
};

// Runs the reader beside the tests on Url, letting the server work while it runs.
TReaderRun RunReader(const QStringList& aArguments)
{
    QProcess reader;
    reader.start(QString::fromStdString((fs::path(RunningProgramFile()).parent_path() / StreamReaderName).string()),
                 aArguments);
    // Waiting this way keeps the event loop turning, which the test server in this process needs
    // to answer; a blocking wait would leave the reader without its data.
    const bool ended = QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, PatienceMs);
    if (!ended || reader.exitStatus() != QProcess::NormalExit)
        return {};
    return {reader.exitCode(), reader.readAllStandardError().toStdString()};
}

// Multiples of 7 alone would repeat after 256 bytes. The i / 251 term shifts the pattern, so byte
// 0 is 0 but byte 256 is 1, and a block lost or written twice shows in the comparison.
QByteArray Body()
{
    QByteArray body(20000, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 + i / 251);
    return body;
}

// One answer of the server and what the reader must leave behind. An empty Reason matches any
// error output.
struct AnswerCase {
    const char* Name;
    TStreamServe Serve;
    int ExitCode;
    int64_t DataBytes;   // the body's first bytes the data file holds
    bool SizeFile;       // holds the body's length
    bool FinishFile;
    const char* Reason;   // in the error output
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const AnswerCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class StreamReaderAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(StreamReaderAnswer, LeavesTheFilesOfTheContract)
{
    const AnswerCase& c = GetParam();
    const TTempDir dir;
    TStreamTestServer server(c.Serve);
    const std::string data = dir.File("d.tmp"), finish = dir.File("f.tmp"), size = dir.File("s.tmp");
    const TReaderRun run = RunReader(
        {server.Url(), QString::fromStdString(data), QString::fromStdString(finish), QString::fromStdString(size)});
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFileBytes(data), c.Serve.Body.left(c.DataBytes).toStdString());
    EXPECT_EQ(fs::exists(size), c.SizeFile);
    if (c.SizeFile) {
        EXPECT_EQ(ReadFileBytes(size), std::to_string(c.Serve.Body.size()) + "\n");
    }
    EXPECT_EQ(fs::exists(finish), c.FinishFile);
    if (c.FinishFile) {
        EXPECT_EQ(ReadFileBytes(finish), "");
    }
    // The data file is there in every case, even empty after a 404; the two flags add 0 or 1 each.
    // CutShort thus leaves two files: 7000 bytes of data and a size file that still says 20000.
    EXPECT_EQ(FileNamesIn(dir.Path()).size(), size_t(1 + c.SizeFile + c.FinishFile)) << "nothing else is left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamReaderAnswer,
    testing::Values(AnswerCase{"WholeWithLength", {Body(), true, 200, -1, -1}, 0, 20000, true, true, ""},
                    AnswerCase{"WholeInChunks", {Body(), false, 200, -1, -1}, 0, 20000, false, true, ""},
                    AnswerCase{"CutShort", {Body(), true, 200, -1, 7000}, 1, 7000, true, false, "closed"},
                    AnswerCase{"NotFound", {"no such stream", true, 404, -1, -1}, 1, 0, false, false, "404"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StreamReader, RefusesAddressesAndArgumentsBeforeTouchingAnyFile)
{
    const TTempDir dir;
    const QString data = QString::fromStdString(dir.File("d.tmp"));
    // A URL with a quote and shell text in it, a scheme other than http, and two arguments where
    // four are needed. Exit code 2 tells these refusals from a transfer that failed, which gives
    // 1.
    const QStringList refused[] = {
        {"http://127.0.0.1:1/a.mp3\"; touch injected; \"", data, data + ".f", data + ".s"},
        {"file:///etc/passwd", data, data + ".f", data + ".s"},
        {"http://127.0.0.1:1/a.mp3", data},
    };
    for (const QStringList& arguments : refused) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TReaderRun run = RunReader(arguments);
        EXPECT_EQ(run.ExitCode, 2) << run.Err;
        EXPECT_FALSE(run.Err.empty());
    }
    EXPECT_TRUE(FileNamesIn(dir.Path()).empty());
}

}   // namespace
