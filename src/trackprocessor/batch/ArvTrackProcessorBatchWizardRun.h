#pragma once
// The batch wizard's rules apart from its window: the passes of a run and the order of its
// files, the checks before a run, where the wizard opens and the file types of its add dialog.
#include "trackprocessor/batch/ArvTrackProcessorBatchSession.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <string>
#include <vector>

// Pass 1 finds the tracks, pass 2 processes them.
struct TBatchPassPlan {
    int First = 1;
    int Last = 2;
    int Current = 1;
    bool ScanOnly = false;
};
// A scan-only run has pass 1 alone; a run that processes starts at pass 1 only when it scans.
TBatchPassPlan BatchPassPlan(bool aScan, bool aProcess);
// The first ticked position after After (-1: from the start); -1 when there is none.
int NextTickedFile(const std::vector<bool>& aTicked, int aAfter);

// One list item as a run and its checks see it.
struct TBatchRunFile {
    TBatchCheckFile Check;   // path, tick and the tracks' output paths
    bool ScanModeAdjusted = false;
    bool ScanOk = false;
    int NumTracks = 0;
    std::string TargetPath;
    std::string MissingTemplate;   // a chosen named template the settings no longer list
};
// The first ticked file (0-based) that fails the test; -1 when none does.
int FirstTickedWithoutScanMode(const std::vector<TBatchRunFile>& aFiles);
int FirstTickedWithoutTracks(const std::vector<TBatchRunFile>& aFiles);
int FirstTickedWithoutTargetFolder(const std::vector<TBatchRunFile>& aFiles);
int FirstTickedWithMissingTemplate(const std::vector<TBatchRunFile>& aFiles);
bool SomeTickedNotScanned(const std::vector<TBatchRunFile>& aFiles);
std::vector<TBatchCheckFile> BatchCheckFiles(const std::vector<TBatchRunFile>& aFiles);
// The distinct target folders of the ticked files, in list order.
std::vector<std::string> TickedTargetFolders(const std::vector<TBatchRunFile>& aFiles);

// Where the wizard opens: a little left of and below the middle of the work area, whole within it.
QPoint DefaultWizardPlace(const QRect& aWorkArea, const QSize& aSize);

// The add dialog's file types from the configuration's open filter (description and patterns
// joined by "|", patterns separated by ";"): first one entry of every pattern headed by
// AllSupported, then the filter's own entries. No patterns: no types.
QStringList BatchAddDialogFilters(const std::string& aOpenFilter, const QString& aAllSupported);
