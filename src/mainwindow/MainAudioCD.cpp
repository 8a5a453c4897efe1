/*
 * Runs the import wizard, turns its answer into a TCDImportChoice and carries that choice out.
 * ImportChoice records the track names, genre and year, then branches on whole disc or ticked
 * tracks and on the output wanted. The branches read through the loader that the wizard owns, so
 * the wizard has to stay alive until they return; the track processor branch instead takes the
 * loader over. The buttons and menu entries must have been built before Enable or
 * ClickAudioCDButton is called, because their pointers are null until then.
 */
#include "mainwindow/MainAudioCD.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/CdBurnerLink.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "platform/SaveBeside.h"
#include "cdtools/ArvImportCDROMForm.h"
#include "cdtools/WavLoadAspiCD.h"
#include "controls/DrawingRoutines.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "filedialogs/ArvLoadSaveWindow.h"
#include "filedialogs/WavSaveDialogPCM.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"
#include "mainwindow/ProgressWindowSink.h"
#include "trackprocessor/AppendSourceFrames.h"
#include "trackprocessor/ArvTrackProcessorImportCDROMinfo.h"
#include "trackprocessor/ArvTrackProcessorWavLoadWrapper.h"

#include <QAction>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The two buttons lie one above the other in the control bar's height, no wider than their glyph.
constexpr int CDGlyphSize = 12;
// Two such widths and a gap of 2 make the 44 pixels that BuildButtons grants the shared place at
// most.
constexpr int CDButtonWidth = 21;
// Two buttons stacked without spacing take at most 28 pixels of height.
constexpr int CDButtonHeight = 14;
// The track processor reads a disc through its store as a compressed source, so that every block
// read stays in the store.
constexpr int32_t CDStoreFormatType = 85;
// The section of the configuration file that holds the file type and format last used for
// importing tracks to files.
constexpr char MainFormSection[] = "MainForm";

// A disc; with Burn a flame on it.
QImage DiscGlyph(bool aBurn)
{
    // With a glyph of 12 the disc spans 1.5 to 10.5 and the hole 4 to 8, both centred on 6. The
    // half pixel keeps the outline inside the image.
    return PaintedGlyph(CDGlyphSize, [aBurn](QPainter& aPainter) {
        aPainter.setRenderHint(QPainter::Antialiasing);
        aPainter.drawEllipse(QRectF(1.5, 1.5, CDGlyphSize - 3, CDGlyphSize - 3));
        aPainter.drawEllipse(QRectF(CDGlyphSize / 2.0 - 2, CDGlyphSize / 2.0 - 2, 4, 4));
        if (aBurn) {   // a flame at the disc's lower right
            aPainter.setBrush(QColor(220, 80, 20));
            // At size 12 the flame covers 7 to 11 across and 5 to 11 down, painted last so that it
            // lies over the disc's edge.
            aPainter.drawEllipse(QRectF(CDGlyphSize - 5, CDGlyphSize - 7, 4, 6));
        }
    });
}

// The parent owns the button. aName is used twice, as the object name and, behind "#Hint", as the
// tool tip, so renaming a button changes its hint text too.
TVclxToolBarButton* GlyphButton(QWidget* aParent, const char* aName, bool aBurn)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName(aName);
    button->SetGlyph(DiscGlyph(aBurn));
    // Half the bar's height each; narrower when the bar has little room.
    button->setMinimumSize(1, 1);
    button->setMaximumHeight(CDButtonHeight);
    button->setToolTip(QString("#Hint") + aName);
    return button;
}

// Pads to two digits: 7 becomes "07", 12 stays "12".
std::string TwoDigitNumber(int aNumber) { return (aNumber < 10 ? "0" : "") + std::to_string(aNumber); }

// A track's line of the report of unreadable sectors.
std::string UnreadableLine(const TCDImportTrack& aTrack, int64_t aSectors)
{
    // Track 3 with the file name "Intro" and 5 bad sectors gives "03 Intro: 5".
    return TwoDigitNumber(aTrack.Number) + " " + aTrack.FileName + ": " + std::to_string(aSectors);
}

