/*
 * Runs the song list: a window in the document area whose chosen song is loaded as the current
 * document and played. The list button's state decides whether the list opens or closes, so the
 * menu entry and the window's own close first set the button and then run its click handler. While
 * the list is open, the form's callbacks drive loading, playing and stopping, and the end of a
 * song selects the next one. The document open before the list is remembered and loaded again when
 * the list closes.
 */
#include "mainwindow/MainSongList.h"

#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"

#include "cdtools/ArvSongList.h"
#include "controls/DrawingRoutines.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfgRecord.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr int SongListGroup = 10;
// A song that has played less than this goes back to the previous song on rewind.
constexpr int64_t SongRewindMs = 1000;
// The first song of a list named on the command line plays this long after the start.
constexpr int StartPlayDelayMs = 1000;

// A note beside the lines of a list: the master panel's rows have no room for a caption.
QImage SongListGlyph(int aSize = 18)
{
    // At the default size of 18 the list lines lie at y 4, 9 and 14 and run from x 1 to 9; the
    // note's stem stands at x 14.
    return PaintedGlyph(aSize, [aSize](QPainter& aPainter) {
        for (int line = 0; line < 3; ++line) {
            const int y = 4 + line * 5;
            aPainter.drawLine(1, y, aSize / 2, y);
        }
        const int x = aSize - 4;
        aPainter.drawLine(x, 2, x, aSize - 5);
        aPainter.drawLine(x, 2, aSize - 1, 5);
        aPainter.setBrush(aPainter.pen().color());
        aPainter.drawEllipse(QPoint(x - 2, aSize - 4), 2, 2);
    });
}

}   // namespace

TMainSongList::TMainSongList(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TMainDocuments& aDocuments, TCfg& aCfg)
    : window(aWindow), playback(aPlayback), documents(aDocuments), cfg(aCfg)
{
}

TMainSongList::~TMainSongList()
{
    // The window may go after this object: it must not call back into it.
    if (form) {
        form->OnSongSelect = nullptr;
        form->OnSongListEmpty = nullptr;
        form->OnSongPlay = nullptr;
        form->OnSongStop = nullptr;
        form->OnSongListClose = nullptr;
    }
}

TVclxToolBarButton* TMainSongList::BuildButton(QWidget* aParent)
{
    btnSongList = new TVclxToolBarButton(aParent);
    btnSongList->setObjectName("BtnSongList");
    btnSongList->SetGlyph(SongListGlyph());
    btnSongList->setFixedWidth(21);   // no wider than its glyph, as the generators' button
    btnSongList->setToolTip("#HintBtnSongList");
    btnSongList->SetGroupIndex(SongListGroup);
    // The button must be able to come up again by a click, since BtnSongListClick takes the up
    // state as the request to close the list.
    btnSongList->SetAllowAllUp(true);
    connect(btnSongList, &QAbstractButton::clicked, this, &TMainSongList::BtnSongListClick);
    return btnSongList;
}

void TMainSongList::AddToolsItem(QMenu* aTools)
{
    mnuToolsSongList = AddItem(aTools, "MnuToolsSongList", "MnuToolsSongList");
    mnuToolsSongList->setCheckable(true);
    // The button is switched before the handler runs, because the handler reads its state to
    // choose between opening and closing.
    connect(mnuToolsSongList, &QAction::triggered, this, [this] {
        btnSongList->SetDown(!btnSongList->Down());
        BtnSongListClick();
    });
}

void TMainSongList::Enable(bool aEnable)
{
    btnSongList->setEnabled(aEnable);
    mnuToolsSongList->setEnabled(aEnable);
}

void TMainSongList::UpdateMenuCheck() { mnuToolsSongList->setChecked(btnSongList->Down()); }

// Tells whether the button is down, which is not quite the same as Open(): ShowSongList presses
// the button before it creates the window. Before BuildButton the answer is false.
bool TMainSongList::Mode() const { return btnSongList && btnSongList->Down(); }

