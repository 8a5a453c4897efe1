/*
 * Edits the stored disc entries of a CD database, one at a time. The entry box holds one line per
 * disc, with the id, a flag for new entries and the stored caption as item data; choosing a line
 * fills the fields and the title grid. Edits live in the widgets and raise a modified flag until
 * the save question, asked on switching entries or closing, is answered. Deletions are collected
 * as ids, left out of the box and written only on closing. Code that refills the box or moves its
 * selection blocks its signals, so the change handler answers the user's choices.
 */
#include "cdtools/ArvCDROMDBEditor.h"

#include "cdtools/CddbHttpInfo.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>

namespace {

// Lines are looked up by the id under this role and not by position, because sorting moves them.
constexpr int IdRole = Qt::UserRole;
// True while a line stands for a disc the database does not hold yet; ShowEntry then skips the
// look-up.
constexpr int NewRole = Qt::UserRole + 1;
constexpr int StoredCaptionRole = Qt::UserRole + 2;   // the caption as the file has it
constexpr int MaxExtdLength = 99;
constexpr int NumberColumnWidth = 25;

QString IdText(uint32_t aId) { return QString::fromStdString(CddbDiscIdText(aId)); }

// Rows count from zero and names from one, padded to two digits: row 0 gives Track01, row 11 gives
// Track12.
QString DefaultTitle(int aRow) { return QStringLiteral("Track%1").arg(aRow + 1, 2, 10, QLatin1Char('0')); }

}   // namespace

