// Record-level monitoring: the input's level in a panel below the record-level button while
// nothing records, the monitoring loop switched on there, the recorder filters' panel, and the
// notice shown while the settings are written.
#include "mainwindow/MainRecorder.h"

#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "controls/VclxToolBarButton.h"
#include "devices/RecordEngine.h"
#include "devices/WavInp.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "foundation/ArvCfgRecord.h"
#include "recorder/ArvRecorderWizard.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "recorder/ArvPlayBackLoopSelect.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int MonitorMeterLength = 220;

// The panel is a child of aArea but joins no layout, so it floats over the area's content. Whoever
// shows it has to size, move and raise it first. The filled background keeps the widgets beneath
// from showing through, and aArea deletes it as its Qt parent.
QWidget* FloatingPanel(QWidget* aArea, const char* aName)
{
    auto* panel = new QFrame(aArea);
    panel->setObjectName(aName);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->hide();
    return panel;
}

}   // namespace

bool TMainRecorder::IsMonitoring() const { return engine->Monitoring(); }

// Has to run before monitoring can be switched on, because the handlers below use these widgets
// without checking for null. aMeter belongs to the caller and is only kept here so that it can be
// reset when monitoring stops.
void TMainRecorder::BuildPanels(QWidget* aArea, TVclxAudioLevelVolumePanel* aMeter)
{
    masterMeter = aMeter;
    recordLevelPanel = FloatingPanel(aArea, "RecordLevelPanel");
    auto* levelColumn = new QVBoxLayout(recordLevelPanel);
    recordLevelMeter = new TVclxAudioLevelVolumePanel(recordLevelPanel);
    recordLevelMeter->setObjectName("RecordLevelMeter");
    recordLevelMeter->SetOrientation(TVclxAudioLevelOrientation::aloHorizontal);
    recordLevelMeter->setMinimumSize(MonitorMeterLength, 36);
    levelColumn->addWidget(recordLevelMeter);
    auto* levelRow = new QHBoxLayout;
    cbLoopRecordLevel = new QCheckBox("#cbLoopRecordLevel", recordLevelPanel);
    cbLoopRecordLevel->setObjectName("cbLoopRecordLevel");
    auto* close = new QPushButton("#BtnAudioRecordLevelClose", recordLevelPanel);
    close->setObjectName("BtnAudioRecordLevelClose");
    levelRow->addWidget(cbLoopRecordLevel);
    levelRow->addStretch();
    levelRow->addWidget(close);
    levelColumn->addLayout(levelRow);
    connect(cbLoopRecordLevel, &QCheckBox::clicked, this, &TMainRecorder::cbLoopRecordLevelClick);
    connect(close, &QPushButton::clicked, this, [this] {
        recordLevelPanel->hide();
        // The click handler reads the button's state to choose between start and stop, so the
        // button is released first. Left down, it would make the handler start monitoring again.
        btnRecordLevel->SetDown(false);
        BtnRecordLevelClick();
    });

    recordFiltersPanel = FloatingPanel(aArea, "RecordFiltersPanel");
    auto* filterRow = new QHBoxLayout(recordFiltersPanel);
    for (int slot = 0; slot < TRecordFilters::SlotCount; ++slot) {
        auto* button = new QPushButton(recordFiltersPanel);
        // Object names count from 1 while slots count from 0: slot 0 becomes BtnRecordFilter1.
        button->setObjectName(QString("BtnRecordFilter%1").arg(slot + 1));
        filterRow->addWidget(button);
        btnRecordFilters.at(size_t(slot)) = button;
        connect(button, &QPushButton::clicked, this, [this, slot] { BtnRecordFilterClick(slot); });
    }
    auto* closeFilters = new QPushButton("#BtnRecordFiltersClose", recordFiltersPanel);
    closeFilters->setObjectName("BtnRecordFiltersClose");
    filterRow->addWidget(closeFilters);
    // Closing only hides the panel. The filters stay in the monitored signal until monitoring
    // stops.
    connect(closeFilters, &QPushButton::clicked, recordFiltersPanel, &QWidget::hide);

    saveCfgInfoPanel = new QLabel("#SaveCfgInfo", aArea);
    saveCfgInfoPanel->setObjectName("SaveCfgInfoPanel");
    saveCfgInfoPanel->setFrameShape(QFrame::Panel);
    saveCfgInfoPanel->setAutoFillBackground(true);
    saveCfgInfoPanel->hide();
}

