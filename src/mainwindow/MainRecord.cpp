// Starting and stopping a recording: the record and pause buttons, the Run menu's entries, the
// start dialog and the questions before a recording, the file it writes, and the document that
// holds what was recorded afterwards.
#include "mainwindow/MainRecorder.h"

#include "controls/WindowOnScreen.h"
#include "audiofiles/ArvLoadSave.h"
#include "controls/CheckBoxMessageBox.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "controls/VclxToolBarButton.h"
#include "devices/ArvPlayBackLoop.h"
#include "devices/RecordEngine.h"
#include "devices/SlotTime.h"
#include "devices/WavInp.h"
#include "devices/WavIOFactory.h"
#include "editor/TrackMarkRules.h"
#include "editor/WavEditor.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "recorder/ArvRecorderStart.h"
#include "recorder/ArvRecorderWizard.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainMessages.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "recorder/NumberedFileName.h"
#include "recorder/RecorderFormControls.h"
#include "controls/TransportGlyphs.h"
#include "platform/ProcessPriority.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace {

// CreateRecordingFile refuses an MP3 recording below this rate: 22050 is turned down, 32000 is
// accepted.
constexpr int LowestMP3Rate = 32000;
constexpr int MP3Format = 85;
// A record or pause button pressed by a command rather than by the user.
constexpr int PressedByCommand = 1;
// Both steps are measured in recorded time, not by a timer, so the view rests while that time
// stands still.
constexpr int UpdateViewMs = 100;
constexpr int ScrollViewMs = 20000;
// The level meters look at the newest frames of a feed, as many as a playback feed holds at most.
constexpr size_t MostRecordMeterFrames = 2048;

// Each button gets a group of its own and may be released, so Record, Pause and Record Level latch
// independently of each other.
TVclxToolBarButton* RecordButton(QWidget* aParent, const char* aName, TTransportGlyph aGlyph, int aGroup)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName(aName);
    button->SetGlyph(TransportGlyph(aGlyph));
    button->setToolTip(QString("#Hint") + aName);
    button->setFixedSize(28, 26);
    button->SetGroupIndex(aGroup);
    button->SetAllowAllUp(true);
    return button;
}

// Stored as a dynamic property; BtnRecordClick reads it to tell a command, or a stream, from the
// user's own press.
void SetTag(QObject* aObject, int aValue) { aObject->setProperty("Tag", aValue); }

// Lets closing editors and new windows settle between the steps of a command.
void PumpMessages() { QApplication::processEvents(); }

// Opens Saver on File; false with Why (the file's name and the saver's reason) when it does not.
bool OpenSaverOn(TWavSave& aSaver, const std::string& aFileName, std::string& aWhy)
{
    if (aSaver.Open(aFileName))
        return true;
    aWhy = aSaver.ErrorText().empty() ? aFileName : aFileName + ": " + aSaver.ErrorText();
    return false;
}

}   // namespace

// The engine is a child of the recorder, so Qt deletes it with its parent. The connections made
// here bring its frames, times, file changes and failures back to the recorder.
TMainRecorder::TMainRecorder(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TMainPlayback& aPlayback, TCfg& aCfg)
    : window(aWindow), documents(aDocuments), playback(aPlayback), cfg(aCfg), engine(new TRecordEngine(this))
{
    connect(engine, &TRecordEngine::Frames, this, &TMainRecorder::EngineFrames);
    connect(engine, &TRecordEngine::PlayTimeChanged, this, &TMainRecorder::EnginePlayTimeChanged);
    connect(engine, &TRecordEngine::NewSecond, this, &TMainRecorder::EngineNewSecond);
    connect(engine, qOverload<std::span<const TStereoSample>>(&TRecordEngine::FramesWritten), this,
            &TMainRecorder::EngineFramesWritten);
    // The slot follows the part being written, so the info texts name the current file and not the
    // first one.
    connect(engine, &TRecordEngine::SplitStarted, this, [this](const std::string& aFile) {
        documents.Slots().CurrentSlot().FileName = aFile;
        window.UpdateInfoTexts();
    });
    // Both end in StopRecording once the engine's own pass is over.
    connect(engine, &TRecordEngine::StopRequested, this, [this](bool aShutDown) {
        PostMainMessage(&window.Window(), MainMessage::StopRecording, 0,
                        aShutDown ? MainMessage::ShutDownAfterStop : 0);
    });
    // Queued because RecordFailed calls engine->Stop(), which must not run while the engine is
    // still in the middle of sending the signal.
    connect(engine, &TRecordEngine::Failed, this, &TMainRecorder::RecordFailed, Qt::QueuedConnection);
}

TMainRecorder::~TMainRecorder()
{
    // The wizard goes first: it calls back into the recorder as it closes.
    delete recorderWizard;
    FreeRecordView();
}

// Puts the three buttons side by side from aIndex on. Pause stays hidden until StartRecording
// succeeds.
void TMainRecorder::BuildButtons(QHBoxLayout* aBar, int aIndex, QWidget* aPanel)
{
    btnRecord = RecordButton(aPanel, "BtnRecord", TTransportGlyph::Record, 5);
    btnPause = RecordButton(aPanel, "BtnPause", TTransportGlyph::Pause, 6);
    btnRecordLevel = RecordButton(aPanel, "BtnRecordLevel", TTransportGlyph::RecordLevel, 7);
    btnPause->hide();
    for (TVclxToolBarButton* button : {btnRecord, btnPause, btnRecordLevel})
        aBar->insertWidget(aIndex++, button);
    connect(btnRecord, &QAbstractButton::clicked, this, &TMainRecorder::BtnRecordClick);
    connect(btnPause, &QAbstractButton::clicked, this, &TMainRecorder::BtnPauseClick);
    connect(btnRecordLevel, &QAbstractButton::clicked, this, &TMainRecorder::BtnRecordLevelClick);
}

