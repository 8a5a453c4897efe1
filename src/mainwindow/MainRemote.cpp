/*
 * Turns text requests from a socket into actions on the main window and answers each with a
 * number. Answer deals with a power-off, a wrong tag and a busy window; ExecuteRemoteCommand then
 * parses the line into a plan, and Run carries the plan out through the form's playback, documents
 * and recorder or passes it to a helper. RemoteCommandRunning is set around that work, and the
 * saving code reads it to report a failure as a result instead of a message box. A power-off takes
 * its own path: it is answered once the command has started, and a later failure comes back
 * through a callback.
 */
#include "mainwindow/MainRemote.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "devices/SlotTime.h"
#include "editor/WavEditor.h"
#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvShutdownComputer.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/ShowAllWindows.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <utility>

#include <unistd.h>

namespace {

constexpr const char* RemoteTag = "arvr";
constexpr const char* PowerOffRequest = "poweroff";
// How often a request that waits for a busy window looks again.
constexpr int BusyRetryMs = 50;

// Type and format of a remote save by the lower-cased extension of its file.
std::pair<int32_t, int32_t> SaveTypeOf(const std::string& aFile)
{
    // Looks for the last dot or slash, whichever comes later, so a dot in a folder name is no
    // extension: "/a.b/song" stops at the slash and gives none, "/a.b/song.MP3" gives ".mp3".
    const size_t dot = aFile.find_last_of("./");
    std::string extension = dot == std::string::npos || aFile[dot] != '.' ? std::string() : aFile.substr(dot);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".arv")
        return {2, 3};
    if (extension == ".mp3")
        return {3, 85};
    // Also the result for a name without an extension. For an empty name the pair does not matter,
    // as SaveForRemote then takes the document's own type and format.
    return {1, 1};
}

}   // namespace

TMainRemote::TMainRemote(TMainForm& aForm) : form(aForm) {}

// The process is destroyed after this body, and a QProcess destroyed while running is killed and
// can still signal. The callback given to it holds a pointer to this object.
TMainRemote::~TMainRemote()
{
    // A power-off command still running reports to no one any more.
    if (powerOff)
        powerOff->disconnect();
}

bool TMainRemote::Start(std::string& aWhy)
{
    // The reply is a function rather than a return value, so that Answer can call it later from a
    // timer. The process number in the name keeps several running instances apart.
    return server.ListenDeferred(
        "remote-" + std::to_string(getpid()),
        [this](const std::string& aRequest, TUserSocketServer::TReply aReply) { Answer(aRequest, aReply); }, aWhy);
}

void TMainRemote::Answer(const std::string& aRequest, const TUserSocketServer::TReply& aReply)
{
    // Tested before the tag and before WindowBusy, so a power-off does not wait for a filter or a
    // dialog to end.
    if (aRequest == PowerOffRequest) {
        PowerOff(aReply);
        return;
    }
    const size_t tab = aRequest.find('\t');
    // Compares everything before the first tab, so a longer or shorter tag such as "arvr2" or
    // "arv" fails too.
    if (tab == std::string::npos || aRequest.compare(0, tab, RemoteTag) != 0) {
        aReply("0");
        return;
    }
    if (WindowBusy()) {
        // Request and reply are captured by value, because the references are gone when the timer
        // fires. Answer then starts again from the top, as often as the window is still busy. With
        // the form as context, nothing fires after the form is destroyed.
        QTimer::singleShot(BusyRetryMs, &form, [this, aRequest, aReply] { Answer(aRequest, aReply); });
        return;
    }
    aReply(std::to_string(ExecuteRemoteCommand(aRequest.substr(tab + 1))));
}

void TMainRemote::PowerOff(const TUserSocketServer::TReply& aReply)
{
    // A process still held means an earlier request is under way; a second one is refused rather
    // than started beside it.
    if (powerOff) {
        aReply("0");
        return;
    }
    // Every close question passes from here on, as the system closes the program.
    ComputerShuttingDown = true;
    powerOff = RunPowerOffCommand([this](const TTaskResult& aResult) {
        if (aResult == TTaskOutcome::Failed)
            PowerOffFailed(QString::fromStdString(aResult.Reason()));
    });
    // Both tests are needed: without a process nothing was started, and a failure reported during
    // the start has already cleared the flag in PowerOffFailed although a process may exist.
    aReply(powerOff && ComputerShuttingDown ? "1" : "0");
}

