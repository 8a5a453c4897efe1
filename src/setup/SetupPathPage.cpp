/*
 * Shows the five working folders and the number of peak files, and keeps the settings copy in step
 * with them. One table describes the folder rows, and the handlers receive the row's index. The
 * text of a field leads: ticking a box or picking a folder only sets the text, whose textChanged
 * then stores it through EditChange. Fill switches loaded off so that showing the copy does not
 * write it back. NormalizeFolders and FirstMissingFolderField work on the copy, whereas
 * ExpandFolderFields works on the fields.
 */
#include "setup/SetupPathPage.h"

#include "controls/FolderPicker.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/SetupValues.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <filesystem>

namespace {

// One folder row: captions, object names and the setting behind it. Edit and Box are looked up by
// name later, so they must be unique on the page.
struct TFolderRow {
    // Starts with "#"; BtnSearchClick skips that character to get the key of the text.
    const char* Label;
    const char* Edit;
    std::string TCfg::*Setting;
    const char* Box;
    const char* BoxCaption;
    bool Temporary;   // the box stands for the folder of temporary files, else the documents folder
    const char* Search;
};
// In the order the folders are checked.
constexpr int Rows = 5;
// The constructor's arrays of fields and boxes follow this order too. Moving a row here alone
// would tie a member such as edLoadPath to another folder.
constexpr TFolderRow FolderRows[Rows] = {
    {"#LoadPath", "edLoadPath", &TCfg::PathLoad, "cbUsePersonalDirLoad", "#UseWindowsPersonalDir", false,
     "BtnSearchLoad"},
    {"#SavePath", "edSavePath", &TCfg::PathSave, "cbUsePersonalDirSave", "#UseWindowsPersonalDir", false,
     "BtnSearchSave"},
    {"#RecorderPath", "edRecorderPath", &TCfg::PathRecorder, "cbUsePersonalDirRecorder", "#UseWindowsPersonalDir",
     false, "BtnSearchRecorder"},
    {"#TempPath", "edTempPath", &TCfg::PathTemp, "cbUseWinTmp", "#UseWindowsTempDir", true, "BtnSearchTemp"},
    {"#PeakPath", "edPeakPath", &TCfg::PathPeak, "cbUseWinTmpPk", "#UseWindowsTempDir", true, "BtnSearchTmpPk"},
};

}   // namespace

TSetupPathPage::TSetupPathPage(TCfg& aCopy, QWidget* aParent)
    : QWidget(aParent), cfg(aCopy), documentsFolder(GetDocumentsFolder()), tempFolder(DefaultTempFolder())
{
    setObjectName(QStringLiteral("TabPath"));
    // Without a documents folder the home folder takes its place, so the boxes of the first three
    // rows still have a folder to stand for.
    if (documentsFolder.empty())
        documentsFolder = NormalizeFolderPath(GetHomeFolder());
    auto* grid = new QGridLayout(this);
    // Pointers to the members, so that the loop below can create the widgets and fill the public
    // fields in one pass.
    QLineEdit** const edits[] = {&edLoadPath, &edSavePath, &edRecorderPath, &edTempPath, &edPeakPath};
    QCheckBox** const boxes[] = {&cbUsePersonalDirLoad, &cbUsePersonalDirSave, &cbUsePersonalDirRecorder, &cbUseWinTmp,
                                 &cbUseWinTmpPk};
    // Each folder takes two grid rows: the fourth, with i = 3, has its field in row 6 and its box
    // in row 7. The peak file count follows in row 10.
    for (int i = 0; i < Rows; ++i) {
        const TFolderRow& row = FolderRows[i];
        QLineEdit* edit = *edits[i] = NamedComponent(new QLineEdit(this), row.Edit);
        QCheckBox* box = *boxes[i] = NamedComponent(new QCheckBox(QString::fromLatin1(row.BoxCaption), this), row.Box);
        auto* search = NamedComponent(new QPushButton(QStringLiteral("..."), this), row.Search);
        search->setFixedWidth(32);
        grid->addWidget(new QLabel(QString::fromLatin1(row.Label), this), 2 * i, 0);
        grid->addWidget(edit, 2 * i, 1);
        grid->addWidget(search, 2 * i, 2);
        grid->addWidget(box, 2 * i + 1, 1);
        connect(edit, &QLineEdit::textChanged, this, [this, i] { EditChange(i); });
        // clicked, not toggled: Fill and EditChange change the box in code, and that must not set
        // the field's text in return.
        connect(box, &QCheckBox::clicked, this, [this, i] { BoxClick(i); });
        connect(search, &QPushButton::clicked, this, [this, i] { BtnSearchClick(i); });
    }
    sedPeakFiles = NamedComponent(new TVclxSpinEdit(this), "sedPeakFiles");
    sedPeakFiles->SetMinValue(0);
    sedPeakFiles->SetMaxValue(99);
    grid->addWidget(new QLabel(QStringLiteral("#NumPeakFiles"), this), 2 * Rows, 0);
    grid->addWidget(sedPeakFiles, 2 * Rows, 1, Qt::AlignLeft);
    grid->setRowStretch(2 * Rows + 1, 1);
    connect(sedPeakFiles, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && sedPeakFiles->IsValueValid())
            cfg.PeakFiles = sedPeakFiles->Value();
    });
    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

QLineEdit* TSetupPathPage::Edit(int aIndex) const
{
    return findChild<QLineEdit*>(QString::fromLatin1(FolderRows[aIndex].Edit));
}