// The last line ends with a line break as well, which callers rely on when they append more text.
// An empty list gives an empty string.
QString Lines(const std::vector<std::string>& aLines)
{
    QString text;
    for (const std::string& line : aLines)
        text += QString::fromStdString(line) + "\n";
    return text;
}

// Maps the wizard's output mode to the import's own. A mode without a case of its own becomes
// Edit, so a new mode needs a case here to be told apart.
TCDImportOutput OutputOf(TImportOutputMode aMode)
{
    switch (aMode) {
    case TImportOutputMode::File:
        return TCDImportOutput::File;
    case TImportOutputMode::TrackProcessor:
        return TCDImportOutput::TrackProcessor;
    case TImportOutputMode::SaveAsOneTrack:
        return TCDImportOutput::SaveAsOneTrack;
    case TImportOutputMode::Playback:
        return TCDImportOutput::Playback;
    default:
        return TCDImportOutput::Edit;
    }
}

// The import wizard, modal over Owner; on OK its answer, read while Keep holds the wizard.
bool RunImportCDROMForm(QWidget* aOwner, TCDImportChoice& aChoice, std::shared_ptr<void>& aKeep)
{
    // Shared ownership lets the caller hold the wizard as a plain void pointer. aKeep is set
    // before the dialog runs, since the loader pointer and TakeLoader put into aChoice both refer
    // to this wizard and are valid only as long as it lives.
    const auto form = std::make_shared<TImportCDROMForm>(aOwner);
    aKeep = form;
    if (form->exec() != QDialog::Accepted)
        return false;
    TWavLoadAspiCD& loader = form->WavLoad();
    aChoice.Loader = &loader;
    // The wizard is captured as a bare pointer, so this must be called while aKeep still holds it.
    // The caller becomes the owner of the loader it gets.
    aChoice.TakeLoader = [wizard = form.get()]() -> std::unique_ptr<TWavLoad> { return wizard->TakeWavLoad(); };
    aChoice.WholeDisc = form->TrackMode() == TImportTrackMode::OneTrack;
    aChoice.Output = OutputOf(form->OutputMode());
    aChoice.ListCount = loader.GetTrackCount();
    for (const int track : form->TickedTracks()) {
        // The wizard counts tracks from 0, while the number stored for the user counts from 1:
        // ticked index 0 becomes track 1.
        const TAspiCDTrackInfo info = loader.GetTrackInfo(track);
        aChoice.Tracks.push_back(
            {track + 1, info.StartFrame, info.FrameCount, form->GetTrackFileName(track), form->GetTrackTitle(track)});
    }
    // Names are taken for unticked tracks too. The smaller of the track count and the array's size
    // ends the loop, so a longer list cannot write past the array.
    for (int track = 0; track < std::min(loader.GetTrackCount(), int(aChoice.TrackNames.size())); ++track)
        aChoice.TrackNames[size_t(track)] = form->GetTrackFileName(track);
    aChoice.AlbumTitle = form->GetAlbumTitle();
    aChoice.AlbumArtist = form->GetAlbumArtist();
    aChoice.ExtendedData = form->GetExtendedData();
    aChoice.SubDirectory = form->GetSubDirectory();
    aChoice.Year = form->GetYear();
    aChoice.VolumeScale = float(form->GetVolumeScale());
    aChoice.Caption = form->windowTitle().toStdString();
    return true;
}

}   // namespace

// The window is the QObject parent and deletes this object with itself. The other arguments are
// kept as references and have to outlive it.
TMainAudioCD::TMainAudioCD(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TMainPlayback& aPlayback, TCfg& aCfg)
    : QObject(&aWindow.Window()), window(aWindow), documents(aDocuments), playback(aPlayback), cfg(aCfg)
{
}

TMainAudioCD::~TMainAudioCD() = default;

QString TMainAudioCD::Text(const char* aKey) const { return window.Texts().Text(aKey); }

