#pragma once
// The settings dialog's folders page: the five working folders, each with a box for the folder
// it usually is and a search button, and the number of peak files kept. Every control writes
// its setting into the dialog's settings copy at once.
#include <QWidget>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TTxtRscAdapter;
class TVclxSpinEdit;
struct TCfg;

class TSetupPathPage : public QWidget {
    Q_OBJECT
public:
    // Copy: the dialog's settings copy, alive as long as the page.
    TSetupPathPage(TCfg& aCopy, QWidget* aParent);

    // Every control from the copy; the handlers ignore what the filling changes.
    void Fill();
    // What the boxes stand for: the user's documents folder (the home folder when the user has
    // none) and the folder of temporary files.
    const std::string& DocumentsFolder() const { return documentsFolder; }
    const std::string& TempFolder() const { return tempFolder; }

    // Before the checks of OK: every folder ends in "/", an empty temporary or peak folder is the
    // folder of temporary files.
    void NormalizeFolders();
    // The folder fields hold full paths (a relative or "~" path typed is expanded).
    void ExpandFolderFields();
    // The field of the first folder that does not exist (load, save, recorder, temporary, peak);
    // null when all exist.
    QLineEdit* FirstMissingFolderField() const;
    // Asks for the folders when the page opens for missing folders at start: with some set,
    // says what to do; with none, offers the documents folder. False when the user cancels.
    bool AskForFolders();

    QLineEdit* edLoadPath;
    QLineEdit* edSavePath;
    QLineEdit* edRecorderPath;
    QLineEdit* edTempPath;
    QLineEdit* edPeakPath;
    QCheckBox* cbUsePersonalDirLoad;
    QCheckBox* cbUsePersonalDirSave;
    QCheckBox* cbUsePersonalDirRecorder;
    QCheckBox* cbUseWinTmp;
    QCheckBox* cbUseWinTmpPk;
    TVclxSpinEdit* sedPeakFiles;

private:
    QLineEdit* Edit(int aIndex) const;
    QCheckBox* Box(int aIndex) const;
    const std::string& BoxFolder(int aIndex) const;
    void EditChange(int aIndex);
    void BoxClick(int aIndex);
    void BtnSearchClick(int aIndex);

    TCfg& cfg;
    TTxtRscAdapter* texts;
    std::string documentsFolder, tempFolder;
    bool loaded = false;
};
