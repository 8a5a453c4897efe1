/*
 * Lets the user pick where the finished tracks go and in which form: target folder, output mode,
 * file format and resampling. The host's settings hold the values and the controls mirror them:
 * ShowSettings copies settings into controls, and the handlers copy a user's change back and
 * report it through MarkModifiedAndBurnList. Folder names pass through TargetFolderText on their
 * way into the settings, so a stored folder is either empty or ends in a slash. Which panels can
 * be seen follows from the settings, not from the controls, so a handler stores its value before
 * it calls ShowTargetControls.
 */
#include "trackprocessor/ArvTrackProcessorTarget.h"

#include "audiofiles/ArvPluginManager.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "filedialogs/OpenDialogExUtils.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace {

constexpr std::array ResampleFrequencies = {8000,  11025, 16000, 22050, 24000,  32000,
                                            44100, 48000, 88200, 96000, 176400, 192000};
constexpr std::array ResampleBitsChoices = {8, 16, 24, 32};
// The position in this list is the button's id and the value kept in TrackFileMode, so the order
// must stay as it is: 0 is #itmNewTracks, 3 is #itmCopyFileNames.
constexpr std::array OutputModeItems = {"#itmNewTracks", "#itmBackup", "#itmOverwrite", "#itmCopyFileNames"};
constexpr int PathHistoryLength = 10;

// Each number goes in twice, as the text shown and as the item's data, so that SelectData and
// ResampleBoxChange work with the value and need not parse the text.
template <size_t N>
QComboBox* NumberBox(QWidget* aParent, const char* aName, const std::array<int, N>& aValues)
{
    auto* box = NamedComponent(new QComboBox(aParent), aName);
    for (const int value : aValues)
        box->addItem(QString::number(value), value);
    return box;
}

// A value that is not in the list leaves the box on its present entry, since findData then gives
// -1.
void SelectData(QComboBox* aBox, int aValue)
{
    const int at = aBox->findData(aValue);
    if (at >= 0)
        aBox->setCurrentIndex(at);
}

}   // namespace

