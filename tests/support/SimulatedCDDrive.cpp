/*
 * Answers SCSI commands as a CD drive would, with sense data, residual counts and faults on
 * request. TSimulatedCDMachine lays out a sysfs-like folder tree and installs a platform whose
 * Open turns a device node into a transport for the drive registered under it. The transport
 * passes each request to Execute, which logs it, takes a queued fault if there is one and then
 * dispatches on the opcode. Audio play is not stepped: its position is worked out from the clock
 * when asked for, and Advance settles a play that has run out. The last functions make disc images
 * and cue sheets.
 */
#include "support/SimulatedCDDrive.h"

#include "cdtools/AspiNTScsi.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int SectorBytes = 2352;

uint32_t CdbValue(std::span<const uint8_t> aCdb, size_t aAt, size_t aBytes)
{
    // Command fields hold the highest byte first: 00 01 2C reads as 300.
    uint32_t v = 0;
    for (size_t i = 0; i < aBytes; ++i)
        v = v << 8 | aCdb[aAt + i];
    return v;
}

void PutValue(std::vector<uint8_t>& aTo, size_t aAt, size_t aBytes, uint32_t aValue)
{
    // Filled from the last byte backwards, so 300 in two bytes becomes 01 2C; bits that do not fit
    // are dropped.
    for (size_t i = aBytes; i-- > 0; aValue >>= 8)
        aTo[aAt + i] = uint8_t(aValue);
}

void CheckCondition(TScsiReply& aReply, const std::vector<uint8_t>& aSense)
{
    // Status 0x02 is CHECK CONDITION and driver status 0x08 says that sense data came along.
    // aSense has to fit the reply's Sense, as the copy does not check.
    aReply.Status = 0x02;
    aReply.DriverStatus = 0x08;
    aReply.SenseLength = uint8_t(aSense.size());
    std::memcpy(aReply.Sense, aSense.data(), aSense.size());
}

std::string Padded(const std::string& aText, size_t aWidth)
{
    std::string s = aText.substr(0, aWidth);
    s.resize(aWidth, ' ');
    return s;
}

class TSimulatedTransport final : public TScsiTransport {
public:
    explicit TSimulatedTransport(TSimulatedCDDrive& aDrive) : drive(aDrive) {}
    TScsiReply Execute(const TScsiRequest& aRequest) override { return drive.Execute(aRequest); }

private:
    TSimulatedCDDrive& drive;
};

void WriteText(const fs::path& aFile, const std::string& aText)
{
    fs::create_directories(aFile.parent_path());
    std::ofstream(aFile) << aText << "\n";
}

}   // namespace

std::vector<uint8_t> SimulatedSense(uint8_t aKey, uint8_t aAsc, uint8_t aAscq)
{
    // Fixed-format sense: 0x70 marks a current error, and byte 7 counts the 10 bytes after it, 18
    // in all.
    std::vector<uint8_t> s(18);
    s[0] = 0x70;
    s[2] = aKey;
    s[7] = 10;
    s[12] = aAsc;
    s[13] = aAscq;
    return s;
}

void TSimulatedCDDrive::SetDisc(std::vector<uint8_t> aImage, std::vector<TTrack> aTracks)
{
    image = std::move(aImage);
    image.resize(size_t(LeadOut()) * SectorBytes);
    tracks = std::move(aTracks);
    hasDisc = true;
}

int TSimulatedCDDrive::Count(uint8_t aOpcode) const
{
    return int(std::count_if(log.begin(), log.end(), [&](const auto& c) { return !c.empty() && c[0] == aOpcode; }));
}

// True means that aReply already is the whole answer; false lets the command run, which Execute
// relies on for a short transfer.
bool TSimulatedCDDrive::ApplyFault(TFault aFault, TScsiReply& aReply) const
{
    switch (aFault) {
    case TFault::MediumError:
    case TFault::FailOnce:
        CheckCondition(aReply, SimulatedSense(0x03, 0x11));
        return true;   // unrecovered read error
    case TFault::NotReady:
        CheckCondition(aReply, SimulatedSense(0x02, 0x3A));
        return true;   // medium not present
    case TFault::UnitAttention:
        CheckCondition(aReply, SimulatedSense(0x06, 0x28));
        return true;
    case TFault::Busy:
        aReply.Status = 0x08;
        return true;
    case TFault::HostTimeout:
        aReply.HostStatus = 0x03;
        return true;
    case TFault::ShortTransfer:
        return false;
    }
    return false;
}

