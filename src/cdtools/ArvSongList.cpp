/*
 * Shows one song list at a time, edits it and tells its owner through callbacks which song is
 * chosen and when to play or stop. The user's input mostly sets selections and request flags; a
 * timer polls these and makes the select, play and stop calls. Edits are written to the song list
 * file at once. The constructor only builds the window: OpenList has to follow, as it fills the
 * lists and starts the timer. Entry 0 of the name box is a placeholder for no list, so real lists
 * start at 1.
 */
#include "cdtools/ArvSongList.h"

#include "audiofiles/ArvPluginManager.h"
#include "cdtools/SongListFile.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int SongChangeIntervalMs = 200;
constexpr int MaxPlaceholderLength = 49;
// Buttons with the same group index exclude one another. BtnEdit is alone in its group and may be
// released, which makes it a toggle.
constexpr int MaskGroup = 1;
constexpr int EditGroup = 2;

TVclxToolBarButton* SongListButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    auto* button = NamedComponent(new TVclxToolBarButton(aParent), aName);
    button->setText(QString::fromLatin1(aCaption));
    // The hint key is built from the object name: "BtnUp" gives "#HintBtnUp".
    button->setToolTip(QStringLiteral("#Hint") + QString::fromLatin1(aName));
    return button;
}

TVclxToolBarButton* MaskButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    TVclxToolBarButton* button = SongListButton(aParent, aName, aCaption);
    button->SetGroupIndex(MaskGroup);
    return button;
}

// The root folder "/" already ends in a separator and must not become "//"; "/music" becomes
// "/music/".
QString WithSeparator(const QString& aFolder) { return aFolder.endsWith('/') ? aFolder : aFolder + '/'; }

}   // namespace

