// Saving the current document: Save and Save as, every question asked before a file is written,
// the copy of an unchanged file with new tags, and writing only the tags into the file itself.
#include "mainwindow/MainForm.h"

#include "audiofiles/ArvCheckFreeDiskSpace.h"
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvLoadSaveTags.h"
#include "audiofiles/ArvLoadSaveWindow.h"
#include "audiofiles/LoadedFormat.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "controls/CheckBoxMessageBox.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "editor/WavEditor.h"
#include "editor/WavSubEditor.h"
#include "filedialogs/WavSaveDialogChoice.h"
#include "filedialogs/WavSaveDialogPCM.h"
#include "foundation/ArvCfg.h"
#include "foundation/WaveFormatHex.h"
#include "mainwindow/AskSaveDialog.h"
#include "mainwindow/SlotTime.h"
#include "samplestore/WavTmp.h"
#include "platform/AudioCodecs.h"
#include "platform/IniFile.h"

#include <QMessageBox>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int32_t FormatMP3 = 85;

std::string Lower(std::string aText)
{
    std::transform(aText.begin(), aText.end(), aText.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return aText;
}

// One file under two names: the same device and inode when both exist, else the same path.
bool SameFile(const std::string& aOne, const std::string& aOther)
{
    std::error_code error;
    if (fs::exists(aOne, error) && fs::exists(aOther, error))
        return fs::equivalent(aOne, aOther, error);
    return fs::weakly_canonical(aOne, error) == fs::weakly_canonical(aOther, error);
}

bool HoldsTags(int32_t aFileType) { return aFileType == FileTypeArv || aFileType == FileTypeMP3; }

bool ReadOnlyFile(const std::string& aFileName)
{
    std::error_code error;
    const fs::file_status status = fs::status(aFileName, error);
    return !error && fs::exists(status) &&
           (status.permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
               fs::perms::none;
}

// The saved tags of a copy: each only when the user changed it and it holds something.
void TagsForCopy(const TWav& aWav, TMP3ID3v1& aID3v1, TMP3ID3v2& aID3v2)
{
    aID3v1.Assign(*aWav.ID3v1);
    aID3v2.Assign(*aWav.ID3v2);
    aID3v1.SetEnabled(aWav.ID3v1->Enabled() && aWav.ID3v1->Modified() && !aWav.ID3v1->IsEmpty());
    aID3v2.SetEnabled(aWav.ID3v2->Enabled() && aWav.ID3v2->Modified() && !aWav.ID3v2->IsEmpty());
}

}   // namespace

void TMainForm::BtnSaveClick() { SaveDocument(false, false); }

void TMainForm::MnuFileSaveAsClick() { SaveDocument(true, false); }

bool TMainForm::CorrectRangeToTimeGrid(int64_t& aStart, int64_t& aStop, bool aAsk)
{
    const int frequency = documentSlots.CurrentSlot().Frequency;
    if (cfg.TimeGrid <= 0 || OnTimeGrid(aStop - aStart + 1, frequency, cfg.TimeGrid))
        return true;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    if (cfg.TimeGridQuery && aAsk) {
        TCheckBoxMessage message;
        message.Text = texts->Text("AskCorrTimeGrid").replace("<timegrid>", QString::number(cfg.TimeGrid)) + "\n\n\n" +
                       texts->Text("TimeGridInfo");
        message.Caption = texts->Text("TimeGridWarning");
        message.Icon = QMessageBox::Warning;
        message.Buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        message.CheckBoxText = texts->Text("DontShowThisMsgAgain");
        bool dontAsk = false;
        answer = CheckBoxMessageBox(this, message, dontAsk);
        if (answer != QMessageBox::Cancel && dontAsk) {
            cfg.TimeGridQuery = false;
            if (answer != QMessageBox::Yes)
                cfg.TimeGrid = 0;
            SaveConfigReported(this, cfg);
        }
    }
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    return ShortenRangeToTimeGrid(aStart, aStop, frequency, cfg.TimeGrid);
}

bool TMainForm::SaveDocument(bool aSaveAs, bool aNoRegionQuestion)
{
    StopAll();
    TWav& wav = documentSlots.CurrentSlot();
    TWavEditor* editor = SlotEditor(documentSlots.Current);
    TWavSaveOptions options;
    const bool stream = Lower(wav.FileName.substr(0, 7)) == "http://";
    bool saveAs = aSaveAs || stream;
    int64_t start = 0, stop = wav.NumSamples - 1;
    bool whole = true;
    if (!aNoRegionQuestion && editor && editor->HasSelection()) {
        TAskSaveDialog question(this);
        const int answer = question.exec();
        if (answer == QDialog::Rejected)
            return false;
        if (answer == TAskSaveDialog::SaveRegion) {
            editor->GetSelection(start, stop);
            whole = false;
        }
    }
    const bool partial = start > 0 || stop < wav.NumSamples - 1;
    if (!CorrectRangeToTimeGrid(start, stop, true))
        return false;
    std::string target = wav.FileName;
    if (!saveAs) {
        const std::string newName = Lower(DefaultNewFileName(0));
        saveAs = !fs::exists(target) || Lower(fs::path(target).filename().string()).rfind(newName, 0) == 0;
    }

    // Whatever happens below, the controls and the status line come back.
    UpdateControlStates(false);
    struct TRestore {
        TMainForm& form;
        ~TRestore()
        {
            form.UpdateControlStates(true);
            form.UpdateInfoTexts();
        }
    } restore{*this};

    int32_t fileType = wav.FileType, fileFormat = wav.FileFormat;
    TWavSaveDialogPCMData pcm;
    pcm.BuildFormat(wav.Frequency, wav.BitsPerSample, wav.Float, wav.FileFormat == WaveFormatExtensible, wav.Stereo);
    options.PCMFormat = pcm.Format;
    options.PCMSet = true;
    if (wav.FileFormat == FormatMP3 && wav.Bitrate > 0) {
        options.Bitrate = wav.Bitrate;
        options.VBR = wav.VbrMode == 4;
        options.MP3Set = true;
    }
    const std::string extension = UpperExtension(wav.FileName);
    if (extension == ".AVI") {
        saveAs = true;
        fileType = FileTypeRiff;
        fileFormat = 1;
    } else if (extension == ".WAV" && wav.FileFormat != WaveFormatPcm && wav.FileFormat != WaveFormatIeeeFloat &&
               wav.FileFormat != WaveFormatExtensible) {
        const auto answer = QMessageBox::question(this, texts->Text("DlgTitleSave"),
                                                  texts->Text("AskSaveACM1") + "\n\n" + texts->Text("AskSaveACM2"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return false;
        saveAs = true;
        fileType = FileTypeRiff;
        if (answer == QMessageBox::No) {
            fileFormat = 1;
        } else if (const TLoadedFormat loaded = DescribeLoadedFormat(documentSlots.PlayerLoader());
                   loaded.Kind == TLoadedFormatKind::RiffCodec) {
            // The save dialog starts on the file's own codec format.
            WriteWaveFormatIni(ConfigFileName(), "ACM", "Format", loaded.WaveFormat);
        }
    }
    bool dialogShown = false;
    if (saveAs) {
        target =
            ExecuteSaveDialog(whole && !stream ? wav.FileName : std::string(), fileType, fileFormat, options, 0, {});
        dialogShown = true;
    } else if (fileType == FileTypeMP3 && cfg.MP3Extern.Default) {
        fileType = FileTypeMP3Extern;
    }
    if (target.empty())
        return false;

    const bool same = SameFile(target, wav.FileName);
    const bool tagsOnly = same && !wav.Modified && wav.TagsModified && HoldsTags(wav.FileType) && fs::exists(target);
    if (!documentSlots.EditorMode && documentSlots.PlayerLoader() && same && !tagsOnly) {
        QMessageBox::critical(this, texts->Text("Error"),
                              texts->Text("ErrorInAndOutIsSame1") + "\n\n" + texts->Text("ErrorInAndOutIsSame2"));
        return false;
    }
    if (documentSlots.EditorMode && same && partial && !tagsOnly) {
        QMessageBox::critical(this, texts->Text("Error"), texts->Text("ErrorInAndOutIsSameForRegion"));
        return false;
    }
    if (!dialogShown && fs::exists(target) && cfg.QueryOverwrite &&
        QMessageBox::question(this, texts->Text("Save"),
                              "\"" + QString::fromStdString(target) + "\" " + texts->Text("AlreadyExist") + ".\n\n" +
                                  texts->Text(tagsOnly ? "overwritesonginfo" : "overwrite") + " ?") != QMessageBox::Yes)
        return false;
    bool to16Bit = false;
    if (wav.FileFormat == WaveFormatPcm && wav.BitsPerSample < 16) {
        const auto answer =
            QMessageBox::question(this, texts->Text("SaveWaveFile"), texts->Text("AskSaveAs16Bit") + " ?",
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return false;
        to16Bit = answer == QMessageBox::Yes;
    }
    if (ReadOnlyFile(target)) {
        QMessageBox::critical(this, texts->Text("Save"),
                              QString::fromStdString(target) + "\n\n" + texts->Text("ErrorWriteProtected"));
        return false;
    }

    if (tagsOnly)
        return SaveTagsOnly(target);
    // Saving over the file the store still reads from is safe as any other save: the saver writes
    // beside the target and puts the new file in its place only once it is complete on the disk,
    // and the store goes on reading the old file's data until it is re-based below.
    if (!HasFreeDiskSpace(fs::path(target).parent_path().string(), stop - start + 1, wav.Frequency,
                          to16Bit ? 16 : wav.BitsPerSample, wav.Stereo, fileType, fileFormat)) {
        QMessageBox::critical(this, texts->Text("Save"),
                              QString::fromStdString(target) + "\n\n" + texts->Text("ErrorNotEnoughSpaceOnDisk"));
        return false;
    }
    const bool modified = wav.Modified, tagsModified = wav.TagsModified;
    if (!SaveDocumentToFile(target, target, options.Chosen ? &options : nullptr, to16Bit, fileFormat, fileType, stop,
                            start))
        return false;
    if (!whole) {
        // Only a part went into the file: the document still holds changes no file has.
        wav.Modified = modified;
        wav.TagsModified = tagsModified;
    } else {
        wav.FileType = fileType;
        wav.FileFormat = fileFormat;
        if (!editor) {
            LoadDocument(target, false);
            return true;
        }
        if (to16Bit && wav.BitsPerSample < 16)
            wav.BitsPerSample = 16;
        wav.FileName = target;
        if (wav.Store->Loader())
            RebaseStore(target);
        editor->UpdateCaption();
    }
    if (editor)
        editor->WaveView().SavePeakFile();
    return true;
}

bool TMainForm::RebaseStore(const std::string& aFileName)
{
    TWav& wav = documentSlots.CurrentSlot();
    // Opened into a record of its own, so that a file that cannot be read back changes nothing.
    TWav opened;
    opened.ID3v1 = std::make_shared<TMP3ID3v1>();
    opened.ID3v2 = std::make_shared<TMP3ID3v2>();
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    if (OpenAudioFile(aFileName, opened, loader, &why) != OpenOk || !loader) {
        // The store keeps reading the data it had; the document only lost its link to the file.
        wav.Modified = true;
        QMessageBox::critical(this, texts->Text("Error"),
                              texts->Text("ErrorReloadInputFile1") + "\n" + texts->Text("ErrorReloadInputFile2") +
                                  "\n\n" + QString::fromStdString(aFileName) + "\n" + QString::fromStdString(why));
        return false;
    }
    const bool lengthChanged = opened.NumSamples != wav.NumSamples;
    wav.Store->SetLoader(std::move(loader));
    wav.Store->Clear(false);
    wav.NumSamples = opened.NumSamples;
    wav.FileSize = opened.FileSize;
    wav.Bitrate = opened.Bitrate;
    wav.VbrMode = opened.VbrMode;
    if (TWavEditor* editor = SlotEditor(documentSlots.Current); editor && lengthChanged)
        editor->ReloadDocument();
    return true;
}

bool TMainForm::SaveTagsOnly(const std::string& aTarget)
{
    TWav& wav = documentSlots.CurrentSlot();
    const bool editorStore = documentSlots.EditorMode && wav.Store && wav.Store->Loader();
    // A player's loader is let go while the file is rewritten; an editor's store keeps its loader,
    // whose data the tags never touch, so that no frame of the document is lost if this fails.
    if (!documentSlots.EditorMode)
        documentSlots.ClosePlayerLoader();
    const bool written = WriteFileTags(aTarget, wav.FileType, *wav.ID3v1, *wav.ID3v2);
    if (!documentSlots.EditorMode)
        LoadDocument(aTarget, false);   // whatever happened, the document plays what the file holds
    else if (written && editorStore)
        RebaseStore(aTarget);
    if (!written) {
        QMessageBox::critical(this, texts->Text("Error"),
                              texts->Text("ErrorWhileSaving") + "\n" + QString::fromStdString(aTarget));
        return false;
    }
    documentSlots.CurrentSlot().TagsModified = false;
    return true;
}

bool TMainForm::SaveDocumentToFile(const std::string& aTarget, const std::string& aDocumentName,
                                   TWavSaveOptions* aOptions, bool aTo16Bit, int32_t aFileFormat, int32_t aFileType,
                                   int64_t aStop, int64_t aStart)
{
    UpdateControlStates(false);
    TWav& wav = documentSlots.CurrentSlot();
    TWavLoad* loader = documentSlots.EditorMode ? nullptr : documentSlots.PlayerLoader();
    bool done = false;
    if (CanCopyInsteadOfEncoding(aTarget, aOptions, aTo16Bit, aFileFormat, aFileType, aStop, aStart)) {
        TMP3ID3v1 id3v1;
        TMP3ID3v2 id3v2;
        TagsForCopy(wav, id3v1, id3v2);
        std::string why;
        done = CopyMP3WithNewTags(this, wav.FileName, aTarget, id3v1, id3v2, aDocumentName, true, {}, &why);
        if (!done)
            QMessageBox::critical(this, texts->Text("Error"),
                                  texts->Text("ErrorWhileSaving") + "\n" + QString::fromStdString(aTarget) + "\n" +
                                      QString::fromStdString(why));
    } else {
        const TWavSaveDialogDitherOptions dither = ReadDitherOptions(TIniFile(ConfigFileName()));
        done = SaveAudioFile(this, aTarget, loader, wav, aStart, aStop, aFileType, aFileFormat, aTo16Bit, cfg,
                             aDocumentName, true, {}, aOptions, &dither);
    }
    UpdateInfoTexts();
    UpdateControlStates(true);
    return done;
}

bool TMainForm::CanCopyInsteadOfEncoding(const std::string& aTarget, const TWavSaveOptions* aOptions, bool aTo16Bit,
                                         int32_t aFileFormat, int32_t aFileType, int64_t aStop, int64_t aStart)
{
    const TWav& wav = documentSlots.CurrentSlot();
    const TWavLoad* loader = documentSlots.PlayerLoader();
    if (!loader || documentSlots.EditorMode || wav.Modified || aStart != 0 || aStop + 1 != wav.NumSamples ||
        aFileType != wav.FileType || aFileFormat != wav.FileFormat || (aTo16Bit && wav.BitsPerSample < 16) ||
        SameFile(aTarget, wav.FileName))
        return false;
    if (!aOptions)
        return true;
    const TLoadedFormat loaded = DescribeLoadedFormat(loader);
    if (loaded.Kind == TLoadedFormatKind::RiffCodec) {
        const std::vector<uint8_t> chosen = aOptions->ACMFormat.Bytes();
        TWaveFormat own;
        return TWaveFormat::FromBytes(loaded.WaveFormat, own) && own.Bytes() == chosen;
    }
    if (loaded.Kind == TLoadedFormatKind::RiffPcm) {
        const TWaveFormat& f = aOptions->PCMFormat;
        return int(f.SamplesPerSec) == wav.Frequency && f.BitsPerSample == wav.BitsPerSample &&
               f.Channels == (wav.Stereo ? 2 : 1);
    }
    if (loaded.Kind == TLoadedFormatKind::MP3)
        return aOptions->Bitrate == wav.Bitrate && aOptions->VBR == (wav.VbrMode == 4);
    return true;
}
