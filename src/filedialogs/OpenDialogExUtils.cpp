/*
 * Places a folder list inside a Qt file dialog and keeps the two in step. Each show event refills
 * the list from the named folders and the history, then selects the entry of the dialog's current
 * folder. From then on directoryEntered moves the selection, while a user's choice goes the other
 * way and moves the dialog. Entries are found by comparing path strings, so both sides need the
 * same spelling, trailing slash included. An accepted exec can feed its folder back into the
 * history, which shows at the next fill.
 */
#include "filedialogs/OpenDialogExUtils.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

constexpr int PathRole = Qt::UserRole;

QString WithSlash(const QString& aFolder) { return aFolder.endsWith('/') ? aFolder : aFolder + '/'; }

// The folder a path names: itself when it is a folder, else the folder it lies in.
QString FolderOf(const QString& aPath)
{
    const QFileInfo info(aPath);
    // A path that does not exist counts as a file, so its parent is returned. "/music/a.wav" gives
    // "/music/", and an existing folder "/music/x/.." also gives "/music/".
    return WithSlash(info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : info.absolutePath());
}

}   // namespace

bool AddUserPathItem(TUserPathList& aList, const QString& aFolder, const QString& aCaption)
{
    const QString folder = aFolder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString caption = aCaption.trimmed();
    // The path is stored as given apart from trimming and the slash, while SyncFolderCombo looks
    // for a cleaned absolute one, so only an entry added in that form can be selected.
    aList.push_back({caption.isEmpty() ? WithSlash(folder) : caption, WithSlash(folder)});
    return true;
}

void FillFolderCombo(QComboBox* aCombo, const TUserPathList& aNamedFolders, const QStringList& aHistory,
                     int aHistorySize)
{
    const QSignalBlocker quiet(aCombo);
    aCombo->clear();
    for (const TUserPathItem& item : aNamedFolders)
        aCombo->addItem(item.Caption, item.Path);
    // A size of 10 with 3 entries adds 3, a size of 2 adds the first 2, and a negative size adds
    // none.
    for (int i = 0; i < std::min<qsizetype>(aHistorySize, aHistory.size()); ++i)
        aCombo->addItem(aHistory[i], aHistory[i]);
    // Qt makes the first item added to an empty combo box current; this undoes it until
    // SyncFolderCombo picks the real one.
    aCombo->setCurrentIndex(-1);
}

void SyncFolderCombo(QComboBox* aCombo, const QString& aFolder)
{
    if (aCombo->count() == 0)
        return;
    const QString folder = FolderOf(aFolder);
    // A folder can be listed twice, under a caption and in the history. findData would return the
    // first, so an entry that already matches stays selected.
    if (aCombo->currentIndex() >= 0 && aCombo->currentData(PathRole).toString() == folder)
        return;
    const QSignalBlocker quiet(aCombo);
    aCombo->setCurrentIndex(aCombo->findData(folder, PathRole));
}

bool NavigateDialogToFolder(QFileDialog* aDialog, const QString& aFolder)
{
    const QString folder = aFolder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    auto* fileName = aDialog->findChild<QLineEdit*>("fileNameEdit");
    // Only the name part is kept, so "/old/take.wav" becomes "take.wav" and refers to the new
    // folder. It is read before setDirectory, which may change the edit.
    const QString typed = fileName ? QFileInfo(fileName->text().trimmed()).fileName() : QString();
    aDialog->setDirectory(folder);
    if (fileName)
        fileName->setText(typed);
    return true;
}

void AddToPathHistory(QStringList& aHistory, int aSize, const QString& aFileName)
{
    const QString folder = WithSlash(QFileInfo(aFileName).absolutePath());
    const qsizetype at = aHistory.indexOf(folder);
    if (at == 0)
        return;
    if (at > 0) {
        // A known folder only changes place: with A, B, C, using C again gives C, A, B.
        aHistory.move(at, 0);
        return;
    }
    aHistory.prepend(folder);
    // With size 2 and A, B, a new C leaves C, A. A negative size counts as 0 and empties the list;
    // without that the loop would run on past the last entry.
    while (aHistory.size() > std::max(aSize, 0))
        aHistory.removeLast();
}

TFolderHistoryPanel::TFolderHistoryPanel(QFileDialog* aDialog) : QWidget(aDialog), dialog(aDialog)
{
    setObjectName("FolderPanel");
    label = new QLabel(this);
    label->setObjectName("FolderLabel");
    combo = new QComboBox(this);
    combo->setObjectName("FolderCombo");
    combo->setMaxVisibleItems(20);
    label->setBuddy(combo);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(combo, 1);
    // Below the dialog's own controls, across their whole width.
    if (auto* grid = qobject_cast<QGridLayout*>(aDialog->layout()))
        grid->addWidget(this, grid->rowCount(), 0, 1, grid->columnCount());
    // Qt sends activated only for a user's choice, so selections set by SyncFolderCombo do not
    // navigate the dialog again.
    connect(combo, &QComboBox::activated, this, &TFolderHistoryPanel::FolderChosen);
    connect(aDialog, &QFileDialog::directoryEntered, this,
            [this](const QString& aFolder) { SyncFolderCombo(combo, aFolder); });
}

void TFolderHistoryPanel::Fill()
{
    FillFolderCombo(combo, NamedFolders, PathHistory, PathHistorySize);
    SyncFolderCombo(combo, dialog->directory().absolutePath());
}

void TFolderHistoryPanel::FolderChosen(int aIndex)
{
    if (aIndex < 0)
        return;
    // The folder may have gone since the list was filled. The dialog then stays where it is, and
    // no entry is left selected that it does not show.
    if (!NavigateDialogToFolder(dialog, combo->itemData(aIndex, PathRole).toString())) {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(-1);
    }
}

TFileDialogEx::TFileDialogEx(QWidget* aParent, QFileDialog::AcceptMode aMode) : QFileDialog(aParent)
{
    // Our own dialog on every desktop, so the folder list can sit inside it.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(aMode);
    // Must follow setOption: turning the native dialog off makes Qt build the widgets and the grid
    // that the panel adds itself to.
    panel = new TFolderHistoryPanel(this);
    SetPathHistoryPrompt("Directory");
}

QString TFileDialogEx::PathHistoryPrompt() const
{
    QString caption = panel->Label()->text();
    if (caption.endsWith(':'))
        caption.chop(1);
    return caption;
}

void TFileDialogEx::SetPathHistoryPrompt(const QString& aValue)
{
    panel->Label()->setText(aValue.isEmpty() ? QString() : aValue + ":");
}

void TFileDialogEx::AddUserPath(const QString& aFolder, const QString& aCaption)
{
    // The result is dropped, so a missing folder is passed over silently. A new entry appears at
    // the next show.
    AddUserPathItem(panel->NamedFolders, aFolder, aCaption);
}

int TFileDialogEx::exec()
{
    const int result = QFileDialog::exec();
    // Only the first of several chosen files counts, and a dialog run by other means than exec
    // leaves the history alone.
    if (result == QDialog::Accepted && PathHistoryAutoUpdate && !selectedFiles().isEmpty())
        AddToPathHistory(panel->PathHistory, panel->PathHistorySize, selectedFiles().front());
    return result;
}

void TFileDialogEx::showEvent(QShowEvent* aEvent)
{
    panel->Fill();
    QFileDialog::showEvent(aEvent);
}