void TMainRemote::PowerOffFailed(const QString& aWhy)
{
    // Cleared at once and not in the timer below, because PowerOff may read it for its answer
    // right after this returns.
    ComputerShuttingDown = false;
    std::fprintf(stderr, "aurivestra: the computer could not be switched off: %s\n", aWhy.toLocal8Bit().constData());
    // The process goes, and the user is told, once its own signal (or its start) is over.
    QTimer::singleShot(0, &form, [this, aWhy] {
        // The member is emptied before the box opens, since PowerOff refuses while it is set. A
        // new power-off request can thus be tried even with the box still on the screen.
        if (powerOff)
            powerOff.release()->deleteLater();
        QMessageBox::warning(&form, form.Texts().Text("PowerOffFailedCaption"),
                             form.Texts().Text("PowerOffFailed") + "\n\n" + aWhy);
    });
}

bool TMainRemote::WindowBusy() const
{
    // The modal test also covers boxes this class opens itself, such as the debug box or the
    // power-off warning: requests that arrive meanwhile wait until they are closed.
    return !form.StartupComplete() || form.Closing() || form.PeaksWait() || QApplication::activeModalWidget();
}

int64_t TMainRemote::ExecuteRemoteCommand(const std::string& aLine)
{
    // A command can destroy the window that was active; the QPointer then turns null instead of
    // dangling, which the test at the end relies on.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const TWav& wav = form.Documents().Slots().CurrentSlot();
    const TRemoteTimeConverter toFrames = [&wav](int aMs) {
        return int(MsToSamples(aMs, wav.Frequency, wav.NumSamples));
    };
    TRemoteDebugBox debugBox;
    // Outside debug mode the function stays empty and is passed on that way. In debug mode the box
    // holds the command until someone closes it.
    if (DebugMode())
        debugBox = [this](const std::string& aCaption, const std::string& aText) {
            QMessageBox::information(&form, QString::fromStdString(aCaption), QString::fromStdString(aText));
        };
    TArvRemoteStruct remote;
    ParseRemoteCommand(aLine, remote, toFrames, debugBox);
    const TRemotePlan plan = PlanRemoteCommand(remote, wav.NumSamples);

    bool& running = form.Documents().RemoteCommandRunning;
    // Set only for the run itself, after parsing and its debug boxes. While it is set,
    // SaveDocumentToFile and RebaseStore show no error box, which would keep the caller waiting
    // for its answer.
    running = true;
    const int64_t result = Run(plan);
    running = false;
    // Gives activation back if the command moved it. If no window of the program was active
    // before, none is activated here.
    if (active && active != QApplication::activeWindow())
        active->activateWindow();
    return result;
}

