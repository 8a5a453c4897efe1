#pragma once
// The folder list below the program's file dialogs: the program's standard folders under their
// own captions, then the folders used most recently. It follows the folder the dialog shows
// and moves the dialog to a chosen folder, keeping the typed file name. Folder names keep their
// letter case: on this system two names that differ in case are two folders.

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;

struct TUserPathItem {
    QString Caption;
    QString Path;   // ends in "/"
};
using TUserPathList = std::vector<TUserPathItem>;

// Adds a folder that exists under Caption (the folder itself when Caption is empty); false and
// nothing added for a missing or empty folder.
bool AddUserPathItem(TUserPathList& aList, const QString& aFolder, const QString& aCaption);
// The named folders first, then the first HistorySize entries of History under their paths.
void FillFolderCombo(QComboBox* aCombo, const TUserPathList& aNamedFolders, const QStringList& aHistory,
                     int aHistorySize);
// Selects the entry of Folder, or none when no entry has it; nothing for an empty list.
void SyncFolderCombo(QComboBox* aCombo, const QString& aFolder);
// Shows Folder in the dialog, keeping the typed file name; false when the folder does not exist.
bool NavigateDialogToFolder(QFileDialog* aDialog, const QString& aFolder);
// Puts the folder of FileName at the top of History: moved there when it is further down,
// inserted and the list cut to Size entries when it is new.
void AddToPathHistory(QStringList& aHistory, int aSize, const QString& aFileName);

// The folder list as a panel of a file dialog, placed below the dialog's own controls. It keeps
// the named folders and the path history for the dialog's lifetime.
class TFolderHistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFolderHistoryPanel(QFileDialog* aDialog);

    QLabel* Label() const { return label; }
    QComboBox* Combo() const { return combo; }
    TUserPathList NamedFolders;
    QStringList PathHistory;   // most recent first
    int PathHistorySize = 10;
    // Fills the list afresh; called each time the dialog is shown.
    void Fill();

private:
    void FolderChosen(int aIndex);
    QFileDialog* dialog;
    QLabel* label;
    QComboBox* combo;
};

// The plain open and save dialogs with the folder list (the track processor's session files).
class TFileDialogEx : public QFileDialog {
    Q_OBJECT
public:
    explicit TFileDialogEx(QWidget* aParent, QFileDialog::AcceptMode aMode);

    // The folder list's label without its colon.
    QString PathHistoryPrompt() const;
    void SetPathHistoryPrompt(const QString& aValue);
    const QStringList& PathHistory() const { return panel->PathHistory; }
    int PathHistorySize() const { return panel->PathHistorySize; }
    void SetPathHistorySize(int aValue) { panel->PathHistorySize = aValue; }
    bool PathHistoryAutoUpdate = false;
    void AddUserPath(const QString& aFolder, const QString& aCaption);
    void ClearUserPaths() { panel->NamedFolders.clear(); }
    TFolderHistoryPanel* FolderPanel() const { return panel; }

    // With PathHistoryAutoUpdate, a confirmed file's folder goes to the top of the history.
    int exec() override;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    TFolderHistoryPanel* panel;
};

class TOpenDialogEx : public TFileDialogEx {
    Q_OBJECT
public:
    explicit TOpenDialogEx(QWidget* aParent = nullptr) : TFileDialogEx(aParent, QFileDialog::AcceptOpen) {}
};

class TSaveDialogEx : public TFileDialogEx {
    Q_OBJECT
public:
    explicit TSaveDialogEx(QWidget* aParent = nullptr) : TFileDialogEx(aParent, QFileDialog::AcceptSave) {}
};