TCDROMDBEditorForm::TCDROMDBEditorForm(QWidget* aOwner, TCDROMDatabase& aDatabase)
    : QDialog(aOwner), database(aDatabase)
{
    setObjectName(QStringLiteral("CDROMDBEditorForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    setModal(true);
    cboxCDROM = NamedComponent(new QComboBox(this), "cboxCDROM");
    lblDiscIDValue = NamedComponent(new QLabel(this), "lblDiscIDValue");
    lblDiscIDValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    edExtd = NamedComponent(new QLineEdit(this), "edExtd");
    edExtd->setMaxLength(MaxExtdLength);
    edGenre = NamedComponent(new QLineEdit(this), "edGenre");
    BtnDelete = NamedComponent(new QPushButton(QStringLiteral("#Delete"), this), "BtnDelete");
    BtnDelete->setToolTip(QStringLiteral("#HintBtnDelete"));
    BtnRename = NamedComponent(new QPushButton(QStringLiteral("#Rename"), this), "BtnRename");
    BtnRename->setToolTip(QStringLiteral("#HintBtnRename"));
    sgTitles = NamedComponent(new QTableWidget(0, 2, this), "sgTitles");
    sgTitles->horizontalHeader()->hide();
    sgTitles->verticalHeader()->hide();
    sgTitles->horizontalHeader()->setStretchLastSection(true);
    sgTitles->setColumnWidth(0, NumberColumnWidth);
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnOk->setDefault(true);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");

    auto* layout = new QGridLayout(this);
    const auto label = [this](const char* aName, const char* aKey) {
        return NamedComponent(new QLabel(QString::fromLatin1(aKey), this), aName);
    };
    layout->addWidget(label("lblCDTitle", "#CDTitle"), 0, 0);
    layout->addWidget(cboxCDROM, 0, 1);
    layout->addWidget(BtnRename, 0, 2);
    layout->addWidget(BtnDelete, 0, 3);
    layout->addWidget(label("lblDiscID", "#DiscID"), 1, 0);
    layout->addWidget(lblDiscIDValue, 1, 1, 1, 3);
    layout->addWidget(label("lblExtd", "#EXTD"), 2, 0);
    layout->addWidget(edExtd, 2, 1, 1, 3);
    layout->addWidget(label("lblGenre", "#Genre"), 3, 0);
    layout->addWidget(edGenre, 3, 1, 1, 3);
    layout->addWidget(sgTitles, 4, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons, 5, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1);

    texts = new TTxtRscAdapter(this, "arvcdromdbeditor.txr");
    texts->Load();
    resize(560, 480);

    connect(cboxCDROM, &QComboBox::currentIndexChanged, this, &TCDROMDBEditorForm::cboxCDROMChange);
    connect(BtnRename, &QPushButton::clicked, this, &TCDROMDBEditorForm::BtnRenameClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TCDROMDBEditorForm::BtnDeleteClick);
    connect(BtnOk, &QPushButton::clicked, this, &TCDROMDBEditorForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires for typing only, so the setText calls in ShowEntry leave the modified flag
    // alone.
    for (QLineEdit* edit : {edExtd, edGenre})
        connect(edit, &QLineEdit::textEdited, this, [this] { modified = true; });
    // cellChanged also fires for items set by code, which is why FillTitles raises a flag that the
    // handler checks.
    connect(sgTitles, &QTableWidget::cellChanged, this, &TCDROMDBEditorForm::sgTitlesChange);
    EnableEntry(false);
}

// The entries are loaded here and not in the constructor, because the caller sets CurrentDiscId
// and CurrentTrackCount in between.
void TCDROMDBEditorForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // A spontaneous event comes from the window system, as when a minimized window is restored;
    // loading again then would throw away unsaved edits.
    if (!aEvent->spontaneous())
        LoadEntries();
}

// Also runs after a deletion is marked. The database still holds such an entry, so its id has to
// be skipped here to keep it out of the box.
void TCDROMDBEditorForm::LoadEntries()
{
    {
        const QSignalBlocker quiet(cboxCDROM);
        cboxCDROM->clear();
    }
    edExtd->clear();
    edGenre->clear();
    lblDiscIDValue->clear();
    newEntry.reset();
    newSelected = false;
    shownId.reset();
    bool current = false;
    for (const TCDROMDBSection& entry : database.Entries()) {
        if (std::find(deletions.begin(), deletions.end(), entry.Id) != deletions.end())
            continue;
        const QString title = QString::fromStdString(entry.DTitle).trimmed();
        // An entry without a title is listed by its section name, so that no line is blank.
        AddEntryLine(title.isEmpty() ? "CDROM " + QString::fromStdString(entry.Name) : title, entry.Id, false);
        current = current || entry.Id == CurrentDiscId;
    }
    // The disc in the drive has no listed entry: a line for it is added at once, but nothing is
    // written until it is saved.
    if (!current && CurrentDiscId != 0) {
        newEntry = TNewEntry{CurrentDiscId, CurrentTrackCount};
        AddEntryLine(texts->Text("NewCDROM") + " " + IdText(CurrentDiscId), CurrentDiscId, true);
        newSelected = true;
    }
    // SortAndSelect moves the selection without a signal, so the fields have to be filled by a
    // call of their own.
    if (current || newEntry) {
        SortAndSelect(CurrentDiscId);
        ShowEntry(cboxCDROM->currentIndex());
    } else {
        // The id 0 serves only to get the lines sorted; the selection is cleared afterwards and
        // the fields stay disabled until the user picks a line.
        SortAndSelect(0);
        const QSignalBlocker quiet(cboxCDROM);
        cboxCDROM->setCurrentIndex(-1);
        ShowEntry(-1);
    }
    // Lowered even when a new line is selected, so cancelling right away asks nothing; BtnOkClick
    // raises it for that case.
    modified = false;
}

// Appends at the end and leaves the order to SortAndSelect. The signals are blocked because the
// first line added to an empty box becomes the current one.
int TCDROMDBEditorForm::AddEntryLine(const QString& aCaption, uint32_t aId, bool aNew)
{
    const QSignalBlocker quiet(cboxCDROM);
    cboxCDROM->addItem(aCaption);
    const int index = cboxCDROM->count() - 1;
    cboxCDROM->setItemData(index, QVariant::fromValue(aId), IdRole);
    cboxCDROM->setItemData(index, aNew, NewRole);
    cboxCDROM->setItemData(index, aCaption, StoredCaptionRole);
    return index;
}

// Gives -1 when no line has the id, which setCurrentIndex takes as no selection.
int TCDROMDBEditorForm::IndexOf(uint32_t aId) const { return cboxCDROM->findData(QVariant::fromValue(aId), IdRole); }

void TCDROMDBEditorForm::SortAndSelect(uint32_t aId)
{
    struct TLine {
        QString Caption, Stored;
        uint32_t Id;
        bool New;
    };
    std::vector<TLine> lines;
    for (int i = 0; i < cboxCDROM->count(); ++i)
        lines.push_back({cboxCDROM->itemText(i), cboxCDROM->itemData(i, StoredCaptionRole).toString(),
                         cboxCDROM->itemData(i, IdRole).toUInt(), cboxCDROM->itemData(i, NewRole).toBool()});
    // Upper and lower case sort alike, and discs with equal captions keep their order from one
    // sort to the next.
    std::stable_sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) {
        return QString::compare(a.Caption, b.Caption, Qt::CaseInsensitive) < 0;
    });
    const QSignalBlocker quiet(cboxCDROM);
    cboxCDROM->clear();
    for (const TLine& line : lines) {
        const int index = AddEntryLine(line.Caption, line.Id, line.New);
        // AddEntryLine has just noted the shown caption as the stored one. The real one is put
        // back, or an unsaved rename could no longer be undone.
        cboxCDROM->setItemData(index, line.Stored, StoredCaptionRole);
    }
    cboxCDROM->setCurrentIndex(IndexOf(aId));
}

