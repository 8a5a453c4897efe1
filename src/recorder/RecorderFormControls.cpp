/*
 * Creates the recorder's shared controls and keeps them and the settings record in step. Load
 * shows the record in the lists, and the Chosen methods carry a user's choice back into it, with
 * FormatSelected as the common path for file formats. Bits stays in the record while its list is
 * blank, so the list can be filled again later. The name methods check and choose the recording's
 * file name, and the static ones choose the devices of the playback loop and start it. TakeTexts
 * must run before a message is shown, since the message texts are empty until then.
 */
#include "recorder/RecorderFormControls.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvPluginManager.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "devices/ArvPlayBackLoop.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "recorder/RecorderStartRules.h"
#include "platform/WavIOFactoryType.h"
#include "recorder/ArvPlayBackLoopSelect.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Index of the file entry in coboxTarget; index 0 records to the buffer.
constexpr int TargetFile = 1;
// Longest plug-in extension kept in the settings; Load finds the plug-in again by this text.
constexpr int MaxPluginExtension = 7;

QComboBox* FormatList(QWidget* aOwner, const char* aName, const QStringList& aItems)
{
    auto* box = NamedComponent(new QComboBox(aOwner), aName);
    box->addItems(aItems);
    return box;
}

}   // namespace

TRecorderFormControls::TRecorderFormControls(QWidget* aOwner) : owner(aOwner)
{
    coboxFrequency = FormatList(aOwner, "coboxFrequency",
                                {"8000 Hz", "11025 Hz", "16000 Hz", "22050 Hz", "24000 Hz", "32000 Hz", "44100 Hz",
                                 "48000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz"});
    coboxStereo = FormatList(aOwner, "coboxStereo", {"#Mono", "#Stereo"});
    coboxBits = FormatList(aOwner, "coboxBits", {"8 Bit", "16 Bit", "24 Bit", "32 Bit"});
    coboxTarget = FormatList(aOwner, "coboxTarget", {"#Buffer", "#File"});
    // The order must match the FixedFormats table in RecorderStartRules.cpp, because the item
    // index is used as the index into it.
    coboxFileFormat =
        FormatList(aOwner, "coboxFileFormat", {"WAV RIFF PCM", "MP3", "ARV Audio Compressor", "ARV ADPCM", "ARV PCM"});
    edFileName = NamedComponent(new QLineEdit(aOwner), "edFileName");
    edFileName->setMinimumWidth(200);
    BtnSelectFileName = NamedComponent(new QPushButton(QStringLiteral("..."), aOwner), "BtnSelectFileName");
    BtnSelectFileName->setToolTip(QStringLiteral("#HintBtnSelectFileName"));
    // Added after the fixed formats, so that those keep their indexes; the visible count below is
    // taken once the list is complete.
    AddPluginFormats();
    coboxFileFormat->setMaxVisibleItems(coboxFileFormat->count());
    edFileName->setText(QString::fromStdString(ReadRecorderFileName()));
}

void TRecorderFormControls::TakeTexts(const TTxtRscAdapter& aTexts)
{
    CapSelectFileName = aTexts.Text("CapSelectFileName");
    ErrorEmptyFileName = aTexts.Text("ErrorEmptyFileName");
    ErrorInvalidFileName = aTexts.Text("ErrorInvalidFileName");
    ErrorWrongFileExt = aTexts.Text("ErrorWrongFileExt");
    ErrorFileEnum = aTexts.Text("ErrorFileEnum");
}

void TRecorderFormControls::AddPluginFormats()
{
    const TArvPluginManager& plugins = CodecPluginManager();
    for (int i = 0; i < plugins.GetCount(); ++i) {
        const TArvPluginManagerInfo& info = plugins.GetInfo(i);
        // A plug-in without an encoder cannot write a recording. Skipping it makes item positions
        // differ from plug-in indexes, so the index is stored as the item's data.
        if (info.Encoder.empty())
            continue;
        coboxFileFormat->addItem(QString::fromStdString(info.FileDescription), i);
        pluginOfItem.push_back(i);
    }
}

void TRecorderFormControls::SelectNumberItem(QComboBox* aBox, int aNumber, const char* aUnit) const
{
    // The item text is rebuilt, 44100 and " Hz" giving "44100 Hz". A number not in the list yields
    // -1 and leaves the box without a selection.
    aBox->setCurrentIndex(aBox->findText(QString::number(aNumber) + aUnit));
}