// The button's state is the request: down starts monitoring, up stops it. A failed start releases
// the button again and undoes the filters, the loop and the priority that were set up for it.
void TMainRecorder::BtnRecordLevelClick()
{
    if (btnRecordLevel->Down()) {
        playback.StopAll();
        if (recorderWizard)
            recorderWizard->StopPlaybackLoop();
        playback.ApplyPriority(cfg.PriorityAudio);
        // The filters are made before StartMonitoring, which hooks them into the engine only if
        // some exist by then.
        CreateRecordFilters(cfg.Frequency, cfg.Stereo);
        const bool loop = cfg.RecorderPlaybackLoop && CheckPlaybackLoopDevice(false, false);
        std::string why;
        const bool started = StartMonitoring(loop, why);
        btnRecordLevel->SetDown(started);
        if (!started) {
            recordFilters.Free();
            StopPlaybackLoop();
            playback.ApplyPriority(cfg.Priority);
            ShowError(window.Texts().Text("ErrRecordingDeviceStart") + "\n\n" + QString::fromStdString(why));
        } else {
            FollowInput(true);
            ShowRecordLevelPanel(true);
            // Shows whether the loop passed its device check, which can differ from the setting.
            // setChecked does not emit clicked, so cbLoopRecordLevelClick does not run from here.
            cbLoopRecordLevel->setChecked(loop);
            if (recordFilters.Any())
                ShowRecordFiltersPanel();
        }
    } else {
        // The engine stops before the filters and the loop go, since it was started with a
        // callback into the one and a plain pointer to the other.
        engine->StopMonitor();
        masterMeter->Reset();
        recordFiltersPanel->hide();
        recordFilters.Free();
        StopPlaybackLoop();
        playback.ApplyPriority(cfg.Priority);
        FollowInput(false);
        ShowRecordLevelPanel(false);
    }
    window.UpdateControlStates(true);
    window.UpdateInfoTexts();
    if (recorderWizard)
        recorderWizard->SetMonitoring(IsMonitoring());
}

void TMainRecorder::SetRecordLevel(bool aOn)
{
    // Without this return, asking for a state already reached would run the whole start or stop
    // sequence a second time.
    if (btnRecordLevel->Down() == aOn)
        return;
    btnRecordLevel->SetDown(aOn);
    BtnRecordLevelClick();
}

// Starts the engine with the current settings. On false, aWhy holds the reason and the caller
// cleans up, as the filters and a loop started here are left in place.
bool TMainRecorder::StartMonitoring(bool aLoop, std::string& aWhy)
{
    if (!input) {
        aWhy = window.Texts().Text("ErrNoRecordingDevice").toStdString();
        return false;
    }
    TRecordEngine::TMonitorSettings settings;
    settings.Rate = cfg.Frequency;
    settings.Stereo = cfg.Stereo;
    settings.Bits = cfg.Bits;
    settings.Device = cfg.RecorderDevice;
    settings.PeekFrames = PeekFrames();
    if (recordFilters.Any())
        settings.Filters = [this](std::span<TStereoSample> aFrames, std::string& aFilterWhy) {
            // Process has to be given a span for the frames it keeps, but monitoring makes no use
            // of it; only success or failure goes back to the engine.
            std::span<TStereoSample> kept;
            return recordFilters.Process(aFrames, kept, aFilterWhy);
        };
    // A loop left from an earlier start is ended first. If the new one does not start,
    // settings.Loop stays unset and monitoring still goes ahead without it.
    StopPlaybackLoop();
    if (aLoop && StartPlaybackLoop(cfg.Frequency, cfg.Stereo ? 2 : 1))
        settings.Loop = playbackLoop.get();
    return engine->StartMonitor(*input, settings, aWhy);
}