TScsiReply TSimulatedCDDrive::Reply(const TScsiRequest& aRequest, std::vector<uint8_t> aBytes) const
{
    TScsiReply r;
    // The buffer takes what fits and the rest of it stays as it was: 20 bytes for a buffer of 36
    // leave a Resid of 16.
    const size_t n = std::min(aBytes.size(), aRequest.Data.size());
    std::copy_n(aBytes.begin(), n, aRequest.Data.begin());
    r.Resid = int32_t(aRequest.Data.size() - n);
    return r;
}

TScsiReply TSimulatedCDDrive::ReadCD(const TScsiRequest& aRequest)
{
    TScsiReply r;
    const int32_t start = int32_t(CdbValue(aRequest.Cdb, 2, 4));
    const int32_t count = int32_t(CdbValue(aRequest.Cdb, 6, 3));
    if (start < 0 || count < 0 || start + count > LeadOut()) {
        CheckCondition(r, SimulatedSense(0x05, 0x21));   // logical block address out of range
        return r;
    }
    // First and Last are both inclusive: a read of ten sectors from 100 meets a fault at 109 but
    // not one at 110.
    for (auto f = readFaults.begin(); f != readFaults.end(); ++f)
        if (f->First < start + count && f->Last >= start) {
            ApplyFault(f->Fault, r);
            // A medium error stays, like a scratch, while the others strike once. erase
            // invalidates f, so it comes after the last use and right before the return.
            if (f->Fault != TFault::MediumError)
                readFaults.erase(f);
            return r;
        }
    const size_t bytes = std::min(size_t(count) * SectorBytes, aRequest.Data.size());
    std::copy_n(image.begin() + std::ptrdiff_t(size_t(start) * SectorBytes), bytes, aRequest.Data.begin());
    r.Resid = int32_t(aRequest.Data.size() - bytes);
    return r;
}