QCheckBox* TSetupPathPage::Box(int aIndex) const
{
    return findChild<QCheckBox*>(QString::fromLatin1(FolderRows[aIndex].Box));
}

const std::string& TSetupPathPage::BoxFolder(int aIndex) const
{
    // The folder a ticked box stands for, used both to tick the box and to fill the field.
    return FolderRows[aIndex].Temporary ? tempFolder : documentsFolder;
}

void TSetupPathPage::Fill()
{
    loaded = false;
    for (int i = 0; i < Rows; ++i) {
        const std::string& folder = cfg.*FolderRows[i].Setting;
        Edit(i)->setText(QString::fromStdString(folder));
        // The tick is not stored anywhere; it is worked out from whether the folder equals the one
        // the box stands for.
        Box(i)->setChecked(SameFolder(folder, BoxFolder(i)));
    }
    sedPeakFiles->SetValue(cfg.PeakFiles);
    // Takes back what the edit made of the value, since its handler is muted here and the copy has
    // to agree with what is shown.
    cfg.PeakFiles = sedPeakFiles->Value();
    loaded = true;
}

void TSetupPathPage::EditChange(int aIndex)
{
    if (!loaded)
        return;
    std::string& setting = cfg.*FolderRows[aIndex].Setting;
    setting = Edit(aIndex)->text().trimmed().toStdString();
    // The box is only ever unticked here. Typing its folder by hand leaves it unticked until the
    // next Fill.
    if (!SameFolder(setting, BoxFolder(aIndex)))
        Box(aIndex)->setChecked(false);
}

void TSetupPathPage::BoxClick(int aIndex)
{
    // Ticking sets the text and EditChange stores it; the folder then matches, so the box stays
    // ticked. Unticking leaves text and setting as they are.
    if (Box(aIndex)->isChecked())
        Edit(aIndex)->setText(QString::fromStdString(BoxFolder(aIndex)));
}

void TSetupPathPage::BtnSearchClick(int aIndex)
{
    // Label + 1 skips the "#": "#LoadPath" looks up the text "LoadPath".
    const QString folder = BrowseForFolder(texts->Text(FolderRows[aIndex].Label + 1), QStringLiteral("/"));
    if (folder.isEmpty())
        return;
    // Each change of text passes through EditChange, so the copy ends up with the expanded path.
    Edit(aIndex)->setText(folder);
    Edit(aIndex)->setText(QString::fromStdString(ExpandFolderPath(folder.toStdString())));
}

void TSetupPathPage::NormalizeFolders()
{
    for (int i = 0; i < Rows; ++i) {
        std::string& setting = cfg.*FolderRows[i].Setting;
        setting = NormalizeFolderPath(setting);
        // Only the temporary and peak folders have a default here; an empty load, save or recorder
        // folder stays empty.
        if (setting.empty() && FolderRows[i].Temporary)
            setting = tempFolder;
    }
}

void TSetupPathPage::ExpandFolderFields()
{
    for (int i = 0; i < Rows; ++i) {
        const QString typed = Edit(i)->text().trimmed();
        // An empty field stands for the default folder it was given on OK.
        if (typed.isEmpty())
            continue;
        const QString expanded = QString::fromStdString(ExpandFolderPath(typed.toStdString()));
        // Compared with the untrimmed text, so blanks around the path also count as a difference
        // and are removed.
        if (expanded != Edit(i)->text())
            Edit(i)->setText(expanded);
    }
}

QLineEdit* TSetupPathPage::FirstMissingFolderField() const
{
    // Reads the copy, not the fields, and stops at the first miss, so the table's order decides
    // which field is reported.
    for (int i = 0; i < Rows; ++i)
        if (!IsExistingFolder(cfg.*FolderRows[i].Setting))
            return Edit(i);
    return nullptr;
}

bool TSetupPathPage::AskForFolders()
{
    const QString caption = texts->Text("PathPleaseSetupCaption");
    // The temporary and peak folders do not count here: a copy with only those set is still
    // offered the documents folder.
    if (!cfg.PathLoad.empty() || !cfg.PathSave.empty() || !cfg.PathRecorder.empty()) {
        const QString text = texts->Text("PathPleaseSetup1") + "\n\n" + texts->Text("PathPleaseSetup2") + "\n\n" +
                             texts->Text("PathPleaseSetup3");
        if (QMessageBox::information(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return false;
        edLoadPath->setFocus();
        return true;
    }
    const QString folder = QString::fromStdString(documentsFolder);
    switch (QMessageBox::question(this, caption, folder + "\n\n" + texts->Text("PathQueryDefault"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: {
        // A new user's home may lack it: a folder offered and taken must not then be refused as
        // missing. One that cannot be made is refused by the check of OK, on its field.
        std::error_code ignored;
        // The overload with an error code reports failure without throwing; the result is
        // deliberately left to the later check.
        std::filesystem::create_directories(documentsFolder, ignored);
        // Setting the text stores the folder in the copy through EditChange and thus needs a page
        // that Fill has already loaded.
        for (QLineEdit* edit : {edLoadPath, edSavePath, edRecorderPath})
            edit->setText(folder);
        // Only the dialog's folder history: it is what the open and save dialogs start in.
        if (!WriteLoadPath(documentsFolder) || !WriteSavePath(documentsFolder))
            ShowSettingsNotWritten(this, caption, ConfigFileName());
        return true;
    }
    case QMessageBox::No:
        edLoadPath->setFocus();
        return true;
    // Cancel and closing the question with Escape both end here.
    default:
        return false;
    }
}
