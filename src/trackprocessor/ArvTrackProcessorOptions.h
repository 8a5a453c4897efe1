#pragma once
// The wizard's options page: for the selected track whether and how its volume is scaled before
// and after filtering and the chain of filters (each with a profile and a repeat count) that the
// run applies to it; with the all-tracks box every change is copied to all other tracks. The
// page also numbers and names the tracks (first number and prefix).
#include "trackprocessor/ArvTrackProcessorSelectFilter.h"
#include "trackprocessor/TrackProcessorPage.h"

#include <QPointer>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TVclxSpinEdit;
struct TTrackProcessorChainEntry;
struct TTrackProcessorTrack;
struct TTrackProcessorTrackOptions;

class TTrackProcessorOptionsPage : public TTrackProcessorPage {
    Q_OBJECT
public:
    TTrackProcessorOptionsPage(TTrackProcessorHost& aHost, QWidget* aParent);
    ~TTrackProcessorOptionsPage() override;

    void PageShown() override;
    void TrackSelected(int aNumber) override;
    void ShowSettings() override;

    // The filter-selection window, made on first use and kept with the page.
    TTrackProcessorSelectFilterForm* SelectFilterForm() const { return selectFilterForm; }

    // Components, named as in the layout.
    QWidget* LeftPanel;
    QLabel* lblNoTracksSelected;
    QWidget* OptionsPanel;
    QCheckBox* cbOptionsToAllTracks;
    QLabel* lblTrackStartNr;
    TVclxSpinEdit* sedTrackStartNr;
    QLabel* lblTrackPrefix;
    QLineEdit* edTrackPrefix;
    QCheckBox* cbVolStart;
    TVclxSpinEdit* sedVolStart;
    QLabel* lblVolStartPercent;
    QCheckBox* cbVolFinal;
    TVclxSpinEdit* sedVolFinal;
    QLabel* lblVolFinalPercent;
    QCheckBox* cbVolFinalSyncLR;
    QPushButton* BtnVolumeScaleConfig;
    QLabel* VolumeScaleInfoLabel;
    QCheckBox* cbUseFilters;
    QWidget* FilterListPanel;
    QListWidget* lboxFilters;
    QPushButton* BtnAddFilter;
    QPushButton* BtnCfgFilter;
    QPushButton* BtnDelFilter;
    QPushButton* BtnUpFilter;
    QPushButton* BtnDownFilter;
    QWidget* FilterSettingsPanel;
    QComboBox* coboxFilterUserProfile;
    QComboBox* coBoxFilterNumTimes;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    TTrackProcessorTrack* Current() const;
    TTrackProcessorChainEntry* CurrentEntry() const;
    // The per-track controls show the current track; nothing of the session changes.
    void ShowTrackOptions();
    void ShowTrackNaming();
    void ShowOptionBoxes(const TTrackProcessorTrackOptions& aOptions);
    void UpdateVisibility();
    // The end of every option change: the session is modified and, with the all-tracks box,
    // the current track's options go to every track.
    void OptionChanged();
    // With the all-tracks box checked, every other track gets the current track's options.
    void CopyToAllTracks();

    void cbOptionsToAllTracksClick();
    void sedTrackStartNrChange();
    void edTrackPrefixChange();
    // A box of the current track's options was clicked: Change takes it into the options.
    void ChangeOptions(const std::function<void(TTrackProcessorTrackOptions&)>& aChange);
    void VolumeEdited(const TVclxSpinEdit& aEdit, int32_t TTrackProcessorTrackOptions::*aVolume);
    void cbUseFiltersClick();
    void cbVolStartClick();
    void cbVolFinalClick();
    void cbVolFinalSyncLRClick();
    void BtnVolumeScaleConfigClick();
    void ShowVolumeScaleInfo();

    void ShowFilterChain();
    QString FilterEntryText(const TTrackProcessorChainEntry& aEntry) const;
    void ShowFilterEntry(int aIndex);
    void SelectFilterEntry(int aIndex);
    void ShowFilterSettings();
    void UpdateFilterButtons();
    void lboxFiltersClick();
    void coboxFilterUserProfileChange();
    void coBoxFilterNumTimesChange();
    void BtnAddFilterClick();
    void BtnCfgFilterClick();
    void BtnDelFilterClick();
    void MoveFilter(int aStep);
    // A change of the selected entry's profile or count, on the same entry of the other tracks
    // too while the all-tracks box is checked.
    void ChangeEntry(const std::function<void(TTrackProcessorChainEntry&)>& aChange);

    // The controls are being set by the page, not by the user.
    bool showing = false;
    // The user agreed once to a filter twice in a chain: not asked again.
    bool duplicatesAgreed = false;
    QPointer<TTrackProcessorSelectFilterForm> selectFilterForm;
};