// An empty aSongListFile selects the default file from SongListFileName.
TSongListForm::TSongListForm(QWidget* aOwner, std::string aSongListFile)
    : QMdiSubWindow(aOwner), songListFile(aSongListFile.empty() ? SongListFileName() : std::move(aSongListFile))
{
    setObjectName(QStringLiteral("SongListForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    // Closing destroys the window, so the owner must drop its pointer when OnSongListClose is
    // called.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);

    auto* top = new QHBoxLayout;
    BtnEdit = SongListButton(body, "BtnEdit", "#BtnEdit");
    BtnEdit->SetGroupIndex(EditGroup);
    BtnEdit->SetAllowAllUp(true);
    SongListNameBox = NamedComponent(new QComboBox(body), "SongListNameBox");
    SongListNameBox->setToolTip(QStringLiteral("#HintSelectList"));
    // New and Delete work on the lists themselves: they stay at hand while no list is shown.
    BtnNew = SongListButton(body, "BtnNew", "#BtnNew");
    BtnDelete = SongListButton(body, "BtnDelete", "#BtnDelete");
    top->addWidget(BtnEdit);
    top->addWidget(SongListNameBox, 1);
    top->addWidget(BtnNew);
    top->addWidget(BtnDelete);
    column->addLayout(top);

    splitter = NamedComponent(new QSplitter(Qt::Horizontal, body), "Splitter");
    splitter->setChildrenCollapsible(false);
    auto* songPanel = NamedComponent(new QWidget(splitter), "SongListPanel");
    auto* songColumn = new QVBoxLayout(songPanel);
    songColumn->setContentsMargins(0, 0, 0, 0);
    SongListLabel = NamedComponent(new QLabel(QStringLiteral("#SongList"), songPanel), "SongListLabel");
    SongListBox = NamedComponent(new QListWidget(songPanel), "SongListBox");
    SongListBox->setToolTip(QStringLiteral("#HintSelectSongForPlaying"));
    SongListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    songColumn->addWidget(SongListLabel);
    songColumn->addWidget(SongListBox, 1);

    SelectionPanel = NamedComponent(new QWidget(splitter), "SelectionPanel");
    auto* selection = new QVBoxLayout(SelectionPanel);
    selection->setContentsMargins(0, 0, 0, 0);
    auto* editRow = new QHBoxLayout;
    BtnUp = SongListButton(SelectionPanel, "BtnUp", "#BtnUp");
    BtnDown = SongListButton(SelectionPanel, "BtnDown", "#BtnDown");
    BtnAdd = SongListButton(SelectionPanel, "BtnAdd", "#BtnAdd");
    BtnRemove = SongListButton(SelectionPanel, "BtnRemove", "#BtnRemove");
    for (TVclxToolBarButton* button : {BtnUp, BtnDown, BtnAdd, BtnRemove})
        editRow->addWidget(button);
    editRow->addStretch();
    selection->addLayout(editRow);
    auto* maskRow = new QHBoxLayout;
    BtnSelectAll = MaskButton(SelectionPanel, "BtnSelectAll", "#BtnSelectAll");
    BtnSelectWav = MaskButton(SelectionPanel, "BtnSelectWav", "WAV");
    BtnSelectArv = MaskButton(SelectionPanel, "BtnSelectArv", "ARV");
    BtnSelectMp3 = MaskButton(SelectionPanel, "BtnSelectMp3", "MP3");
    BtnSelectUser = MaskButton(SelectionPanel, "BtnSelectUser", "#BtnSelectUser");
    UserFileMask = NamedComponent(new QLineEdit(QStringLiteral("*.*"), SelectionPanel), "UserFileMask");
    UserFileMask->setToolTip(QStringLiteral("#HintUserFileMask"));
    UserFileMask->hide();
    for (TVclxToolBarButton* button : {BtnSelectAll, BtnSelectWav, BtnSelectArv, BtnSelectMp3, BtnSelectUser}) {
        maskRow->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, &TSongListForm::MaskClick);
    }
    maskRow->addWidget(UserFileMask, 1);
    selection->addLayout(maskRow);
    DriveComboBox = NamedComponent(new QComboBox(SelectionPanel), "DriveComboBox");
    DriveComboBox->setToolTip(QStringLiteral("#HintDriveComboBox"));
    // The volumes are read once, while the window is built; one mounted later does not appear in
    // the box.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            DriveComboBox->addItem(volume.rootPath());
    selection->addWidget(DriveComboBox);
    auto* browser = NamedComponent(new QSplitter(Qt::Vertical, SelectionPanel), "BrowserSplitter");
    // Two models are needed because each has its own filter and root: this one shows folders from
    // "/" down, the other the files of a single folder.
    folderModel = new QFileSystemModel(this);
    folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folderModel->setRootPath(QStringLiteral("/"));
    folderModel->sort(0);
    DirectoryListBox = NamedComponent(new QTreeView(browser), "DirectoryListBox");
    DirectoryListBox->setToolTip(QStringLiteral("#HintDirectoryListBox"));
    DirectoryListBox->setModel(folderModel);
    DirectoryListBox->setHeaderHidden(true);
    // Hides size, type and date, so that the tree shows names only.
    for (int c = 1; c < folderModel->columnCount(); ++c)
        DirectoryListBox->hideColumn(c);
    fileModel = new QFileSystemModel(this);
    fileModel->setFilter(QDir::Files);
    // Files that do not match the mask are hidden instead of shown greyed out.
    fileModel->setNameFilterDisables(false);
    // By name, as the files are added in the order shown: the folder is read in the background.
    connect(fileModel, &QFileSystemModel::directoryLoaded, fileModel, [this] { fileModel->sort(0); });
    FileListBox = NamedComponent(new QListView(browser), "FileListBox");
    FileListBox->setToolTip(QStringLiteral("#HintFileListBox"));
    FileListBox->setModel(fileModel);
    FileListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    selection->addWidget(browser, 1);
    splitter->setStretchFactor(0, 1);
    column->addWidget(splitter, 1);
    setWidget(body);

    // Songs are dragged from the file list onto the song list to add them, and back to remove them.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(SongListBox), static_cast<QAbstractItemView*>(FileListBox)}) {
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->viewport()->setAcceptDrops(true);
        // Qt delivers drag and drop events of a scrolling view to its viewport, while key presses
        // reach the list itself, hence the separate filter on SongListBox below.
        view->viewport()->installEventFilter(this);
    }
    SongListBox->installEventFilter(this);

    texts = new TTxtRscAdapter(this, "arvsonglist.txr");
    texts->Load();
    // Needs the texts loaded just above. BtnNewClick compares new names with this shortened form,
    // the one shown in the box.
    placeholder = texts->Text("NoListLoaded").left(MaxPlaceholderLength);
    resize(640, 420);

    songChangeTimer = new QTimer(this);
    songChangeTimer->setInterval(SongChangeIntervalMs);
    connect(songChangeTimer, &QTimer::timeout, this, &TSongListForm::SongChangeTimerTimer);
    connect(BtnEdit, &QAbstractButton::clicked, this, &TSongListForm::BtnEditClick);
    connect(BtnNew, &QAbstractButton::clicked, this, &TSongListForm::BtnNewClick);
    connect(BtnDelete, &QAbstractButton::clicked, this, &TSongListForm::BtnDeleteClick);
    connect(BtnUp, &QAbstractButton::clicked, this, [this] { MoveSong(-1); });
    connect(BtnDown, &QAbstractButton::clicked, this, [this] { MoveSong(1); });
    connect(BtnAdd, &QAbstractButton::clicked, this, &TSongListForm::BtnAddClick);
    connect(BtnRemove, &QAbstractButton::clicked, this, &TSongListForm::BtnRemoveClick);
    // activated is emitted for the user's choice but not for setCurrentIndex, so filling the box
    // in code does not run SongListNameBoxChange.
    connect(SongListNameBox, &QComboBox::activated, this, &TSongListForm::SongListNameBoxChange);
    // Only leaves a request. The timer reports a newly selected song before it acts on the
    // request, so the owner knows the song when it is told to play.
    connect(SongListBox, &QListWidget::itemDoubleClicked, this, [this] { playRequest = true; });
    connect(FileListBox, &QListView::doubleClicked, this, &TSongListForm::BtnAddClick);
    connect(DirectoryListBox, &QTreeView::clicked, this, &TSongListForm::DirectoryChanged);
    connect(DriveComboBox, &QComboBox::activated, this, &TSongListForm::DriveChanged);
    connect(UserFileMask, &QLineEdit::textChanged, this, &TSongListForm::MaskClick);
    SelectionPanel->hide();
}

