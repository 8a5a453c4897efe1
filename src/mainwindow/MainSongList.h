#pragma once
// The song list as the main window plays it: the song-list button and its Tools entry, the
// song-list window in the document area, the song it loads into the player, the step to the next
// song at the end of one, and the status line's song texts. While the button is down the rewind
// and end buttons step through the list; leaving the mode brings back the file that was open.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QWidget;
class TMainDocuments;
class TMainPlayback;
class TMainWindowLink;
class TSongListForm;
class TVclxToolBarButton;
struct TCfg;

class TMainSongList : public QObject {
public:
    TMainSongList(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TMainDocuments& aDocuments, TCfg& aCfg);
    ~TMainSongList() override;

    TVclxToolBarButton* BuildButton(QWidget* aParent);
    void AddToolsItem(QMenu* aTools);
    void Enable(bool aEnable);
    void UpdateMenuCheck();

    // The button is down: the song-list mode.
    bool Mode() const;
    // The window is open.
    bool Open() const;
    void BtnSongListClick();
    // The mode with the list of that name, or the one shown last when it is empty.
    void ShowSongList(const std::string& aName);
    // The start with -L: the list of that name, whose first song plays a second later.
    void StartFromCommandLine(const std::string& aName);

    // Status line, document panel: what the list plays; nothing while the window is closed.
    std::optional<QString> SongText() const;
    // The last song did not load: nothing plays until another is chosen.
    bool EntryFailed() const { return entryFailed; }
    // At the end of a song: the next one (the first after the last) loads and plays. False when
    // the song list has no songs and playback ends as it would without it.
    bool AdvanceAtEnd();
    // Rewind and end while the window is open: the previous (Step -1; only before the song has
    // played a second) or the next song, wrapping at both ends. False when rewind is left to
    // go to the start of the song.
    bool StepSong(int aStep, int64_t aPlayTimeMs);

private:
    void SongListClosed();
    void LoadSongListEntry(const std::string& aFileName);
    void SongListEmpty();
    void StartSongListPlay();
    void StopSongListPlay();
    // The rewind and end buttons' hints: the song steps, or the document's start and end.
    void SetTransportHints(bool aSongSteps);

    TMainWindowLink& window;
    TMainPlayback& playback;
    TMainDocuments& documents;
    TCfg& cfg;
    TVclxToolBarButton* btnSongList = nullptr;
    QAction* mnuToolsSongList = nullptr;
    QPointer<TSongListForm> form;
    std::string rememberedFile;   // the file open before the mode, loaded again after it
    bool entryFailed = false;
    bool advancePending = false;   // the song that ended stopped playback; the next one resumes it
};
