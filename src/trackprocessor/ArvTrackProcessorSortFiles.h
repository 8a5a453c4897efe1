#pragma once
// The order in which several source files are appended into one recording: the user adds files
// through the wizard's open dialog, moves them up and down and removes them; each line shows its
// place as four digits before the file name.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class TTxtRscAdapter;

class TArvTrkProSortFiles : public QDialog {
    Q_OBJECT
public:
    // Fills the list it is given with the files the user chose (none when cancelled).
    using TAddFilesEvent = std::function<void(std::vector<std::string>& aFiles)>;

    TArvTrkProSortFiles(QWidget* aOwner, TAddFilesEvent aAddFiles);

    // The file names in the chosen order, without their numbers.
    std::vector<std::string> Files() const;

    // Components, named as in the layout.
    QListWidget* ListBox;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BtnAdd;
    QPushButton* BtnRemove;
    QPushButton* BtnClear;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void BtnAddClick();
    void BtnRemoveClick();
    void BtnClearClick();
    // Exchanges the selected line with the one Step away.
    void MoveSelected(int aStep);
    void UpdateOk();

    TAddFilesEvent addFiles;
    TTxtRscAdapter* texts;
};
