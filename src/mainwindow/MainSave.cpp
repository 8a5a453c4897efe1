// Saving the current document: Save and Save as, every question asked before a file is written,
// the copy of an unchanged file with new tags, and writing only the tags into the file itself.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"

#include "audiofiles/ArvCheckFreeDiskSpace.h"
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvLoadSaveTags.h"
#include "audiofiles/LoadedFormat.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "controls/CheckBoxMessageBox.h"
#include "controls/SettingsNotWritten.h"
#include "devices/ArvEndSignal.h"
#include "controls/TxtRscAdapter.h"
#include "editor/WavEditor.h"
#include "waveview/WavSubEditor.h"
#include "filedialogs/ArvLoadSaveWindow.h"
#include "filedialogs/WavSaveDialogChoice.h"
#include "filedialogs/WavSaveDialogPCM.h"
#include "foundation/ArvCfg.h"
#include "foundation/StreamUrl.h"
#include "foundation/WaveFormatHex.h"
#include "mainwindow/AskSaveDialog.h"
#include "editor/TrackMarkRules.h"
#include "mainwindow/SavePlan.h"
#include "devices/SlotTime.h"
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

// What the save plan needs to know of the document and of the reader a player has on its file
// (none in editor mode).
TSaveFacts SaveFactsOf(const TWav& aWav, bool aEditorMode, const TWavLoad* aPlayerLoader)
{
    TSaveFacts facts;
    facts.EditorMode = aEditorMode;
    const TLoadedFormat loaded = DescribeLoadedFormat(aPlayerLoader);
    switch (loaded.Kind) {
    case TLoadedFormatKind::None:
        break;
    case TLoadedFormatKind::RiffCodec:
        facts.Source = TSaveSource::Codec;
        if (TWaveFormat own; TWaveFormat::FromBytes(loaded.WaveFormat, own))
            facts.SourceCodecFormat = own.Bytes();
        break;
    case TLoadedFormatKind::RiffPcm:
        facts.Source = TSaveSource::Pcm;
        break;
    case TLoadedFormatKind::MP3:
        facts.Source = TSaveSource::MP3;
        break;
    default:
        facts.Source = TSaveSource::Other;
        break;
    }
    facts.Modified = aWav.Modified;
    facts.TagsModified = aWav.TagsModified;
    facts.FileType = aWav.FileType;
    facts.FileFormat = aWav.FileFormat;
    facts.Frequency = aWav.Frequency;
    facts.BitsPerSample = aWav.BitsPerSample;
    facts.Stereo = aWav.Stereo;
    facts.Bitrate = aWav.Bitrate;
    facts.Vbr = aWav.VbrMode == 4;
    facts.NumSamples = aWav.NumSamples;
    return facts;
}

}   // namespace

void TMainDocuments::BtnSaveClick() { SaveDocument(false, false); }

void TMainDocuments::MnuFileSaveAsClick() { SaveDocument(true, false); }

bool TMainDocuments::SaveForRemote(const std::string& aFile, int32_t aFileType, int32_t aFileFormat)
{
    TWav& wav = documentSlots.CurrentSlot();
    if (wav.NumSamples < 1)
        return false;
    TSaveChoice choice;
    choice.Start = 0;
    choice.Stop = wav.NumSamples - 1;
    if (TWavEditor* editor = SlotEditor(documentSlots.Current); editor && editor->HasSelection())
        editor->GetSelection(choice.Start, choice.Stop);
    const bool whole = choice.Start == 0 && choice.Stop == wav.NumSamples - 1;
    if (!CorrectRangeToTimeGrid(choice.Start, choice.Stop, false))
        return false;
    // Without a name the document goes back to its own file, which must be one on the disk (not a
    // new document's name or a stream's address).
    std::error_code error;
    if (aFile.empty() && !fs::is_regular_file(wav.FileName, error))
        return false;
    const std::string target = aFile.empty() ? wav.FileName : aFile;
    choice.FileType = aFile.empty() ? wav.FileType : aFileType;
    choice.FileFormat = aFile.empty() ? wav.FileFormat : aFileFormat;
    choice.Partial = choice.Start > 0 || choice.Stop < wav.NumSamples - 1;
    choice.To16Bit = wav.BitsPerSample < 16;
    if (!SameFile(target, wav.FileName))
        return SaveDocumentToFile(target, choice, false);
    // Onto the document's own file: written beside it, put in its place once complete, and the
    // document then reads from the new file. A part of the document cannot replace the file it
    // is read from.
    if (!whole)
        return false;
    return WritePlannedSave(target, choice, false, true);
}

