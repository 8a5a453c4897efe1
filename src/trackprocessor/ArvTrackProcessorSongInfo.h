#pragma once
// The track processor's song-information page: the selected track's two tags and output name,
// the numbering of the tags, the copy of one track's tags to all others and the tag editor. The
// track list sits on its left.
#include "trackprocessor/TrackProcessorPage.h"
#include "trackprocessor/TrackSongInfo.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TVclxButton;

class TTrackProcessorSongInfoPage : public TTrackProcessorPage {
public:
    TTrackProcessorSongInfoPage(TTrackProcessorHost& aHost, QWidget* aParent);

    void PageShown() override;
    void TrackSelected(int aNumber) override;
    void ShowSettings() override;
    // Fills the page from the selected track; the handlers store nothing meanwhile.
    void ShowSongInfo();

    QWidget* PanelSongInfoTracks;
    QLabel* MemoSongInfoNotSupported;
    QCheckBox* cbSongInfoID3v1;
    QCheckBox* cbSongInfoID3v2;
    QCheckBox* cbSongInfoSyncID3v1v2;
    QLineEdit* edSongInfoFileName;
    QLineEdit* edSonginfoTitle;
    QLineEdit* edSonginfoArtist;
    QLineEdit* edSonginfoAlbum;
    QLineEdit* edSonginfoComment;
    QLineEdit* edSonginfoYear;
    QComboBox* coboxSongInfoGenre;
    QCheckBox* cbSongInfoUseTrackNr;
    QCheckBox* cbSongInfoCopyTitleToAllTracks;
    QCheckBox* cbSongInfoCopyArtistToAllTracks;
    TVclxButton* BtnSongInfoUseForAllTracks;
    TVclxButton* BtnSongInfo;
    TVclxButton* BtnSongInfoCDDB;

private:
    QWidget* BuildFields();
    QWidget* BuildButtons();
    void cbSongInfoID3vXClick(bool aVersion2);
    void edSongInfoFileNameChange();
    void FieldChange(TSongInfoField aField, const QString& aText);
    void cbSongInfoUseTrackNrClick();
    void BtnSongInfoUseForAllTracksClick();
    void BtnSongInfoClick();
    void BtnSongInfoCDDBClick();
    // The six fields, the output name and the buttons as the page, the track and its tags allow.
    void SetFieldStates();
    // The fields in the order of TSongInfoField.
    std::array<QWidget*, 6> Fields() const;

    // The wizard shows the page, and the page is not being filled.
    bool PageActive() const;

    bool filling = false;
    bool tagsSupported = false;
    // A result of the track identifier was taken over: opening it again starts no module by itself.
    bool identificationApplied = false;
};
