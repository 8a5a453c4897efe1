#pragma once
// The song-list window: named play lists of audio files, edited with a file browser beside them
// and played by the main window. The window owns the lists and the selection and says what
// changed through five events; the main window plays. A timer looks at the selection five times
// a second, so that a burst of clicks or keys reports only where the selection came to rest.

#include <QMdiSubWindow>

#include <functional>
#include <string>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QSplitter;
class QTimer;
class QTreeView;
class TTxtRscAdapter;
class TVclxToolBarButton;

class TSongListForm : public QMdiSubWindow {
    Q_OBJECT
public:
    // The lists live in SongListFile (the program's song-list file by default). The window frees
    // itself when it is closed.
    explicit TSongListForm(QWidget* aOwner, std::string aSongListFile = {});
    ~TSongListForm() override;

    // Unassigned events are skipped.
    std::function<void(const std::string& aPath)> OnSongSelect;   // empty: no song
    std::function<void()> OnSongListEmpty;
    std::function<void()> OnSongPlay;
    std::function<void()> OnSongStop;
    std::function<void()> OnSongListClose;

    // The folder the file browser opens on.
    void SetLoadFolder(const std::string& aFolder) { loadFolder = aFolder; }
    // Shows the browser on the load folder with every audio file, the list of that name (or the
    // one shown last), and starts looking at the selection.
    void OpenList(const std::string& aName);
    int GetSongCount() const;
    // Empty outside 0 .. count - 1.
    std::string GetSong(int aIndex) const;
    // The focused song; -1 when the list is empty or nothing is chosen.
    int GetSongIndex() const;
    // Only song n selected and focused (none for n < 0); nothing for n at or beyond the count.
    void SetSongIndex(int aIndex);
    // The list's name as shown; empty while no list is.
    std::string ShownListName() const;

    // Components, named as in the layout.
    QComboBox* SongListNameBox;
    QListWidget* SongListBox;
    TVclxToolBarButton* BtnEdit;
    QWidget* SelectionPanel;
    TVclxToolBarButton* BtnNew;
    TVclxToolBarButton* BtnDelete;
    TVclxToolBarButton* BtnUp;
    TVclxToolBarButton* BtnDown;
    TVclxToolBarButton* BtnAdd;
    TVclxToolBarButton* BtnRemove;
    TVclxToolBarButton* BtnSelectAll;
    TVclxToolBarButton* BtnSelectWav;
    TVclxToolBarButton* BtnSelectArv;
    TVclxToolBarButton* BtnSelectMp3;
    TVclxToolBarButton* BtnSelectUser;
    QLineEdit* UserFileMask;
    QComboBox* DriveComboBox;
    QTreeView* DirectoryListBox;
    QListView* FileListBox;

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    // Keys and drops of the song list and the file list.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void LoadListNames(const std::string& aName);
    void LoadList();
    void SaveList();
    void EnableList(bool aEnable);
    void SongChangeTimerTimer();
    void BtnNewClick();
    void BtnDeleteClick();
    void MoveSong(int aStep);
    void BtnAddClick();
    void BtnRemoveClick();
    void SongListNameBoxChange(int aIndex);
    void BtnEditClick();
    void MaskClick();
    void DirectoryChanged(const QModelIndex& aIndex);
    void DriveChanged(int aIndex);
    // The file browser shows this folder.
    void ShowFolder(const QString& aFolder);
    // "*.wav;*.arv;*.mp3;*.avi" and the extension of every codec plug-in.
    QStringList AllAudioMasks() const;
    // The song list empties of songs: nothing is chosen any more.
    void ReportNoSong();
    bool ListShown() const;

    std::string songListFile;
    std::string loadFolder;
    TTxtRscAdapter* texts;
    QString placeholder;   // the first entry of the list-name box: no list
    QLabel* SongListLabel;
    QSplitter* splitter;
    QFileSystemModel* folderModel;
    QFileSystemModel* fileModel;
    QTimer* songChangeTimer;
    QString currentFolder;
    // What OnSongSelect reported last: index -1 at the start, -2 after the list was emptied.
    std::string lastListName;
    int lastIndex = -1;
    std::string lastPath;
    bool listNameChanged = false;
    bool playRequest = false;
    bool stopRequest = false;
    bool ticking = false;   // an event's answer may let the timer come round again
};
