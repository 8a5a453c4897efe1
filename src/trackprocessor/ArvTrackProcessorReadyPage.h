#pragma once
// The wizard's last page before the run: every track with the file it will be written to.
#include "trackprocessor/TrackProcessorPage.h"

class QPlainTextEdit;

class TTrackProcessorReadyPage final : public TTrackProcessorPage {
public:
    TTrackProcessorReadyPage(TTrackProcessorHost& aHost, QWidget* aParent);

    void PageShown() override;

    QPlainTextEdit* TargetFileMemo;
};
