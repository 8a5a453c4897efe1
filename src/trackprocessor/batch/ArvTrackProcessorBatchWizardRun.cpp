/*
 * Holds the decisions of a batch run as plain functions over copies of the list's state, so they
 * need no window. The pass plan says which passes run, and the search for the next ticked file
 * walks the list within one pass. The checks before a run share one search and differ in the
 * condition they hand it. The remaining functions work out the window's place and the add dialog's
 * type list from their arguments alone.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWizardRun.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <functional>

namespace {

// Unticked files are skipped before the test is called, and the result is a position in the whole
// list, not among the ticked files.
int FirstTicked(const std::vector<TBatchRunFile>& aFiles, const std::function<bool(const TBatchRunFile&)>& aFails)
{
    for (size_t i = 0; i < aFiles.size(); ++i)
        if (aFiles[i].Check.Ticked && aFails(aFiles[i]))
            return int(i);
    return -1;
}

}   // namespace

TBatchPassPlan BatchPassPlan(bool aScan, bool aProcess)
{
    TBatchPassPlan plan;
    plan.ScanOnly = aScan && !aProcess;
    // Without a scan-only run Last keeps its default of 2, so scan and process together give
    // passes 1 to 2, and process alone gives pass 2.
    if (plan.ScanOnly)
        plan.First = plan.Last = 1;
    else
        plan.First = aScan ? 1 : 2;
    plan.Current = plan.First;
    return plan;
}

int NextTickedFile(const std::vector<bool>& aTicked, int aAfter)
{
    for (int i = std::max(0, aAfter + 1); i < int(aTicked.size()); ++i)
        if (aTicked[size_t(i)])
            return i;
    return -1;
}

int FirstTickedWithoutScanMode(const std::vector<TBatchRunFile>& aFiles)
{
    return FirstTicked(aFiles, [](const TBatchRunFile& f) { return !f.ScanModeAdjusted; });
}

int FirstTickedWithoutTracks(const std::vector<TBatchRunFile>& aFiles)
{
    return FirstTicked(aFiles, [](const TBatchRunFile& f) { return f.NumTracks == 0; });
}

int FirstTickedWithoutTargetFolder(const std::vector<TBatchRunFile>& aFiles)
{
    // The folder is looked up on disk at the time of the call; an empty path counts as no folder.
    return FirstTicked(aFiles,
                       [](const TBatchRunFile& f) { return !QFileInfo(QString::fromStdString(f.TargetPath)).isDir(); });
}

int FirstTickedWithMissingTemplate(const std::vector<TBatchRunFile>& aFiles)
{
    return FirstTicked(aFiles, [](const TBatchRunFile& f) { return !f.MissingTemplate.empty(); });
}

bool SomeTickedNotScanned(const std::vector<TBatchRunFile>& aFiles)
{
    return FirstTicked(aFiles, [](const TBatchRunFile& f) { return !f.ScanOk; }) >= 0;
}

std::vector<TBatchCheckFile> BatchCheckFiles(const std::vector<TBatchRunFile>& aFiles)
{
    std::vector<TBatchCheckFile> checks;
    for (const TBatchRunFile& file : aFiles)
        checks.push_back(file.Check);
    return checks;
}

std::vector<std::string> TickedTargetFolders(const std::vector<TBatchRunFile>& aFiles)
{
    std::vector<std::string> folders;
    // Paths are compared as text, so two spellings of one folder stay two entries.
    for (const TBatchRunFile& file : aFiles)
        if (file.Check.Ticked && std::ranges::find(folders, file.TargetPath) == folders.end())
            folders.push_back(file.TargetPath);
    return folders;
}

QPoint DefaultWizardPlace(const QRect& aWorkArea, const QSize& aSize)
{
    // The 230 added to the width moves the window 115 left of centre, the 210 terms move it 105
    // down: 800 by 600 in a 1920 by 1080 area at 0,0 opens at 445,345.
    int left = aWorkArea.left() + aWorkArea.width() / 2 - (aSize.width() + 230) / 2;
    left = std::max(0, std::min(left, aWorkArea.left() + aWorkArea.width() - aSize.width()));
    int top = aWorkArea.top() + 210 + aWorkArea.height() / 2 - (aSize.height() + 210) / 2;
    top = std::max(0, std::min(top, aWorkArea.top() + aWorkArea.height() - aSize.height()));
    return {left, top};
}

QStringList BatchAddDialogFilters(const std::string& aOpenFilter, const QString& aAllSupported)
{
    const QStringList parts = QString::fromStdString(aOpenFilter).split('|');
    QStringList all, entries;
    // Pieces are taken in pairs, description then patterns; a last piece without a partner is
    // dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << pattern.trimmed();
        if (patterns.isEmpty())
            continue;
        all << patterns;
        entries << parts[i].trimmed() + " (" + patterns.join(' ') + ")";
    }
    if (all.isEmpty())
        return {};
    // "Wave|*.wav|Both|*.wav;*.mp3" lists *.wav once in the combined entry, while the two entries
    // after it keep their own patterns.
    all.removeDuplicates();
    return QStringList{aAllSupported + " (" + all.join(' ') + ")"} + entries;
}
