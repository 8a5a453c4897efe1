/*
 * Opens the progress window on construction and answers each report with whether the run may go
 * on.
 */
#include "mainwindow/ProgressWindowSink.h"

#include <QApplication>

TProgressWindowSink::TProgressWindowSink(QWidget& aWindow, int aProgressBarPosition, const QString& aCaption,
                                         std::function<bool()> aStopAsked)
    : progress(&aWindow, &aWindow, aProgressBarPosition), stopAsked(std::move(aStopAsked))
{
    progress.SetCaption(aCaption);
    progress.ShowProgress();
}

bool TProgressWindowSink::Report(const TTaskProgress& aProgress)
{
    progress.SetProgress(aProgress.Percent);
    // Handles a waiting click on Cancel before the answer is formed.
    QApplication::processEvents();
    return !progress.Canceled() && !(stopAsked && stopAsked());
}
