/*
 * Passes a long run's progress on to the editor as cursor moves, status text and handled events,
 * and answers whether the run may go on.
 */
#include "editor/WavEditorProgress.h"

#include "editor/EditorFrame.h"

#include <QCoreApplication>

#include <utility>

namespace {

// The cursor follows a run not more often than this.
constexpr qint64 CursorEveryMs = 100;

}   // namespace

TWavEditorProgress::TWavEditorProgress(TEditorFrame& aEditor, std::string aCaption, bool aFollowCursor, qint64 aEveryMs,
                                       std::function<bool()> aStopAsked)
    : editor(aEditor), caption(std::move(aCaption)), followCursor(aFollowCursor), everyMs(aEveryMs),
      stopAsked(std::move(aStopAsked))
{
    clock.start();
}

bool TWavEditorProgress::Report(const TTaskProgress& aProgress)
{
    const qint64 now = clock.elapsed();
    if (followCursor && now - lastCursor >= CursorEveryMs) {
        editor.SetCursorPosition(aProgress.Position);
        lastCursor = now;
    }
    // A report inside the interval answers true without looking for a cancel, so a stop is noticed
    // only at the next shown one.
    if (now - lastStatus < everyMs)
        return true;
    lastStatus = now;
    editor.ShowStatus(caption, aProgress.Percent);
    QCoreApplication::processEvents();
    return !editor.IsCancelled() && !(stopAsked && stopAsked());
}