// Trims blanks at both ends and adds the closing slash if there is none: " /music " becomes
// "/music/", and "/" stays as it is. Empty or blank input stays empty, so that "no folder" does
// not turn into the root.
std::string TargetFolderText(const std::string& aFolder)
{
    std::string folder = QString::fromStdString(aFolder).trimmed().toStdString();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Builds the controls first, then translates them, then connects the handlers, and fills in the
// settings last. The boxes change their index while they are being filled, so connecting them
// earlier would send those changes to the handlers as if a user had made them.
TTrackProcessorTargetPage::TTrackProcessorTargetPage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent)
{
    setObjectName("TabTarget");
    auto* layout = new QVBoxLayout(this);

    TargetDirPanel = NamedComponent(new QWidget(this), "TargetDirPanel");
    auto* dirGrid = new QGridLayout(TargetDirPanel);
    TargetDirLabel = NamedComponent(new QLabel("#TargetDirLabel", TargetDirPanel), "TargetDirLabel");
    edTargetDir = NamedComponent(new QLineEdit(TargetDirPanel), "edTargetDir");
    BtnTargetDir = NamedComponent(new QPushButton("...", TargetDirPanel), "BtnTargetDir");
    BtnTargetDir->setToolTip("#BtnTargetDirHint");
    BtnTargetDirDefault =
        NamedComponent(new QPushButton("#BtnTargetDirDefault", TargetDirPanel), "BtnTargetDirDefault");
    dirGrid->addWidget(TargetDirLabel, 0, 0, 1, 3);
    dirGrid->addWidget(edTargetDir, 1, 0);
    dirGrid->addWidget(BtnTargetDir, 1, 1);
    dirGrid->addWidget(BtnTargetDirDefault, 1, 2);
    TargetDirLabel->setBuddy(edTargetDir);

    rgOverwriteFiles = NamedComponent(new QGroupBox("#rgOverwriteFiles", this), "rgOverwriteFiles");
    auto* modes = new QVBoxLayout(rgOverwriteFiles);
    overwriteButtons = new QButtonGroup(rgOverwriteFiles);
    for (size_t i = 0; i < OutputModeItems.size(); ++i) {
        // The object name is the text key without its leading '#': "#itmBackup" gives "itmBackup".
        auto* button = NamedComponent(new QRadioButton(OutputModeItems[i], rgOverwriteFiles), OutputModeItems[i] + 1);
        overwriteButtons->addButton(button, int(i));
        modes->addWidget(button);
    }
    cbUseOutputFormat = NamedComponent(new QCheckBox("#cbUseOutputFormat", this), "cbUseOutputFormat");

    FormatPanel = NamedComponent(new QWidget(this), "FormatPanel");
    auto* formatRow = new QHBoxLayout(FormatPanel);
    cboxFormat = NamedComponent(new QComboBox(FormatPanel), "cboxFormat");
    for (const TTrackOutputFormat& format : TrackOutputFormats(CodecPluginManager()))
        cboxFormat->addItem(QString::fromStdString(format.Text));
    auto* formatLabel = NamedComponent(new QLabel("#lblOutputFormat", FormatPanel), "lblOutputFormat");
    formatLabel->setBuddy(cboxFormat);
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(cboxFormat, 1);

    cbFormatResample = NamedComponent(new QCheckBox("#cbFormatResample", this), "cbFormatResample");
    FormatResamplePanel = NamedComponent(new QWidget(this), "FormatResamplePanel");
    auto* resampleRow = new QHBoxLayout(FormatResamplePanel);
    cboxResampleFrequency = NumberBox(FormatResamplePanel, "cboxResampleFrequency", ResampleFrequencies);
    cboxResampleBits = NumberBox(FormatResamplePanel, "cboxResampleBits", ResampleBitsChoices);
    cboxResampleChannels = NamedComponent(new QComboBox(FormatResamplePanel), "cboxResampleChannels");
    cboxResampleChannels->addItems({"Mono", "Stereo"});
    resampleRow->addWidget(cboxResampleFrequency);
    resampleRow->addWidget(new QLabel("Hz", FormatResamplePanel));
    resampleRow->addWidget(cboxResampleBits);
    resampleRow->addWidget(new QLabel("Bit", FormatResamplePanel));
    resampleRow->addWidget(cboxResampleChannels);
    resampleRow->addStretch();

    // The casts give the braced list a single element type, without which the loop could not
    // deduce it. The order here is the order on the page from top to bottom.
    for (QWidget* w :
         {TargetDirPanel, static_cast<QWidget*>(rgOverwriteFiles), static_cast<QWidget*>(cbUseOutputFormat),
          FormatPanel, static_cast<QWidget*>(cbFormatResample), FormatResamplePanel})
        layout->addWidget(w);
    layout->addStretch();
    TranslateComponent(host.Texts(), this, true);

    connect(BtnTargetDir, &QPushButton::clicked, this, &TTrackProcessorTargetPage::BtnTargetDirClick);
    connect(BtnTargetDirDefault, &QPushButton::clicked, this, &TTrackProcessorTargetPage::BtnTargetDirDefaultClick);
    connect(edTargetDir, &QLineEdit::textEdited, this, &TTrackProcessorTargetPage::edTargetDirChange);
    connect(edTargetDir, &QLineEdit::editingFinished, this, &TTrackProcessorTargetPage::NormaliseTargetField);
    connect(cboxFormat, &QComboBox::currentIndexChanged, this, &TTrackProcessorTargetPage::cboxFormatChange);
    connect(overwriteButtons, &QButtonGroup::idClicked, this, &TTrackProcessorTargetPage::rgOverwriteFilesClick);
    connect(cbUseOutputFormat, &QCheckBox::clicked, this, &TTrackProcessorTargetPage::cbUseOutputFormatClick);
    connect(cbFormatResample, &QCheckBox::clicked, this, &TTrackProcessorTargetPage::cbFormatResampleClick);
    for (QComboBox* box : {cboxResampleFrequency, cboxResampleBits, cboxResampleChannels})
        connect(box, &QComboBox::currentIndexChanged, this, &TTrackProcessorTargetPage::ResampleBoxChange);
    ShowSettings();
}