TSongListForm::~TSongListForm() = default;

void TSongListForm::OpenList(const std::string& aName)
{
    // MaskClick is called directly so that the file model's filter agrees with the button from the
    // start.
    BtnSelectAll->SetDown(true);
    MaskClick();
    // Without a folder to load from, the browser starts in the home folder.
    ShowFolder(QString::fromStdString(loadFolder.empty() ? QDir::homePath().toStdString() : loadFolder));
    LoadListNames(aName);
    // Started after the lists are filled, so the first tick already finds the restored list and
    // its first song.
    songChangeTimer->start();
    // Each opening starts with the selection panel hidden.
    BtnEdit->SetDown(false);
    BtnEditClick();
}

bool TSongListForm::ListShown() const { return SongListNameBox->currentIndex() > 0; }

std::string TSongListForm::ShownListName() const
{
    // The placeholder gives an empty name, which callers take to mean that no list is shown and
    // which is stored as the selected list in that case.
    return ListShown() ? SongListNameBox->currentText().toStdString() : std::string();
}

void TSongListForm::LoadListNames(const std::string& aName)
{
    SongListNameBox->clear();
    SongListNameBox->addItem(placeholder);
    for (const std::string& name : SongListNames(songListFile))
        SongListNameBox->addItem(QString::fromStdString(name));
    SongListNameBox->setCurrentIndex(0);
    // Puts the window in its empty state first; it stays so if neither name below is found.
    EnableList(false);
    // The search starts at 1 so that the placeholder cannot be taken for a list.
    const auto find = [this](const std::string& aList) {
        for (int i = 1; i < SongListNameBox->count(); ++i)
            if (SameSongListName(SongListNameBox->itemText(i).toStdString(), aList))
                return i;
        return -1;
    };
    // The requested list wins if it exists; otherwise the one remembered in the file is tried.
    const std::string name = !aName.empty() && find(aName) > 0 ? aName : ReadSelectedSongList(songListFile);
    if (const int index = find(name); index > 0) {
        SongListNameBox->setCurrentIndex(index);
        LoadList();
        EnableList(true);
    }
}

void TSongListForm::LoadList()
{
    SongListBox->clear();
    for (const std::string& song : ReadSongList(songListFile, ShownListName()))
        SongListBox->addItem(QString::fromStdString(song));
    // Selecting the first song lets the next tick report it to the owner. In an empty list nothing
    // is selected.
    if (SongListBox->count() > 0)
        SetSongIndex(0);
}

void TSongListForm::SaveList()
{
    const std::string name = ShownListName();
    // With the placeholder shown there is no list to write to.
    if (name.empty())
        return;
    std::vector<std::string> songs;
    for (int i = 0; i < SongListBox->count(); ++i)
        songs.push_back(SongListBox->item(i)->text().toStdString());
    // If the selected name cannot be written, the songs are not tried, so one failure shows one
    // message.
    if (!WriteSelectedSongList(songListFile, name) || !WriteSongList(songListFile, name, songs))
        ShowSettingsNotWritten(this, windowTitle(), songListFile);
}