void TMainRecorder::ConnectRunMenu(const TRunMenu& aItems)
{
    mnuRunRecord = aItems.Record;
    mnuRunRecordLevel = aItems.RecordLevel;
    connect(mnuRunRecord, &QAction::triggered, this, &TMainRecorder::MnuRunRecordClick);
    connect(mnuRunRecordLevel, &QAction::triggered, this, &TMainRecorder::MnuRunRecordLevelClick);
}

// Takes ownership and drops the input held before. An empty pointer is accepted and leaves the
// recorder without a device.
void TMainRecorder::SetInput(std::unique_ptr<TWavInp> aInput)
{
    input = std::move(aInput);
    if (input)
        input->SetWindow(&window.Window());
}

bool TMainRecorder::IsRecording() const { return engine->Recording(); }

bool TMainRecorder::Paused() const { return engine->Paused(); }

void TMainRecorder::StopAll()
{
    if (IsRecording())
        StopRecording();
    if (IsMonitoring()) {
        // The button is released before its handler is called, as in MnuRunRecordLevelClick, where
        // the state is also changed first.
        btnRecordLevel->SetDown(false);
        BtnRecordLevelClick();
    }
}

void TMainRecorder::EnableButtons(bool aRecordLevel, bool aRecord)
{
    btnRecordLevel->setEnabled(aRecordLevel);
    // The button stays usable while recording because pressing it again is the way to stop; the
    // menu entry only starts, so it goes off.
    btnRecord->setEnabled(aRecord || IsRecording());
    mnuRunRecord->setEnabled(aRecord && !IsRecording());
    mnuRunRecordLevel->setEnabled(aRecordLevel);
    mnuRunRecordLevel->setChecked(IsMonitoring());
}

void TMainRecorder::ResetRecorderSettings()
{
    // Starting from a default object drops the base name, bit rate and remote or scheduled marks
    // of the last job; only the values taken from the configuration follow.
    recorderSettings = TRecorderSettings{};
    recorderSettings.FileType = cfg.FileType;
    recorderSettings.FileFormat = cfg.FileFormat;
    recorderSettings.BitsPerSample = cfg.Bits;
    recorderSettings.Frequency = cfg.Frequency;
    recorderSettings.Stereo = cfg.Stereo;
}

// Any one of the four is enough. ShowError, CreateRecordingFile, StartRecording and StopRecording
// all ask this before they open a box.
bool TMainRecorder::QuestionsSilenced() const
{
    return ShuttingDown || documents.RemoteCommandRunning || recorderSettings.Remote || recorderSettings.Scheduled;
}

void TMainRecorder::ShowError(const QString& aText)
{
    // A recording nobody watches must not wait on a box: its failure goes into the status line.
    if (QuestionsSilenced())
        window.SetStatusText(0, QString(aText).replace('\n', ' '));
    else
        QMessageBox::critical(&window.Window(), window.Texts().Text("Error"), aText);
}

// The common way back for a start that was given up or failed, from BtnRecordClick as well as
// StartRecording. It also undoes the change of slot made by NewUnattendedDocument.
void TMainRecorder::RestoreIdleButtons()
{
    if (AllowMixerWizard)
        AllowMixerWizard(true);
    btnRecord->SetDown(false);
    // A tag left over would make the user's next press look like a command and pass by the wizard.
    SetTag(btnRecord, 0);
    btnPause->SetDown(false);
    btnPause->hide();
    playback.ShowRecordingTransport(false);
    btnRecordLevel->show();
    // Comes before the control states are updated, so they are worked out for the document the
    // user gets back.
    ReturnToWorkSlot();
    window.UpdateControlStates(true);
    if (recorderWizard)
        recorderWizard->ShowStopped();
}

void TMainRecorder::MnuRunRecordClick()
{
    if (btnRecord->Down())
        return;
    // The tag has to be set before the handler runs, since the handler reads it to choose the
    // start dialog over the wizard.
    SetTag(btnRecord, PressedByCommand);
    btnRecord->SetDown(true);
    BtnRecordClick();
}

void TMainRecorder::MnuRunRecordLevelClick()
{
    btnRecordLevel->SetDown(!btnRecordLevel->Down());
    BtnRecordLevelClick();
}