int64_t TMainRemote::Run(const TRemotePlan& aPlan)
{
    TMainPlayback& playback = form.Playback();
    TMainDocuments& documents = form.Documents();
    switch (aPlan.Action) {
    // The plan already carries the result code; nothing is touched and playback goes on.
    case TRemoteAction::Refuse:
        return aPlan.Code;
    case TRemoteAction::Close:
        playback.StopAll();
        // The answer goes out first; the close runs once this command has returned.
        QMetaObject::invokeMethod(
            &form, [this] { CloseWithoutQuestions(); }, Qt::QueuedConnection);
        return RemoteCode::Done;
    case TRemoteAction::Load:
        playback.StopAll();
        return documents.LoadDocument(aPlan.Text, false) ? RemoteCode::Done : RemoteCode::LoadFailed;
    case TRemoteAction::Save:
        playback.StopAll();
        return Save(aPlan.Text);
    // A position wins over a file name, and both stop playback first. With neither, a document
    // that is already playing plays on and the answer is Done.
    case TRemoteAction::Play: {
        if (aPlan.HasPosition) {
            playback.StopAll();
            SeekTo(aPlan.Position);
        } else if (!aPlan.Text.empty()) {
            playback.StopAll();
            if (!documents.LoadDocument(aPlan.Text, false))
                return RemoteCode::LoadFailed;
        }
        if (playback.Playing())
            return RemoteCode::Done;
        // Posted, playback could not answer any more that nothing played.
        if (!HasSomethingToPlay())
            return RemoteCode::EmptyDocument;
        playback.PostPlay(false, 1);
        return RemoteCode::Done;
    }
    case TRemoteAction::Seek:
        playback.StopAll();
        SeekTo(aPlan.Position);
        return RemoteCode::Done;
    case TRemoteAction::Rewind: {
        // Asked before StopAll, after which the answer would be lost.
        const bool wasPlaying = playback.Playing();
        playback.StopAll();
        int64_t position = 0;
        if (TWavEditor* editor = documents.SlotEditor(documents.Slots().Current); editor && editor->HasSelection()) {
            int64_t stop = 0;
            editor->GetSelection(position, stop);
        }
        SeekTo(position);
        // Resumes only if a frame follows the position: with 1000 frames, 998 plays on and 999
        // stays stopped.
        if (wasPlaying && position < documents.Slots().CurrentSlot().NumSamples - 1)
            playback.PostPlay(false, 1);
        return RemoteCode::Done;
    }
    case TRemoteAction::Stop:
        playback.StopAll();
        return RemoteCode::Done;
    case TRemoteAction::Record:
        return Record(aPlan);
    case TRemoteAction::Hide:
        if (form.isVisible() && AllWindowsShown())
            form.Tray().HideToTray();
        return RemoteCode::Done;
    case TRemoteAction::Show:
        return RunShow(aPlan);
    case TRemoteAction::Effect:
        return RunEffect(aPlan);
    case TRemoteAction::Status:
        return Status(aPlan);
    default:
        return RunEdit(aPlan);
    }
}

int64_t TMainRemote::RunEdit(const TRemotePlan& aPlan)
{
    TMainDocuments& documents = form.Documents();
    form.Playback().StopAll();
    // Handled before EditorOn below, which would switch the mode on just to have it switched off
    // again.
    if (aPlan.Action == TRemoteAction::EditorOff) {
        if (documents.Slots().EditorMode)
            documents.SetEditorMode(false);
        return RemoteCode::Done;
    }
    TWavEditor* editor = EditorOn();
    if (!editor)
        return RemoteCode::NoSelection;
    // Checked once here for the whole switch, so the cases below need no test of their own.
    // Playback has been stopped by then even if the command is refused.
    if (aPlan.NeedsSelection && !editor->HasSelection())
        return RemoteCode::NoSelection;
    switch (aPlan.Action) {
    // The button commands do not look at whether the press took effect: the answer is Done either
    // way.
    case TRemoteAction::Copy:
        editor->PressIfEnabled(editor->ui.BtnCopy);
        break;
    case TRemoteAction::Cut:
        editor->PressIfEnabled(editor->ui.BtnCut);
        break;
    case TRemoteAction::Paste:
        editor->PressIfEnabled(editor->ui.BtnPaste);
        break;
    case TRemoteAction::Delete:
        editor->PressIfEnabled(editor->ui.BtnDelete);
        break;
    case TRemoteAction::Undo:
        editor->PressIfEnabled(editor->ui.BtnUndo);
        break;
    case TRemoteAction::SelectNone:
        editor->MenuSelectNone();
        break;
    case TRemoteAction::SelectAll:
        editor->PressIfEnabled(editor->ui.BtnSelectAll);
        break;
    case TRemoteAction::SelectRange:
        editor->SelectRange(aPlan.Position, aPlan.Stop);
        SeekTo(aPlan.Position);
        break;
    case TRemoteAction::Filter:
        return RunFilter(*editor, aPlan);
    case TRemoteAction::Volume:
        editor->RunScaleToPercent(aPlan.Percent);
        break;
    case TRemoteAction::FadeIn:
        editor->RunFadeIn(aPlan.Percent, aPlan.Logarithmic);
        break;
    case TRemoteAction::FadeOut:
        editor->RunFadeOut(aPlan.Percent, aPlan.Logarithmic);
        break;
    case TRemoteAction::Silence:
        editor->RunSilence();
        break;
    default:   // EditorOn: done above
        break;
    }
    return RemoteCode::Done;
}

