#pragma once
// The rules behind a batch element's settings, apart from its page: the speed correction from
// one record speed to another, the target folder and extension, and the filter-template choices
// and names kept in the settings file.
#include <array>
#include <optional>
#include <string>
#include <vector>

class TCustomIniReader;

// The fixed entries 2..7 of the speed list, "from --> to" in revolutions per minute.
inline constexpr std::array<const char*, 6> BatchSpeedPairs = {"33,33 --> 45,00", "33,33 --> 78,00", "45,00 --> 33,33",
                                                               "45,00 --> 78,00", "78,00 --> 33,33", "78,00 --> 45,00"};
inline constexpr int BatchSpeedNone = 0;
inline constexpr int BatchSpeedUser = 1;
inline constexpr int BatchSpeedEntries = 2 + int(BatchSpeedPairs.size());

// A speed with "," as the decimal point; none for anything else.
std::optional<double> ParseRpm(const std::string& aText);
// 33 1/3 exactly for any speed the list writes as "33,33".
double ExactRpm(double aRpm);
// The rate the file is played at so that it sounds at the right speed: the user's value for
// entry 1, the file's own rate for entry 0, an unknown entry or an unreadable pair.
int SpeedTargetFrequency(int aEntry, int aUserTarget, int aFileRate);
// How much faster the corrected file runs: file rate / target, kept within 0.01 .. 100.
double SpeedRatioFor(int aFileRate, int aTarget);

// The target folder of an edit's text, ending in a separator; an existing folder as its full path.
std::string BatchTargetPath(const std::string& aEditText);
// "." and the format's first word in lower case: "MP3 (lame)" gives ".mp3".
std::string BatchOutputExtension(const std::string& aFormatText);

// Template names and the box's entries compare in any letter case.
bool SameText(const std::string& aLeft, const std::string& aRight);

// The texts of the template box's four fixed entries, in the user's language.
struct TBatchTemplateTexts {
    std::string NoFilter, Default, User, New;
};
inline constexpr char TemplateValueNone[] = "(none)";
inline constexpr char TemplateValueDefault[] = "(default)";
inline constexpr char TemplateValueUser[] = "(user)";
// What a template box text means in a session and a job: one of the three values above, or
// the name of a named template.
std::string TemplateValue(const std::string& aBoxText, const TBatchTemplateTexts& aTexts);

// A named template of the settings file: its name and the number of its section.
struct TBatchNamedTemplate {
    std::string Name;
    int Number = 0;
};
inline constexpr char BatchTemplateSectionPrefix[] = "Trackprocessor.BatchWizard.FilterTemplate";
inline constexpr int BatchTemplateNumbers = 10000;
// Section prefix, "." and the number as four digits.
std::string BatchTemplateSection(int aNumber);
// The named templates in the order their sections stand; sections with no name are left out.
std::vector<TBatchNamedTemplate> ListFilterTemplates(const TCustomIniReader& aIni);
// The index of the trimmed name (in any letter case); when missing, the name is appended with
// the lowest number no listed template uses. -1 when every number is taken.
int FindOrAddTemplate(std::vector<TBatchNamedTemplate>& aList, const std::string& aName);
