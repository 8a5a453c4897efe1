#pragma once
// Which physical ports of a low-latency server carry the program's left and right channel, on
// the recording and on the playback side, kept per server in a small ini file beside the
// settings file ("asiochannelmapping.ini"): a section per server, keys input0, input1, output0
// and output1 holding a port's full name ("system:capture_2"). Names, not positions in the
// server's list, so that ports coming and going never move a channel to another port unseen.
#include <string>

// Every call opens the file, reads or writes one key and closes it again, so two windows that
// change the mapping never work on a stale copy. Window thread only.
class TAsioChannelMapper {
public:
    static constexpr const char* FileName = "asiochannelmapping.ini";

    // Empty (the start) maps every channel to itself and writes nothing.
    const std::string& Path() const { return path; }
    void SetPath(std::string aPath) { path = std::move(aPath); }

    // The port stored for the program's channel N (0 left, 1 right); empty for any other N,
    // without a file or without a stored port: the channel then goes to the port at its own
    // position.
    std::string ReadInput(const std::string& aServer, int aN) const { return Read(aServer, "input", aN); }
    std::string ReadOutput(const std::string& aServer, int aN) const { return Read(aServer, "output", aN); }
    // Stores the port for channel N (0 or 1); false when nothing could be stored: another N, no
    // file, a server name that cannot be a section, an empty port name, or a file that cannot
    // be written.
    bool WriteInput(const std::string& aServer, int aN, const std::string& aPort) const
    {
        return Write(aServer, "input", aN, aPort);
    }
    bool WriteOutput(const std::string& aServer, int aN, const std::string& aPort) const
    {
        return Write(aServer, "output", aN, aPort);
    }

private:
    bool Usable(const std::string& aServer, int aN) const;
    std::string Read(const std::string& aServer, const char* aSide, int aN) const;
    bool Write(const std::string& aServer, const char* aSide, int aN, const std::string& aPort) const;

    std::string path;
};

// The program's one mapper; the main window sets its path at start-up.
TAsioChannelMapper& AsioChannelMapper();
