#pragma once
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class TTxtRscAdapter;
class TVclxButton;

// Older installations kept their settings files in the program folder. Before the settings
// are read, the main window asks this window whether any of them is still there and, if so,
// shows it: it lists the files, copies each into the per-user configuration folder (with an
// optional backup in the documents folder) and deletes the old one. Cancel ends the program;
// Done continues the start.
class TArvCfgConverterForm : public QDialog {
    Q_OBJECT
public:
    // Where the old files lie, where they go and where backups go; each ends in "/".
    struct TFolders {
        std::string ProgramFolder;
        std::string ConfigFolder;
        std::string DocumentsFolder;   // empty when the user has none
        static TFolders OfThisProgram();
    };

    explicit TArvCfgConverterForm(QWidget* aOwner, TFolders aFolders = TFolders::OfThisProgram());

    // Whether any old settings file lies in the program folder.
    bool OldFilesExist() const;

    QPlainTextEdit* Memo;
    QCheckBox* cbBackup;
    TVclxButton* BtnCancel;
    TVclxButton* BtnOk;

    // Shows an error box; a test puts its own in place.
    std::function<void(const QString& aCaption, const QString& aMessage)> ShowError;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void FormShow();
    void BtnOkClick();
    void Convert();
    std::vector<std::string> ExistingOldFiles() const;
    QString Text(const char* aKey) const;

    TFolders folders;
    TTxtRscAdapter* texts;
    bool converted = false;
};