// Button up means stop. Button down clears the way for a new document, then takes one of three
// paths: the wizard for the user's own press when EnterFileName is set, the stream question for a
// high tag, or the start dialog for a command. Each path that is given up must leave through
// RestoreIdleButtons or release the button itself.
void TMainRecorder::BtnRecordClick()
{
    if (!btnRecord->Down()) {
        StopRecording();
        SetTag(btnRecord, 0);
        return;
    }
    TDocumentSlots& docSlots = documents.Slots();
    playback.StopAll();
    // A type above 0 records into a file, which needs no editor, so editor mode is left first.
    if (cfg.FileType > 0) {
        if (docSlots.EditorMode)
            documents.SetEditorMode(false);
        // Tested again because the request to leave may not have been carried out; the editors are
        // then still open and the recording is given up.
        if (docSlots.EditorMode) {
            RestoreIdleButtons();
            return;
        }
        PumpMessages();
        NewDocumentWithoutEditor();
        PumpMessages();
    }
    const int tag = btnRecord->property("Tag").toInt();
    const bool byCommand = tag > 0;
    if (cfg.EnterFileName && !byCommand) {
        // The user's own press: the recorder wizard asks for everything.
        btnRecord->SetDown(false);
        // The same press closes a wizard that is already open, so the button works as a switch for
        // it.
        if (recorderWizard)
            recorderWizard->close();
        else
            ShowRecorderWizard();
        return;
    }
    const bool forStream = tag > StreamTagAbove;
    std::unique_ptr<TArvStreamerCfg> stream = forStream ? AskStreamURL() : nullptr;
    // The condition reads as two cases: a stream needs settings from AskStreamURL, while anything
    // else needs the dialog only if a command started it. An own press without EnterFileName gets
    // neither and goes on.
    if (forStream ? !stream : byCommand && !RunStartDialog([this](QSize aSize) { return BelowRecordButton(aSize); })) {
        RestoreIdleButtons();
        return;
    }
    // A recording needs a document to go into. If there is still none after BtnNewClick, the start
    // is given up.
    if (!docSlots.EditorMode && !docSlots.NewDocumentPending) {
        documents.BtnNewClick();
        if (!docSlots.EditorMode && !docSlots.NewDocumentPending) {
            RestoreIdleButtons();
            return;
        }
    }
    // Recording into the store with the wave shown needs an editor on an empty document; one that
    // already holds samples is not recorded over.
    if (cfg.FileType == 0 && cfg.WaveFormDisplay &&
        (!documents.SlotEditor(docSlots.Current) || docSlots.CurrentSlot().NumSamples > 0)) {
        documents.BtnNewClick();
        if (!documents.SlotEditor(docSlots.Current))
            documents.SetEditorMode(true);
    }
    // Read from the configuration only now, because RunStartDialog may have replaced it a moment
    // ago.
    ResetRecorderSettings();
    // Without a start dialog the questions of the settings come now.
    StartRecording(!byCommand, std::move(stream));
    SetTag(btnRecord, 0);
}

// With the button's top at 700, its height 26 and a dialog 400 high, the place below is 731. If
// the work area ends at 1039, 1131 does not fit and the dialog goes to 295, so it ends at 695,
// five pixels above the button.
QPoint TMainRecorder::BelowRecordButton(QSize aSize) const
{
    const QPoint below = btnRecord->mapToGlobal(QPoint(0, btnRecord->height() + 5));
    const QRect work = btnRecord->screen()->availableGeometry();
    return {below.x(), below.y() + aSize.height() > work.bottom()
                           ? below.y() - aSize.height() - btnRecord->height() - 10
                           : below.y()};
}

void TMainRecorder::PlaceBelowRecordButton(QDialog& aDialog) const
{
    aDialog.adjustSize();
    PlaceWindowOnScreen(aDialog, BelowRecordButton(aDialog.frameGeometry().size()));
}

bool TMainRecorder::RunStartDialog(const std::function<QPoint(QSize aSize)>& aPlace)
{
    TArvRecorderStartForm dialog(&window.Window());
    dialog.SetConfig(cfg);
    // The size has to be settled first, because aPlace uses it to choose between below and above.
    dialog.adjustSize();
    PlaceWindowOnScreen(dialog, aPlace(dialog.frameGeometry().size()));
    // Cancelling leaves the configuration and the file name as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (dialog.CfgChanged()) {
        cfg = dialog.Config();
        SaveConfigWithNotice(false);
    }
    if (dialog.FileNameEdited())
        WriteRecorderFileName(dialog.GetFileName());
    return true;
}

void TMainRecorder::NewDocumentWithoutEditor()
{
    // The recording goes into the file, not into an editor the settings would open.
    const bool openEditor = std::exchange(cfg.NewOpenEditor, false);
    documents.BtnNewClick();
    cfg.NewOpenEditor = openEditor;
}

// Takes type and base name from the file name, whatever the case of its extension: "takes/One.MP3"
// gives the MP3 type and the base "takes/One". Other extensions, and none at all, become a Riff
// file, and the original extension is dropped.
void SetRecordingFile(TRecorderSettings& aSettings, const std::string& aFileName, const TCfg& aCfg)
{
    const std::filesystem::path name(aFileName);
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".arv") {
        aSettings.FileType = FileTypeArv;
        // The configured format belongs to the configured type, so it is used only when that type
        // is Arv as well.
        aSettings.FileFormat = aCfg.FileType == FileTypeArv ? aCfg.FileFormat : 1;
    } else if (extension == ".mp3") {
        aSettings.FileType = FileTypeMP3;
        aSettings.FileFormat = 85;
    } else {
        aSettings.FileType = FileTypeRiff;
        aSettings.FileFormat = 1;
    }
    aSettings.BaseName = (name.parent_path() / name.stem()).string();
}