void TCDROMDBEditorForm::EnableEntry(bool aEnabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{sgTitles, BtnDelete, BtnRename, edExtd, edGenre})
        w->setEnabled(aEnabled);
}

void TCDROMDBEditorForm::ShowEntry(int aIndex)
{
    // Without a shown id, renaming, deleting and saving have nothing to act on.
    if (aIndex < 0) {
        shownId.reset();
        rowCount = 0;
        FillTitles(std::nullopt);
        EnableEntry(false);
        return;
    }
    const uint32_t id = cboxCDROM->itemData(aIndex, IdRole).toUInt();
    const bool isNew = cboxCDROM->itemData(aIndex, NewRole).toBool();
    const std::optional<TCDROMDBEntry> entry = isNew ? std::nullopt : database.Entry(id);
    shownId = id;
    lblDiscIDValue->setText(IdText(id));
    edExtd->setText(entry ? QString::fromStdString(entry->Extd) : QString());
    edGenre->setText(entry ? QString::fromStdString(entry->Genre) : QString());
    // A new line takes the track count of the disc, a stored one its number of titles; 0 leads to
    // a single blank row.
    rowCount = isNew && newEntry ? newEntry->TrackCount : entry ? entry->TitleCount() : 0;
    FillTitles(entry);
    EnableEntry(true);
}

void TCDROMDBEditorForm::FillTitles(const std::optional<TCDROMDBEntry>& aEntry)
{
    filling = true;
    // The grid keeps at least one row and never more than the entry has room for: a count of 0
    // gives 1 row, 12 gives 12.
    const int rows = std::clamp(rowCount, 1, TCDROMDBEntry::MaxTracks);
    sgTitles->clearContents();
    sgTitles->setRowCount(rows);
    sgTitles->setColumnWidth(0, NumberColumnWidth);
    for (int r = 0; r < rows; ++r) {
        const bool empty = rowCount <= 0;
        auto* number = new QTableWidgetItem(empty ? QString() : QString::number(r + 1));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        sgTitles->setItem(r, 0, number);
        QString title;
        if (!empty) {
            const std::string stored = aEntry ? aEntry->TrackTitles[size_t(r)] : std::string();
            // A missing title is shown as its default name, and SaveEntry then stores that name
            // like a typed one.
            title = stored.empty() ? DefaultTitle(r) : QString::fromStdString(stored);
        }
        auto* cell = new QTableWidgetItem(title);
        // The title as filled in stays with its cell for sgTitlesChange to compare with; both
        // sides are trimmed, so blanks at the ends do not count as a change.
        cell->setData(Qt::UserRole, title.trimmed());
        sgTitles->setItem(r, 1, cell);
    }
    filling = false;
}

void TCDROMDBEditorForm::sgTitlesChange(int aRow, int aColumn)
{
    const QTableWidgetItem* cell = sgTitles->item(aRow, aColumn);
    if (filling || aColumn != 1 || !cell)
        return;
    // The flag is only raised here: typing the old title back does not lower it.
    if (cell->text().trimmed() != cell->data(Qt::UserRole).toString())
        modified = true;
}

void TCDROMDBEditorForm::cboxCDROMChange(int aIndex)
{
    // The id is taken before anything else, because a new sort below can move the chosen line and
    // make aIndex stale.
    const uint32_t chosen = cboxCDROM->itemData(aIndex, IdRole).toUInt();
    // The shown entry's changes would be lost with the switch: the user is asked first.
    if (shownId && modified) {
        const uint32_t previous = *shownId;
        if (!AskSaveShown()) {
            // The user cancelled or the save failed: the box returns to the entry still shown,
            // quietly, so the question does not come up again.
            const QSignalBlocker quiet(cboxCDROM);
            cboxCDROM->setCurrentIndex(IndexOf(previous));
            return;
        }
        const int before = IndexOf(previous);
        if (modified && before >= 0) {   // not saved: the caption goes back to the stored one
            cboxCDROM->setItemText(before, cboxCDROM->itemData(before, StoredCaptionRole).toString());
            SortAndSelect(chosen);
        }
        aIndex = IndexOf(chosen);
    }
    ShowEntry(aIndex);
    newSelected = aIndex >= 0 && cboxCDROM->itemData(aIndex, NewRole).toBool();
    // A new entry counts as modified from the start, so leaving it brings up the save question.
    modified = newSelected;
}

