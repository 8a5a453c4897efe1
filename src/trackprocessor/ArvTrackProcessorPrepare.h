#pragma once
// The wizard's preparation page: the CD burning and the burn list the run fills, the export of the
// tracks into a song list, and the track processor's
// defaults, stored from the session or reset to the built-in ones. Leaving it with unsaved
// changes offers to save the session first.
#include "trackprocessor/TrackProcessorPage.h"

class QCheckBox;
class QPushButton;
class TTrackProcessorBurnPanel;

inline constexpr char TrackProcessorPreprocessSection[] = "Trackprocessor.Preprocess";

class TTrackProcessorPreparePage final : public TTrackProcessorPage {
public:
    TTrackProcessorPreparePage(TTrackProcessorHost& aHost, QWidget* aParent);

    void PageShown() override;
    bool LeavePage() override;
    void ShowSettings() override;

    // The CD-burn controls.
    TTrackProcessorBurnPanel* Burn;
    QPushButton* BtnSongListExport;

private:
    void BtnSaveDefaultsClick();
    void BtnResetDefaultsClick();
    void UseAsDefaultClick();
    // The session's settings, its current track's options and its first track's chain become
    // the defaults, its pre-processing that of new sessions. False (after saying so) when the
    // settings file could not be written.
    bool SaveDefaults();
    void WriteUseAsDefault(bool aOn);
    // Leaves the button's Tag 1 when the session was written, 0 when not.
    void BtnSaveSessionClick();
    // The question before the start; false keeps the wizard on the page.
    bool AskSaveSessionBeforeStart();

    QPushButton* BtnSaveDefaults;
    QPushButton* BtnResetDefaults;
    QPushButton* BtnSaveSession;
    QCheckBox* UseAsDefault;
};