bool TMainDocuments::CorrectRangeToTimeGrid(int64_t& aStart, int64_t& aStop, bool aAsk)
{
    const int frequency = documentSlots.CurrentSlot().Frequency;
    if (cfg.TimeGrid <= 0 || OnTimeGrid(aStop - aStart + 1, frequency, cfg.TimeGrid))
        return true;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    if (cfg.TimeGridQuery && aAsk) {
        TCheckBoxMessage message;
        message.Text = window.Texts().Text("AskCorrTimeGrid").replace("<timegrid>", QString::number(cfg.TimeGrid)) +
                       "\n\n\n" + window.Texts().Text("TimeGridInfo");
        message.Caption = window.Texts().Text("TimeGridWarning");
        message.Icon = QMessageBox::Warning;
        message.Buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        message.CheckBoxText = window.Texts().Text("DontShowThisMsgAgain");
        bool dontAsk = false;
        answer = CheckBoxMessageBox(&window.Window(), message, dontAsk);
        if (answer != QMessageBox::Cancel && dontAsk) {
            cfg.TimeGridQuery = false;
            if (answer != QMessageBox::Yes)
                cfg.TimeGrid = 0;
            SaveConfigReported(&window.Window(), cfg);
        }
    }
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    return ShortenRangeToTimeGrid(aStart, aStop, frequency, cfg.TimeGrid);
}

