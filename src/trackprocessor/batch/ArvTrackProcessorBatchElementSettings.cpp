/*
 * Turns the texts and list entries of a batch element into values: a speed entry becomes a target
 * frequency and then a ratio, an edit text becomes a folder or an extension, a box text becomes a
 * template value. No state is kept here; the folder rule looks at the file system and the template
 * list reads an ini reader. Named templates are tied to their sections by number:
 * ListFilterTemplates collects them, FindOrAddTemplate extends that list, and BatchTemplateSection
 * forms the section name for a number.
 */
#include "ArvTrackProcessorBatchElementSettings.h"

#include "samplestore/WavTmpText.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr char SpeedArrow[] = "-->";

}   // namespace

bool SameText(const std::string& aLeft, const std::string& aRight)
{
    return QString::fromStdString(aLeft).compare(QString::fromStdString(aRight), Qt::CaseInsensitive) == 0;
}

std::optional<double> ParseRpm(const std::string& aText)
{
    std::string text = TrimBlanks(aText);
    // from_chars knows the point alone, whatever the locale, so "33,33" has to become "33.33"
    // first.
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    // The whole trimmed text must be consumed: "45 rpm" leaves a rest and gives no value.
    if (text.empty() || error != std::errc() || rest != end)
        return std::nullopt;
    return value;
}

// The window takes in 33.3, 33.33 and 33.333, so a ratio is worked out with 33.3333... and not
// with the rounded figure.
double ExactRpm(double aRpm) { return aRpm >= 33.299 && aRpm <= 33.334 ? 100.0 / 3.0 : aRpm; }

int SpeedTargetFrequency(int aEntry, int aUserTarget, int aFileRate)
{
    if (aEntry == BatchSpeedUser)
        return aUserTarget;
    if (aEntry < 2 || aEntry >= BatchSpeedEntries)
        return aFileRate;
    // Entries 0 and 1 are not pairs, so entry 2 stands at index 0 of the table.
    const std::string pair = BatchSpeedPairs[size_t(aEntry - 2)];
    const size_t arrow = pair.find(SpeedArrow);
    const std::optional<double> from = ParseRpm(pair.substr(0, arrow));
    // sizeof counts the closing zero, hence the - 1. The blanks around the arrow are left to
    // ParseRpm.
    const std::optional<double> to = ParseRpm(pair.substr(arrow + sizeof SpeedArrow - 1));
    if (!from || !to || *to == 0)
        return aFileRate;
    // Entry 2 at a file rate of 44100: 33.3333 / 45 * 44100 = 32666.67, so 32667.
    return int(std::rint(ExactRpm(*from) / ExactRpm(*to) * aFileRate));
}

double SpeedRatioFor(int aFileRate, int aTarget)
{
    // A target of zero or less is not divided by; its 0 is lifted to 0.01 by the clamp. 44100 /
    // 32667 gives about 1.35.
    const double ratio = aTarget > 0 ? double(aFileRate) / aTarget : 0.0;
    return std::clamp(ratio, 0.01, 100.0);
}

std::string BatchTargetPath(const std::string& aEditText)
{
    std::string path = aEditText;
    if (path.empty() || path.back() != '/')
        path += '/';
    path = TrimBlanks(path);
    const QFileInfo folder(QString::fromStdString(path));
    if (folder.isDir())
        return QDir::cleanPath(folder.absoluteFilePath()).toStdString() + '/';
    return path;
}

std::string BatchOutputExtension(const std::string& aFormatText)
{
    std::string word = TrimBlanks(QString::fromStdString(aFormatText).toLower().toStdString());
    // Without a blank, find gives npos and substr takes the whole word.
    return "." + word.substr(0, word.find(' '));
}

std::string TemplateValue(const std::string& aBoxText, const TBatchTemplateTexts& aTexts)
{
    const std::string text = TrimBlanks(aBoxText);
    if (SameText(text, aTexts.NoFilter))
        return TemplateValueNone;
    if (SameText(text, aTexts.Default) || SameText(text, aTexts.New))
        return TemplateValueDefault;
    if (SameText(text, aTexts.User))
        return TemplateValueUser;
    return text;
}

std::string BatchTemplateSection(int aNumber)
{
    char number[8];
    std::snprintf(number, sizeof number, "%04d", aNumber);
    // Appended in place: GCC 12 takes the temporaries of a chain of + for an overflow.
    std::string section = BatchTemplateSectionPrefix;
    section += '.';
    section += number;
    return section;
}

std::vector<TBatchNamedTemplate> ListFilterTemplates(const TCustomIniReader& aIni)
{
    const std::string prefix = BatchTemplateSectionPrefix;
    std::vector<TBatchNamedTemplate> list;
    for (const std::string& section : aIni.ReadSections()) {
        // The number stands after the prefix and its dot.
        if (section.size() <= prefix.size() + 1 || !SameText(section.substr(0, prefix.size()), prefix))
            continue;
        const std::string digits = section.substr(prefix.size() + 1);
        int number = 0;
        const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // What follows the dot must be a number and nothing else: "0007" gives 7, "0007x" is
        // passed over.
        if (error != std::errc() || rest != digits.data() + digits.size() || number < 0)
            continue;
        const std::string name = aIni.ReadString(section, "Name", "");
        if (!name.empty())
            list.push_back({name, number});
    }
    return list;
}

int FindOrAddTemplate(std::vector<TBatchNamedTemplate>& aList, const std::string& aName)
{
    const std::string name = TrimBlanks(aName);
    const auto found =
        std::find_if(aList.begin(), aList.end(), [&](const TBatchNamedTemplate& t) { return SameText(t.Name, name); });
    if (found != aList.end())
        return int(found - aList.begin());
    std::vector<bool> used(BatchTemplateNumbers, false);
    for (const TBatchNamedTemplate& t : aList)
        if (t.Number >= 0 && t.Number < BatchTemplateNumbers)
            used[size_t(t.Number)] = true;
    // The lowest gap is taken: with 0, 1 and 3 in use the new template gets 2. The list alone
    // grows; nothing is written to the settings file here.
    const auto freeNumber = std::find(used.begin(), used.end(), false);
    if (freeNumber == used.end())
        return -1;
    aList.push_back({name, int(freeNumber - used.begin())});
    return int(aList.size()) - 1;
}
