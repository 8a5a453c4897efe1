/*
 * Loads a network stream while it is still arriving. A child process appends the bytes to a data
 * file, a worker thread runs Poll to decode the new bytes into a frame store, and the window
 * thread picks up the results through Sync. Open builds these parts in the order they depend on
 * each other, and Close stops the reader and the thread before it frees what they use. The
 * contents of TFrames are shared under its lock, while the byte counts and the end flag cross
 * threads as atomics. Clones hold the same TFrames, so the frames can outlive the loader that
 * received them.
 */
#include "audiofiles/WavLoadStream.h"

#include "foundation/ArvCfg.h"
#include "foundation/StreamUrl.h"
#include "samplestore/WavTmp.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The steady clock keeps measured intervals right when the system time is changed.
int64_t TickMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string SizeFileOf(const std::string& aStem) { return aStem + "size~.tmp"; }
std::string FinishFileOf(const std::string& aStem) { return aStem + "finish~.tmp"; }
std::string DataFileOf(const std::string& aStem) { return aStem + ".tmp"; }

// The error_code form does not throw; a path that cannot be examined counts as absent.
bool Exists(const std::string& aFile)
{
    std::error_code ec;
    return fs::exists(aFile, ec);
}

// The last line of the reader's error output that holds anything but blanks.
std::string LastLine(const QByteArray& aText)
{
    // Text ending in a newline splits into an empty last piece, so the search runs from the back:
    // "a\nb\n" gives "b".
    const QList<QByteArray> lines = aText.split('\n');
    const auto line =
        std::find_if(lines.rbegin(), lines.rend(), [](const QByteArray& l) { return !l.trimmed().isEmpty(); });
    return line == lines.rend() ? std::string() : line->trimmed().toStdString();
}

// Bytes read from the data file in one poll.
constexpr int64_t PollBytes = 1024;

}   // namespace

std::string MakeStreamTempBase(const std::string& aFolder)
{
    static std::mutex tickLock;
    static uint32_t lastTick = 0;
    for (;;) {
        uint32_t tick = 0;
        {
            const std::lock_guard guard(tickLock);
            // The lock stays held during the sleep, so a second caller waits its turn and then
            // sees the updated lastTick. Without this, two streams opened in the same millisecond
            // would get the same stem.
            while ((tick = uint32_t(TickMs())) == lastTick)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lastTick = tick;
        }
        // The name takes 15 + 8 + 8 + 1 = 32 characters and a terminator, which fits.
        std::array<char, 48> unique{};
        std::snprintf(unique.data(), unique.size(), "~WavLoadStream~%08X%08X~", unsigned(::getpid()), unsigned(tick));
        const std::string stem = (fs::path(aFolder) / unique.data()).string();
        if (!Exists(DataFileOf(stem)) && !Exists(SizeFileOf(stem)) && !Exists(FinishFileOf(stem)))
            return stem;
    }
}

void TStreamRate::Start(int64_t aTickMs)
{
    lastBytes = 0;
    lastTick = aTickMs;
    positive = 0;
    bitrate = 0;
}

void TStreamRate::Measure(int64_t aBytes, int64_t aTickMs)
{
    // An early call changes nothing, so its bytes count towards the next measurement.
    const int64_t elapsed = aTickMs - lastTick;
    if (elapsed < 3000)
        return;
    // Bytes per millisecond times 8 is kbit/s.
    const auto r = int32_t(std::lrint(double(aBytes - lastBytes) / double(elapsed) * 8.0));
    if (r > 0)
        ++positive;
    // The first two measurements with data replace the value; from the third on, each is averaged
    // with the previous result. 48000 bytes in 3000 ms are 128 kbit/s; a following 64 would then
    // give 96.
    bitrate = bitrate != 0 && positive > 2 ? int32_t(std::lrint((r + bitrate) / 2.0)) : r;
    lastBytes = aBytes;
    lastTick = aTickMs;
}

