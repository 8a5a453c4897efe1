// The status line: what document is shown, its type, format and size, the free space where
// recordings go, and what the program is doing.
#include "mainwindow/MainForm.h"

#include "audiofiles/AdpcmCodec.h"
#include "audiofiles/ArvPluginManager.h"
#include "cdtools/WavLoadAspiCD.h"
#include "controls/TxtRscAdapter.h"
#include "devices/SlotTime.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "mainwindow/MainAudioCD.h"
#include "mainwindow/MainSongInfo.h"
#include "mainwindow/MainSongList.h"
#include "mainwindow/StatusTexts.h"
#include "platform/FolderSpace.h"

#include <QLabel>

#include <optional>

namespace {

// A negative index means that no plugin handles the type, and the extension stays empty.
std::string PluginExtensionOf(int32_t aFileType)
{
    const TArvPluginManager& plugins = CodecPluginManager();
    const int index = plugins.IndexOfFormat(aFileType);
    return index >= 0 ? plugins.GetInfo(index).FileExtension : std::string();
}

}   // namespace

// UpdateTotalAndDiskInfo has to run before the panels are written here: for a document without a
// name it empties all panels from 1 up, and the mode text in panel 5 would be lost if it came
// later.
void TMainForm::UpdateInfoTexts(bool aWithMs)
{
    playback.UpdatePositionDisplays(false, aWithMs);
    UpdateTotalAndDiskInfo(aWithMs);
    TDocumentSlots& documentSlots = documents.Slots();
    TWav& wav = documentSlots.CurrentSlot();
    const bool shown = !wav.FileName.empty();
    const std::string cdTrack = CurrentCDLoader() ? "   " + CDTrackText() : std::string();
    const std::optional<QString> song = mainSongList->SongText();
    // A song text from the song list goes before the document's name. The star added to the name
    // is what TmrCheckTimer looks for to see whether the line is out of date.
    SetStatusText(0, song    ? *song
                     : shown ? QString::fromStdString(wav.FileName + cdTrack) + (wav.NeedsSaving() ? "*" : "")
                             : QString());
    if (shown) {
        const TSlotFormatTexts& formatTexts = documentSlots.FormatTexts(documentSlots.Current);
        SetStatusText(2, QString::fromStdString(FormatText(wav, formatTexts)));
        SetStatusText(1, QString::fromStdString(FileTypeText(wav, formatTexts.Short, PluginExtensionOf(wav.FileType))));
    }
    QString mode;
    // The first case that holds wins, so playing in the editor shows the playing text and not the
    // edit mode. A speed factor of 2 adds " 2:1" to it, a factor of 1 adds nothing. If no case
    // holds, the empty text clears the panel.
    if (const TWavEditor* editor = documents.SlotEditor(documentSlots.Current);
        editor && editor->TrackProcessorMode().Open())
        mode = texts->Text("TrackProcessor");
    else if (playback.Playing())
        mode = texts->Text("Playing") +
               (playback.SpeedFactor() != 1 ? QString(" %1:1").arg(playback.SpeedFactor()) : QString());
    else if (documentSlots.NewFileMode)
        mode = texts->Text("NewFileMode");
    else if (documentSlots.EditorMode)
        mode = texts->Text("EditMode");
    else if (mainSongList->Open())
        mode = texts->Text("SonglistMode");
    else if (documentSlots.PlayerLoader())
        mode = texts->Text("PlayMode");
    SetStatusText(5, mode);
    songInfo->UpdateTagLines(true);
}

// Null in editor mode, without a player loader, and for a loader of another kind; callers use that
// as the test for a CD.
TWavLoadAspiCD* TMainForm::CurrentCDLoader()
{
    const TDocumentSlots& documentSlots = documents.Slots();
    return documentSlots.EditorMode ? nullptr : dynamic_cast<TWavLoadAspiCD*>(documentSlots.PlayerLoader());
}

std::string TMainForm::CDTrackText()
{
    const TWavLoadAspiCD* disc = CurrentCDLoader();
    if (!disc)
        return {};
    const TWav& wav = documents.Slots().CurrentSlot();
    // The position is taken 1 ms after the play time, about 44 frames at 44100 Hz, and a negative
    // result is raised to 0.
    const int64_t frame =
        std::max<int64_t>(0, MsToSamples(double(playback.PlayTimeMs() + 1), wav.Frequency, wav.NumSamples));
    // The leading :: is needed: without it the name would find this member, which takes no
    // arguments.
    return ::CDTrackText(*disc, audioCD->CDTrackNames(), frame, texts->Text("Tracks").toStdString());
}

// Panel 0 is left to UpdateInfoTexts. Besides showing the size, this routine writes FileSize into
// an edited document.
void TMainForm::UpdateTotalAndDiskInfo(bool aWithMs)
{
    TWav& wav = documents.Slots().CurrentSlot();
    playback.ShowTotalTime(!wav.FileName.empty(), aWithMs);
    if (wav.FileName.empty()) {
        for (int panel = 1; panel < StatusPanelCount; ++panel)
            SetStatusText(panel, QString());
        return;
    }
    // In the editor the size follows from the samples: 44100 stereo samples of 16 bits give 44100
    // * 2 * 16 / 8 = 176400 bytes. Dividing last keeps sample sizes that are not whole bytes from
    // being cut short.
    if (documents.Slots().EditorMode)
        wav.FileSize = wav.NumSamples * (wav.Stereo ? 2 : 1) * wav.BitsPerSample / 8;
    // For this type and format the size shown is worked out from the sample count, and FileSize is
    // left as it is.
    const bool ownAdpcm = wav.FileType == 2 && wav.FileFormat == 2;
    const int64_t bytes = ownAdpcm ? AdpcmDataSize(wav.NumSamples, wav.Stereo) : wav.FileSize;
    SetStatusText(3, QString::fromStdString(SizeText(bytes, wav.Bitrate, wav.VbrMode == 4)));
    // Temporary files are where new documents are kept; else recordings go to their folder.
    const std::string& folder = cfg.FileType == 0 && cfg.FileFormat == 1 ? cfg.PathTemp : cfg.PathRecorder;
    // Without a value for the folder the panel is emptied, so no old figure stays behind.
    const std::optional<TFolderSpace> space = FolderSpace(folder);
    SetStatusText(4, space ? QString::fromStdString(
                                 FreeSpaceText(space->Root, space->FreeBytes, texts->Text("free").toStdString()))
                           : QString());
}

// Panels 1 to 3 get a minimum width that fits their text plus 10 pixels, set anew each time so
// that they can also become narrower. Panel 5 gets a blank in front, unless its text is empty,
// which must stay empty to clear it.
void TMainForm::SetStatusText(int aPanel, const QString& aText)
{
    QLabel* panel = StatusPanel(aPanel);
    const QString text = aPanel == 5 && !aText.isEmpty() ? " " + aText : aText;
    if (aPanel >= 1 && aPanel <= 3)
        panel->setMinimumWidth(panel->fontMetrics().horizontalAdvance(text) + 10);
    panel->setText(text);
    if (aPanel == 0)
        panel->setToolTip(text);   // the whole name, where the panel cuts it short
}