void TMainAudioCD::BuildButtons(QHBoxLayout* aBar, QWidget* aBeside, QWidget* aParent)
{
    // They share the place of the button beside them, which takes spare room only: the window
    // keeps the smallest width it had without them. The place grows with the position bar, the
    // audio-CD buttons first.
    auto* spare = new QWidget(aParent);
    // Ignoring the size hint across is what keeps this panel from raising the window's smallest
    // width.
    spare->setObjectName("SpareRoomPanel");
    spare->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    spare->setMaximumWidth(2 * CDButtonWidth + 2);
    // replaceWidget hands back the layout item it took out, which the caller has to delete. The
    // button itself survives and moves into the new row below.
    delete aBar->replaceWidget(aBeside, spare);
    // The stretch can be set only now that the panel is in the bar's layout.
    aBar->setStretchFactor(spare, 1);
    auto* row = new QHBoxLayout(spare);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(aBeside);
    auto* panel = new QWidget(spare);
    panel->setObjectName("CDButtonPanel");
    panel->setMaximumWidth(CDButtonWidth);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    btnAudioCD = GlyphButton(panel, "BtnAudioCD", false);
    btnCDBurn = GlyphButton(panel, "BtnCDBurn", true);
    column->addWidget(btnAudioCD);
    column->addWidget(btnCDBurn);
    // The stretch lets this panel take the row's spare width, up to its maximum of one button
    // width.
    row->addWidget(panel, 1);
    connect(btnAudioCD, &QAbstractButton::clicked, this, &TMainAudioCD::MnuFileOpenCDROMClick);
    connect(btnCDBurn, &QAbstractButton::clicked, this, &TMainAudioCD::BtnCDBurnClick);
}

void TMainAudioCD::AddFileItem(QMenu* aFile)
{
    mnuFileOpenCDROM = AddItem(aFile, "MnuFileOpenCDROM", "MnuFileOpenCDROM");
    connect(mnuFileOpenCDROM, &QAction::triggered, this, &TMainAudioCD::MnuFileOpenCDROMClick);
}

void TMainAudioCD::AddToolsItem(QMenu* aTools)
{
    mnuToolsCDBurn = AddItem(aTools, "MnuToolsCDBurn", "MnuToolsCDBurn");
    connect(mnuToolsCDBurn, &QAction::triggered, this, &TMainAudioCD::BtnCDBurnClick);
}

// Switches a command's button and its menu entry together, so the two never disagree.
// BuildButtons, AddFileItem and AddToolsItem must have run before.
void TMainAudioCD::Enable(bool aFileOpen, bool aCDBurn)
{
    btnAudioCD->setEnabled(aFileOpen);
    mnuFileOpenCDROM->setEnabled(aFileOpen);
    btnCDBurn->setEnabled(aCDBurn);
    mnuToolsCDBurn->setEnabled(aCDBurn);
}

void TMainAudioCD::BtnCDBurnClick() { RunCdBurner({}, {}, true); }

void TMainAudioCD::MnuFileOpenCDROMClick()
{
    TCDImportChoice choice;
    // Declared here so that the wizard, and with it the loader, lives until ImportChoice has
    // returned.
    std::shared_ptr<void> keep;
    if (!RunImportCDROMForm(&window.Window(), choice, keep))
        return;
    ImportChoice(choice);
}

// A click on a disabled button does nothing in Qt, so this way in obeys the state set by Enable.
void TMainAudioCD::ClickAudioCDButton() { btnAudioCD->click(); }

