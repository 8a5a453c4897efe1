#pragma once
// The form a batch element shows in place of its settings while its file has no tracks: it asks
// how the tracks are to be found (a scan for any number, a scan for a known number, a known
// number set by hand, or the whole file as one track).
#include "ArvTrackProcessorBatchElementTracks.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TTxtRscAbstract;
class TVclxSpinEdit;

class TTrackProcessorBatchNoTracksForm : public QWidget {
    Q_OBJECT
public:
    explicit TTrackProcessorBatchNoTracksForm(QWidget* aParent);

    // Translates the form.
    void Setup(const TTxtRscAbstract& aTexts);

    TBatchScanMode ScanMode() const;
    int NumTracks() const;
    // Index of the fail-mode choice: 0 apply the number found, 1 set the number to one track.
    int ScanFailMode() const;

    // "#Continue" was pressed.
    std::function<void()> OnContinue;

    // Components, named as in the layout.
    QLabel* InfoLabel;
    QRadioButton* rbNumTracksUnknownUseTrackScan;
    QRadioButton* rbNumTracksFixedUseTrackScan;
    QRadioButton* rbNumTracksFixedUseTrackByHand;
    QRadioButton* rbNumTracks1;
    QLabel* lblNumTracks;
    TVclxSpinEdit* sedNumTracks;
    QGroupBox* rgTrackScanFailMode;
    QRadioButton* rbTrackScanFailApplyNumTracks;
    QRadioButton* rbTrackScanFailSetNumTrack1;
    QPushButton* BtnContinue;

private:
    void ChoiceClick();

    QButtonGroup* choices;
    QButtonGroup* failModes;
};