int64_t TSimulatedCDDrive::Now() const
{
    if (Clock)
        return Clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TSimulatedCDDrive::Advance() const
{
    if (audio == TAudio::Playing && AudioSector() >= playEnd) {
        playFrom = playEnd;
        audio = TAudio::Completed;
    }
}

TSimulatedCDDrive::TAudio TSimulatedCDDrive::Audio() const
{
    Advance();
    return audio;
}

int32_t TSimulatedCDDrive::AudioSector() const
{
    if (audio != TAudio::Playing)
        return playFrom;
    // 75 sectors a second: 2000 ms into a play from sector 1000 gives 1150, unless playEnd comes
    // first.
    return int32_t(std::min<int64_t>(playEnd, playFrom + (Now() - playSince) * 75 / 1000));
}

TScsiReply TSimulatedCDDrive::AudioCommand(const TScsiRequest& aRequest)
{
    const std::span<const uint8_t> cdb = aRequest.Cdb;
    TScsiReply r;
    if (!hasDisc || TrayOpen) {
        CheckCondition(r, SimulatedSense(0x02, 0x3A, TrayOpen ? 0x02 : 0x01));   // medium not present
        return r;
    }
    // A play that ran out must be Completed before the command looks at the state; otherwise a
    // late pause would be accepted.
    Advance();
    switch (cdb[0]) {
    case 0x00:
        return r;   // TEST UNIT READY
    case 0x42: {    // READ SUB-CHANNEL, current position, addresses as sectors
        if (cdb[3] != 0x01 || (cdb[1] & 0x02)) {
            CheckCondition(r, SimulatedSense(0x05, 0x24));
            return r;
        }
        std::vector<uint8_t> d(16, 0);
        const int32_t at = AudioSector();
        d[1] = audio == TAudio::Playing     ? 0x11
               : audio == TAudio::Paused    ? 0x12
               : audio == TAudio::Completed ? 0x13
                                            : 0x15;
        // The end of a play is told once.
        if (audio == TAudio::Completed)
            audio = TAudio::None;
        PutValue(d, 2, 2, 12);
        d[4] = 0x01;
        d[5] = 0x10;
        // Needs the tracks in order of Start. With starts 0 and 5000, sector 5300 is track 2 with
        // 300 as its relative address; before the first track the number is 0.
        int track = 0;
        for (size_t i = 0; i < tracks.size() && tracks[i].Start <= at; ++i)
            track = int(i + 1);
        d[6] = uint8_t(track);
        d[7] = 1;
        PutValue(d, 8, 4, uint32_t(at));
        PutValue(d, 12, 4, uint32_t(at - (track > 0 ? tracks[size_t(track - 1)].Start : 0)));
        return Reply(aRequest, d);
    }
    case 0x47: {   // PLAY AUDIO MSF
        const auto sector = [&](size_t aAt) {
            // Disc time runs two seconds ahead of the sector numbers, hence the 150: 00:02:00 is
            // sector 0.
            return int32_t((cdb[aAt] * 60 + cdb[aAt + 1]) * 75 + cdb[aAt + 2]) - 150;
        };
        const int32_t from = sector(3), to = sector(6);
        if (from < 0 || from > to || to > LeadOut()) {
            CheckCondition(r, SimulatedSense(0x05, 0x21));
            return r;
        }
        playFrom = from;
        playEnd = to;
        playSince = Now();
        audio = from < to ? TAudio::Playing : TAudio::None;   // an empty range plays nothing
        return r;
    }
    case 0x4B: {   // PAUSE/RESUME
        const bool resume = cdb[8] & 0x01;
        if (resume ? audio != TAudio::Paused : audio != TAudio::Playing) {
            CheckCondition(r, SimulatedSense(0x05, 0x2C));   // command sequence error
            return r;
        }
        // AudioSector still needs the old state here: with audio set to Paused first, the time
        // played so far would be lost. Resuming keeps playFrom and restarts the clock.
        playFrom = AudioSector();
        playSince = Now();
        audio = resume ? TAudio::Playing : TAudio::Paused;
        return r;
    }
    default:   // STOP PLAY/SCAN
        playFrom = AudioSector();
        audio = TAudio::None;
        return r;
    }
}

TScsiReply TSimulatedCDDrive::Execute(const TScsiRequest& aRequest)
{
    log.emplace_back(aRequest.Cdb.begin(), aRequest.Cdb.end());
    const std::span<const uint8_t> cdb = aRequest.Cdb;
    TScsiReply r;
    if (!nextFaults.empty()) {
        const TFault f = nextFaults.front();
        nextFaults.pop_front();
        if (ApplyFault(f, r))
            return r;
        // A short transfer: the command runs, one sector's worth of bytes goes missing; as with
        // the kernel, the bytes that did not arrive keep what the buffer held.
        const std::vector<uint8_t> before(aRequest.Data.begin(), aRequest.Data.end());
        // The fault is off the queue already, so this inner call runs the command itself or takes
        // the next queued fault.
        r = Execute(aRequest);
        // The inner call logged the same command again; one entry goes so that it counts once.
        log.pop_back();
        // No more than what arrived can go missing: a full buffer of 4704 bytes loses the last
        // 2352, one of 1000 bytes loses everything.
        const int32_t missing = std::min<int32_t>(SectorBytes, int32_t(aRequest.Data.size()) - r.Resid);
        const size_t from = aRequest.Data.size() - size_t(missing + r.Resid);
        std::copy(before.begin() + std::ptrdiff_t(from), before.end(), aRequest.Data.begin() + std::ptrdiff_t(from));
        r.Resid += missing;
        return r;
    }
    switch (cdb[0]) {
    case 0x12: {   // INQUIRY
        if (InquiryFails) {
            CheckCondition(r, SimulatedSense(0x04, 0x44));
            return r;
        }
        std::vector<uint8_t> d(36, 0);
        d[0] = 0x05;   // CD-ROM
        d[1] = 0x80;   // removable
        d[2] = 0x05;
        d[3] = 0x02;
        d[4] = 31;
        const std::string ids = Padded(Vendor, 8) + Padded(Product, 16) + "1.00";
        std::copy(ids.begin(), ids.end(), d.begin() + 8);
        d.resize(std::min<size_t>(d.size(), cdb[4]));
        return Reply(aRequest, d);
    }
    case 0x1A:
    case 0x5A: {   // MODE SENSE
        const bool six = cdb[0] == 0x1A, dbd = cdb[1] & 0x08;
        // One bit per accepted form: bit 0 is the 10-byte command with DBD, bit 1 the 6-byte one
        // with DBD, bits 2 and 3 the same two without. A mask of 1 takes the first alone.
        if (!(ModeSenseForms & (1 << ((six ? 1 : 0) | (dbd ? 0 : 2))))) {
            CheckCondition(r, SimulatedSense(0x05, six ? 0x20 : 0x24));
            return r;
        }
        // The top two bits, which choose between current, default and saved values, are ignored.
        // 0x3F asks for all pages, and this drive answers with its single one.
        const uint8_t page = cdb[2] & 0x3F;
        if (page != 0x2A && page != 0x3F) {
            CheckCondition(r, SimulatedSense(0x05, 0x24));
            return r;
        }
        std::vector<uint8_t> capabilities(30, 0);   // the 2Ah page of MMC, 28 bytes after its head
        capabilities[0] = 0x2A;
        capabilities[1] = 28;
        capabilities[2] = 0x3F;   // reads CD-R, CD-RW and the rest
        capabilities[5] = 0x01;   // CD-DA commands supported
        PutValue(capabilities, 12, 2, BufferSizeKb);
        const size_t header = six ? 4 : 8, descriptors = dbd ? 0 : 8;
        std::vector<uint8_t> d(header + descriptors, 0);
        if (six)
            d[3] = uint8_t(descriptors);
        else
            PutValue(d, 6, 2, uint32_t(descriptors));
        if (descriptors)
            PutValue(d, header + 6, 2, 2048);   // block length
        d.insert(d.end(), capabilities.begin(), capabilities.end());
        // The length field leaves itself out, one byte or two: the 10-byte form with DBD has 8 +
        // 30 bytes and says 36. It is set before the cut below, so a caller with a short buffer
        // still learns the full length.
        if (six)
            d[0] = uint8_t(d.size() - 1);
        else
            PutValue(d, 0, 2, uint32_t(d.size() - 2));
        d.resize(std::min<size_t>(d.size(), six ? cdb[4] : CdbValue(cdb, 7, 2)));
        return Reply(aRequest, d);
    }
    case 0x43: {   // READ TOC, format 0
        if (!hasDisc) {
            CheckCondition(r, SimulatedSense(0x02, 0x3A));
            return r;
        }
        std::vector<uint8_t> d(4, 0);
        const auto entry = [&](uint8_t aTrack, bool aData, int32_t aStart) {
            const uint8_t e[8] = {0, uint8_t(0x10 | (aData ? 0x04 : 0x00)), aTrack, 0, 0, 0, 0, 0};
            d.insert(d.end(), e, e + 8);
            PutValue(d, d.size() - 4, 4, uint32_t(aStart));
        };
        for (size_t i = 0; i < tracks.size(); ++i)
            entry(uint8_t(i + 1), tracks[i].Data, tracks[i].Start);
        entry(0xAA, !tracks.empty() && tracks.back().Data, LeadOut());
        // Three tracks and the lead-out make 4 + 4 * 8 = 36 bytes, so the field says 34.
        PutValue(d, 0, 2, uint32_t(d.size() - 2));
        d[2] = 1;
        d[3] = uint8_t(tracks.size());
        d.resize(std::min<size_t>(d.size(), CdbValue(cdb, 7, 2)));
        return Reply(aRequest, d);
    }
    case 0xBE:
        if (!hasDisc) {
            CheckCondition(r, SimulatedSense(0x02, 0x3A));
            return r;
        }
        return ReadCD(aRequest);
    case 0x1B:   // START STOP UNIT
        // Bit 1 is load/eject and bit 0 start: eject without start opens the tray, and any other
        // combination leaves it closed.
        TrayOpen = (cdb[4] & 0x03) == 0x02;
        if (TrayOpen)
            audio = TAudio::None;
        return r;
    case 0x00:
    case 0x42:
    case 0x47:
    case 0x4B:
    case 0x4E:
        return AudioCommand(aRequest);
    case 0x1E:   // PREVENT ALLOW MEDIUM REMOVAL
        r.Errno = PreventAllowRefused ? EPERM : 0;
        return r;
    default:
        CheckCondition(r, SimulatedSense(0x05, 0x20));
        return r;   // invalid command operation code
    }
}

TSimulatedCDMachine::TSimulatedCDMachine(bool aGenericDriver)
    : root(fs::temp_directory_path() / ("arv-sysfs-" + std::to_string(reinterpret_cast<uintptr_t>(this)))),
      genericDriver(aGenericDriver)
{
    fs::create_directories(root / "class" / "block");
    if (genericDriver)
        fs::create_directories(root / "class" / "scsi_generic");
    TAspiPlatform platform;
    platform.SysfsRoot = root.string();
    // nodes is searched at each open, so drives added later are found. The lambda holds this, so
    // the machine must stay in place while the platform is installed.
    platform.Open = [this](const std::string& aNode, int& aErrno) -> std::unique_ptr<TScsiTransport> {
        const auto it = nodes.find(aNode);
        aErrno = it == nodes.end() ? ENOENT : it->second->OpenErrno;
        if (aErrno != 0)
            return nullptr;
        OpenedNodes.push_back(aNode);
        ++it->second->Opens;
        return std::make_unique<TSimulatedTransport>(*it->second);
    };
    SetAspiPlatform(std::move(platform));
    SetAspiNativeNT(false);
}

TSimulatedCDMachine::~TSimulatedCDMachine()
{
    // The platform goes first, since its Open refers to this object. remove_all reports through
    // ec, because a destructor must not throw.
    SetAspiPlatform({});
    SetAspiNativeNT(false);
    std::error_code ec;
    fs::remove_all(root, ec);
}

TSimulatedCDDrive& TSimulatedCDMachine::Add(const TSlot& aSlot)
{
    // Held by pointer, so the addresses in nodes and the references handed out stay valid while
    // the vector grows.
    drives.push_back(std::make_unique<TSimulatedCDDrive>());
    TSimulatedCDDrive& d = *drives.back();
    // As the kernel lays it out: the block device's "device" leads to the SCSI device's folder,
    // named after its address, which holds the identification and the generic node.
    const fs::path device = root / "devices" / "platform" / "host" / aSlot.Address;
    WriteText(device / "vendor", d.Vendor + "  ");
    WriteText(device / "model", d.Product + "    ");
    WriteText(device / "type", std::to_string(aSlot.Type));
    const fs::path block = root / "class" / "block" / aSlot.Block;
    WriteText(block / "queue" / "max_sectors_kb", std::to_string(aSlot.MaxSectorsKb));
    // The link needs the block folder, which WriteText has just created, and its target is
    // relative to that folder.
    fs::create_directory_symlink(fs::relative(device, block), block / "device");
    nodes["/dev/" + aSlot.Block] = &d;
    if (!aSlot.Generic.empty()) {
        fs::create_directories(device / "scsi_generic" / aSlot.Generic);
        if (genericDriver)
            fs::create_directories(root / "class" / "scsi_generic" / aSlot.Generic);
        nodes["/dev/" + aSlot.Generic] = &d;
    }
    return d;
}

std::vector<uint8_t> SoxDiscImage(int32_t aSectors)
{
    TTempDir dir;
    const std::string raw = dir.File("disc.raw");
    // 588 frames per sector: 75 sectors ask for 44100 samples. Raw output has no header, so the
    // first byte is the start of sector 0. The two sines go to the left and right channel.
    const TToolResult r = RunTool("sox", {"-r",   "44100",    "-c",
                                          "2",    "-n",       "-b",
                                          "16",   "-e",       "signed-integer",
                                          "-L",   "-t",       "raw",
                                          raw,    "synth",    std::to_string(int64_t(aSectors) * 588) + "s",
                                          "sine", "60-15000", "sine",
                                          "441",  "gain",     "-2"});
    if (r.ExitCode != 0)
        return {};
    const std::string bytes = ReadFileBytes(raw);
    return {bytes.begin(), bytes.end()};
}

void WriteCueSheet(const std::string& aCue, const std::vector<int32_t>& aStarts)
{
    // Only the file name is written, so the image has to lie beside the cue sheet.
    std::string text = "FILE \"" + fs::path(aCue).replace_extension(".bin").filename().string() + "\" BINARY\n";
    for (size_t i = 0; i < aStarts.size(); ++i) {
        const int32_t s = aStarts[i];
        char line[80];
        // Times count from the start of the file, without the 150 sectors of PLAY AUDIO: 4575 is
        // 01:01:00.
        std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02d:%02d:%02d\n", i + 1, s / 75 / 60,
                      s / 75 % 60, s % 75);
        text += line;
    }
    WriteFileBytes(aCue, text);
}

void WriteCueBin(const std::string& aCue, const std::vector<uint8_t>& aImage, const std::vector<int32_t>& aStarts)
{
    WriteFileBytes(fs::path(aCue).replace_extension(".bin").string(), std::string(aImage.begin(), aImage.end()));
    WriteCueSheet(aCue, aStarts);
}