bool TMainSongList::Open() const { return !form.isNull(); }

// Looks both buttons up by object name, so they must already exist in the window under these
// names.
void TMainSongList::SetTransportHints(bool aSongSteps)
{
    const TTxtRscAdapter& texts = window.Texts();
    window.Window()
        .findChild<QWidget*>("BtnRewind")
        ->setToolTip(texts.Text(aSongSteps ? "HintBtnRewind2" : "HintBtnRewind"));
    window.Window()
        .findChild<QWidget*>("BtnEndPos")
        ->setToolTip(texts.Text(aSongSteps ? "HintBtnEndPos2" : "HintBtnEndPos"));
}

// Expects the button to be in its new state already. Down opens an empty-named list; up closes the
// window, stops playing and brings back the remembered document.
void TMainSongList::BtnSongListClick()
{
    playback.StopAll();
    entryFailed = false;
    if (btnSongList->Down()) {
        ShowSongList({});
        return;
    }
    SetTransportHints(false);
    // The pointer is cleared before the close, so that code running meanwhile finds no open list.
    // Without removing the callback, SongListClosed would enter this method a second time.
    if (TSongListForm* closing = form) {
        form = nullptr;
        closing->OnSongListClose = nullptr;   // this is its close
        closing->close();
    }
    if (playback.Playing())
        playback.StopPlayback();
    advancePending = false;
    documents.Slots().ClosePlayerDocument();
    // The exchange empties the remembered name before loading starts, so the same file is not
    // brought back twice.
    if (!rememberedFile.empty())
        documents.LoadDocument(std::exchange(rememberedFile, {}), false);
    window.UpdateInfoTexts();
    window.UpdateControlStates(true);
}

void TMainSongList::ShowSongList(const std::string& aName)
{
    playback.StopAll();
    TDocumentSlots& documentSlots = documents.Slots();
    documentSlots.NewDocumentPending = false;
    if (documentSlots.EditorMode) {
        documents.SetEditorMode(false);
        if (documentSlots.EditorMode) {   // an editor would not close
            btnSongList->SetDown(false);
            return;
        }
    }
    // Only a first opening remembers the file. With the list already open the current slot may
    // hold one of its songs, which would replace the user's own document.
    if (!form)
        rememberedFile = documentSlots.CurrentSlot().FileName;
    btnSongList->SetDown(true);
    SetTransportHints(true);
    if (!form) {
        form = new TSongListForm(nullptr);   // the document area owns it; it frees itself when closed
        form->SetLoadFolder(cfg.PathLoad);
        form->OnSongListClose = [this] { SongListClosed(); };
        form->OnSongSelect = [this](const std::string& aPath) { LoadSongListEntry(aPath); };
        form->OnSongListEmpty = [this] { SongListEmpty(); };
        form->OnSongPlay = [this] { StartSongListPlay(); };
        form->OnSongStop = [this] { StopSongListPlay(); };
        window.MDIClient()->addSubWindow(form);
    }
    if (documents.EditorWindowState & Qt::WindowMaximized)
        form->showMaximized();
    else
        form->show();
    // Comes after the callbacks are set, so that a song selected while the list opens can be
    // loaded.
    form->OpenList(aName);
    window.UpdateInfoTexts();
    window.UpdateControlStates(true);
}

void TMainSongList::StartFromCommandLine(const std::string& aName)
{
    ShowSongList(aName);
    // Using this object as context drops the timer if the object goes first. The test inside
    // covers a list that was closed within the second or never opened.
    QTimer::singleShot(StartPlayDelayMs, this, [this] {
        if (Open())
            playback.PostPlayAgain();
    });
}

// The window is closing by itself here. With the pointer cleared and the button up,
// BtnSongListClick skips its own closing step and does the rest.
void TMainSongList::SongListClosed()
{
    form = nullptr;
    btnSongList->SetDown(false);
    BtnSongListClick();
    window.UpdateControlStates(true);
}