int TSongListForm::GetSongCount() const { return SongListBox->count(); }

std::string TSongListForm::GetSong(int aIndex) const
{
    // QListWidget gives null for a row past the end, so a bad index yields an empty path.
    const QListWidgetItem* item = aIndex >= 0 ? SongListBox->item(aIndex) : nullptr;
    return item ? item->text().toStdString() : std::string();
}

int TSongListForm::GetSongIndex() const
{
    if (SongListBox->count() == 0)
        return -1;
    const int focused = SongListBox->currentRow();
    // Row 0, or no current row, counts only while the first song is selected; a current row above
    // 0 counts even without a selection.
    if (focused <= 0 && !SongListBox->item(0)->isSelected())
        return -1;
    return std::max(focused, 0);
}

// An index past the end is ignored. A negative one clears both the selection and the current row,
// which GetSongIndex then reports as -1.
void TSongListForm::SetSongIndex(int aIndex)
{
    if (aIndex >= SongListBox->count())
        return;
    SongListBox->clearSelection();
    if (aIndex < 0) {
        SongListBox->selectionModel()->clearCurrentIndex();
        return;
    }
    SongListBox->setCurrentRow(aIndex, QItemSelectionModel::ClearAndSelect);
    SongListBox->scrollToItem(SongListBox->item(aIndex));
}

void TSongListForm::SongChangeTimerTimer()
{
    const int index = GetSongIndex();
    // A callback may run its own event loop, for instance with a dialog, and the timer would then
    // enter here again. Without a current song, pending requests wait.
    if (index < 0 || ticking)
        return;
    ticking = true;
    const std::string path = GetSong(index);
    const std::string name = ShownListName();
    // The list name matters when the user switches between lists that start with the same song:
    // row 0 and the path are unchanged, yet the song must be reported again.
    if (index != lastIndex || path != lastPath || (listNameChanged && name != lastListName)) {
        listNameChanged = false;
        lastListName = name;
        lastIndex = index;
        lastPath = path;
        if (OnSongSelect)
            OnSongSelect(path);
    }
    const bool chosen = SongListBox->count() > 0 && !SongListBox->selectedItems().isEmpty();
    // At most one request is served per tick, play before stop, and a request stays pending until
    // a song is selected.
    if (playRequest && chosen) {
        playRequest = false;
        if (OnSongPlay)
            OnSongPlay();
    } else if (stopRequest && chosen) {
        stopRequest = false;
        if (OnSongStop)
            OnSongStop();
    }
    ticking = false;
}

void TSongListForm::ReportNoSong()
{
    SongListBox->clearSelection();
    // GetSongIndex does not return -2, so the next song found counts as changed even if its row
    // and path are the old ones.
    lastIndex = -2;
    lastListName.clear();
    if (OnSongSelect)
        OnSongSelect({});
}

void TSongListForm::EnableList(bool aEnable)
{
    // The name box and BtnNew are left alone, so another list can still be chosen or created.
    splitter->setEnabled(aEnable);
    splitter->setVisible(aEnable);
    BtnEdit->setEnabled(aEnable);
    BtnDelete->setEnabled(aEnable);
    if (aEnable)
        return;
    // This empties the box, not the stored list. SaveList must not run after it while a real list
    // name is still current, or that list would be stored without songs.
    SongListBox->clear();
    ReportNoSong();
}

// The second half takes the remainder: a width of 641 is split into 320 and 321.
void TSongListForm::BtnEditClick()
{
    SelectionPanel->setVisible(BtnEdit->Down());
    // A panel shown again would otherwise keep the nothing it had while hidden.
    if (BtnEdit->Down())
        splitter->setSizes({splitter->width() / 2, splitter->width() - splitter->width() / 2});
}

void TSongListForm::SongListNameBoxChange(int aIndex)
{
    // Tells the timer to compare list names too, since row and path alone may not show the switch.
    listNameChanged = true;
    if (aIndex > 0) {
        LoadList();
        EnableList(true);
    } else {
        EnableList(false);
    }
    // Choosing the placeholder stores an empty name, so no list is remembered.
    if (!WriteSelectedSongList(songListFile, ShownListName()))
        ShowSettingsNotWritten(this, windowTitle(), songListFile);
}