// A choice without a loader is dropped before anything is remembered. Otherwise the names, genre
// and year are stored first and remain even if the user cancels the import that follows.
void TMainAudioCD::ImportChoice(TCDImportChoice& aChoice)
{
    if (!aChoice.Loader)
        return;
    cdTrackNames = aChoice.TrackNames;
    genre = CDGenreFromExtendedData(aChoice.ExtendedData);
    year = aChoice.Year;
    // For a whole disc, outputs other than one file and the track processor go to LoadWholeDisc,
    // which tells editing from playing.
    if (aChoice.WholeDisc) {
        if (aChoice.Output == TCDImportOutput::SaveAsOneTrack)
            SaveCDAsOneFile(aChoice);
        else if (aChoice.Output == TCDImportOutput::TrackProcessor)
            ImportCDToTrackProcessor(aChoice, true);
        else
            LoadWholeDisc(aChoice);
        return;
    }
    switch (aChoice.Output) {
    case TCDImportOutput::Edit:
        ImportTracksToEditors(aChoice);
        break;
    case TCDImportOutput::File:
        ImportTracksToFiles(aChoice);
        break;
    case TCDImportOutput::TrackProcessor:
        window.UpdateControlStates(true);
        ImportCDToTrackProcessor(aChoice, false);
        break;
    default:
        break;   // nothing to import
    }
}

