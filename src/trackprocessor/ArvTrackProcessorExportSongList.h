#pragma once
// The small dialog of the song-list export: the user picks one of the player's song lists or
// names a new one, and chooses whether the tracks are added to it or replace it.
#include <QDialog>

#include <string>

class QInputDialog;
class QListWidget;
class QPushButton;
class QRadioButton;
class TTrackProcessorHost;
class TTxtRscAdapter;

class TTrackProcessorExportSongListForm : public QDialog {
    Q_OBJECT
public:
    // Lists the song lists of SongListFile.
    TTrackProcessorExportSongListForm(QWidget* aOwner, const std::string& aSongListFile);

    const std::string& ListName() const { return listName; }
    bool NewList() const { return newList; }
    bool Replace() const;

    // Components, named as in the layout.
    QListWidget* ListBox;
    QPushButton* BtnNew;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QRadioButton* rbAdd;
    QRadioButton* rbReplace;

private:
    void ListBoxClick();
    void ListBoxDblClick();
    void BtnNewClick();

    TTxtRscAdapter* texts;
    std::string listName;
    bool newList = false;
};

// The preparation page's song-list export: the dialog, then the tracks' target files into the
// chosen list. Caption titles the duplicate question.
void BtnSongListExportClick(TTrackProcessorHost& aHost, const QString& aCaption);