// Finds a place for a recording without asking. Recording into a file while editors are open
// borrows a free slot and remembers the old one in workSlot. Without a free slot, or when
// recording into the store, a new document is made in the usual way.
void TMainRecorder::NewUnattendedDocument()
{
    TDocumentSlots& docSlots = documents.Slots();
    // Unsaved work in the only document is moved into editor mode first, so the recording can take
    // another slot beside it.
    if (!docSlots.EditorMode && docSlots.CurrentSlot().NeedsSaving())
        documents.SetEditorMode(true);
    const int slot = docSlots.EditorMode && recorderSettings.FileType != 0 ? documents.FindFreeSlot() : -1;
    if (slot >= 0) {
        // Leaving editor mode after the recording would close the editors with nobody to answer.
        workSlot = docSlots.Current;
        docSlots.Current = slot;
        docSlots.NewEditorDocument(cfg, window.Texts().Text("NewFile").toStdString());
        playback.BindSlotToPlayChain();
    } else if (docSlots.EditorMode || recorderSettings.FileType == 0) {
        documents.BtnNewClick();
    } else {
        NewDocumentWithoutEditor();
    }
}

// Safe to call more than once: workSlot goes back to -1 with the first return, and -1 means no
// slot was borrowed. The borrowed slot is emptied while it is still the current one.
void TMainRecorder::ReturnToWorkSlot()
{
    if (workSlot < 0)
        return;
    TDocumentSlots& docSlots = documents.Slots();
    docSlots.EmptySlot(docSlots.Current);
    docSlots.Current = std::exchange(workSlot, -1);
    playback.BindSlotToPlayChain();
    playback.TakeDocumentLength();
    // The position is kept in samples and shown in milliseconds, so the play time is worked out
    // anew from the returning document's own rate.
    playback.SetPlayTime(SamplesToMs(docSlots.CurrentSlot().Position, docSlots.CurrentSlot().Frequency));
}

void TMainRecorder::BtnPauseClick()
{
    engine->SetPaused(btnPause->Down());
    if (recorderWizard) {
        if (btnPause->Down())
            recorderWizard->ShowPaused();
        else
            recorderWizard->ShowRecording();
    }
}

bool TMainRecorder::CheckPlaybackLoopDevice(bool aShowError, bool aForce)
{
    // With the loop switched off there is nothing to check unless aForce asks for it; otherwise
    // LoopAllowed decides. False means the loop must not be started with these devices.
    if (!(aForce || cfg.RecorderPlaybackLoop) || TRecorderFormControls::LoopAllowed(cfg))
        return true;
    if (aShowError)
        ShowError(window.Texts().Text("ErrAsioPlaybackLoopSameDevice"));
    return false;
}

bool TMainRecorder::StartPlaybackLoop(int aRate, int aChannels)
{
    auto loop = std::make_unique<TArvPlayBackLoop>();
    loop->Window = &window.Window();
    loop->TypOut = TWavIOFactoryType(cfg.PlaybackLoopDriverMode);
    loop->DevNrOut = cfg.PlaybackLoopDevice;
    loop->ExternInput = true;
    loop->Frequency = aRate;
    loop->Channels = aChannels;
    loop->BitsPerSample = cfg.PlayBits;
    // playbackLoop is set only after a successful start, so a loop that failed is destroyed here
    // and never reaches the engine.
    if (!loop->Start())
        return false;   // the recording goes on without it
    playbackLoop = std::move(loop);
    return true;
}

void TMainRecorder::StopPlaybackLoop() { playbackLoop.reset(); }

// The result tells whether there are filters to run, not whether creating them went well. A
// failure goes to the status line and does not stop the recording.
bool TMainRecorder::CreateRecordFilters(int aRate, bool aStereo)
{
    std::string why;
    const bool created = recordFilters.Create(cfg.Filter, aRate, aStereo, why);
    if (!created)
        window.SetStatusText(0, QString::fromStdString(why));
    return recordFilters.Any();
}

// The slot must already carry the recording's rate, channels and bits, since the saver gets them
// from there. No file is opened here.
std::unique_ptr<TWavSave> TMainRecorder::MakeRecordingSaver(std::string& aWhy) const
{
    const TWav& wav = documents.Slots().CurrentSlot();
    TCfg saverCfg = cfg;
    // A job that brings its own rate and bit rate overrides the encoder settings, with a constant
    // rate, in a copy that leaves cfg alone.
    if (recorderSettings.Frequency > 0 && recorderSettings.Bitrate > 0) {
        saverCfg.MP3Encoder.kbps = recorderSettings.Bitrate;
        saverCfg.MP3Encoder.VBR = false;
    }
    std::unique_ptr<TWavSave> saver = CreateAudioSaver(recorderSettings.FileType, recorderSettings.FileFormat, false,
                                                       saverCfg, &wav, nullptr, nullptr);
    if (!saver) {
        aWhy = window.Texts().Text("ErrNoRecordingSaver").toStdString();
        return nullptr;
    }
    saver->SetFrequency(wav.Frequency);
    saver->SetStereo(wav.Stereo);
    saver->SetBitsPerSample(wav.BitsPerSample);
    return saver;
}

std::unique_ptr<TWavSave> TMainRecorder::OpenRecordingSaver(const std::string& aFileName, std::string& aWhy)
{
    std::unique_ptr<TWavSave> saver = MakeRecordingSaver(aWhy);
    if (saver && !OpenSaverOn(*saver, aFileName, aWhy))
        return nullptr;
    return saver;
}