bool TMainDocuments::SaveDocument(bool aSaveAs, bool aNoRegionQuestion)
{
    playback.StopAll();
    TWav& wav = documentSlots.CurrentSlot();
    TWavEditor* editor = SlotEditor(documentSlots.Current);
    TWavSaveOptions options;
    const bool stream = IsStreamAddress(wav.FileName);
    int64_t start = 0, stop = wav.NumSamples - 1;
    bool whole = true;
    // A selection of the whole document leaves nothing to choose between.
    const auto partSelected = [&] {
        int64_t selStart = 0, selStop = 0;
        editor->GetSelection(selStart, selStop);
        return selStart > 0 || selStop < wav.NumSamples - 1;
    };
    if (!aNoRegionQuestion && editor && editor->HasSelection() && partSelected()) {
        TAskSaveDialog question(&window.Window());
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
    TSaveStartFacts startFacts;
    startFacts.SaveAs = aSaveAs;
    startFacts.Stream = stream;
    startFacts.FileExists = fs::exists(wav.FileName);
    startFacts.NewFileName =
        Lower(fs::path(wav.FileName).filename().string()).rfind(Lower(DefaultNewFileName(0)), 0) == 0;
    startFacts.Extension = UpperExtension(wav.FileName);
    startFacts.FileType = wav.FileType;
    startFacts.FileFormat = wav.FileFormat;
    startFacts.MP3ExternDefault = cfg.MP3Extern.Default;
    const TSaveStart begin = PlanSaveStart(startFacts);

    // Whatever happens below, the controls and the status line come back.
    window.UpdateControlStates(false);
    struct TRestore {
        TMainWindowLink& window;
        ~TRestore()
        {
            window.UpdateControlStates(true);
            window.UpdateInfoTexts();
        }
    } restore{window};

    TSaveChoice choice;
    choice.FileType = begin.FileType;
    choice.FileFormat = begin.FileFormat;
    TWavSaveDialogPCMData pcm;
    pcm.BuildFormat(wav.Frequency, wav.BitsPerSample, wav.Float, wav.FileFormat == WaveFormatExtensible, wav.Stereo);
    options.PCMFormat = pcm.Format;
    options.PCMSet = true;
    if (wav.FileFormat == FormatMP3 && wav.Bitrate > 0) {
        options.Bitrate = wav.Bitrate;
        options.VBR = wav.VbrMode == 4;
        options.MP3Set = true;
    }
    if (begin.AskKeepCodec) {
        const auto answer =
            QMessageBox::question(&window.Window(), window.Texts().Text("DlgTitleSave"),
                                  window.Texts().Text("AskSaveACM1") + "\n\n" + window.Texts().Text("AskSaveACM2"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::No) {
            choice.FileFormat = WaveFormatPcm;
        } else if (const TLoadedFormat loaded = DescribeLoadedFormat(documentSlots.PlayerLoader());
                   loaded.Kind == TLoadedFormatKind::RiffCodec) {
            // The save dialog starts on the file's own codec format.
            WriteWaveFormatIni(ConfigFileName(), "ACM", "Format", loaded.WaveFormat);
        }
    }
    std::string target = wav.FileName;
    if (begin.SaveAs) {
        target = ExecuteSaveDialog(whole && !stream ? wav.FileName : std::string(), choice.FileType, choice.FileFormat,
                                   options, 0, {});
        choice.DialogShown = true;
    }
    if (target.empty())
        return false;
    choice.Start = start;
    choice.Stop = stop;
    choice.Partial = partial;
    choice.Options = options.Chosen ? &options : nullptr;
    choice.Kbps = SaveBitrate(choice.FileType, choice.FileFormat, cfg, choice.Options, wav.Stereo);

    TSaveFacts facts =
        SaveFactsOf(wav, documentSlots.EditorMode, documentSlots.EditorMode ? nullptr : documentSlots.PlayerLoader());
    facts.SameFile = SameFile(target, wav.FileName);
    facts.TargetExists = fs::exists(target);
    facts.TargetReadOnly = ReadOnlyFile(target);
    facts.TargetFolder = fs::path(target).parent_path().string();
    if (!facts.TargetFolder.empty())
        facts.FreeBytes = FolderFreeSpace(facts.TargetFolder);
    facts.QueryOverwrite = cfg.QueryOverwrite;
    // Saving over the file the store still reads from is safe as any other save: the saver writes
    // beside the target and puts the new file in its place only once it is complete on the disk,
    // and the store goes on reading the old file's data until it is re-based below.
    for (;;) {
        const TSavePlan plan = PlanSave(facts, choice);
        switch (plan.Step) {
        case TSaveStep::AskOverwrite:
            if (QMessageBox::question(&window.Window(), window.Texts().Text("Save"),
                                      "\"" + QString::fromStdString(target) + "\" " +
                                          window.Texts().Text("AlreadyExist") + ".\n\n" +
                                          window.Texts().Text(plan.TagsOnly ? "overwritesonginfo" : "overwrite") +
                                          " ?") != QMessageBox::Yes)
                return false;
            choice.OverwriteConfirmed = true;
            continue;
        case TSaveStep::AskTo16Bit: {
            const auto answer = QMessageBox::question(&window.Window(), window.Texts().Text("SaveWaveFile"),
                                                      window.Texts().Text("AskSaveAs16Bit") + " ?",
                                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::Cancel)
                return false;
            choice.To16Bit = answer == QMessageBox::Yes;
            continue;
        }
        case TSaveStep::RefusePlayedFile:
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                                  window.Texts().Text("ErrorInAndOutIsSame1") + "\n\n" +
                                      window.Texts().Text("ErrorInAndOutIsSame2"));
            return false;
        case TSaveStep::RefuseRegionOverItself:
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                                  window.Texts().Text("ErrorInAndOutIsSameForRegion"));
            return false;
        case TSaveStep::RefuseWriteProtected:
            QMessageBox::critical(&window.Window(), window.Texts().Text("Save"),
                                  QString::fromStdString(target) + "\n\n" + window.Texts().Text("ErrorWriteProtected"));
            return false;
        case TSaveStep::RefuseNoSpace:
            QMessageBox::critical(&window.Window(), window.Texts().Text("Save"),
                                  QString::fromStdString(target) + "\n\n" +
                                      window.Texts().Text("ErrorNotEnoughSpaceOnDisk"));
            return false;
        case TSaveStep::WriteTags:
            return SaveTagsOnly(target);
        case TSaveStep::CopyWithNewTags:
        case TSaveStep::Encode:
            return WritePlannedSave(target, choice, plan.Step == TSaveStep::CopyWithNewTags, whole);
        }
    }
}

