/*
 * Builds the argument lists for a burn and for the burner's queries, and turns the answer files
 * into drives, speeds and a disc state. A query needs a TCDBurnerAnswerFolder that is Ready:
 * NewName gives the file names, an argument function carries them, Wait looks for the files and
 * TakeBurnerAnswer reads each one once. The functions after that work on the lines alone, and a
 * missing answer reaches them as an empty optional.
 */
#include "trackprocessor/ArvCDBurnerQueries.h"

#include "audiofiles/MP3ID3Text.h"
#include "platform/TextToInt.h"
#include "samplestore/WavTmpTempFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The first line's number; none when there is no line or it is no number.
std::optional<int32_t> FirstLineNumber(const std::optional<std::vector<std::string>>& aAnswer)
{
    if (!aAnswer || aAnswer->empty())
        return std::nullopt;
    return TextToInt(id3text::Trim(aAnswer->front()));
}

// The cast matters for bytes of 128 and above, as in UTF-8 names: where char is signed they are
// negative and would be refused as control characters.
bool Offerable(const std::string& aLine)
{
    return std::none_of(aLine.begin(), aLine.end(),
                        [](char c) { return c == '"' || (unsigned char)c < 32 || c == 127; });
}

}   // namespace

std::vector<std::string> BurnArguments(const TCDBurnCommand& aCommand)
{
    // Drive "D:" with NoPause and Speed 8 gives -nosplash, -device, D:, -nopause, -speed, 8.
    std::vector<std::string> arguments{"-nosplash"};
    if (!aCommand.Drive.empty())
        arguments.insert(arguments.end(), {"-device", aCommand.Drive});
    if (aCommand.NoPause)
        arguments.push_back("-nopause");
    if (aCommand.DiscAtOnce)
        arguments.push_back("-dao");
    if (aCommand.Simulation)
        arguments.push_back("-simulation");
    if (aCommand.Speed > 0)
        arguments.insert(arguments.end(), {"-speed", std::to_string(aCommand.Speed)});
    if (aCommand.AutoStart)
        arguments.push_back("-autostart");
    if (aCommand.Shutdown)
        arguments.push_back("-shutdown");
    return arguments;
}

std::vector<std::string> DriveListArguments(const std::string& aAnswerFile) { return {"-devicelist", aAnswerFile}; }

std::vector<std::string> SpeedListArguments(const std::string& aDrive, const std::string& aAnswerFile)
{
    return {"-device", aDrive, "-speedlist", aAnswerFile};
}

std::vector<std::string> DiscStateArguments(const std::string& aDrive, const std::string& aTimeFile,
                                            const std::string& aDiskFile, const std::string& aEmptyFile)
{
    return {"-device", aDrive, "-time", aTimeFile, "-disk", aDiskFile, "-empty", aEmptyFile};
}

TCDBurnerAnswerFolder::TCDBurnerAnswerFolder(const std::string& aTempFolder)
{
    const std::string base = PrivateTempFolder(aTempFolder);
    if (base.empty())
        return;
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards. The member
    // is set only after success; until then Ready is false and the destructor removes nothing.
    std::string pattern = base + "/burner-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    folder = pattern;
}