// Settles name, rate and format, asks what has to be asked and prepares the saver. Until the user
// has agreed, the slot is untouched; on false the caller restores the window.
bool TMainRecorder::CreateRecordingFile(bool aAskCreate, bool aAskOverwrite)
{
    TWav& wav = documents.Slots().CurrentSlot();
    // A frequency above 0 marks settings that come with the job and win over the configuration;
    // the same test picks bits and channels further down.
    const int rate = recorderSettings.Frequency > 0 ? recorderSettings.Frequency : cfg.Frequency;
    // The encoder refuses low rates: the rate checked is the one the file is recorded at.
    if (recorderSettings.FileType == FileTypeMP3 && rate < LowestMP3Rate) {
        ShowError(QString::number(rate) + " Hz\n" + window.Texts().Text("ErrInvalidFrequencyMP3Enc"));
        return false;
    }
    TCfg naming = cfg;
    std::string name = NextNumberedFileName(documents.Slots().Current, true, recorderSettings.FileType, &naming,
                                            recorderSettings.BaseName);
    const bool silent = QuestionsSilenced();
    std::error_code error;
    // A recording nobody watches never replaces a file: it takes the next free number.
    if (silent && std::filesystem::exists(name, error)) {
        // Set in the copy only, so the user's own choice about numbering stays as it is.
        naming.EnumFiles = true;
        name = NextNumberedFileName(documents.Slots().Current, true, recorderSettings.FileType, &naming,
                                    recorderSettings.BaseName);
    }
    bool agreed = true;
    if (aAskOverwrite && !silent && std::filesystem::exists(name, error)) {
        bool dontAsk = false;
        TCheckBoxMessage box;
        box.Caption = window.Texts().Text("Recording");
        box.Text = "\"" + QString::fromStdString(name) + "\" " + window.Texts().Text("AlreadyExist") + ".\n\n" +
                   window.Texts().Text("overwrite") + " ?";
        box.CheckBoxText = window.Texts().Text("DontShowThisMsgAgain");
        agreed = CheckBoxMessageBox(&window.Window(), box, dontAsk) == QMessageBox::Yes;
        if (dontAsk) {
            cfg.QueryOverwrite = false;
            SaveConfigWithNotice(false);
        }
    }
    if (agreed && aAskCreate && !silent) {
        bool dontAsk = false;
        TCheckBoxMessage box;
        box.Caption = window.Texts().Text("Recording");
        box.Text = window.Texts().Text("CreateRecorderFile") + "\n\n" + QString::fromStdString(name) + " ?";
        box.CheckBoxText = window.Texts().Text("DontShowThisMsgAgain");
        agreed = CheckBoxMessageBox(&window.Window(), box, dontAsk) == QMessageBox::Yes;
        if (dontAsk) {
            cfg.QueryRecord = false;
            SaveConfigWithNotice(false);
        }
    }
    if (!agreed)
        return false;
    wav.FileName = name;
    wav.FileType = recorderSettings.FileType;
    wav.FileFormat = recorderSettings.FileFormat;
    wav.Frequency = rate;
    wav.BitsPerSample = recorderSettings.Frequency > 0 ? recorderSettings.BitsPerSample : cfg.Bits;
    wav.Stereo = recorderSettings.Frequency > 0 ? recorderSettings.Stereo : cfg.Stereo;
    // The file itself is opened once the device runs (StartRecording).
    std::string why;
    // Made before the device starts, so a type without a saver is reported early. StartRecording's
    // openFile takes it over.
    pendingSaver = MakeRecordingSaver(why);
    if (!pendingSaver) {
        ShowError(window.Texts().Text("ErrCreateRecorderFile") + "\n\n" + QString::fromStdString(why));
        return false;
    }
    return true;
}

// Called by the engine when a part is full. Type and base name are those of the first part, and
// the name is worked out afresh each time.
std::unique_ptr<TWavSave> TMainRecorder::OpenNextSplitFile(std::string& aWhy)
{
    TCfg naming = cfg;
    naming.EnumFiles = true;   // parts never replace each other
    const std::string name = NextNumberedFileName(documents.Slots().Current, true, recorderSettings.FileType, &naming,
                                                  recorderSettings.BaseName);
    return OpenRecordingSaver(name, aWhy);
}