// Setting a combo box's index emits the same signal as a user's choice, so "showing" is up while
// the boxes are set. Without it, ResampleBoxChange would store all three boxes after the first one
// moved: with 48000, 24 and stereo in the settings and fresh boxes, 8 bits and mono would
// overwrite the last two before they were read here.
void TTrackProcessorTargetPage::ShowSettings()
{
    const TTrackProcessorSettings& s = host.Settings();
    showing = true;
    edTargetDir->setText(QString::fromStdString(s.TargetFolder));
    // A format number at or beyond the end of the list, such as 7 with five formats, shows the
    // first entry.
    cboxFormat->setCurrentIndex(s.FileFormat < cboxFormat->count() ? s.FileFormat : 0);
    // button() gives null for an id outside the list, and the buttons then stay as they are.
    if (QAbstractButton* mode = overwriteButtons->button(s.TrackFileMode))
        mode->setChecked(true);
    cbUseOutputFormat->setChecked(s.UseOutputFormat);
    cbFormatResample->setChecked(s.Resample);
    SelectData(cboxResampleFrequency, s.ResampleFrequency);
    SelectData(cboxResampleBits, s.ResampleBits);
    cboxResampleChannels->setCurrentIndex(s.ResampleStereo ? 1 : 0);
    FormatResamplePanel->setVisible(s.Resample);
    showing = false;
    ShowTargetControls();
}

void TTrackProcessorTargetPage::PageShown() { ShowTargetControls(); }

// Modes 1 to 3 count only in file mode. Modes 1 and 2 hide the folder, while mode 3 still needs
// it. The format is hidden only when such a mode runs with UseOutputFormat off: file mode with
// mode 3 and the box unticked shows the folder but no format. In mode 0 the format always shows,
// so the check box is disabled.
void TTrackProcessorTargetPage::ShowTargetControls()
{
    const TTrackProcessorSettings& s = host.Settings();
    const bool sourceModes = s.FileMode && s.TrackFileMode > 0;
    FormatPanel->setVisible(!sourceModes || s.UseOutputFormat);
    TargetDirPanel->setVisible(!(s.FileMode && (s.TrackFileMode == 1 || s.TrackFileMode == 2)));
    rgOverwriteFiles->setVisible(s.FileMode);
    cbUseOutputFormat->setVisible(s.FileMode);
    cbUseOutputFormat->setEnabled(sourceModes);
}

// Brings field and setting into line even if the field has not yet reported the end of editing;
// the page never refuses to be left.
bool TTrackProcessorTargetPage::LeavePage()
{
    NormaliseTargetField();
    return true;
}

// setText does not emit textEdited, so tidying the name here does not count as a user's change.
// The text is replaced only if it differs, because setText also moves the cursor and drops the
// undo history.
void TTrackProcessorTargetPage::NormaliseTargetField()
{
    const std::string folder = TargetFolderText(edTargetDir->text().toStdString());
    host.Settings().TargetFolder = folder;
    if (edTargetDir->text().toStdString() != folder)
        edTargetDir->setText(QString::fromStdString(folder));
}

// Runs at each edit and leaves the field alone: for "/mu" the setting becomes "/mu/", but a slash
// written back now would land in the middle of the user's typing.
void TTrackProcessorTargetPage::edTargetDirChange()
{
    host.Settings().TargetFolder = TargetFolderText(edTargetDir->text().toStdString());
    host.MarkModifiedAndBurnList();
}