TCDBurnerAnswerFolder::~TCDBurnerAnswerFolder()
{
    if (folder.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

std::string TCDBurnerAnswerFolder::NewName() const { return MakeTempFileName(folder, ".tmp"); }

bool TCDBurnerAnswerFolder::Wait(const std::vector<std::string>& aFiles, int aTimeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::error_code error;
        if (std::all_of(aFiles.begin(), aFiles.end(),
                        [&error](const std::string& f) { return std::filesystem::exists(f, error); }))
            return true;
        // The time is checked after the look, so the files are looked for at least once even with
        // a timeout of 0.
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(aTimeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(BurnerAnswerPollMs));
    }
}

std::optional<std::vector<std::string>> TakeBurnerAnswer(const std::string& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(size_t(MaxBurnerAnswerBytes), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer ends the read early; gcount cuts away the zeros that were not
    // overwritten.
    text.resize(size_t(in.gcount()));
    in.close();
    std::error_code error;
    std::filesystem::remove(aFile, error);
    std::vector<std::string> lines;
    size_t at = 0;
    // "a\r\nb\n" gives "a" and "b": a final line end starts no further line. An empty file gives
    // no lines, which is still an answer, unlike a missing file.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> OfferedBurnDrives(const std::vector<std::string>& aLines)
{
    std::vector<std::string> drives;
    for (const std::string& line : aLines)
        if (!id3text::Trim(line).empty() && Offerable(line))
            drives.push_back(line);
    return drives;
}

int BurnSpeedNumber(const std::string& aEntry)
{
    // "16x" gives 16 and "Max" gives -1, as "Ma" is no number. Without an x the position is npos
    // and the whole entry is taken.
    const size_t x = aEntry.find_first_of("xX");
    return TextToInt(id3text::Trim(aEntry.substr(0, x))).value_or(-1);
}

int BurnSpeedIndex(const std::vector<std::string>& aEntries, int aSpeed, int aCurrent)
{
    if (aSpeed <= 0)
        return aCurrent;
    // For speed 12 among "4x", "8x" and "16x", below moves from index 0 to 1 and 16 is passed
    // over, so 1 is returned. The strict comparison keeps the first of equal entries.
    int below = -1, belowSpeed = -1;
    for (size_t i = 0; i < aEntries.size(); ++i) {
        const int speed = BurnSpeedNumber(aEntries[i]);
        if (speed == aSpeed)
            return int(i);
        if (speed >= 0 && speed < aSpeed && speed > belowSpeed) {
            below = int(i);
            belowSpeed = speed;
        }
    }
    return below >= 0 ? below : aCurrent;
}

int64_t BurnFreeTimeMs(const std::optional<std::vector<std::string>>& aAnswer)
{
    if (!aAnswer || aAnswer->empty())
        return -1;
    std::string line = aAnswer->front();
    line = line.substr(0, line.find('.'));
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return -1;
    const std::optional<int32_t> minutes = TextToInt(id3text::Trim(line.substr(0, colon)));
    const std::optional<int32_t> seconds = TextToInt(id3text::Trim(line.substr(colon + 1)));
    if (!minutes || !seconds)
        return -1;
    // "74:30.5" is cut to "74:30" and gives 4,440,000 + 30,000 = 4,470,000. Widening before the
    // multiplication keeps large minute counts from overflowing 32 bits.
    return int64_t(*minutes) * 60000 + int64_t(*seconds) * 1000;
}

TBurnDiscState EvaluateBurnDisc(const std::optional<std::vector<std::string>>& aTime,
                                const std::optional<std::vector<std::string>>& aDisk,
                                const std::optional<std::vector<std::string>>& aEmpty)
{
    // The disc comes first, as the other answers mean nothing without one. A missing or unreadable
    // answer counts as 0, hence as no disc.
    if (FirstLineNumber(aDisk).value_or(0) == 0)
        return TBurnDiscState::NoDisc;
    // An answer that is there but holds no number counts as not empty; only a missing one is
    // passed over.
    if (aEmpty && FirstLineNumber(aEmpty).value_or(0) == 0)
        return TBurnDiscState::NotEmpty;
    const int64_t free = BurnFreeTimeMs(aTime);
    if (free < 0)
        return TBurnDiscState::TimeUnknown;
    if (free == 0)
        return TBurnDiscState::Full;
    return TBurnDiscState::Ready;
}

const char* BurnDiscErrorKey(TBurnDiscState aState)
{
    switch (aState) {
    case TBurnDiscState::NoDisc:
        return "ErrNoCDBurnDisk";
    case TBurnDiscState::NotEmpty:
        return "ErrNoCDBurnDiskEmpty";
    case TBurnDiscState::TimeUnknown:
        return "ErrNoCDBurnTimeUnknown";
    case TBurnDiscState::Full:
        return "ErrNoCDBurnDiskFull";
    case TBurnDiscState::Ready:
        break;
    }
    return "";
}