// The order matters: silence what would sound, choose store or file, set up the slot, collect the
// engine's settings, add filters and loop, then start the device. Only after a successful start
// does the window change to recording. Before that, each failure undoes what was set up and
// returns false.
bool TMainRecorder::StartRecording(bool aAsk, std::unique_ptr<TArvStreamerCfg> aStreamer)
{
    streamerCfg = std::move(aStreamer);
    TDocumentSlots& docSlots = documents.Slots();
    playback.StopAll();
    if (AllowMixerWizard)
        AllowMixerWizard(false);
    // The generators would play into what the recording hears.
    if (documents.CloseGenerator)
        documents.CloseGenerator();
    // Live effects and plug-ins would sound in the recording's place: they go off.
    for (const char* name : {"BtnEffects", "BtnPlugins"})
        if (auto* button = window.Window().findChild<QAbstractButton*>(name); button && button->isChecked())
            button->click();
    if (!CheckPlaybackLoopDevice(true, false)) {
        RestoreIdleButtons();
        return false;
    }
    TWav& wav = docSlots.CurrentSlot();
    bool ok = true;
    // Type 0 goes into the store, and so does a recording in editor mode. With a borrowed slot,
    // workSlot is 0 or more and the recording goes into its file even though editors are open.
    const bool intoStore = recorderSettings.FileType == 0 || (docSlots.EditorMode && workSlot < 0);
    if (intoStore) {
        if (aAsk && cfg.QueryRecord && !QuestionsSilenced()) {
            bool dontAsk = false;
            TCheckBoxMessage box;
            box.Caption = window.Texts().Text("Recording");
            box.Text = window.Texts().Text("PressOkWhenReadyForRecording");
            box.CheckBoxText = window.Texts().Text("DontShowThisMsgAgain");
            box.Icon = QMessageBox::Information;
            box.Buttons = QMessageBox::Ok | QMessageBox::Cancel;
            ok = CheckBoxMessageBox(&window.Window(), box, dontAsk) == QMessageBox::Ok;
            if (dontAsk) {
                cfg.QueryRecord = false;
                SaveConfigWithNotice(false);
            }
        }
        if (ok) {
            ok = documents.OpenEmptySlotStore();
            if (!ok)
                ShowError(window.Texts().Text("ErrRecordingStoreOpen"));
        }
        if (ok) {
            wav.FileName = NextNumberedFileName(docSlots.Current, true, 0, &cfg, recorderSettings.BaseName);
            window.UpdateInfoTexts();
        }
    } else {
        ok = CreateRecordingFile(aAsk && cfg.QueryRecord, cfg.QueryOverwrite);
    }
    if (!ok) {
        RestoreIdleButtons();
        window.UpdateInfoTexts();
        return false;
    }
    wav.HasTags = false;
    docSlots.NewFileMode = true;
    // The file path got these values in CreateRecordingFile; the store path gets them here.
    if (intoStore && recorderSettings.Frequency > 0) {
        wav.Frequency = recorderSettings.Frequency;
        wav.Stereo = recorderSettings.Stereo;
        wav.BitsPerSample = recorderSettings.BitsPerSample;
    }
    // Cleared before the displays and the editor are bound again, so they start from an empty
    // document.
    wav.NumSamples = wav.FileSize = wav.Position = 0;
    playback.SetPlayTime(0);
    playback.TakeDocumentLength();
    if (TWavEditor* editor = documents.SlotEditor(docSlots.Current))
        editor->BindDocument(true);

    TRecordEngine::TRecordSettings settings;
    settings.Rate = wav.Frequency;
    settings.Stereo = wav.Stereo;
    settings.Bits = wav.BitsPerSample;
    settings.Device = cfg.RecorderDevice;
    // A setting of 0 gives one second and 30 gives ten, so the engine gets between 1 and 10.
    settings.BufferSeconds = std::clamp(cfg.RecorderBuffer, 1, 10);
    settings.Stop = cfg.Stop;
    settings.AutoStop = cfg.AutoStop;
    settings.AutoStopLevel = cfg.AutoStopLevel;
    settings.AutoStopTime = cfg.AutoStopTime;
    settings.StopTime = cfg.StopTime;
    settings.AutoShutDown = cfg.AutoShutDown;
    const int32_t rate = wav.Frequency, grid = cfg.TimeGrid;
    // Rate and grid are captured by value, so a change of the settings during the recording does
    // not move the grid.
    settings.SnapToGrid = [rate, grid](int64_t aFrames) { return SnapToTimeGrid(aFrames, rate, grid); };
    settings.SplitFiles = cfg.SplitFiles && !intoStore;
    // Multiplied as double so that long parts do not overflow an int: 60 seconds at 44100 Hz are
    // 2646000 frames, then moved to the time grid.
    settings.SplitFrames = SnapToTimeGrid(int64_t(double(cfg.SplitFileSeconds) * rate), rate, grid);
    settings.NextSaver = [this](std::string& aWhy) { return OpenNextSplitFile(aWhy); };
    settings.PeekFrames = PeekFrames();
    if (CreateRecordFilters(rate, wav.Stereo)) {
        // Tells the engine how many frames the filters hold back, which is what it drops at the
        // start.
        settings.FilterLatency = recordFilters.FramesToSkip();
        settings.Filters = [this](std::span<TStereoSample> aFrames, std::string& aWhy) {
            std::span<TStereoSample> kept;   // the engine drops the filters' delay itself
            return recordFilters.Process(aFrames, kept, aWhy);
        };
    }
    // The wizard's own loop holds the input the recording opens next.
    if (recorderWizard)
        recorderWizard->StopPlaybackLoop();
    if (cfg.RecorderPlaybackLoop && StartPlaybackLoop(rate, wav.Stereo ? 2 : 1))
        settings.Loop = playbackLoop.get();

    if (streamerCfg)
        UseStreamerInput();
    std::string why;
    bool fileRefused = false;
    // Captures wav and fileRefused by reference, so the engine may call it only while
    // StartRecording is still running. fileRefused later tells a refused file from a device that
    // would not start.
    const auto openFile = [this, &wav, &fileRefused](std::string& aWhy) -> std::unique_ptr<TWavSave> {
        std::unique_ptr<TWavSave> saver = std::move(pendingSaver);
        fileRefused = !OpenSaverOn(*saver, wav.FileName, aWhy);
        return fileRefused ? nullptr : std::move(saver);
    };
    const bool started = intoStore ? engine->StartIntoStore(*input, *wav.Store, settings, why)
                                   : engine->StartIntoFile(*input, openFile, settings, why);
    // If the device failed first, openFile never ran and the unused saver is dropped here without
    // a file having been opened.
    pendingSaver.reset();
    // Undoes the steps above in full. The box comes after the buttons are restored, so the window
    // behind it is already idle.
    if (!started) {
        EndStreamerInput();
        recordFilters.Free();
        StopPlaybackLoop();
        docSlots.NewFileMode = false;
        RestoreIdleButtons();
        ShowError(window.Texts().Text(fileRefused ? "ErrCreateRecorderFile" : "ErrRecordingDeviceStart") + "\n\n" +
                  QString::fromStdString(why));
        window.UpdateInfoTexts();
        return false;
    }
    // Not every start comes with the button pressed: BtnRecordClick releases it before it opens
    // the wizard.
    btnRecord->SetDown(true);
    playback.ShowRecordingTransport(true);
    btnRecordLevel->hide();
    btnPause->SetDown(false);
    btnPause->show();
    // StopRecording relies on this mark to clean up after the engine has ended by itself.
    wav.Recording = true;
    window.UpdateControlStates(true);
    FollowInput(true);
    playback.ApplyPriority(cfg.PriorityAudio);
    // One whole step back makes the first update at time 0 reserve room in the editor at once; the
    // next follows at 20000 ms.
    lastScrollTime = -ScrollViewMs;
    lastCursorTime = 0;
    // The wave is drawn in the slot's editor if there is one; a recording into a file gets a
    // record view of its own instead.
    if (TWavEditor* editor = documents.SlotEditor(docSlots.Current))
        editor->SetRecordingMode(true);
    else if (!intoStore && cfg.WaveFormDisplay)
        CreateRecordView(0);
    documents.EnableEditorsForRecording(false);
    if (ReleaseCDPause)
        ReleaseCDPause();
    // The editors reported themselves busy: the window's own controls stay usable.
    window.UpdateControlStates(true);
    if (recorderWizard)
        recorderWizard->ShowRecording();
    return true;
}