// Works from the record to the lists. File type 0 is the buffer target and leaves the format list
// alone; a fixed type maps straight to its item, and any other type is looked up as a plug-in.
bool TRecorderFormControls::Load(TCfg& aCfg)
{
    bool corrected = false;
    SelectNumberItem(coboxFrequency, aCfg.Frequency, " Hz");
    SelectNumberItem(coboxBits, aCfg.Bits, " Bit");
    coboxStereo->setCurrentIndex(aCfg.Stereo ? 1 : 0);
    coboxTarget->setCurrentIndex(aCfg.FileType == 0 ? 0 : TargetFile);
    if (const std::optional<int> item = RecorderFixedFormatItem(aCfg.FileType, aCfg.FileFormat)) {
        coboxFileFormat->setCurrentIndex(*item);
        // Loading keeps the bits list as it is; only a choice by hand disables it.
        if (*item == 1)
            FormatSelected(aCfg, *item);
    } else if (aCfg.FileType != 0) {
        const TArvPluginManager& plugins = CodecPluginManager();
        // The stored extension identifies the plug-in, not the type number, so a record whose
        // number no longer fits is brought into line with the plug-in found.
        const int plugin = plugins.IndexOfExtension(aCfg.AudioPluginExtension);
        const int item = plugin < 0 ? -1 : coboxFileFormat->findData(plugin);
        // Stays below 0 when the plug-in is not there or has no item for lack of an encoder;
        // selection and record then stay as they are.
        if (item >= 0) {
            coboxFileFormat->setCurrentIndex(item);
            if (aCfg.FileType != plugins.GetInfo(plugin).FileType || aCfg.FileFormat != 1) {
                aCfg.FileType = plugins.GetInfo(plugin).FileType;
                aCfg.FileFormat = 1;
                corrected = true;
            }
        }
    }
    return corrected;
}

bool TRecorderFormControls::FileTarget() const { return coboxTarget->currentIndex() == TargetFile; }

// Writes the format of an item into the record. Items below RecorderFixedFormatCount come from the
// fixed table and also set the state of the bits list; later items are plug-ins, found through
// their item data.
void TRecorderFormControls::FormatSelected(TCfg& aCfg, int aItem)
{
    // A list without a selection has index -1 and changes nothing.
    if (aItem < 0)
        return;
    if (aItem < RecorderFixedFormatCount) {
        const TRecorderFormat format = RecorderFixedFormat(aItem);
        aCfg.FileType = format.FileType;
        aCfg.FileFormat = format.FileFormat;
        coboxBits->setEnabled(format.BitsEnabled);
        // A format without a choice of bits blanks the list but leaves aCfg.Bits, from which the
        // next branch restores the selection when a format with bits follows.
        if (!format.BitsEnabled)
            coboxBits->setCurrentIndex(-1);
        else if (coboxBits->currentIndex() < 0)
            SelectNumberItem(coboxBits, aCfg.Bits, " Bit");
        return;
    }
    const TArvPluginManagerInfo& info = CodecPluginManager().GetInfo(coboxFileFormat->itemData(aItem).toInt());
    aCfg.FileType = info.FileType;
    // Plug-in formats always use format number 1, the value Load checks for.
    aCfg.FileFormat = 1;
    aCfg.AudioPluginExtension = info.FileExtension.substr(0, MaxPluginExtension);
}

void TRecorderFormControls::FormatChosen(TCfg& aCfg) { FormatSelected(aCfg, coboxFileFormat->currentIndex()); }

void TRecorderFormControls::TargetChosen(TCfg& aCfg)
{
    if (FileTarget()) {
        // With no format selected yet, a file target takes item 0, WAVE.
        FormatSelected(aCfg, coboxFileFormat->currentIndex() < 0 ? 0 : coboxFileFormat->currentIndex());
        return;
    }
    // Type 0 marks the buffer target. The format list keeps its selection, so switching back to a
    // file brings the same format back.
    aCfg.FileType = 0;
    aCfg.FileFormat = 1;
    coboxBits->setEnabled(true);
    SelectNumberItem(coboxBits, aCfg.Bits, " Bit");
}

void TRecorderFormControls::NumberChosen(const QComboBox* aBox, const char* aUnit, int& aSetting) const
{
    // A blanked list has an empty text, which gives no number, so the setting keeps its value.
    if (const auto number = RecorderItemNumber(aBox->currentText().toStdString(), aUnit))
        aSetting = *number;
}

void TRecorderFormControls::SetCDFormat(TCfg& aCfg)
{
    aCfg.Frequency = 44100;
    aCfg.Bits = 16;
    aCfg.Stereo = true;
    aCfg.FileType = FileTypeRiff;
    aCfg.FileFormat = 1;
}

std::string TRecorderFormControls::FileName() const { return edFileName->text().trimmed().toStdString(); }

// Refuses an empty name itself, because IsValidRecordFileName accepts one. The hint doubles as the
// source of the text for aFull, so both show the same full name or reason.
bool TRecorderFormControls::CheckFileName(const TCfg& aCfg, QLabel* aFull) const
{
    const std::string name = FileName();
    // The name as typed: blanks at its ends are refused, not dropped without a word.
    const bool valid = !name.empty() && IsValidRecordFileName(edFileName->text().toStdString());
    QPalette palette = edFileName->palette();
    palette.setColor(QPalette::Base, valid ? QApplication::palette().color(QPalette::Base) : QColor(Qt::red));
    edFileName->setPalette(palette);
    edFileName->setProperty("Tag", valid ? 0 : 1);
    // With numbering on, this looks on the disk for the next free number, so the name shown can
    // change between calls.
    if (valid)
        edFileName->setToolTip(QString::fromStdString(MakeRecordFileName(name, aCfg)));
    else
        edFileName->setToolTip(name.empty() ? ErrorEmptyFileName : ErrorInvalidFileName);
    // The full name shows on one line.
    aFull->setText(QString(edFileName->toolTip()).replace('\n', ' '));
    return valid;
}