bool TMainDocuments::WritePlannedSave(const std::string& aTarget, const TSaveChoice& aChoice, bool aCopy, bool aWhole)
{
    TWav& wav = documentSlots.CurrentSlot();
    TWavEditor* editor = SlotEditor(documentSlots.Current);
    const bool to16Bit = aChoice.To16Bit.value_or(false);
    const bool modified = wav.Modified, tagsModified = wav.TagsModified;
    if (!SaveDocumentToFile(aTarget, aChoice, aCopy))
        return false;
    if (!aWhole) {
        // Only a part went into the file: the document still holds changes no file has.
        wav.Modified = modified;
        wav.TagsModified = tagsModified;
    } else {
        wav.FileType = aChoice.FileType;
        wav.FileFormat = aChoice.FileFormat;
        if (!editor) {
            LoadDocument(aTarget, false);
            return true;
        }
        if (to16Bit && wav.BitsPerSample < 16)
            wav.BitsPerSample = 16;
        wav.FileName = aTarget;
        if (wav.Store->Loader())
            RebaseStore(aTarget);
        editor->UpdateCaption();
    }
    if (editor)
        editor->WaveView().PeakFiles().Save();
    return true;
}

bool TMainDocuments::RebaseStore(const std::string& aFileName)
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
        if (!RemoteCommandRunning)
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                                  window.Texts().Text("ErrorReloadInputFile1") + "\n" +
                                      window.Texts().Text("ErrorReloadInputFile2") + "\n\n" +
                                      QString::fromStdString(aFileName) + "\n" + QString::fromStdString(why));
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

bool TMainDocuments::SaveTagsOnly(const std::string& aTarget)
{
    TWav& wav = documentSlots.CurrentSlot();
    const bool editorStore = documentSlots.EditorMode && wav.Store && wav.Store->Loader();
    // A player's loader is let go while the file is rewritten; an editor's store keeps its loader,
    // whose data the tags never touch, so that no frame of the document is lost if this fails.
    if (!documentSlots.EditorMode)
        documentSlots.ClosePlayerLoader();
    const bool written = WriteFileTags(aTarget, wav.FileType, *wav.ID3v1, *wav.ID3v2);
    // Taken before the document is loaded again, which reads the tags anew.
    const std::string why = written || !wav.ID3v2->Enabled() ? std::string() : wav.ID3v2->SaveError();
    if (!documentSlots.EditorMode)
        LoadDocument(aTarget, false);   // whatever happened, the document plays what the file holds
    else if (written && editorStore)
        RebaseStore(aTarget);
    if (!written) {
        QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                              window.Texts().Text("ErrorWhileSaving") + "\n" +
                                  QString::fromStdString(why.empty() ? aTarget : why));
        return false;
    }
    documentSlots.CurrentSlot().TagsModified = false;
    return true;
}

bool TMainDocuments::SaveDocumentToFile(const std::string& aTarget, const TSaveChoice& aChoice, bool aCopy)
{
    window.UpdateControlStates(false);
    const auto started = std::chrono::steady_clock::now();
    TWav& wav = documentSlots.CurrentSlot();
    TWavLoad* loader = documentSlots.EditorMode ? nullptr : documentSlots.PlayerLoader();
    bool done = false;
    if (aCopy) {
        TMP3ID3v1 id3v1;
        TMP3ID3v2 id3v2;
        TagsForCopy(wav, id3v1, id3v2);
        std::string why;
        done = CopyMP3WithNewTags(&window.Window(), wav.FileName, aTarget, id3v1, id3v2, aTarget, true, {}, &why);
        if (!done && !RemoteCommandRunning)
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                                  window.Texts().Text("ErrorWhileSaving") + "\n" + QString::fromStdString(aTarget) +
                                      "\n" + QString::fromStdString(why));
    } else {
        const TWavSaveDialogDitherOptions dither = ReadDitherOptions(TIniFile(ConfigFileName()));
        // The saver fills in the rates it works out: it gets options of its own.
        TWavSaveOptions options = aChoice.Options ? *aChoice.Options : TWavSaveOptions{};
        // A script gets its answer as a code: a box would hold the command until someone reads it.
        std::string why;
        done = SaveAudioFile(&window.Window(), aTarget, loader, wav, aChoice.Start, aChoice.Stop, aChoice.FileType,
                             aChoice.FileFormat, aChoice.To16Bit.value_or(false), cfg, aTarget, true, {},
                             aChoice.Options ? &options : nullptr, &dither, RemoteCommandRunning ? &why : nullptr);
    }
    PlayEndSignalAfter(started, cfg.AcousticEndSignal);
    window.UpdateInfoTexts();
    window.UpdateControlStates(true);
    return done;
}