// Ends the recording, whether the user, the engine or a failure asked for it, and may be called
// when nothing runs. The engine stops first, since it uses the input, filters and loop that are
// released after it. Then the slot gets its result, a new input is made and the borrowed slot is
// given back. Messages come last.
void TMainRecorder::StopRecording()
{
    TDocumentSlots& docSlots = documents.Slots();
    TWav& wav = docSlots.CurrentSlot();
    if (AllowMixerWizard)
        AllowMixerWizard(true);
    // A recording that failed has ended in the engine already; its slot still says it records.
    if (!IsRecording() && !wav.Recording)
        return;
    playback.ApplyPriority(cfg.Priority);
    // Kept now because ResetRecorderSettings further down replaces the remote and scheduled marks
    // it depends on.
    const bool unattended = QuestionsSilenced();
    const TRecordEngine::TRecordResult result = engine->Stop();
    EndStreamerInput();
    btnPause->SetDown(false);
    btnPause->hide();
    playback.ShowRecordingTransport(false);
    btnRecordLevel->show();
    window.UpdateControlStates(false);
    recordFilters.Free();
    StopPlaybackLoop();
    btnRecord->SetDown(false);
    wav.Position = 0;
    playback.SetPlayTime(0);
    wav.Recording = false;
    // Files are listed only for a recording into files; one into the store takes the other branch
    // and keeps its samples in the slot.
    if (!result.Files.empty()) {
        docSlots.NewFileMode = false;
        if (docSlots.EditorMode && workSlot < 0)
            documents.SetEditorMode(false);
        // A remote or scheduled recording leaves an empty slot behind. Otherwise the last part is
        // opened, so after three parts it is the third.
        if (recorderSettings.Remote || recorderSettings.Scheduled) {
            wav.FileName.clear();
            wav.FileSize = wav.Position = wav.NumSamples = 0;
            wav.HasTags = false;
        } else {
            documents.LoadDocument(result.Files.back(), false);
        }
        wav.Modified = wav.TagsModified = false;
    } else {
        wav.NumSamples = result.Frames;
        // Size of the plain samples: 44100 frames in stereo with 16 bits give 44100 * 2 * 16 / 8 =
        // 176400 bytes.
        wav.FileSize = wav.NumSamples * (wav.Stereo ? 2 : 1) * wav.BitsPerSample / 8;
        // An empty recording does not mark the document as changed, but a mark it already had
        // stays.
        wav.Modified = result.Frames > 0 || wav.Modified;
    }
    documents.EnableEditorsForRecording(true);
    // The next recording gets a fresh device of the configured kind.
    SetInput(TWavIOFactory::CreateInput(TWavIOFactoryType(cfg.DriverMode)));
    playback.TakeDocumentLength();
    // The editor leaves recording mode only after it has read the finished document and its final
    // length.
    if (TWavEditor* editor = documents.SlotEditor(docSlots.Current)) {
        editor->ReloadDocument();
        editor->UpdateRecordedLength(0, 0);
        editor->SetRecordingMode(false);
    }
    masterMeter->Reset();
    FollowInput(false);
    FreeRecordView();
    ReturnToWorkSlot();
    window.UpdateControlStates(true);
    window.UpdateInfoTexts();
    ResetRecorderSettings();
    if (recorderWizard)
        recorderWizard->ShowStopped();
    // Collected and told at the very end, because a message box holds up this method and by now
    // the window is ready for use again.
    QStringList told;
    if (!result.Reason.empty())
        told << window.Texts().Text("ErrRecordingStopped") + "\n\n" + QString::fromStdString(result.Reason);
    if (result.Overruns > 0)
        told << window.Texts().Text("WarnRecordingOverruns").arg(result.Overruns);
    if (told.isEmpty())
        return;
    if (unattended)
        window.SetStatusText(0, told.join(" ").replace('\n', ' '));
    else
        QMessageBox::warning(&window.Window(), window.Texts().Text("Warning"), told.join("\n\n"));
}