int64_t TMainRemote::RunFilter(TWavEditor& aEditor, const TRemotePlan& aPlan)
{
    // Plug-ins only by the names the catalogue lists: the plan refused paths already.
    const TWav& wav = *aEditor.Wav;
    std::string why;
    // The engine is built for this document's rate and channels; a plug-in is also given the
    // length. An empty engine means failure, with the reason in why.
    const TFilterEngine engine =
        aPlan.BuiltIn ? CreateFilterEngine(aPlan.Text, "", wav.Frequency, wav.Stereo, &why)
                      : CreatePluginFilterEngine(aPlan.Text, wav.Frequency, wav.Stereo, wav.NumSamples, &why);
    if (!engine) {
        // The script sees only the code: the reason goes to the log.
        std::fprintf(stderr, "aurivestra: remote filter %s: %s\n", aPlan.Text.c_str(), why.c_str());
        return RemoteCode::NoSuchFilter;
    }
    aEditor.RunFilter(engine);
    return RemoteCode::Done;
}

int64_t TMainRemote::RunShow(const TRemotePlan& aPlan)
{
    // Coming back from the tray is done first, so that the window state chosen below applies to a
    // window that is shown.
    if (!AllWindowsShown()) {
        form.Tray().RemoveTrayIcon();
        ShowAllWindows(true);
    }
    switch (aPlan.ShowKind) {
    case TRemoteShow::Minimized:
        form.showMinimized();
        break;
    case TRemoteShow::Maximized:
        form.showMaximized();
        break;
    // The normal state comes first, because a minimized or maximized window does not simply take a
    // new place and size. Without a size the window is only moved.
    case TRemoteShow::Geometry:
        form.showNormal();
        form.move(aPlan.Left, aPlan.Top);
        if (aPlan.HasSize)
            form.resize(aPlan.Width, aPlan.Height);
        break;
    case TRemoteShow::Restore:
        form.showNormal();
        break;
    }
    form.setVisible(true);
    return RemoteCode::Done;
}

int64_t TMainRemote::RunEffect(const TRemotePlan& aPlan)
{
    for (const std::string& name : aPlan.MenuItems) {
        QAction* item = form.findChild<QAction*>(QString::fromStdString(name));
        // An effect the program does not have is listed disabled, or not at all.
        if (!item || !item->isEnabled()) {
            if (aPlan.AllOff)
                continue;   // an effect the program does not have is off
            // Ends at the first missing effect; those earlier in the list stay switched.
            return 1;
        }
        // AllOff wins over On: with both set, the wanted state is still off.
        const bool wanted = !aPlan.AllOff && aPlan.On;
        // A trigger flips the action, so one already in the wanted state must be skipped or it
        // would end up the opposite.
        if (item->isChecked() == wanted)
            continue;
        // The handler sees that the remote switched it, not the user.
        item->setProperty("Tag", 1);
        item->trigger();
        item->setProperty("Tag", 0);
    }
    // Clicked only while checked, since a click on an unchecked button would switch it on.
    if (aPlan.AllOff)
        if (auto* rack = form.findChild<QAbstractButton*>("BtnEffects"); rack && rack->isChecked())
            rack->click();
    return RemoteCode::Done;
}

