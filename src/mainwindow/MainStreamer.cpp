// Internet radio through the separate streamer program: the stream commands of the File, Run and
// Tools menus, the stream dialog at the record button, and the streamer as the recording's input.
#include "mainwindow/MainRecorder.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "devices/WavInpArvStreamerLink.h"
#include "devices/WavIOFactory.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "recorder/ArvRecorderStartStream.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/SingleInstance.h"
#include "setup/DlgSetup.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>

#include <filesystem>

namespace {

// Where a streamer started by us shows its window: above the bottom left of the document area.
QPoint StreamerPlace(const TMainWindowLink& aWindow)
{
    const QMdiArea* area = aWindow.MDIClient();
    const QRect client = area ? QRect(area->mapToGlobal(QPoint(0, 0)), area->size()) : QRect();
    return {client.left() + 10, client.bottom() - 180};
}

QString NoStreamerProgram(TMainWindowLink& aWindow)
{
    return aWindow.Texts().Text("ErrNoStreamerProgram") + " " + QString::fromStdString(StreamerProgramPath());
}

// Why the streamer is not there: a missing program is named by its path.
QString StreamerFailure(TMainWindowLink& aWindow, const TWavInpArvStreamerLinkCtrl& aStreamer)
{
    if (!StreamerProgramFound())
        return NoStreamerProgram(aWindow);
    return aWindow.Texts().Text("ErrStreamerStart") + " " + QString::fromStdString(aStreamer.LastError());
}

void ShowStreamerError(TMainWindowLink& aWindow, const QString& aText)
{
    QMessageBox::critical(&aWindow.Window(), aWindow.Texts().Text("Error"), aText);
}

}   // namespace

void TMainRecorder::ConnectStreamerMenu(const TStreamerMenu& aItems)
{
    mnuRunRecordStream = aItems.RecordStream;
    mnuToolsStreamer = aItems.ToolsStreamer;
    mnuToolsStreamer->setCheckable(true);
    connect(mnuRunRecordStream, &QAction::triggered, this, &TMainRecorder::MnuRunRecordStreamClick);
    connect(aItems.FileStreamer, &QAction::triggered, mnuRunRecordStream, &QAction::trigger);
    connect(mnuToolsStreamer, &QAction::triggered, this, &TMainRecorder::MnuToolsStreamerClick);
    connect(aItems.RecordSettings, &QAction::triggered, this, &TMainRecorder::MnuRecordSettingsClick);
    // The check shows whether this instance's streamer runs, looked at when the menu opens.
    if (QMenu* tools = qobject_cast<QMenu*>(mnuToolsStreamer->parent()))
        connect(tools, &QMenu::aboutToShow, this, [this] {
            bool matched = false;
            mnuToolsStreamer->setChecked(!FindStreamerWindow(StreamerInstanceId(), matched).empty());
        });
}

int TMainRecorder::StreamerInstanceId()
{
    std::error_code error;
    return FolderHash(std::filesystem::current_path(error).string());
}

void TMainRecorder::MnuRunRecordStreamClick()
{
    if (btnRecord->Down())
        return;
    // Without a streamer the recording would hold nothing but the filler for a silent stream.
    bool matched = false;
    if (!StreamerProgramFound() && FindStreamerWindow(StreamerInstanceId(), matched).empty()) {
        ShowStreamerError(window, NoStreamerProgram(window));
        return;
    }
    btnRecord->setProperty("Tag", StreamTagAbove + 1);
    btnRecord->SetDown(true);
    BtnRecordClick();
}

void TMainRecorder::MnuToolsStreamerClick()
{
    const int id = StreamerInstanceId();
    bool matched = false;
    if (const std::string running = FindStreamerWindow(id, matched); !running.empty()) {
        CloseStreamerWindow(running);
        mnuToolsStreamer->setChecked(false);
        return;
    }
    const QPoint place = StreamerPlace(window);
    TWavInpArvStreamerLinkCtrl starter;
    const bool started = starter.Connect(id, place.x(), place.y(), true, true, false, false, 0);
    mnuToolsStreamer->setChecked(started);
    if (!started)
        ShowStreamerError(window, StreamerFailure(window, starter));
}

void TMainRecorder::MnuRecordSettingsClick()
{
    StopAll();
    window.ShowSetupDialog(TDlgSetup::omRecorderPages, false, false);
}

std::unique_ptr<TArvStreamerCfg> TMainRecorder::AskStreamURL()
{
    TArvRecorderStartStreamForm dialog(&window.Window());
    dialog.SetURL(ReadLastRadioURL());
    PlaceBelowRecordButton(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    auto stream = std::make_unique<TArvStreamerCfg>();
    stream->URL = dialog.GetURL();
    WriteLastRadioURL(stream->URL);
    return stream;
}

void TMainRecorder::UseStreamerInput()
{
    auto link = std::make_unique<TWavInpArvStreamerLink>();
    TWavInpArvStreamerLinkCtrl& streamer = link->Streamer();
    const QPoint place = StreamerPlace(window);
    streamer.Connect(StreamerInstanceId(), place.x(), place.y(), streamerCfg->Visible, true, streamerCfg->CloseOnExit,
                     streamerCfg->Remote, streamerCfg->LeadSeconds);
    if (!streamerCfg->URL.empty())
        streamer.SendURL(streamerCfg->URL);
    streamer.SendRun();
    SetInput(std::move(link));
    ShowStreamerNotice();
}

void TMainRecorder::ShowStreamerNotice()
{
    // Without its streamer the recording runs on in near-silence while the streamer is looked
    // for again every few seconds; the status line says why it is silent for as long as it is.
    const auto* link = dynamic_cast<const TWavInpArvStreamerLink*>(input.get());
    if (streamerCfg && link && !link->Streamer().Active())
        window.SetStatusText(5, StreamerFailure(window, link->Streamer()));
}

void TMainRecorder::EndStreamerInput()
{
    if (!streamerCfg)
        return;
    if (auto* link = dynamic_cast<TWavInpArvStreamerLink*>(input.get())) {
        link->Streamer().Disconnect();
        SetInput(TWavIOFactory::CreateInput(TWavIOFactoryType(cfg.DriverMode)));
    }
    streamerCfg.reset();
}