// Loads the disc through its loader's file name, then opens the editor or starts playing. In
// editor mode a wish to play is questioned first: Cancel gives up, No leaves editor mode, and Yes
// loads the disc into the editor without playing it.
void TMainAudioCD::LoadWholeDisc(TCDImportChoice& aChoice)
{
    TDocumentSlots& documentSlots = documents.Slots();
    if (documentSlots.EditorMode && aChoice.Output == TCDImportOutput::Playback) {
        const auto answer = QMessageBox::warning(
            &window.Window(), QString::fromStdString(aChoice.Caption), Text("WarnEditCDROMOneTrack"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::No) {
            // The mode is read again afterwards because the switch may not have happened; the
            // import then stops and leaves the documents alone.
            documents.SetEditorMode(false);
            if (documentSlots.EditorMode)
                return;
        }
    }
    // When editor mode is still on after loading, the disc is already in an editor and neither
    // step below applies.
    if (!documents.LoadDocument(aChoice.Loader->FileName(), true, false, aChoice.VolumeScale) ||
        documentSlots.EditorMode)
        return;
    if (aChoice.Output == TCDImportOutput::Edit)
        documents.SetEditorMode(true);
    else
        playback.PostPlay(false, 1);
}

// Makes a new document for each ticked track and copies the track's frames into its store. The
// first track that is cancelled or fails ends the loop and its document is closed; documents
// finished earlier stay. Bad sectors are collected and reported once at the end.
void TMainAudioCD::ImportTracksToEditors(TCDImportChoice& aChoice)
{
    TWavLoadAspiCD& loader = *aChoice.Loader;
    std::vector<std::string> unreadable;
    for (const TCDImportTrack& track : aChoice.Tracks) {
        documents.BtnNewClick();
        // The slots are looked up after the new document was made, so Current refers to the slot
        // for this track.
        TDocumentSlots& documentSlots = documents.Slots();
        if (!documents.SlotEditor(documentSlots.Current))
            documents.SetEditorMode(true);
        // The guarded pointer becomes null when the user closes the editor during the read. The
        // progress check and the clean-up below depend on that.
        const QPointer<TWavEditor> editor = documents.SlotEditor(documentSlots.Current);
        if (!editor)
            break;
        TWav& wav = *editor->Wav;
        // Tags are emptied before SetCDTrackTags fills in those of this track.
        if (wav.Tags)
            wav.Tags->ResetTags(wav.ID3v1.get(), wav.ID3v2.get());
        wav.HasTags = false;
        wav.FileType = FileTypeRiff;
        wav.FileFormat = 1;
        wav.Frequency = loader.Frequency();
        wav.BitsPerSample = loader.BitsPerSample();
        wav.Stereo = loader.Stereo();
        wav.FileName = track.FileName + ".wav";
        wav.NumSamples = track.FrameCount;
        editor->SetCursorPosition(0);
        // NumSamples counts frames, so stereo doubles it: 588 frames of 16-bit stereo give 588 * 2
        // * 16 / 8 = 2352 bytes.
        wav.FileSize = wav.NumSamples * (wav.Stereo ? 2 : 1) * wav.BitsPerSample / 8;
        wav.Modified = true;
        SetCDTrackTags(wav, aChoice, track, genre);
        editor->UpdateCaption();
        documents.CascadeEditors();
        editor->BindDocument(false);
        window.UpdateControlStates(false);

        TWavTmp& store = *wav.Store;
        // The loader's counter runs on over the tracks, so the difference belongs to this one: 3
        // before and 8 after means 5 bad sectors.
        const int64_t errorsBefore = loader.ReadErrorSectors();
        // Tracks are read from one continuous source, so the position must be set to the track's
        // first frame before copying.
        loader.SetPosition(track.StartFrame);
        // Kept outside the block below, so that the progress sink is already gone when the outcome
        // is handled and a message box may open.
        TTaskResult result = TTaskResult::Done();
        {
            // A document closed while its track is read ends the import as a cancel does.
            TProgressWindowSink progress(
                window.Window(), cfg.ProgressBarPosition,
                Text("ImportAudioCDROMTrack") +
                    QString(" %1 %2 %3").arg(track.Number).arg(Text("of")).arg(aChoice.ListCount),
                [&editor] { return !editor; });
            result = AppendSourceFrames(loader, track.FrameCount, store, 0, progress, {});
        }
        // Noted before the outcome is looked at, so a cancelled or failed track appears in the
        // report too.
        if (const int64_t sectors = loader.ReadErrorSectors() - errorsBefore; sectors > 0)
            unreadable.push_back(UnreadableLine(track, sectors));
        if (result != TTaskOutcome::Done) {
            // A failure comes before the report that could let the document be closed.
            const bool storeFailed = result == TTaskOutcome::Failed && store.Aborted();
            // An editor the user has closed needs no clean-up. Otherwise both change flags are
            // cleared before closing, so the incomplete track does not count as unsaved work.
            if (editor) {
                wav.Modified = false;
                wav.TagsModified = false;
                editor->close();
            }
            // A cancel ends quietly; a failure is explained, with the store and the drive told
            // apart by the heading.
            if (result == TTaskOutcome::Failed) {
                QString text = QString::fromStdString(track.FileName) + "\n\n" +
                               Text(storeFailed ? "ErrorWhileLoadingFile" : "ErrorCDTrackNotAvailable") + "\n\n" +
                               QString::fromStdString(result.Reason());
                // The loader's own text is added only when the store was not the cause, as it
                // would mislead there.
                if (!storeFailed && !loader.ErrorText().empty())
                    text += "\n" + QString::fromStdString(loader.ErrorText());
                QMessageBox::critical(&window.Window(), Text("Error"), text);
            }
            break;
        }
        store.Flush();
        documents.EditorLengthChanged();
    }
    window.UpdateControlStates(true);
    ReportUnreadable(unreadable);
}

// Asks for one file name and uses just its folder and extension; the tracks bring their own names.
// Name clashes and existing files are settled before the first track is read. A failed track
// leaves the choice to go on with the next one, while a cancel stops the loop.
void TMainAudioCD::ImportTracksToFiles(TCDImportChoice& aChoice)
{
    // The destructor sets the control states again on each way out, including the early returns
    // below.
    struct TRestore {
        TMainWindowLink& window;
        ~TRestore() { window.UpdateControlStates(true); }
    } restore{window};
    window.UpdateControlStates(false);
    TWavLoadAspiCD& loader = *aChoice.Loader;
    TWavSaveOptions options{};
    TWavSaveDialogPCMData pcm;
    // The dialog is given a 16-bit format here, unlike SaveCDAsOneFile, which takes the default
    // bit depth from the settings.
    pcm.BuildFormat(loader.Frequency(), 16, false, false, true);
    options.PCMFormat = pcm.Format;
    options.PCMSet = true;
    int32_t fileType = ReadIntFromFile(ConfigFileName(), MainFormSection, "CDImportFileType", 1);
    int32_t fileFormat = ReadIntFromFile(ConfigFileName(), MainFormSection, "CDImportFileFormat", 1);
    const std::string chosen = documents.ExecuteSaveDialog({}, fileType, fileFormat, options, loader.Frequency(),
                                                           Text("PleaseSelectPathFormat"));
    if (chosen.empty())
        return;
    // Written only after the dialog was accepted, so a cancelled one leaves the remembered type
    // and format unchanged.
    WriteIntToFile(ConfigFileName(), MainFormSection, "CDImportFileType", fileType);
    WriteIntToFile(ConfigFileName(), MainFormSection, "CDImportFileFormat", fileFormat);

    const fs::path chosenPath(chosen);
    // The name typed by the user is dropped: "/music/x.wav" with the subdirectory "Album" leads to
    // the folder "/music/Album" and the extension ".wav".
    std::string folder = chosenPath.parent_path().string() + "/";
    if (!aChoice.SubDirectory.empty()) {
        folder += aChoice.SubDirectory;
        std::error_code error;
        // create_directories returns false for a folder that already exists, so its result is no
        // sign of failure. The error code and the check for a directory decide instead.
        fs::create_directories(folder, error);
        if (error || !fs::is_directory(folder)) {
            QMessageBox::critical(&window.Window(), Text("Error"),
                                  Text("ErrorCreateDirectory") + "\n\n" + QString::fromStdString(folder));
            return;
        }
    }
    // The targets run parallel to aChoice.Tracks: targets[i] belongs to Tracks[i], and the loop
    // below relies on that.
    const std::vector<std::string> targets = CDTrackTargets(folder, chosenPath.extension().string(), aChoice);
    const QString caption = Text("ImportAudioCDROMTrackToFile");
    // Two tracks with the same target would overwrite one another, so the import ends here with
    // nothing written.
    if (const std::vector<std::string> twins = DuplicateCDTrackTargets(targets, aChoice); !twins.empty()) {
        QMessageBox::critical(&window.Window(), caption, Text("ImportCDSameFileName") + "\n\n" + Lines(twins));
        return;
    }
    // One question covers the existing files together. An answer other than Yes, closing the box
    // included, leaves them untouched.
    if (const std::vector<std::string> existing = ExistingCDTrackTargets(targets); !existing.empty()) {
        const QString question =
            Text("File") + " " + Text("AlreadyExist") + "\n" + Lines(existing) + "\n" + Text("Overwrite") + " ?";
        if (QMessageBox::question(&window.Window(), caption, question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return;
    }

    // A track that could not be saved: false when the user ends the import there.
    const auto goOnAfterFailure = [&](const std::string& aTarget, const std::string& aWhy) {
        QString text = QString::fromStdString(aTarget) + "\n\n" + Text("ErrorFileSave");
        if (!aWhy.empty())
            text += "\n\n" + QString::fromStdString(aWhy);
        return QMessageBox::critical(&window.Window(), caption, text, QMessageBox::Ok | QMessageBox::Cancel) !=
               QMessageBox::Cancel;
    };
    // The question stands left of the &&, so the remaining failures are still shown after one was
    // answered with Cancel. A single Cancel makes the result false.
    const auto goOnAfterFinishing = [&](const std::vector<TFinishBeside::TFailure>& aFailures) {
        bool goOn = true;
        for (const TFinishBeside::TFailure& failure : aFailures)
            goOn = goOnAfterFailure(failure.Target, failure.Why) && goOn;
        return goOn;
    };
    TMP3ID3TagKeeper tagKeeper;
    std::vector<std::string> unreadable;
    // Each finished track is synced and renamed while the next one is read.
    TFinishBeside finisher;
    for (size_t i = 0; i < aChoice.Tracks.size(); ++i) {
        const TCDImportTrack& track = aChoice.Tracks[i];
        TWav wav;
        // InitWav is paired with FreeWav below, which runs before any of the breaks.
        InitWav(&tagKeeper, wav, targets[i], loader.Frequency(), loader.BitsPerSample(), loader.Stereo(), fileType,
                fileFormat, true);
        SetCDTrackTags(wav, aChoice, track, genre);
        TProgressWindowSink progress(window.Window(), cfg.ProgressBarPosition,
                                     caption + " " + QString::fromStdString(fs::path(targets[i]).filename().string()) +
                                         " " + Text("of") + QString(" %1").arg(aChoice.ListCount));
        std::string notStarted;
        int64_t sectors = 0;
        // The pointers in this record refer to locals of this loop and function; the record owns
        // nothing.
        TCDTrackSave save;
        save.Loader = &loader;
        save.Track = &track;
        save.Target = targets[i];
        save.FileType = fileType;
        save.FileFormat = fileFormat;
        save.Wav = &wav;
        save.Cfg = &cfg;
        save.Options = &options;
        save.ExternNotStarted = &notStarted;
        save.Finisher = &finisher;
        const TTaskResult result = SaveCDTrackToFile(save, progress, sectors);
        FreeWav(wav);
        if (sectors > 0)
            unreadable.push_back(UnreadableLine(track, sectors));
        if (result == TTaskOutcome::Cancelled)
            break;
        // A text left in notStarted takes precedence over the general reason of the result. OK in
        // the box moves on to the next track.
        if (result == TTaskOutcome::Failed &&
            !goOnAfterFailure(targets[i], notStarted.empty() ? result.Reason() : notStarted))
            break;
        // Failures in finishing earlier tracks come to light while later ones are read, so they
        // are asked about between two tracks.
        if (!goOnAfterFinishing(finisher.Failures()))
            break;
    }
    // Reached after a break as well, so tracks already handed over are waited for. The answer is
    // ignored because no track follows.
    goOnAfterFinishing(finisher.Wait());
    ReportUnreadable(unreadable);
}

// Saves the disc from its first to its last frame under one name. Returns false when the dialog
// was cancelled or the save failed.
bool TMainAudioCD::SaveCDAsOneFile(TCDImportChoice& aChoice)
{
    TWavLoadAspiCD& loader = *aChoice.Loader;
    TWavSaveOptions options{};
    const int bits = ReadDefaultBits();
    TWavSaveDialogPCMData pcm;
    // The extensible format needs both the setting and more than 16 bits: at 24 bits the setting
    // decides, at 16 it has no effect.
    pcm.BuildFormat(loader.Frequency(), bits, false, ReadExtensibleFormat() && bits > 16, true);
    options.PCMFormat = pcm.Format;
    options.PCMSet = true;
    int32_t fileType = FileTypeRiff, fileFormat = 1;
    const std::string name = documents.ExecuteSaveDialog({}, fileType, fileFormat, options, loader.Frequency(), {});
    if (name.empty())
        return false;
    TMP3ID3TagKeeper tagKeeper;
    TWav wav;
    InitWav(&tagKeeper, wav, name, loader.Frequency(), loader.BitsPerSample(), true, fileType, fileFormat, true);
    wav.NumSamples = loader.NumSamples();
    // The range includes its last frame, hence the minus one: 1000 frames run from 0 to 999. The
    // outcome is held so that wav can be freed before returning.
    const bool saved = SaveAudioFile(&window.Window(), name, &loader, wav, 0, loader.NumSamples() - 1, fileType,
                                     fileFormat, false, cfg, {}, true, {}, &options);
    FreeWav(wav);
    return saved;
}

// Opens the disc itself as the current document's store and starts the track processor on it.
// Ticked tracks travel as an info record of starts, lengths and titles; for the whole disc no
// record is passed. Returns false when there is nothing to import, no new document came about or
// the store could not be opened.
bool TMainAudioCD::ImportCDToTrackProcessor(TCDImportChoice& aChoice, bool aWholeCD)
{
    const int32_t count = int32_t(aChoice.Tracks.size());
    if (count == 0 && !aWholeCD)
        return false;
    TDocumentSlots& documentSlots = documents.Slots();
    documents.BtnNewClick();
    // Without editor mode or a pending new document, BtnNewClick made no room for the disc, and
    // going on would overwrite the current document's data.
    if (!documentSlots.EditorMode && !documentSlots.NewDocumentPending)
        return false;
    documents.SetEditorMode(true);
    TWavEditor* editor = documents.SlotEditor(documentSlots.Current);
    std::unique_ptr<TTrackProcessorImportCDROMinfo> info;
    if (editor && !aWholeCD) {
        info = std::make_unique<TTrackProcessorImportCDROMinfo>();
        info->SetTrackCount(count);
        info->AlbumTitle = aChoice.AlbumTitle;
        info->AlbumArtist = aChoice.AlbumArtist;
        info->ExtendedData = aChoice.ExtendedData;
        info->Year = aChoice.Year;
        info->SubDirectory = aChoice.SubDirectory;
        for (int32_t i = 0; i < count; ++i) {
            const TCDImportTrack& track = aChoice.Tracks[size_t(i)];
            // Entries count the ticked tracks from 0, not the disc's numbers: tracks 2 and 5
            // become entries 0 and 1, but keep their positions on the disc.
            info->SetTrackStart(i, track.StartFrame);
            info->SetTrackLength(i, track.FrameCount);
            info->SetTrackFileName(i, track.FileName);
            info->SetTrackTitle(i, track.Title);
        }
    }
    TWavLoadAspiCD& loader = *aChoice.Loader;
    TWav& wav = documentSlots.CurrentSlot();
    wav.FileName = "CDROM: " + aChoice.AlbumTitle;
    wav.FileType = 0;
    wav.FileFormat = 1;
    wav.Stereo = loader.Stereo();
    wav.BitsPerSample = loader.BitsPerSample();
    wav.Frequency = loader.Frequency();
    // The length is that of the disc even when a few tracks were ticked, because the store covers
    // the disc and the track starts refer to it.
    wav.NumSamples = loader.NumSamples();
    wav.FileSize = wav.BitsPerSample / 8 * wav.NumSamples * (wav.Stereo ? 2 : 1);
    // Read while the loader is still in the wizard's hands, since ownership passes on in the next
    // step.
    const int32_t loaderFormatType = loader.FormatType();
    // TakeLoader may be unset. The reader is then null, no wrapper is made and the import ends in
    // the failure branch below.
    std::unique_ptr<TWavLoad> reader = aChoice.TakeLoader ? aChoice.TakeLoader() : nullptr;
    auto wrapper = reader ? std::make_unique<TTrackProcessorWavLoadWrapper>(std::move(reader)) : nullptr;
    // The wrapper is moved into the slot store, so this plain pointer is the way to reach it
    // afterwards. It may be used only after opening has succeeded.
    TTrackProcessorWavLoadWrapper* wrapped = wrapper.get();
    if (wrapper)
        wrapper->SetFormatType(CDStoreFormatType);
    if (!wrapper || !documents.OpenSlotStore(std::move(wrapper))) {
        documents.SetEditorMode(false);
        return false;
    }
    // The compressed type was needed just for opening; from here on the wrapper reports the
    // loader's real type again.
    wrapped->SetFormatType(loaderFormatType);
    // Looked up afresh, as the pointer from before dates from the time before the store was
    // opened.
    editor = documents.SlotEditor(documentSlots.Current);
    // A track processor that is already open is not started twice. The info pointer is null for a
    // whole disc, and the record is freed when this function returns.
    if (editor && !editor->TrackProcessorMode().Open())
        editor->TrackProcessorMode().StartTrackProcessorFromCD(info.get());
    playback.TakeDocumentLength();
    window.UpdateInfoTexts();
    return true;
}

// An empty list shows no box, so callers need not check it first.
void TMainAudioCD::ReportUnreadable(const std::vector<std::string>& aLines)
{
    if (aLines.empty())
        return;
    QMessageBox::warning(&window.Window(), Text("WarningTitle"),
                         Text("ImportCDUnreadableSectors") + "\n\n" + Lines(aLines));
}
