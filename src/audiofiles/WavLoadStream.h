#pragma once
// Reads a document from a network stream while it arrives. A separate reader program fetches the
// stream into a data file (and writes a size file when it learns the length, a finish file when
// it ends cleanly); a worker thread reads that file as it grows, decodes it and appends the
// frames to an in-memory store, from which the document reads. All calls except the getters
// marked otherwise belong to the window thread, whose event loop runs the 500 ms rate timer.
#include "audiofiles/WavLoadStreamDecoder.h"
#include "audiofiles/WavLoadStreamThread.h"
#include "samplestore/WavLoad.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class QProcess;
class QTimer;
class TWavTmp;

// The name of the reader program, beside the running program.
inline constexpr const char* StreamReaderName = "AurivestraHttpStreamReader";

// Folder, "~WavLoadStream~", the process id and a millisecond tick as 8 hexadecimal digits each,
// and "~". No two stems of one process share their tick, and none names a stream file that exists.
std::string MakeStreamTempBase(const std::string& aFolder);

// The received bit rate, measured every 3 seconds or more from the bytes received so far.
class TStreamRate {
public:
    void Start(int64_t aTickMs);
    void Measure(int64_t aBytes, int64_t aTickMs);
    int32_t Bitrate() const { return bitrate; }   // kbit/s; 0 until measured

private:
    int64_t lastBytes = 0;
    int64_t lastTick = 0;
    int32_t positive = 0;   // measurements that found data
    int32_t bitrate = 0;
};

class TWavLoadStream : public TWavLoad {
public:
    TWavLoadStream();
    ~TWavLoadStream() override;

    // Starts the reader on an http:// or https:// address. True when the reader started; the
    // document's length then grows as data arrives. False, with ErrorText set, for an address
    // that is refused, a missing reader program or decoder library, or a reader that cannot start.
    bool Open(const std::string& aUrl) override;
    // Ends the reader and the polling, and removes the stream's files.
    void Close() override;
    int64_t GetFileSize() override { return announcedSize; }   // the announced size in bytes; 0 while unknown
    int64_t GetPosition() override;
    void SetPosition(int64_t aFrame) override;   // clamped to the frames received
    // Only frames that have arrived: 0 at the current end, more once the stream has grown.
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;

    // Ends the reader as the user asked; the frames received stay readable.
    void AbortStream();

    // The folder in which each stream gets a private folder for its files; the system's
    // temporary folder at first.
    std::string StreamTempPath;
    // The reader program; the one beside the running program at first.
    std::string StreamReader;
    // A stream whose server sends nothing for this long ends with what arrived, and says so.
    int StreamTimeoutMs = 30000;

    bool StreamLoading() const;                                   // the polling runs; any thread
    int StreamLoadingProgress() const;                            // percent of the announced size; any thread
    int StreamLoadingBitrate() const { return rate.Bitrate(); }   // kbit/s received
    bool StreamAborted() const { return aborted; }
    // Where the stream arrived damaged and what was lost there, as far as it arrived; empty for
    // an intact stream. A damaged stream goes on loading what can be read.
    const std::string& Damage() const { return damage; }
    int64_t BytesReceived() const { return consumed; }   // any thread
    const std::string& DataFileName() const { return dataFile; }
    const std::string& SizeFileName() const { return sizeFile; }

protected:
    // The decoder of the stream's format; null, with Why set, when it cannot decode.
    virtual std::unique_ptr<TWavLoadStreamDecoder> NewDecoder(std::string& aWhy) = 0;
    // Makes this loader a second reader of Other's frames, those received and those still to
    // come, with a position of its own; it runs no reader of its own.
    void ReadFramesOf(const TWavLoadStream& aOther);

private:
    // Polling thread: one step of reading, decoding and storing.
    TStreamPoll Poll();
    void ReadSizeFile();
    // Window thread: the frames, format and errors the polling thread produced become visible.
    void Sync();
    void RateTimer();
    void StopReader();
    void RemoveFiles();

    // Window thread only.
    std::unique_ptr<QProcess> reader;
    std::unique_ptr<QTimer> timer;
    bool readerEnded = false;
    bool aborted = false;
    TStreamRate rate;
    int64_t position = 0;
    std::string damage;
    std::string folder, dataFile, sizeFile, finishFile;

    // Polling thread only, while it runs.
    std::unique_ptr<TWavLoadStreamDecoder> decoder;

    // Shared.
    std::atomic<int64_t> consumed{0};
    std::atomic<int64_t> announcedSize{0};
    std::atomic<bool> readerDone{false};   // the reader ended cleanly: what the file holds is all
    // The frames decoded so far, shared with the clones that read them.
    struct TFrames {
        std::mutex Lock;   // guards everything below
        std::unique_ptr<TWavTmp> Store;
        int64_t Received = 0;    // frames in the store
        int32_t Frequency = 0;   // 0 until the first frames
        bool Stereo = false;
        std::string PollError;
        std::string Damage;
    };
    std::shared_ptr<TFrames> frames;

    std::unique_ptr<TWavLoadStreamThread> thread;   // last: it stops before the rest goes
};
