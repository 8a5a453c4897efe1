#pragma once
// The editor of the local CD database: the user corrects, renames, adds and deletes the stored
// names of discs. It opens on the disc in the drive (a new entry when the database has none for
// it), saves the shown entry when the user agrees, and deletes entries only when the user agrees
// again on closing.
#include "cdtools/CDROMDatabase.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TTxtRscAdapter;

class TCDROMDBEditorForm : public QDialog {
    Q_OBJECT
public:
    // The database belongs to the caller and must outlive the window.
    TCDROMDBEditorForm(QWidget* aOwner, TCDROMDatabase& aDatabase);

    // The disc in the drive, set before the window is shown: its id (0: none) and track count.
    uint32_t CurrentDiscId = 0;
    int CurrentTrackCount = 0;

    // Fills the entry box from the database and shows the current disc's entry.
    void LoadEntries();
    bool Modified() const { return modified; }

    // Components, named as in the layout.
    QComboBox* cboxCDROM;
    QLabel* lblDiscIDValue;
    QLineEdit* edExtd;
    QLineEdit* edGenre;
    QPushButton* BtnDelete;
    QPushButton* BtnRename;
    QTableWidget* sgTitles;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* aEvent) override;
    // Every way of closing asks about unsaved changes and marked deletions first.
    void done(int aResult) override;

private:
    void cboxCDROMChange(int aIndex);
    void BtnRenameClick();
    void BtnDeleteClick();
    void BtnOkClick();
    void sgTitlesChange(int aRow, int aColumn);

    // Shows the entry of a line of the box (none: an empty, disabled grid).
    void ShowEntry(int aIndex);
    void FillTitles(const std::optional<TCDROMDBEntry>& aEntry);
    void EnableEntry(bool aEnabled);
    int AddEntryLine(const QString& aCaption, uint32_t aId, bool aNew);
    int IndexOf(uint32_t aId) const;
    // Puts the line of that id where the sorted box wants it and selects it, quietly.
    void SortAndSelect(uint32_t aId);
    // The save question for the shown entry: false when the user cancels or saving fails.
    bool AskSaveShown();
    bool AskSave();
    bool SaveEntry();
    bool ApplyDeletions();
    // The caption of the shown entry's line, trimmed.
    QString Caption() const;

    TCDROMDatabase& database;
    TTxtRscAdapter* texts;
    std::vector<uint32_t> deletions;
    struct TNewEntry {
        uint32_t Id = 0;
        int TrackCount = 0;
    };
    std::optional<TNewEntry> newEntry;   // offered for the disc in the drive while it has no entry
    bool newSelected = false;
    bool modified = false;
    std::optional<uint32_t> shownId;
    int rowCount = 0;
    bool filling = false;   // the grid's change handler passes over what the window itself puts in
};