QString TCDROMDBEditorForm::Caption() const
{
    // Goes by the shown id and not by the current line: during a switch the box already stands on
    // the next entry while the question names the one being left.
    return shownId ? cboxCDROM->itemText(IndexOf(*shownId)).trimmed() : QString();
}

void TCDROMDBEditorForm::BtnRenameClick()
{
    if (!shownId)
        return;
    bool ok = false;
    const QString answer =
        QInputDialog::getText(this, texts->Text("CDTitle"), texts->Text("CDTitle"), QLineEdit::Normal, Caption(), &ok)
            .trimmed();
    if (!ok || answer.isEmpty() || answer == Caption())
        return;
    // Only the shown text changes. The stored caption stays in the item data until SaveEntry, so
    // that cboxCDROMChange can put it back.
    cboxCDROM->setItemText(IndexOf(*shownId), answer);
    SortAndSelect(*shownId);
    modified = true;
}

void TCDROMDBEditorForm::BtnDeleteClick()
{
    if (!shownId)
        return;
    // A new entry is not in the database, so there is nothing to delete.
    const std::optional<TCDROMDBEntry> entry = database.Entry(*shownId);
    if (!entry)
        return;
    const QString title = QString::fromStdString(entry->DTitle).trimmed();
    const QString text = IdText(*shownId) + "\n" + (title.isEmpty() ? "CDROM " + IdText(*shownId) : title) + "\n\n" +
                         texts->Text("QueryDelete");
    if (QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    deletions.push_back(*shownId);
    // Without this, LoadEntries would find the disc unlisted and offer it again as a new entry.
    CurrentDiscId = 0;
    CurrentTrackCount = 0;
    LoadEntries();
    // Has to follow LoadEntries, which lowers the flag.
    modified = true;
}

void TCDROMDBEditorForm::BtnOkClick()
{
    // A new entry is offered for saving even when the user changed nothing in it.
    if (newSelected)
        modified = true;
    // Leads to done(), where the questions are asked.
    accept();
}

void TCDROMDBEditorForm::done(int aResult)
{
    // Leaving out the base call keeps the window open after a cancel or a failed write.
    if (AskSave())
        QDialog::done(aResult);
}

bool TCDROMDBEditorForm::AskSaveShown()
{
    const QString text = texts->Text("QuerySaveChanges") + "\n\n" + Caption();
    const auto answer =
        QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    // True means carry on. After a No nothing is written and modified stays up, by which
    // cboxCDROMChange knows to restore the caption.
    return answer != QMessageBox::Yes || SaveEntry();
}

bool TCDROMDBEditorForm::AskSave()
{
    // The shown entry comes first and is written by the time the deletions are asked about;
    // cancelling there does not take the save back.
    if (modified && shownId && !AskSaveShown())
        return false;
    if (deletions.empty())
        return true;
    const auto answer = QMessageBox::question(this, windowTitle(), texts->Text("QueryDeleteCDROMS"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        return ApplyDeletions();
    // A No forgets the marks, and the entries stay in the database.
    deletions.clear();
    return true;
}

bool TCDROMDBEditorForm::SaveEntry()
{
    TCDROMDBEntry entry;
    entry.DTitle = Caption().toStdString();
    // Tracks beyond the grid's rows keep the empty titles of the fresh entry.
    for (int r = 0; r < std::min(sgTitles->rowCount(), TCDROMDBEntry::MaxTracks); ++r)
        if (const QTableWidgetItem* cell = sgTitles->item(r, 1))
            entry.TrackTitles[size_t(r)] = cell->text().trimmed().toStdString();
    entry.Extd = edExtd->text().toStdString();
    entry.Genre = edGenre->text().toStdString();
    // On failure modified stays up and false travels back through AskSaveShown, so neither the
    // switch nor the closing goes ahead.
    if (!database.WriteEntry(*shownId, entry)) {
        ShowSettingsNotWritten(this, windowTitle(), database.FileName());
        return false;
    }
    modified = false;
    const int index = IndexOf(*shownId);
    // The line now stands for a stored entry: it is read from the database next time, and its
    // present caption is the one to go back to.
    cboxCDROM->setItemData(index, false, NewRole);
    cboxCDROM->setItemData(index, cboxCDROM->itemText(index), StoredCaptionRole);
    newSelected = false;
    newEntry.reset();
    return true;
}

bool TCDROMDBEditorForm::ApplyDeletions()
{
    // The list survives a failed write, so the next attempt to close asks again.
    if (!database.EraseEntries(deletions)) {
        ShowSettingsNotWritten(this, windowTitle(), database.FileName());
        return false;
    }
    deletions.clear();
    return true;
}