// Takes folder and extension from the full name the current text would give, lets the user choose,
// and splits the choice into folder and base name. The format is not changed here.
bool TRecorderFormControls::SelectFileName(TCfg& aCfg)
{
    const QString full = QString::fromStdString(MakeRecordFileName(FileName(), aCfg));
    const QString extension = QStringLiteral(".") + QFileInfo(full).suffix();
    QFileDialog dialog(owner, CapSelectFileName, QFileInfo(full).absolutePath(), extension + "|*" + extension);
    dialog.setObjectName(QStringLiteral("RecorderFileNameDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter("*" + extension);
    dialog.setDefaultSuffix(extension.mid(1));
    // Offers the name as typed, without the number that the full name may carry.
    dialog.selectFile(edFileName->text().trimmed() + extension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QFileInfo chosen(dialog.selectedFiles().first());
    // Only a warning: the foreign extension is dropped below and the format's own is used.
    // Choosing take.mp3 for a WAVE recording leaves the name "take".
    if (!chosen.suffix().isEmpty() && chosen.suffix().compare(extension.mid(1), Qt::CaseInsensitive) != 0)
        QMessageBox::warning(owner, CapSelectFileName, "." + chosen.suffix() + "\n\n" + ErrorWrongFileExt);
    bool changed = false;
    // The slash is needed because file names are appended directly to PathRecorder.
    const QString folder = chosen.absolutePath() + "/";
    if (folder.compare(QString::fromStdString(aCfg.PathRecorder), Qt::CaseInsensitive) != 0) {
        aCfg.PathRecorder = folder.toStdString();
        changed = true;
    }
    // Only the last extension goes, so "a.b.wav" becomes "a.b".
    if (!chosen.completeBaseName().isEmpty())
        edFileName->setText(chosen.completeBaseName());
    return changed;
}

// Does not test the name or the numbering setting; the caller decides when to ask. Yes turns
// "Take12" into "Take", and a name of digits alone becomes empty.
void TRecorderFormControls::AskEnumWarning()
{
    if (QMessageBox::warning(owner, CapSelectFileName, ErrorFileEnum, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    QString name = edFileName->text();
    while (!name.isEmpty() && name.back().isDigit())
        name.chop(1);
    edFileName->setText(name);
}

// Refuses just one case: both sides use LowLatencyKind and the same device number. Equal numbers
// under different driver kinds do not count as the same device.
bool TRecorderFormControls::LoopAllowed(const TCfg& aCfg)
{
    return !(aCfg.DriverMode == LowLatencyKind && aCfg.PlaybackLoopDriverMode == LowLatencyKind &&
             aCfg.PlaybackLoopDevice == aCfg.RecorderDevice);
}

bool TRecorderFormControls::ChooseLoopDevice(QWidget* aOwner, const QCheckBox* aBelow, TCfg& aCfg)
{
    TSelectPlaybackLoopDeviceForm choice(aOwner, &aCfg);
    choice.PlaceBelow(aBelow);
    choice.LoadSelection();
    if (choice.exec() != QDialog::Accepted)
        return false;
    // Tested after the dialog, because the loop's device is read from the record the dialog was
    // given.
    if (!LoopAllowed(aCfg)) {
        const TTxtRscAdapter mainTexts(nullptr, "arvmain.txr");
        QMessageBox::critical(aOwner, mainTexts.Text("Error"), mainTexts.Text("ErrAsioPlaybackLoopSameDevice"));
        return false;
    }
    return true;
}

// Sound goes from the recorder's device to the loop's device, both with the recording's rate, bits
// and channels. The fields must be set before Start; when it fails, the loop object is freed on
// return.
std::unique_ptr<TArvPlayBackLoop> TRecorderFormControls::StartLoop(QWidget* aWindow, const TCfg& aCfg)
{
    auto started = std::make_unique<TArvPlayBackLoop>();
    started->Window = aWindow;
    started->TypOut = TWavIOFactoryType(aCfg.PlaybackLoopDriverMode);
    started->DevNrOut = aCfg.PlaybackLoopDevice;
    started->TypInp = TWavIOFactoryType(aCfg.DriverMode);
    started->DevNrInp = aCfg.RecorderDevice;
    started->Frequency = aCfg.Frequency;
    started->BitsPerSample = aCfg.Bits;
    started->Channels = aCfg.Stereo ? 2 : 1;
    if (!started->Start())
        return nullptr;
    return started;
}
