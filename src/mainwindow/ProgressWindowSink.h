#pragma once
// The progress window over the main window as the sink of a long run started from it: the
// window's Cancel, or the caller's own stop, ends the run.
#include "controls/ArvProgressBar.h"
#include "platform/TaskProgress.h"

#include <functional>

class TProgressWindowSink final : public TProgressSink {
public:
    TProgressWindowSink(QWidget& aWindow, int aProgressBarPosition, const QString& aCaption,
                        std::function<bool()> aStopAsked = {});
    bool Report(const TTaskProgress& aProgress) override;

private:
    TProgressBarForm progress;
    std::function<bool()> stopAsked;
};