void TSongListForm::BtnNewClick()
{
    bool ok = false;
    const std::string name =
        QInputDialog::getText(this, texts->Text("EnterName"), texts->Text("Name"), QLineEdit::Normal, QString(), &ok)
            .trimmed()
            .toStdString();
    // Cancelling and entering nothing but blanks both end here without a change.
    if (!ok || name.empty())
        return;
    bool taken = SongListNameRefused(name) || SameSongListName(name, placeholder.toStdString());
    // Starts at 1 because the placeholder is compared above, and stops at the first match.
    for (int i = 1; i < SongListNameBox->count() && !taken; ++i)
        taken = SameSongListName(SongListNameBox->itemText(i).toStdString(), name);
    // A name the file cannot hold as a list of its own is refused as taken: it would read back
    // as another list, or not at all.
    if (taken) {
        QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("Song list with this name already exist"));
        return;
    }
    lastListName.clear();
    lastIndex = -1;
    // SaveList stores what the box holds under the name shown. The old songs must be gone and the
    // new entry current before it runs, or the new list would receive the previous one's songs.
    SongListBox->clear();
    SongListNameBox->addItem(QString::fromStdString(name));
    SongListNameBox->setCurrentIndex(SongListNameBox->count() - 1);
    SaveList();
    EnableList(true);
    if (OnSongListEmpty)
        OnSongListEmpty();
}