void TMainRecorder::WmStopRecording(bool aShutDown)
{
    StopRecording();
    if (!aShutDown)
        return;
    // Set before the computer goes down, so that questions and error boxes stay silent from here
    // on.
    ShuttingDown = true;
    PowerOffComputer();
}

void TMainRecorder::RecordFailed(const std::string& /*aReason*/)
{
    // The engine keeps the reason in its result: the stop tells it with the rest.
    StopRecording();
}

// Copies the engine's progress into the slot, so displays that read the document see it grow. The
// end of the recording is also its current position, hence the same time for both.
void TMainRecorder::EnginePlayTimeChanged(int64_t aTimeMs)
{
    TWav& wav = documents.Slots().CurrentSlot();
    wav.NumSamples = engine->FramesWritten();
    wav.FileSize = engine->FileSize();
    playback.SetPlayTime(aTimeMs);
    playback.SetTotalTime(aTimeMs);
    if (recorderWizard)
        recorderWizard->SetRecordTime(aTimeMs);
    playback.UpdatePositionDisplays(false, true);
    if (documents.SlotEditor(documents.Slots().Current))
        UpdateEditorWhileRecording();
    else if (recordView)
        ScrollRecordView();
}

void TMainRecorder::EngineNewSecond(int64_t /*aTimeMs*/)
{
    window.UpdateInfoTexts();
    ShowStreamerNotice();
}

void TMainRecorder::EngineFrames(std::span<const TStereoSample> aFrames, int64_t /*aTimeMs*/, bool /*aRead*/)
{
    // For an empty feed this is an empty span, and both meters are set to 0.
    const std::span<const TStereoSample> metered = aFrames.last(std::min(aFrames.size(), MostRecordMeterFrames));
    float left = 0, right = 0;
    // Takes the highest absolute value of each channel, so negative peaks count as much as
    // positive ones.
    for (const TStereoSample& frame : metered) {
        left = std::max(left, std::fabs(frame.Left));
        right = std::max(right, std::fabs(frame.Right));
    }
    masterMeter->SetLevels(left, right);
    if (recordLevelPanel && recordLevelPanel->isVisible())
        recordLevelMeter->SetLevels(left, right);
    if (FeedDisplays)
        FeedDisplays(aFrames, input->Frequency(), input->Channels() > 1, streamerCfg != nullptr);
}

int TMainRecorder::PeekFrames() const
{
    const int wanted = DisplayFeedFrames ? DisplayFeedFrames() : 0;
    // Without a display the wish is 0 and the result is BlockFrames; greater wishes are cut at
    // MonitorReadFrames.
    return std::clamp(wanted, TRecordEngine::BlockFrames, TRecordEngine::MonitorReadFrames);
}

void TMainRecorder::EngineFramesWritten(std::span<const TStereoSample> aFrames)
{
    if (recordView)
        FeedRecordView(aFrames);
}

// Called for each change of time, but works in two slower steps. The caller has made sure that the
// slot has an editor.
void TMainRecorder::UpdateEditorWhileRecording()
{
    if (!cfg.WaveFormDisplay)
        return;
    TWavEditor* editor = documents.SlotEditor(documents.Slots().Current);
    const int64_t time = engine->PlayTimeMs();
    if (time - lastScrollTime >= ScrollViewMs) {
        // Adds the step instead of taking the current time, so a late call does not shift the
        // following ones.
        lastScrollTime += ScrollViewMs;
        const int rate = documents.Slots().CurrentSlot().Frequency;
        // At 44100 Hz the two lengths are 1102500 and 1323000 frames, 25 and 30 seconds; both are
        // longer than the 20 seconds until the next step.
        editor->UpdateRecordedLength(int64_t(25) * rate, int64_t(30) * rate);
    }
    if (time - lastCursorTime >= UpdateViewMs) {
        // Takes the current time here, so after a delay the view is redrawn once and missed steps
        // are not made up.
        lastCursorTime = time;
        editor->UpdateRecordedLength(0, 0);
        editor->SetCursorPositionMs(time);
        editor->PeaksReady();
        editor->RedrawWave();
    }
}

// The three getters give 0 when nothing is recorded, so the figures of the last recording do not
// show through.
int64_t TMainRecorder::RecordedFileSize() const { return IsRecording() ? engine->FileSize() : 0; }

int64_t TMainRecorder::RecordedFrames() const { return IsRecording() ? engine->FramesWritten() : 0; }

int64_t TMainRecorder::RecordedTimeMs() const { return IsRecording() ? engine->PlayTimeMs() : 0; }