int64_t TMainRemote::Status(const TRemotePlan& aPlan)
{
    if (aPlan.Recorder)
        return RecorderStatus(aPlan.Query);
    const TWav& wav = form.Documents().Slots().CurrentSlot();
    switch (aPlan.Query) {
    case TRemoteQuery::Running:
        return form.Playback().Playing() ? 1 : 0;
    case TRemoteQuery::FileSize:
        return wav.FileSize;
    case TRemoteQuery::TotalSamples:
        return wav.NumSamples;
    case TRemoteQuery::Position:
        // The slot's position follows playback only when it stops; meanwhile it is the play time's.
        return form.Playback().Playing()
                   ? MsToSamples(double(form.Playback().PlayTimeMs()), wav.Frequency, wav.NumSamples)
                   : wav.Position;
    case TRemoteQuery::Time:
        return form.Playback().PlayTimeMs();
    case TRemoteQuery::TotalTime:
        return form.Playback().TotalTimeMs();
    case TRemoteQuery::Other:
        break;
    }
    return 0;
}

int64_t TMainRemote::Record(const TRemotePlan& aPlan)
{
    form.Playback().StopAll();
    // A reference to the recorder's own settings, so they must be filled in before the recording
    // starts below. A target that is neither document nor file leaves type and format as they
    // were.
    TRecorderSettings& next = form.Recorder().RecorderSettings();
    if (aPlan.RecordTarget == TRemotePlan::TRecordTarget::Document) {
        next.FileType = 0;
        next.FileFormat = 1;
    } else if (aPlan.RecordTarget == TRemotePlan::TRecordTarget::File) {
        SetRecordingFile(next, aPlan.Text, form.Cfg());
    }
    next.Remote = true;
    form.Recorder().NewUnattendedDocument();
    form.Recorder().StartRecording(false);
    return RemoteCode::Done;
}

int64_t TMainRemote::RecorderStatus(TRemoteQuery aQuery) const
{
    const TMainRecorder& recorder = form.Recorder();
    switch (aQuery) {
    case TRemoteQuery::Running:
        return recorder.IsRecording() ? 1 : 0;
    case TRemoteQuery::FileSize:
        return recorder.RecordedFileSize();
    // Position and length are the same number here, the frames recorded so far.
    case TRemoteQuery::Position:
    case TRemoteQuery::TotalSamples:
        return recorder.RecordedFrames();
    case TRemoteQuery::Time:
    case TRemoteQuery::TotalTime:
        return recorder.RecordedTimeMs();
    case TRemoteQuery::Other:
        break;
    }
    return 0;
}

int64_t TMainRemote::Save(const std::string& aFile)
{
    const auto [fileType, fileFormat] = SaveTypeOf(aFile);
    // SaveForRemote writes the editor's selection if there is one, else the whole document, and
    // fails on a document without frames.
    return form.Documents().SaveForRemote(aFile, fileType, fileFormat) ? RemoteCode::Done : RemoteCode::SaveFailed;
}

void TMainRemote::SeekTo(int64_t aPosition)
{
    // Slot, play time and displays are set together to stay in step; Status reads the slot's
    // position when nothing plays. Callers stop playback first and pass a position that is not
    // checked here.
    TWav& wav = form.Documents().Slots().CurrentSlot();
    wav.Position = aPosition;
    form.Playback().SetPlayTime(SamplesToMs(aPosition, wav.Frequency));
    form.Playback().UpdatePositionDisplays(true, true);
}

bool TMainRemote::HasSomethingToPlay() const
{
    // A slot without a file name never counts as playable. With no frames yet, only a stream
    // outside editor mode does.
    TDocumentSlots& docSlots = form.Documents().Slots();
    const TWav& wav = docSlots.CurrentSlot();
    // A stream plays while it arrives, from its first frames on.
    return !wav.FileName.empty() && (wav.NumSamples > 0 || (docSlots.Streaming && !docSlots.EditorMode));
}

TWavEditor* TMainRemote::EditorOn()
{
    TMainDocuments& documents = form.Documents();
    if (!documents.Slots().EditorMode)
        documents.SetEditorMode(true);
    // Fetched after the switch, as the mode change may be what creates the editor. It can be null,
    // which RunEdit tests.
    return documents.SlotEditor(documents.Slots().Current);
}

void TMainRemote::CloseWithoutQuestions()
{
    // Runs from the event loop, when ExecuteRemoteCommand has already cleared the flag, so it is
    // set again for the length of the close.
    bool& running = form.Documents().RemoteCommandRunning;
    running = true;
    form.close();
    running = false;
}
