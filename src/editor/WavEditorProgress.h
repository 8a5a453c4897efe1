#pragma once
// The sink of an editor's long runs (its edits and the track scan): the status line and the
// progress window with one caption, the cursor following the position, events let through, and
// the progress window's cancel or the caller's own stop.
#include "platform/TaskProgress.h"

#include <QElapsedTimer>

#include <functional>
#include <string>

class TEditorFrame;

class TWavEditorProgress final : public TProgressSink {
public:
    // Reports closer than EveryMs to the last shown one go on unseen.
    TWavEditorProgress(TEditorFrame& aEditor, std::string aCaption, bool aFollowCursor, qint64 aEveryMs,
                       std::function<bool()> aStopAsked = {});
    bool Report(const TTaskProgress& aProgress) override;

private:
    TEditorFrame& editor;
    std::string caption;
    bool followCursor;
    qint64 everyMs;
    std::function<bool()> stopAsked;
    QElapsedTimer clock;
    qint64 lastCursor = 0, lastStatus = 0;
};