TWavLoadStream::TWavLoadStream()
{
    std::error_code ec;
    StreamTempPath = fs::temp_directory_path(ec).string();
    if (ec)
        StreamTempPath = "/tmp";
    StreamReader = (fs::path(RunningProgramFile()).parent_path() / StreamReaderName).string();
    FBitsPerSample = 16;
}

TWavLoadStream::~TWavLoadStream() { Close(); }

bool TWavLoadStream::Open(const std::string& aUrl)
{
    Close();
    ClearError();
    std::string why;
    if (!StreamUrlAcceptable(aUrl, why))
        return Fail(why);
    FFileName = aUrl;   // failures below name it
    if (::access(StreamReader.c_str(), X_OK) != 0)
        return Fail("the stream reader " + StreamReader + " is missing");
    decoder = NewDecoder(why);
    if (!decoder)
        return Fail(why);

    // Each stream's files live in a folder nobody else can enter or plant names in.
    std::string pattern = (fs::path(StreamTempPath) / "aurivestra-stream-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards. The
    // member folder is set only on success, because RemoveFiles deletes whatever it names.
    if (!::mkdtemp(pattern.data()))
        return Fail("no private folder for the stream can be made in " + StreamTempPath);
    folder = pattern;
    const std::string stem = MakeStreamTempBase(folder);
    dataFile = DataFileOf(stem);
    sizeFile = SizeFileOf(stem);
    finishFile = FinishFileOf(stem);
    // The data file is ours from the start; the reader appends to it.
    const int fd = ::open(dataFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Once fdopen succeeds, the FILE owns the descriptor; it is closed by hand only when fdopen
    // failed.
    if (fd < 0 || !(FStream = TFileStream(::fdopen(fd, "rb")))) {
        if (fd >= 0)
            ::close(fd);
        return Fail("the stream's data file " + dataFile + " cannot be made");
    }
    frames = std::make_shared<TFrames>();
    frames->Store = std::make_unique<TWavTmp>();
    if (!frames->Store->Open({}, nullptr, false))
        return Fail("no memory for the stream's frames");

    reader = std::make_unique<QProcess>();
    reader->setProgram(QString::fromStdString(StreamReader));
    // The reader takes its arguments by position: address, data file, finish file, size file,
    // timeout. The finish file comes before the size file.
    reader->setArguments({QString::fromStdString(aUrl), QString::fromStdString(dataFile),
                          QString::fromStdString(finishFile), QString::fromStdString(sizeFile),
                          QString::number(StreamTimeoutMs)});
    // Standard error is left as a pipe, since RateTimer quotes its last line when the stream
    // breaks off.
    reader->setStandardInputFile(QProcess::nullDevice());
    reader->setStandardOutputFile(QProcess::nullDevice());
    reader->start();
    if (!reader->waitForStarted())
        return Fail("the stream reader " + StreamReader + " cannot be started: " + reader->errorString().toStdString());

    rate.Start(TickMs());
    timer = std::make_unique<QTimer>();
    // With the timer as context object, the connection ends with the timer, and Close destroys
    // that before the loader goes.
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] { RateTimer(); });
    timer->start(500);
    // The thread starts last because Poll uses the decoder, the data file and the frame store
    // without checking that they exist.
    thread = std::make_unique<TWavLoadStreamThread>([this] { return Poll(); });
    return true;
}

void TWavLoadStream::Close()
{
    // The reader first, so that it writes nothing more; then the thread, before what it uses goes.
    StopReader();
    thread.reset();
    timer.reset();
    decoder.reset();
    RemoveFiles();
    // Clones keep reading what arrived.
    frames.reset();
    // Poll writes these counters, so they are cleared after the thread is gone.
    consumed = 0;
    announcedSize = 0;
    readerDone = false;
    readerEnded = false;
    aborted = false;
    rate.Start(0);
    position = 0;
    damage.clear();
    FNumSamples = 0;
    TWavLoad::Close();
}

