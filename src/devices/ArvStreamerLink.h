#pragma once
// The link to the separate streamer program that records internet radio: finding or starting
// it, the requests in both directions over the user's local sockets, and the readers of its two
// data sockets (the decoded sound as 16-bit PCM and a short live excerpt for the meters).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

// The streamer options of one recording, from the stream dialog or a scheduled recording.
struct TArvStreamerCfg {
    bool Visible = true;
    bool CloseOnExit = false;
    bool Remote = false;
    int LeadSeconds = 0;   // seconds of the stream dropped at the start
    std::string URL;
};

// The socket names of an instance. The streamer's own control socket carries the id (none for
// id 0); ours and the data sockets carry it only when the streamer was found under it.
std::string StreamerControlName(int aId);
std::string StreamerLinkName(int aId, bool aIdMatched);
std::string StreamerPipeName(int aId, bool aIdMatched, bool aLive);
// Program folder + "Streamer/AurivestraStreamer": the only place the program is looked for.
std::string StreamerProgramPath();
// There is a program at StreamerProgramPath that may be run.
bool StreamerProgramFound();
// The switches a started streamer gets; a negative Left or Top is not passed.
std::vector<std::string> StreamerArguments(int aId, int aLeft, int aTop, bool aVisible, bool aTopmost, bool aRemote);
// The path of the control socket of streamer Id when it answers within a second, else empty.
// Matched: found and Id is not 0.
std::string FindStreamerWindow(int aId, bool& aMatched);
// Asks the streamer behind the control socket at Path to close.
void CloseStreamerWindow(const std::string& aPath);

// The conversation with the streamer. Window thread only, except the reported values, which the
// PCM reader reads on its own thread.
class TWavInpArvStreamerLinkCtrl {
public:
    TWavInpArvStreamerLinkCtrl() = default;
    ~TWavInpArvStreamerLinkCtrl();   // disconnects
    TWavInpArvStreamerLinkCtrl(const TWavInpArvStreamerLinkCtrl&) = delete;
    TWavInpArvStreamerLinkCtrl& operator=(const TWavInpArvStreamerLinkCtrl&) = delete;

    // Stores the options, wants a connection and finds or starts the streamer; false (and
    // inactive) when it is not there and cannot be started; LastError says why.
    bool Connect(int aId, int aLeft, int aTop, bool aVisible, bool aTopmost, bool aCloseOnExit, bool aRemote,
                 int aLeadSeconds);
    // Finds the streamer, or starts it and waits for it (about 1.5 s at most). False when not
    // active, when it was known already and still answers, or when it cannot be had.
    bool FindOrStart();
    // The streamer's control socket, found again or started when it went away; empty: none.
    std::string GetWindow();
    bool IdMatched();
    // Closes the streamer when it was started for this recording only; forgets it.
    void Disconnect();
    void SendRun();
    void SendURL(const std::string& aURL);

    // The answer of our link socket to one request of the streamer: "PCM" and "LIVE" 1, the
    // rest 0; "CHAN", "FREQ" and "BITR" store their value when it is a sane number.
    std::string AnswerLinkRequest(const std::string& aRequest);

    int Id() const { return id; }
    bool Active() const { return active; }
    int LeadSeconds() const { return leadSeconds; }
    const std::string& LastError() const { return lastError; }

    // What the streamer reported (the device sets its own format first).
    std::atomic<int> Frequency{0};
    std::atomic<int> Channels{0};
    std::atomic<int> Bitrate{0};

private:
    bool Ask(const std::string& aRequest);

    int id = 0;
    int left = -1, top = -1;
    bool active = false;
    bool visible = true;
    bool topmost = false;
    bool closeOnExit = false;
    bool remote = false;
    std::string window;   // the control socket's path
    bool idMatched = false;
    int leadSeconds = 0;
    std::string lastError;
};

// Reads one data socket on a thread of its own and hands on whole blocks only: the socket is
// reconnected every 50 ms while it is missing or after a break, and a block cut by a break is
// dropped. The handler runs on the reader's thread.
class TWavInpArvStreamerLinkPipeReaderThread {
public:
    using TData = std::function<void(std::span<const std::byte> aBlock)>;
    TWavInpArvStreamerLinkPipeReaderThread(std::string aPipeName, size_t aBlockSize, TData aData);
    ~TWavInpArvStreamerLinkPipeReaderThread();   // stops and waits for the thread

private:
    void Run(const std::stop_token& aStop);

    std::string pipeName;
    size_t blockSize;
    TData data;
    std::jthread thread;
};