void TMainSongList::LoadSongListEntry(const std::string& aFileName)
{
    // AdvanceAtEnd has already stopped playback when it selects the next song, so advancePending
    // stands in for Playing(). It is cleared at once, or a song picked later by hand would start
    // to play unasked.
    const bool wasPlaying = playback.Playing() || advancePending;
    advancePending = false;
    if (playback.Playing())
        playback.StopPlayback();
    window.UpdateInfoTexts();
    const bool loaded = !aFileName.empty() && documents.LoadDocument(aFileName, false, !documents.RemoteCommandRunning);
    if (wasPlaying && loaded)
        playback.PostPlayAgain();
    // No song is no error: the list was emptied, or nothing is chosen.
    entryFailed = !aFileName.empty() && !loaded;
    if (!loaded)
        documents.Slots().ClosePlayerDocument();
    window.UpdateInfoTexts();
    window.UpdateControlStates(true);
}

void TMainSongList::SongListEmpty()
{
    if (playback.Playing())
        playback.StopPlayback();
    advancePending = false;
    documents.Slots().ClosePlayerDocument();
    window.UpdateInfoTexts();
    window.UpdateControlStates(true);
}

// A request while something is playing is ignored rather than starting the song over.
void TMainSongList::StartSongListPlay()
{
    if (form && !playback.Playing())
        playback.PostPlay(false, 1);
}

void TMainSongList::StopSongListPlay()
{
    if (form && playback.Playing())
        playback.StopPlayback();
}

// Returns false without a list or with an empty one, which leaves the end of playback to the
// caller; true means that the list goes on.
bool TMainSongList::AdvanceAtEnd()
{
    if (!form || form->GetSongCount() == 0)
        return false;
    playback.StopPlayback();
    const int current = form->GetSongIndex();
    // After the last song the list starts over: with three songs, index 2 leads to 0. With nothing
    // selected, -1 leads to 0 as well.
    const int next = current + 1 < form->GetSongCount() ? current + 1 : 0;
    if (next == current) {
        // A list of one song: the window sees no other song, so the song starts again here.
        playback.SetPlayTime(0);
        playback.PostPlayAgain();
        return true;
    }
    // Set before the selection changes, because LoadSongListEntry relies on it to know that the
    // new song should play.
    advancePending = true;
    form->SetSongIndex(next);
    return true;
}

// Returns false when the caller should treat the step as an ordinary one: no list is open, or a
// step back comes after the first second. At 400 ms a step of -1 selects the previous song, at
// 1500 ms it does not. An empty list returns true but selects nothing.
bool TMainSongList::StepSong(int aStep, int64_t aPlayTimeMs)
{
    if (!form || (aStep < 0 && aPlayTimeMs >= SongRewindMs))
        return false;
    const int count = form->GetSongCount();
    // Adding the count keeps a step back from going negative: with five songs, index 0 and step -1
    // give 4, and index 4 and step 1 give 0. No selection counts as index 0.
    if (count > 0)
        form->SetSongIndex((std::max(form->GetSongIndex(), 0) + aStep + count) % count);
    return true;
}

// No value means that no list is open, as opposed to a text about its state. A failed song is
// reported before the count and the selection are looked at.
std::optional<QString> TMainSongList::SongText() const
{
    if (!form)
        return std::nullopt;
    const TTxtRscAdapter& texts = window.Texts();
    if (entryFailed)
        return texts.Text("SongListError");
    if (form->GetSongCount() == 0)
        return texts.Text("EmptySongList");
    const int index = form->GetSongIndex();
    if (index < 0)
        return texts.Text("NoSongSelected");
    // Index 2 in a list of 12 is shown as 3 and 12. The file name is filled in last, so a "%1"
    // within it is not taken for a place marker.
    return QString("%1 %2 %3 %4 = %5")
        .arg(texts.Text("Song"))
        .arg(index + 1)
        .arg(texts.Text("of"))
        .arg(form->GetSongCount())
        .arg(QString::fromStdString(form->GetSong(index)));
}
