#pragma once
// The dialog of a batch element that chooses which fields of the selected track go to all other
// tracks of the file. The choices are kept in the settings.
#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class TCustomIniFile;
class TTxtRscAbstract;

class TCopySongInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCopySongInfoDialog(QWidget* aParent);

    // Translates and ticks the boxes as stored in Ini under Section + ".CopySongInfo" (Section:
    // the batch wizard's), which OK writes back; Ini must outlive the dialog's runs.
    void Setup(const TTxtRscAbstract& aTexts, TCustomIniFile& aIni, const std::string& aSection);
    // The copy bits of the ticked boxes (1 pattern, 2 title, 4 artist, 8 album, 16 comment,
    // 32 year, 64 genre), as TTrackProcessorBatchTrack::CopyFrom takes them.
    int CopyMask() const;
    // Runs modally just below Button, inside the work area: moved left when it would pass the
    // right edge, above the button when it would pass the bottom.
    int ExecBelow(const QWidget& aButton);

    // Components, named as in the layout.
    QLabel* InfoLabel;
    QCheckBox* cbFileName;
    QCheckBox* cbTitle;
    QCheckBox* cbArtist;
    QCheckBox* cbAlbum;
    QCheckBox* cbComment;
    QCheckBox* cbYear;
    QCheckBox* cbGenre;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

private:
    std::array<QCheckBox*, 7> Boxes() const;
    void BtnOkClick();

    TCustomIniFile* ini = nullptr;
    std::string section;
};
