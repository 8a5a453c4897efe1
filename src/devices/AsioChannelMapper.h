#pragma once
// Which physical ports of a low-latency server carry the program's left and right channel, on
// the recording and on the playback side, kept per server in a small ini file beside the
// settings file ("asiochannelmapping.ini"): a section per server, keys input0, input1, output0
// and output1 holding a port's number in the server's list of physical ports of that side.
#include <string>

// Every call opens the file, reads or writes one key and closes it again, so two windows that
// change the mapping never work on a stale copy. Window thread only.
class TAsioChannelMapper {
public:
    static constexpr const char* FileName = "asiochannelmapping.ini";

    // Empty (the start) maps every channel to itself and writes nothing.
    const std::string& Path() const { return path; }
    void SetPath(std::string aPath) { path = std::move(aPath); }

    // The port number for the program's channel N (0 left, 1 right); N itself for any other N,
    // without a file or without a stored number.
    int ReadInput(const std::string& aServer, int aN) const { return Read(aServer, "input", aN); }
    int ReadOutput(const std::string& aServer, int aN) const { return Read(aServer, "output", aN); }
    // Stores the port for channel N (0 or 1); false when nothing could be stored: another N, no
    // file, a server name that cannot be a section, or a file that cannot be written.
    bool WriteInput(const std::string& aServer, int aN, int aChannel) const { return Write(aServer, "input", aN, aChannel); }
    bool WriteOutput(const std::string& aServer, int aN, int aChannel) const
    {
        return Write(aServer, "output", aN, aChannel);
    }

private:
    bool Usable(const std::string& aServer, int aN) const;
    int Read(const std::string& aServer, const char* aSide, int aN) const;
    bool Write(const std::string& aServer, const char* aSide, int aN, int aChannel) const;

    std::string path;
};

// The program's one mapper; the main window sets its path at start-up.
TAsioChannelMapper& AsioChannelMapper();