void TWavLoadStream::StopReader()
{
    if (!reader)
        return;
    // It holds nothing worth keeping: what it wrote is in the data file already.
    reader->kill();
    // kill does not wait for the process to end; the wait keeps it from writing into the folder
    // while Close removes it.
    reader->waitForFinished();
    reader.reset();
}

void TWavLoadStream::RemoveFiles()
{
    // A clone has no folder of its own, so closing it leaves the files of the loading stream
    // alone.
    if (folder.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec)
        SetErrorText("the stream's folder " + folder + " cannot be removed: " + ec.message());
    folder.clear();
    dataFile.clear();
    sizeFile.clear();
    finishFile.clear();
}

bool TWavLoadStream::StreamLoading() const { return thread && !thread->Finished(); }

int TWavLoadStream::StreamLoadingProgress() const
{
    // The atomic is read once, so the test and the division see the same value. 250000 of 1000000
    // bytes give 25.
    const int64_t size = announcedSize;
    return size <= 0 ? 0 : int(std::lrint(double(consumed) / double(size) * 100.0));
}

void TWavLoadStream::ReadSizeFile()
{
    std::ifstream in(sizeFile);
    if (!in)
        return;
    std::string line;
    std::getline(in, line);
    int64_t size = 0;
    try {
        size_t used = 0;
        size = std::stoll(line, &used);
        // used is where the number ended: "5000\r" is accepted, "5000x" counts as unknown. An
        // empty line makes stoll throw and ends as 0 too. While the size is 0, Poll reads the file
        // again at each step.
        if (line.find_first_not_of(" \t\r", used) != std::string::npos || size < 0)
            size = 0;
    } catch (const std::exception&) {
        size = 0;   // an unreadable length counts as unknown
    }
    announcedSize = size;
}

TStreamPoll TWavLoadStream::Poll()
{
    if (announcedSize == 0)
        ReadSizeFile();
    // Read before looking at the file: once the reader ended cleanly, a read that finds nothing
    // means everything is in.
    const bool complete = readerDone;
    std::array<uint8_t, PollBytes> bytes;
    // pread takes its offset from consumed and so bypasses the FILE's buffer and end-of-file
    // state, which would get in the way of a file still growing.
    const ssize_t got = ::pread(fileno(FStream.get()), bytes.data(), bytes.size(), consumed);
    if (got > 0) {
        consumed += got;
        decoder->Write(std::span(bytes.data(), size_t(got)));
    }
    const int64_t size = announcedSize;
    // There are two ways to be whole: the announced size is reached, or the reader ended cleanly
    // and nothing is left to read. With 5000 bytes announced, four full reads give 4096 and a
    // fifth of 904 completes it, without waiting for the finish file. A decoder error rules out
    // both.
    const bool whole =
        got >= 0 && decoder->ErrorText().empty() && ((size > 0 && consumed >= size) || (complete && got == 0));
    if (whole)
        decoder->Finish();
    // Taken after Finish, so the frames it releases are included. Decoding is over before the lock
    // is taken, so the window thread waits only while frames are stored.
    const std::vector<TStereoSample> decoded = decoder->TakeFrames();
    TFrames& f = *frames;
    const std::lock_guard guard(f.Lock);
    if (!decoded.empty()) {
        // The format is fixed by the first frames and not changed by later ones.
        if (f.Frequency == 0) {
            f.Frequency = decoder->Frequency();
            f.Stereo = decoder->Stereo();
        }
        for (const TStereoSample& frame : decoded)
            f.Store->PutFrame(f.Received++, frame);
    }
    if (got > 0 || whole)
        f.Damage = decoder->Damage();
    if (got < 0)
        f.PollError = "the stream's data file cannot be read: " + std::string(std::strerror(errno));
    else if (!decoder->ErrorText().empty())
        f.PollError = decoder->ErrorText();
    if (!f.PollError.empty() || whole) {
        // A whole answer that gave no frame is no stream (a web page, an error text, nothing).
        if (f.PollError.empty() && f.Received == 0)
            f.PollError = consumed == 0 ? "the server's answer is empty"
                                        : "the server's answer holds no audio: " + std::to_string(consumed) +
                                              " bytes arrived, none of them a frame the decoder reads";
        return TStreamPoll::Done;
    }
    return got > 0 ? TStreamPoll::Data : TStreamPoll::Idle;
}

