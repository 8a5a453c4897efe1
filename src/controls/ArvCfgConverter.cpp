/*
 * Moves old settings files from the program folder to the configuration folder, under the user's
 * control. Showing the dialog lists what will move and where to. The first click on the OK button
 * runs Convert, which turns the memo into a log, and the second click closes the dialog with mrOk;
 * the converted flag tells the two apart. The files are looked up on disk each time they are
 * needed, so the dialog keeps no list that could go stale.
 */
#include "controls/ArvCfgConverter.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The settings files of older installations, in the order they are reported.
const char* const OldFileNames[] = {"aurivestra.ini", "aurivestra.lst", "timer.lst", "cddb.ini"};

// Changes A to Z only, so the result does not depend on the locale and the bytes of other
// characters stay as they are.
std::string LowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return s;
}

// "aurivestra.ini" keeps its name, "timer.lst" becomes "aurivestra.timer.lst"; both get ".bak".
std::string BackupName(const std::string& aName)
{
    const std::string lower = LowerAscii(aName) + ".bak";
    // 10 is the length of "aurivestra"; a shorter name simply compares unequal.
    return lower.compare(0, 10, "aurivestra") == 0 ? lower : "aurivestra." + lower;
}

// A file that is in the way must be writable before it can be replaced or deleted.
void MakeWritable(const std::string& aFile)
{
    std::error_code ignored;
    if (fs::exists(aFile, ignored))
        fs::permissions(aFile, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
}

// Reports failure through the return value and does not throw for file system errors.
bool CopyOver(const std::string& aFrom, const std::string& to)
{
    MakeWritable(to);
    std::error_code error;
    const bool copied = fs::copy_file(aFrom, to, fs::copy_options::overwrite_existing, error);
    // The copy can take over the read-only state of its source, and settings must stay writable.
    MakeWritable(to);
    return copied && !error;
}

// A path that cannot be examined counts as not there.
bool Exists(const std::string& aFile)
{
    std::error_code error;
    return fs::exists(aFile, error);
}

}   // namespace

TArvCfgConverterForm::TFolders TArvCfgConverterForm::TFolders::OfThisProgram()
{
    // The values fill the struct by position, so their order must match its fields.
    return {GetProgramFolder(), GetConfigFolder(), GetDocumentsFolder()};
}

