// The save dialog as the main window shows it for a new file: its folders, the entry and
// options that the type and format preselect, and the choices it remembers in the settings.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainWindowLink.h"

#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/DitherOptions.h"
#include "controls/KeptAbove.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "filedialogs/WavSaveDialog.h"
#include "filedialogs/WavSaveDialogChoice.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "foundation/WaveFormatHex.h"
#include "mainwindow/MP3SaveSettings.h"

#include <QFileInfo>

namespace {

constexpr char AcmSection[] = "ACM";
constexpr char AcmFormatKey[] = "Format";
// MP3 streams above this rate cannot be written; faster sources are resampled to it.
constexpr int HighestMP3Rate = 48000;

}   // namespace

// Returns the chosen file name, or an empty string when the user cancels or the chosen entry
// yields no target. aFileType and aFileFormat select the entry shown at first and are overwritten
// only on success. aOptions also works both ways: its earlier PCM and MP3 values fill the dialog,
// and it is filled again from the confirmed choice.
std::string TMainDocuments::ExecuteSaveDialog(const std::string& aProposedName, int32_t& aFileType,
                                              int32_t& aFileFormat, TWavSaveOptions& aOptions, int aSourceRate,
                                              const QString& aCaptionSuffix, QWidget* aParent)
{
    const TWav& wav = documentSlots.CurrentSlot();
    // Zero or a negative aSourceRate means the current document's own rate: 0 with a 44100 Hz
    // document gives 44100.
    const int sourceRate = aSourceRate > 0 ? aSourceRate : wav.Frequency;
    TWavSaveDialog dialog(aParent ? aParent : &window.Window());
    OpenAboveKept(dialog, window.KeptAboveWindow());
    dialog.SetLanguage(GetAppLanguage());
    dialog.ClearUserPaths();
    dialog.AddUserPath(QString::fromStdString(cfg.PathSave), window.Texts().Text("SynonymSavePath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathLoad), window.Texts().Text("SynonymLoadPath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathRecorder), window.Texts().Text("SynonymRecorderPath"));
    std::vector<std::string> history;
    const std::string lastFolder = ReadSavePath(&history);
    for (const std::string& folder : history)
        dialog.FolderPanel()->PathHistory << QString::fromStdString(folder);
    dialog.SetPathHistorySize(10);
    dialog.PathHistoryAutoUpdate = true;
    const QFileInfo proposed(QString::fromStdString(aProposedName));
    // The start folder is the last one saved to, else that of the proposed name, else
    // cfg.PathSave. A proposed name without a path counts as lying in the working directory, so
    // cfg.PathSave is reached only when both are empty.
    QString folder = QString::fromStdString(lastFolder);
    if (folder.isEmpty() && !aProposedName.empty())
        folder = proposed.absolutePath();
    dialog.setDirectory(folder.isEmpty() ? QString::fromStdString(cfg.PathSave) : folder);
    dialog.setNameFilters(window.SaveFilters());
    dialog.PCMFilterIndex = SaveFilterRiffPcm;
    dialog.ACMFilterIndex = SaveFilterRiffCodec;
    dialog.MP3FilterIndex = SaveFilterMP3;
    dialog.SetFilterIndex(SaveFilterIndexFor(aFileType, aFileFormat, cfg.MP3Extern.Default, CodecPluginManager()));
    // Only the last extension is dropped, so "take.01.wav" is proposed as "take.01" and the chosen
    // entry can supply its own.
    dialog.selectFile(aProposedName.empty() ? QString() : proposed.completeBaseName());
    QString title = window.Texts().Text("DlgTitleSave");
    if (!aCaptionSuffix.isEmpty())
        title += " - " + aCaptionSuffix;
    dialog.setWindowTitle(title);

    if (aOptions.PCMSet)
        dialog.PCMData.SetWaveFormat(aOptions.PCMFormat);
    else
        dialog.PCMData.BuildFormat(cfg.Frequency, cfg.Bits, false, cfg.ExtensibleFormat, cfg.Stereo);
    dialog.MP3Data = GetMP3Settings(cfg.MP3Encoder);
    if (aOptions.MP3Set) {
        dialog.MP3Data.Bitrate = aOptions.Bitrate;
        dialog.MP3Data.VBR = aOptions.VBR;
    }
    // A 96000 Hz source turns resampling on. A stored target of 0 or 88200 then becomes 48000,
    // while 44100 is low enough to stay.
    if (sourceRate > HighestMP3Rate) {
        dialog.MP3Data.AutoFrequency = true;
        if (dialog.MP3Data.ResampleFrequency == 0 || dialog.MP3Data.ResampleFrequency > HighestMP3Rate)
            dialog.MP3Data.ResampleFrequency = HighestMP3Rate;
    }
    // This has to follow the PCMSet and MP3Set tests above, which still need the earlier choices.
    // It also happens when the user then cancels.
    ClearSaveChoices(aOptions);
    TCacheIniFile settings(ConfigFileName());
    dialog.DitherOptions = ReadDitherOptions(settings);
    TWaveFormatRecord record{};
    ReadWaveFormatFromIni(settings, AcmSection, AcmFormatKey, record);
    // A stored record that FromBytes rejects leaves the dialog with the codec format it started
    // with.
    if (TWaveFormat acmFormat; TWaveFormat::FromBytes(record, acmFormat))
        dialog.ACMData.SetWaveFormat(acmFormat);

    // Acceptance without a file counts as a cancel, which also keeps the front() call below within
    // a filled list.
    const bool confirmed = dialog.Execute() && !dialog.selectedFiles().isEmpty();
    // The codec format and the dither options are kept even after a cancel. The MP3 settings and
    // the folder history are stored only once the dialog is confirmed.
    if (!ReadOnlyConfig()) {
        WriteWaveFormatToIni(settings, AcmSection, AcmFormatKey, dialog.ACMData.Format.Bytes());
        WriteDitherOptions(settings, dialog.DitherOptions);
        if (!settings.UpdateFile())
            ShowSettingsNotWritten(&window.Window(), window.Window().windowTitle(), ConfigFileName());
    }
    if (!confirmed)
        return {};
    // Only an MP3 choice: the values shown for another type were never looked at.
    if (dialog.FilterIndex() == SaveFilterMP3 && SetMP3Settings(cfg.MP3Encoder, dialog.MP3Data))
        SaveConfigReported(&window.Window(), cfg);
    // With the chosen entry's extension when the user typed none: the name the dialog asked about.
    const std::string fileName = dialog.selectedFiles().front().toStdString();
    std::vector<std::string> folders;
    for (const QString& entry : dialog.PathHistory())
        folders.push_back(entry.toStdString());
    // Runs before the target is checked, so the folder is remembered even if the choice then turns
    // out not to be savable.
    WriteSavePath(fileName, &folders);

    TSaveDialogChoice choice;
    choice.FilterIndex = dialog.FilterIndex();
    choice.PCMFormat = dialog.PCMData.Format;
    choice.ACMFormat = dialog.ACMData.Format;
    choice.MP3 = dialog.MP3Data;
    choice.SourceRate = sourceRate;
    choice.Stereo = wav.Stereo;
    const TSaveTarget target = ApplySaveFilterChoice(choice, CodecPluginManager(), aOptions);
    // The caller's type and format stay untouched on this way out, as they do after a cancel.
    if (!target.Saves || target.FileFormat == 0)
        return {};
    aFileType = target.FileType;
    aFileFormat = target.FileFormat;
    return fileName;
}