void TWavLoadStream::Sync()
{
    if (!frames)
        return;
    const std::lock_guard guard(frames->Lock);
    FNumSamples = frames->Received;
    if (frames->Frequency != 0) {
        FFrequency = frames->Frequency;
        FStereo = frames->Stereo;
    }
    // The first error stays, while the damage text below is replaced each time, since it can grow
    // as the stream arrives.
    if (!frames->PollError.empty() && ErrorText().empty())
        SetErrorText(FFileName + ": " + frames->PollError);
    if (!frames->Damage.empty())
        damage = FFileName + ": " + frames->Damage;
}

// Close comes first because it drops this loader's own stream and frames. The format is copied by
// hand since Sync sets it only once the store knows a frequency; the name must be in place before
// Sync, which puts it in front of error texts.
void TWavLoadStream::ReadFramesOf(const TWavLoadStream& aOther)
{
    Close();
    FFileName = aOther.FFileName;
    FFrequency = aOther.FFrequency;
    FStereo = aOther.FStereo;
    frames = aOther.frames;
    Sync();
}

void TWavLoadStream::RateTimer()
{
    Sync();
    // readerEnded makes this run once per stream. The finish file decides the outcome: with it,
    // readerDone lets Poll read the rest of the data file; without it, polling stops and the
    // frames received so far stay readable.
    if (!readerEnded && reader && reader->state() == QProcess::NotRunning) {
        readerEnded = true;
        if (Exists(finishFile)) {
            readerDone = true;
        } else {
            aborted = true;
            const std::string line = LastLine(reader->readAllStandardError());
            SetErrorText(FFileName + ": the stream ended before it was complete" + (line.empty() ? "" : ": " + line));
            thread->Terminate();
            timer->stop();
            return;
        }
    }
    rate.Measure(consumed, TickMs());
}

// Does nothing on a clone or after the reader was stopped, as both have no reader. Unlike a stream
// that broke off, this sets no error text, and the files stay until Close.
void TWavLoadStream::AbortStream()
{
    if (!reader)
        return;
    StopReader();
    readerEnded = true;
    aborted = true;
    timer->stop();
    thread->Terminate();
}

int64_t TWavLoadStream::GetPosition()
{
    Sync();
    return position;
}

void TWavLoadStream::SetPosition(int64_t aFrame)
{
    Sync();
    // A seek beyond the received frames lands at their present end and does not move on when more
    // arrive.
    position = std::clamp<int64_t>(aFrame, 0, FNumSamples);
}

int64_t TWavLoadStream::ReadSamples(TStereoSample* aBuffer, int64_t aCount)
{
    Sync();
    if (!frames)
        return 0;
    // Sync has released this lock again, which matters because the mutex is not recursive. The
    // store may have grown in between, so the count comes from Received and not from FNumSamples.
    const std::lock_guard guard(frames->Lock);
    if (!frames->Store || aCount <= 0 || position >= frames->Received)
        return 0;
    const int64_t count = std::min(aCount, frames->Received - position);
    for (int64_t i = 0; i < count; ++i)
        aBuffer[i] = frames->Store->GetFrame(position + i);
    position += count;
    return count;
}

void TWavLoadStream::ReadSample(TStereoSample& aFrame)
{
    // At the present end this gives silence without moving the position, so the same call returns
    // the real frame once it has arrived.
    if (ReadSamples(&aFrame, 1) <= 0)
        aFrame = {0.0f, 0.0f};
}
