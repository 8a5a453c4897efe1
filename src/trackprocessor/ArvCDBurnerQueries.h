#pragma once
// The track processor's side of the CD burner without a window: the arguments it hands the
// burner, the private folder the burner writes its answers into, and the reading of the answers
// (drives, speeds and the state of the disc).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a burn asks of the burner.
struct TCDBurnCommand {
    std::string Drive;   // as the burner listed it; empty: the burner's own choice
    bool NoPause = false;
    bool DiscAtOnce = false;
    bool Simulation = false;
    int Speed = -1;   // none when 0 or below
    bool AutoStart = false;
    bool Shutdown = false;
};

// The burner's arguments for a burn and for each query, one value to an argument.
std::vector<std::string> BurnArguments(const TCDBurnCommand& aCommand);
std::vector<std::string> DriveListArguments(const std::string& aAnswerFile);
std::vector<std::string> SpeedListArguments(const std::string& aDrive, const std::string& aAnswerFile);
std::vector<std::string> DiscStateArguments(const std::string& aDrive, const std::string& aTimeFile,
                                            const std::string& aDiskFile, const std::string& aEmptyFile);

// How long the burner has to answer, and how often the wizard looks.
inline constexpr int BurnerAnswerTimeoutMs = 5000;
inline constexpr int BurnerAnswerPollMs = 10;
// The most of an answer file that is read.
inline constexpr int64_t MaxBurnerAnswerBytes = 64 * 1024;

// A folder of its own for the answers of one query, made fresh (mode 0700) in the user's private
// temporary folder, so that no other user can plant an answer and no answer of an earlier query
// is read by a later one. It goes with everything in it.
class TCDBurnerAnswerFolder {
public:
    // TempFolder: the configured temporary folder (empty: the system's).
    explicit TCDBurnerAnswerFolder(const std::string& aTempFolder);
    ~TCDBurnerAnswerFolder();
    TCDBurnerAnswerFolder(const TCDBurnerAnswerFolder&) = delete;
    TCDBurnerAnswerFolder& operator=(const TCDBurnerAnswerFolder&) = delete;

    // False when no such folder could be made: the burner then cannot be asked.
    bool Ready() const { return !folder.empty(); }
    // A new name in the folder, ending in ".tmp".
    std::string NewName() const;
    // Looks every 10 ms until all Files exist or Timeout ms have passed; true when they all came.
    static bool Wait(const std::vector<std::string>& aFiles, int aTimeoutMs = BurnerAnswerTimeoutMs);

private:
    std::string folder;
};

// The lines of an answer file (at most its first 64 KB; a CR before a line end dropped), which
// is deleted after reading. None when there is no such file.
std::optional<std::vector<std::string>> TakeBurnerAnswer(const std::string& aFile);

// The lines of a drive list that can be offered: not blank, and without a double quote or a
// control character, which could not travel in a command line as the burner wrote them.
std::vector<std::string> OfferedBurnDrives(const std::vector<std::string>& aLines);

// A speed entry's number: the text before its first "x" (either case), trimmed; -1 when that is
// no number.
int BurnSpeedNumber(const std::string& aEntry);
// The entry to select for Speed: the first whose number equals it, else the one with the highest
// number below it; Current when Speed is 0 or below or no entry fits.
int BurnSpeedIndex(const std::vector<std::string>& aEntries, int aSpeed, int aCurrent);

// The disc's free time in ms from the first line of the time answer ("mm:ss", anything from the
// first "." on ignored); -1 when missing or malformed.
int64_t BurnFreeTimeMs(const std::optional<std::vector<std::string>>& aAnswer);

enum class TBurnDiscState { Ready, NoDisc, NotEmpty, TimeUnknown, Full };
// The state the three answers tell. A missing empty answer counts as empty.
TBurnDiscState EvaluateBurnDisc(const std::optional<std::vector<std::string>>& aTime,
                                const std::optional<std::vector<std::string>>& aDisk,
                                const std::optional<std::vector<std::string>>& aEmpty);
// The text key of the error box for a state other than Ready.
const char* BurnDiscErrorKey(TBurnDiscState aState);