void TMainRecorder::ShowRecordLevelPanel(bool aShow)
{
    recordLevelMeter->Reset();
    if (!aShow) {
        recordLevelPanel->hide();
        return;
    }
    recordLevelPanel->adjustSize();
    // The button and the panel may have different parents, so the position goes through global
    // coordinates. The panel lines up with the button's left edge at the top of its parent; a
    // button at x = -30 there gives 0, not a panel cut off on the left.
    const QPoint at = recordLevelPanel->parentWidget()->mapFromGlobal(btnRecordLevel->mapToGlobal(QPoint(0, 0)));
    recordLevelPanel->move(std::max(0, at.x()), 0);
    recordLevelPanel->show();
    recordLevelPanel->raise();
}

void TMainRecorder::ShowRecordFiltersPanel()
{
    for (int slot = 0; slot < TRecordFilters::SlotCount; ++slot) {
        QPushButton* button = btnRecordFilters.at(size_t(slot));
        const bool exists = recordFilters.Filter(slot) != nullptr;
        // A slot without a filter keeps its place as a blank, disabled button. The texts are set
        // before adjustSize because they decide the panel's width.
        button->setText(exists ? QString::fromStdString(cfg.Filter.at(size_t(slot))) : QString());
        button->setEnabled(exists);
    }
    recordFiltersPanel->adjustSize();
    recordFiltersPanel->move(10, 0);
    recordFiltersPanel->show();
    recordFiltersPanel->raise();
}

void TMainRecorder::cbLoopRecordLevelClick()
{
    cfg.RecorderPlaybackLoop = cbLoopRecordLevel->isChecked();
    if (cbLoopRecordLevel->isChecked()) {
        TSelectPlaybackLoopDeviceForm choice(&window.Window(), &cfg);
        choice.PlaceBelow(cbLoopRecordLevel);
        choice.LoadSelection();
        // Cancelling the choice skips the device check. Either way of failing clears both the box
        // and the setting, so the restart below runs without a loop.
        if (choice.exec() != QDialog::Accepted || !CheckPlaybackLoopDevice(true, true)) {
            cbLoopRecordLevel->setChecked(false);
            cfg.RecorderPlaybackLoop = false;
        }
    }
    // The engine takes its loop with a start: monitoring starts again with or without it.
    if (IsMonitoring()) {
        engine->StopMonitor();
        std::string why;
        // The filters made when the button went down are still there and are hooked in again, as
        // only BtnRecordLevelClick frees them.
        if (!StartMonitoring(cfg.RecorderPlaybackLoop, why)) {
            // Monitoring is already off at this point. Releasing the button and running its
            // handler takes the stop branch, which frees the filters, restores the priority and
            // hides the panels before the error is shown.
            btnRecordLevel->SetDown(false);
            BtnRecordLevelClick();
            ShowError(window.Texts().Text("ErrRecordingDeviceStart") + "\n\n" + QString::fromStdString(why));
        }
    }
    SaveConfigWithNotice(false);
}

void TMainRecorder::BtnRecordFilterClick(int aSlot) { recordFilters.ShowSetup(aSlot, &window.Window()); }

void TMainRecorder::SaveConfigWithNotice(bool aShow)
{
    if (aShow) {
        saveCfgInfoPanel->adjustSize();
        saveCfgInfoPanel->move(10, 10);
        saveCfgInfoPanel->show();
        saveCfgInfoPanel->raise();
        // Saving runs on this thread and holds up the event loop, so the notice is painted now or
        // not at all. Other pending events are handled here too, before the settings are written.
        QApplication::processEvents();
    }
    SaveConfigReported(&window.Window(), cfg);
    saveCfgInfoPanel->hide();
}