void TTrackProcessorTargetPage::SetTargetFolder(const std::string& aFolder)
{
    // Two names that differ only in case are two folders here.
    const std::string folder = TargetFolderText(aFolder);
    // Both sides are compared in their tidied form, so "/music" in the field and "/music/" as the
    // new folder are the same and nothing is marked as modified.
    if (folder == TargetFolderText(edTargetDir->text().toStdString()))
        return;
    host.MarkModifiedAndBurnList();
    edTargetDir->setText(QString::fromStdString(folder));
    // Stored by hand, since setText does not reach edTargetDirChange.
    host.Settings().TargetFolder = folder;
}

void TTrackProcessorTargetPage::BtnTargetDirDefaultClick() { SetTargetFolder(host.Editor().Config().PathSave); }

// Cancelling leaves both the history and the target folder untouched. After a choice the history
// is saved before SetTargetFolder, which may return early, so choosing the present folder again
// still enters it there.
void TTrackProcessorTargetPage::BtnTargetDirClick()
{
    const TCfg& cfg = host.Editor().Config();
    TOpenDialogEx dialog(&host.Window());
    dialog.setObjectName("TargetDirSaveDialog");
    // The '&' marks the label's shortcut key and would appear as a plain character in a window
    // title.
    dialog.setWindowTitle(TargetDirLabel->text().remove('&'));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.SetPathHistoryPrompt(host.Texts().Text("PathHistory"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathSave), host.Texts().Text("SynonymSavePath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathLoad), host.Texts().Text("SynonymLoadPath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathRecorder), host.Texts().Text("SynonymRecorderPath"));
    for (const std::string& folder : LoadPathHistory())
        dialog.FolderPanel()->PathHistory << QString::fromStdString(folder);
    dialog.SetPathHistorySize(PathHistoryLength);
    // With no target folder set, the dialog starts in the editor's save folder.
    const std::string start = host.Settings().TargetFolder.empty() ? cfg.PathSave : host.Settings().TargetFolder;
    dialog.setDirectory(QString::fromStdString(start));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string folder = TargetFolderText(dialog.selectedFiles().front().toStdString());
    QStringList history = dialog.PathHistory();
    AddToPathHistory(history, PathHistoryLength, QString::fromStdString(folder));
    std::vector<std::string> kept;
    for (const QString& entry : history)
        kept.push_back(entry.toStdString());
    SavePathHistory(kept);
    SetTargetFolder(folder);
}

void TTrackProcessorTargetPage::cboxFormatChange()
{
    if (showing)
        return;
    // The setting is a position in the list that TrackOutputFormats gave, not a name, so it holds
    // only as long as that order does.
    host.Settings().FileFormat = cboxFormat->currentIndex();
    host.MarkModifiedAndBurnList();
}

void TTrackProcessorTargetPage::rgOverwriteFilesClick()
{
    host.Settings().TrackFileMode = overwriteButtons->checkedId();
    ShowTargetControls();
    host.MarkModifiedAndBurnList();
}

void TTrackProcessorTargetPage::cbUseOutputFormatClick()
{
    host.Settings().UseOutputFormat = cbUseOutputFormat->isChecked();
    ShowTargetControls();
    host.MarkModifiedAndBurnList();
}

// Only the panel's visibility and the switch change; the chosen frequency, bits and channels stay
// in the settings for the next time it is ticked.
void TTrackProcessorTargetPage::cbFormatResampleClick()
{
    host.Settings().Resample = cbFormatResample->isChecked();
    FormatResamplePanel->setVisible(cbFormatResample->isChecked());
    host.MarkModifiedAndBurnList();
}

// Serves all three boxes and stores all three values whichever one changed.
void TTrackProcessorTargetPage::ResampleBoxChange()
{
    if (showing)
        return;
    TTrackProcessorSettings& s = host.Settings();
    s.ResampleFrequency = cboxResampleFrequency->currentData().toInt();
    s.ResampleBits = cboxResampleBits->currentData().toInt();
    s.ResampleStereo = cboxResampleChannels->currentIndex() == 1;
    host.MarkModifiedAndBurnList();
}