TArvCfgConverterForm::TArvCfgConverterForm(QWidget* aOwner, TFolders aFolders)
    : QDialog(aOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), folders(std::move(aFolders))
{
    setObjectName(QStringLiteral("ArvCfgConverterForm"));
    // Texts with a leading "#" are placeholders for the translation, which is why the text
    // resource is loaded last, when all the controls exist.
    setWindowTitle(QStringLiteral("#Caption"));
    setFixedSize(602, 386);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setGeometry(8, 8, 586, 322);

    cbBackup = new QCheckBox(QStringLiteral("#BackupFiles"), this);
    cbBackup->setObjectName(QStringLiteral("cbBackup"));
    cbBackup->setChecked(true);
    cbBackup->setGeometry(8, 344, 380, 24);

    BtnCancel = new TVclxButton(this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setText(QStringLiteral("#Cancel"));
    BtnCancel->SetModalResult(mrCancel);
    BtnCancel->SetCancel(true);
    BtnCancel->setGeometry(400, 340, 92, 30);

    // Has no modal result, unlike Cancel: its click must be able to leave the dialog open with the
    // log showing.
    BtnOk = new TVclxButton(this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setText(QStringLiteral("#Convert"));
    BtnOk->SetDefault(true);
    BtnOk->setGeometry(502, 340, 92, 30);
    connect(BtnOk, &QPushButton::clicked, this, &TArvCfgConverterForm::BtnOkClick);

    ShowError = [this](const QString& aCaption, const QString& aMessage) {
        QMessageBox::critical(this, aCaption, aMessage);
    };
    // Loading the texts translates the window, once.
    texts = new TTxtRscAdapter(this, "arvcfgconverter.txr");
}

bool TArvCfgConverterForm::OldFilesExist() const { return !ExistingOldFiles().empty(); }

// Keeps the order of OldFileNames and gives bare names, to which callers add the folder they need.
std::vector<std::string> TArvCfgConverterForm::ExistingOldFiles() const
{
    std::vector<std::string> names;
    for (const char* name : OldFileNames)
        if (Exists(folders.ProgramFolder + name))
            names.emplace_back(name);
    return names;
}

QString TArvCfgConverterForm::Text(const char* aKey) const { return texts->Text(aKey); }

void TArvCfgConverterForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    FormShow();
}

void TArvCfgConverterForm::FormShow()
{
    // Showing the window again after the conversion must not overwrite the log with the file list.
    if (converted)
        return;
    const std::vector<std::string> names = ExistingOldFiles();
    QStringList lines;
    for (const char* key : {"text0", "text1", "text2"})
        lines << Text(key) << QString();
    for (const std::string& name : names)
        lines << QString::fromStdString(folders.ProgramFolder + name);
    lines << QString() << Text("text3") << QString();
    // The same names again under the configuration folder, to show where each file will go.
    for (const std::string& name : names)
        lines << QString::fromStdString(folders.ConfigFolder + name);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TArvCfgConverterForm::BtnOkClick()
{
    if (converted) {
        // Reached on the second click, even when some files failed; those still in the program
        // folder are found again by the next OldFilesExist.
        done(mrOk);
        return;
    }
    Convert();
    BtnOk->setText(Text("Done"));
    converted = true;
}

// Treats each file by itself, so one failure does not stop the others. The old file is deleted
// last, after its copy and its backup have been made from it.
void TArvCfgConverterForm::Convert()
{
    Memo->clear();
    Memo->appendPlainText(Text("convert"));
    Memo->appendPlainText(QString());
    const auto result = [this](bool ok) { return Text(ok ? "ok" : "error"); };
    bool success = true;
    // The list is complete before the loop starts, so deleting files inside it does not disturb
    // the iteration.
    for (const std::string& name : ExistingOldFiles()) {
        const std::string oldFile = folders.ProgramFolder + name;
        const bool copied = CopyOver(oldFile, folders.ConfigFolder + name);
        // Stays true when no backup is wanted, so that an unticked box does not count as a
        // failure.
        bool backedUp = true;
        if (cbBackup->isChecked()) {
            // Without a documents folder there is nowhere to keep the backup.
            const std::string backup =
                folders.DocumentsFolder.empty() ? std::string() : folders.DocumentsFolder + BackupName(name);
            if (!backup.empty()) {
                // The documents folder need not exist yet; one that cannot be made fails the copy.
                std::error_code shownByTheCopy;
                fs::create_directories(folders.DocumentsFolder, shownByTheCopy);
            }
            // A backup that was asked for but has no folder counts as failed and is logged with an
            // empty path.
            backedUp = !backup.empty() && CopyOver(oldFile, backup);
            Memo->appendPlainText(Text("backup") + QLatin1Char(' ') + QString::fromStdString(backup) +
                                  QStringLiteral("     ") + result(backedUp));
        }
        success = success && copied && backedUp;
        Memo->appendPlainText(Text("copy") + QLatin1Char(' ') + QString::fromStdString(oldFile) +
                              QStringLiteral("     ") + result(copied));
        // A file that was not copied is the only one with its settings and must not be deleted. A
        // failed backup alone does not hold back the deletion, since the copy exists by then.
        if (!copied)
            continue;
        // On Windows a read-only file cannot be deleted.
        MakeWritable(oldFile);
        std::error_code ignored;
        fs::remove(oldFile, ignored);
        // Looks at the disk instead of the result of the removal. A file that is still there
        // brings up the error box but leaves success as it was.
        if (Exists(oldFile))
            ShowError(QStringLiteral("Error"), QString::fromStdString(oldFile) + QStringLiteral("\n\n") +
                                                   Text("ErrDeleteFile") + QStringLiteral("\n\n") +
                                                   Text("UseExplorerToDeleteFiles") + QStringLiteral("\n\n") +
                                                   Text("InfoThisDialogWillAppearAgainUntilFilesDeleted"));
    }
    if (success) {
        Memo->appendPlainText(QString());
        Memo->appendPlainText(Text("text4"));
        // The files have moved, so there is nothing left to cancel; after a failure the button
        // stays usable and the program can still be ended.
        BtnCancel->setEnabled(false);
    }
}