void TSongListForm::BtnDeleteClick()
{
    const std::string name = ShownListName();
    if (name.empty())
        return;
    const QString question = texts->Text("Delete") + " \"" + QString::fromStdString(name) + "\" ?";
    if (QMessageBox::question(this, texts->Text("DeleteSongList"), question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The file is changed first; if that fails, the entry stays in the box and still matches the
    // file.
    if (!EraseSongList(songListFile, name))
        return ShowSettingsNotWritten(this, windowTitle(), songListFile);
    // Removing the current entry can make a neighbouring list current for a moment. Nothing is
    // saved before index 0 is set, so the emptied song box does not overwrite that list.
    SongListNameBox->removeItem(SongListNameBox->currentIndex());
    EnableList(false);
    SongListNameBox->setCurrentIndex(0);
    if (OnSongListEmpty)
        OnSongListEmpty();
}

void TSongListForm::MoveSong(int aStep)
{
    const int from = SongListBox->currentRow();
    const int to = from + aStep;
    if (from < 0 || to < 0 || to >= SongListBox->count())
        return;
    // The song is taken out before it is put back, so to is its final row in both directions:
    // moving A down in A B C leaves B C, and inserting at 1 gives B A C.
    SongListBox->insertItem(to, SongListBox->takeItem(from));
    // Keeps the moved song selected, so repeated clicks carry the same song further.
    SetSongIndex(to);
    SaveList();
}

void TSongListForm::BtnAddClick()
{
    // Double clicks and drops also lead here, so the check cannot be left to the button's state.
    if (!ListShown())
        return;
    QModelIndexList chosen = FileListBox->selectionModel()->selectedIndexes();
    // The file model's other columns (size, type, date) hold no names.
    chosen.removeIf([](const QModelIndex& aIndex) { return aIndex.column() != 0; });
    // The selection model promises no order, so the files are sorted by row to be taken from top
    // to bottom.
    std::sort(chosen.begin(), chosen.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& file : chosen) {
        const QString path = WithSeparator(currentFolder) + fileModel->fileName(file);
        // A song already in the list is skipped; the whole path has to match, including case.
        if (!SongListBox->findItems(path, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            continue;
        const int at = GetSongIndex();
        if (at < 0 || at >= SongListBox->count() - 1)
            SongListBox->addItem(path);
        else
            SongListBox->insertItem(at, path);
        SetSongIndex(at);
    }
    SaveList();
}

void TSongListForm::BtnRemoveClick()
{
    const QList<QListWidgetItem*> chosen = SongListBox->selectedItems();
    if (chosen.isEmpty())
        return;
    // Works on a copy of the selection and looks up each row anew, as rows shift with every
    // removal. takeItem hands over ownership, so the item has to be deleted here.
    for (QListWidgetItem* item : chosen)
        delete SongListBox->takeItem(SongListBox->row(item));
    SaveList();
    ReportNoSong();
}

// Also runs on each change of the mask text, so a user mask takes effect while it is typed.
// "*.wav;;*.mp3" gives two masks; an empty text gives none, and the model then shows all files.
void TSongListForm::MaskClick()
{
    UserFileMask->setVisible(BtnSelectUser->Down());
    QStringList masks;
    if (BtnSelectWav->Down())
        masks = {QStringLiteral("*.wav")};
    else if (BtnSelectArv->Down())
        masks = {QStringLiteral("*.arv")};
    else if (BtnSelectMp3->Down())
        masks = {QStringLiteral("*.mp3")};
    else if (BtnSelectUser->Down())
        masks = UserFileMask->text().split(';', Qt::SkipEmptyParts);
    else
        masks = AllAudioMasks();
    fileModel->setNameFilters(masks);
}

QStringList TSongListForm::AllAudioMasks() const
{
    QStringList masks{QStringLiteral("*.wav"), QStringLiteral("*.arv"), QStringLiteral("*.mp3"),
                      QStringLiteral("*.avi")};
    const TArvPluginManager& plugins = CodecPluginManager();
    // The plugins are asked at each call. An extension "xyz" adds the mask "*.xyz".
    for (int i = 0; i < plugins.GetCount(); ++i)
        masks << QStringLiteral("*.") + QString::fromStdString(plugins.GetInfo(i).FileExtension);
    return masks;
}

void TSongListForm::ShowFolder(const QString& aFolder)
{
    // Made absolute because BtnAddClick puts this folder in front of the file names it stores.
    currentFolder = QDir(aFolder).absolutePath();
    FileListBox->setRootIndex(fileModel->setRootPath(currentFolder));
    const QModelIndex folder = folderModel->index(currentFolder);
    // Setting the current folder in code does not emit clicked, so DirectoryChanged is not called
    // back from here.
    DirectoryListBox->setCurrentIndex(folder);
    DirectoryListBox->scrollTo(folder);
}

void TSongListForm::DirectoryChanged(const QModelIndex& aIndex) { ShowFolder(folderModel->filePath(aIndex)); }

void TSongListForm::DriveChanged(int aIndex) { ShowFolder(DriveComboBox->itemText(aIndex)); }

bool TSongListForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == SongListBox && aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(aEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter and Escape only leave requests for the next tick; returning true keeps the key
            // from the list.
            playRequest = true;
            return true;
        }
        if (key == Qt::Key_Escape) {
            stopRequest = true;
            return true;
        }
        // Without the edit panel the Delete key leaves the songs alone and goes on to the list.
        if (key == Qt::Key_Delete && BtnEdit->Down()) {
            BtnRemoveClick();
            return true;
        }
        return false;
    }
    const bool onSongs = aWatched == SongListBox->viewport();
    const bool onFiles = aWatched == FileListBox->viewport();
    if (!onSongs && !onFiles)
        return QMdiSubWindow::eventFilter(aWatched, aEvent);
    // A drag names the view as its source, not the viewport, so the opposite view is compared.
    // Drags within one list or from elsewhere are refused.
    QObject* const from = onSongs ? static_cast<QObject*>(FileListBox) : static_cast<QObject*>(SongListBox);
    switch (aEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
        // both.
        auto* drag = static_cast<QDropEvent*>(aEvent);
        if (drag->source() == from)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(aEvent);
        if (drop->source() == from) {
            drop->acceptProposedAction();
            // The source list must not remove what was dragged out of it.
            drop->setDropAction(Qt::CopyAction);
            // The dropped data is not read: the selection of the source list decides what is added
            // or removed. Dropping songs on the file list takes them off the song list and leaves
            // the files on disk alone.
            if (onSongs)
                BtnAddClick();
            else
                BtnRemoveClick();
        }
        return true;
    }
    default:
        return false;
    }
}

void TSongListForm::closeEvent(QCloseEvent* aEvent)
{
    // The owner is told that no song is left while its callbacks are still set. They are then
    // cleared, so nothing later in closing can report a song or request playback.
    if (OnSongListEmpty)
        OnSongListEmpty();
    OnSongSelect = nullptr;
    OnSongListEmpty = nullptr;
    OnSongPlay = nullptr;
    OnSongStop = nullptr;
    songChangeTimer->stop();
    if (!WriteSelectedSongList(songListFile, ShownListName()))
        ShowSettingsNotWritten(this, windowTitle(), songListFile);
    // Called after the selected list has been stored and before the base class finishes the close,
    // so the window still exists during the call.
    if (OnSongListClose)
        OnSongListClose();
    QMdiSubWindow::closeEvent(aEvent);
}
