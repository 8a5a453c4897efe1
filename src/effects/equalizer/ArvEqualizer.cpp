/*
 * Runs the equalizer window around one set of settings, cfg. Handlers of the controls change cfg
 * and end in Changed or PointsChanged, which redraw the curve and, once a load has finished, call
 * Apply to update the window's own engine and post cfg to the live side. A load goes the other
 * way, from a reader into cfg and through ShowSettings into the controls, with the handlers kept
 * quiet. The first show queues Start, which fills the preset list and loads the settings. The last
 * function asks before playback with a large filter size.
 */
#include "effects/equalizer/ArvEqualizer.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "effects/equalizer/ArvEqualizerMixer.h"
#include "effects/equalizer/EqualizerPresets.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int VolumeDelayMs = 500;
constexpr int AlarmIntervalMs = 200;
// 3000 / 200 gives 15 ticks, so an alarm blinks for about three seconds.
constexpr int AlarmTicks = 3000 / AlarmIntervalMs;
constexpr int ModeSizeSteps = 3;
constexpr int MaxListed = 25;
// The convolution and the transform sizes above which playback asks first.
constexpr int HeavyConvolution = 1024, HeavyTransform = 16384;

TVclxButton* Button(QWidget* aParent, const char* aName, const char* aCaption, const char* aHint = nullptr)
{
    auto* button = new TVclxButton(aParent);
    button->setObjectName(aName);
    button->setText(aCaption);
    if (aHint)
        button->setToolTip(aHint);
    return button;
}

QSpinBox* UpDown(QWidget* aParent, const char* aName, const char* aHint, int aLow, int aHigh, int aStep)
{
    auto* upDown = new QSpinBox(aParent);
    upDown->setObjectName(aName);
    upDown->setToolTip(aHint);
    upDown->setRange(aLow, aHigh);
    upDown->setSingleStep(aStep);
    return upDown;
}

}   // namespace

// Builds all controls first and connects their signals last, so setting up ranges and lists runs
// no handler. For example, setRange moves RangeUpDown from 0 to 10, which would otherwise count as
// a change by the user and be applied.
TEqualizerForm::TEqualizerForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool), TEqualizerPresetCommands(static_cast<QWidget&>(*this)), presets(EqualizerPresets())
{
    setObjectName("EqualizerForm");
    setWindowTitle("#Caption");
    // The points have to be laid out before the engine and the mixer are given cfg.
    SetEqualizerPointCount(cfg, cfg.NumSlider, sampleRate);
    engine.SetCfg(cfg);

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);
    SliderPanel = new QWidget(this);
    SliderPanel->setObjectName("SliderPanel");
    auto* sliderLayout = new QVBoxLayout(SliderPanel);
    sliderLayout->setContentsMargins(0, 0, 0, 0);
    Mixer = new TEqualizerMixer(SliderPanel, cfg, engine);
    sliderLayout->addWidget(Mixer);
    top->addWidget(SliderPanel, 1);

    auto* volumeColumn = new QVBoxLayout;
    top->addLayout(volumeColumn);
    VolumeTrackBar = new QSlider(Qt::Vertical, this);
    VolumeTrackBar->setObjectName("VolumeTrackBar");
    VolumeTrackBar->setRange(-20, 20);
    VolumeTrackBar->setPageStep(5);
    VolumeTrackBar->setTickInterval(5);
    VolumeTrackBar->setTickPosition(QSlider::TicksBothSides);
    volumeColumn->addWidget(VolumeTrackBar, 1, Qt::AlignHCenter);
    VolumeTrackBarLabel = new QLabel("0dB", this);
    VolumeTrackBarLabel->setObjectName("VolumeTrackBarLabel");
    volumeColumn->addWidget(VolumeTrackBarLabel, 0, Qt::AlignHCenter);
    LevelAlarmPanel = new QWidget(this);
    LevelAlarmPanel->setObjectName("LevelAlarmPanel");
    LevelAlarmPanel->setFixedSize(24, 24);
    LevelAlarmImage = new QLabel(LevelAlarmPanel);
    LevelAlarmImage->setObjectName("LevelAlarmImage");
    LevelAlarmImage->setGeometry(0, 0, 24, 24);
    LevelAlarmImage->setStyleSheet("background: red; border-radius: 12px;");
    LevelAlarmImage->hide();
    LevelAlarmPanel->hide();
    volumeColumn->addWidget(LevelAlarmPanel, 0, Qt::AlignHCenter);

    auto* controls = new QHBoxLayout;
    outer->addLayout(controls);
    auto* view = new QGridLayout;
    controls->addLayout(view);
    BtnZoomIn = Button(this, "BtnZoomIn", "+", "#HintZoomIn");
    BtnZoomOut = Button(this, "BtnZoomOut", "-", "#HintZoomOut");
    RangeUpDown = UpDown(this, "RangeUpDown", "#HintRangeUpDown", 10, 100, 5);
    NumSliderUpDown = UpDown(this, "NumSliderUpDown", "#HintNumSliderUpDown", 1, TEqualizerCfg::MaxPoints, 1);
    view->addWidget(BtnZoomIn, 0, 0);
    view->addWidget(BtnZoomOut, 0, 1);
    view->addWidget(RangeUpDown, 1, 0);
    view->addWidget(NumSliderUpDown, 1, 1);

    // From here to the end of the constructor this name means the group box and hides the member
    // that holds the preset names.
    auto* presets = new QGroupBox("#Presets", this);
    presets->setObjectName("PresetPanel");
    auto* presetLayout = new QGridLayout(presets);
    cboxPreset = new QComboBox(presets);
    cboxPreset->setObjectName("cboxPreset");
    cboxPreset->setMaxVisibleItems(MaxListed);
    cboxPreset->setMinimumContentsLength(18);
    BtnSave = Button(presets, "BtnSave", "#Save", "#HintBtnSave");
    BtnDelete = Button(presets, "BtnDelete", "#Delete", "#HintBtnDelete");
    BtnDefault = Button(presets, "BtnDefault", "#Default");
    presetLayout->addWidget(cboxPreset, 0, 0, 1, 3);
    presetLayout->addWidget(BtnSave, 1, 0);
    presetLayout->addWidget(BtnDelete, 1, 1);
    presetLayout->addWidget(BtnDefault, 1, 2);
    controls->addWidget(presets);

    auto* size = new QGroupBox("#FFTsize", this);
    size->setObjectName("FFTSizePanel");
    auto* sizeLayout = new QGridLayout(size);
    coboxFFTSize = new QComboBox(size);
    coboxFFTSize->setObjectName("coboxFFTSize");
    // Entry i stands for 2^(EqualizerMinBits + i). ShowSettings, coboxFFTSizeChange and ModeClick
    // convert between index and Bits on that basis, so the list must stay without gaps and in
    // rising order.
    for (int bits = EqualizerMinBits; bits <= EqualizerMaxBits; ++bits)
        coboxFFTSize->addItem(QString::number(1 << bits));
    coboxFFTSize->setMaxVisibleItems(10);
    BtnReset = Button(size, "BtnReset", "#Reset");
    BtnMin = Button(size, "BtnMin", "&Min");
    BtnMax = Button(size, "BtnMax", "Ma&x");
    BtnModeFaltung = Button(size, "BtnModeFaltung", "#Faltung");
    BtnModeFFT = Button(size, "BtnModeFFT", "#FFT");
    for (TVclxButton* mode : {BtnModeFaltung, BtnModeFFT})
        mode->setCheckable(true);
    sizeLayout->addWidget(coboxFFTSize, 0, 0, 1, 2);
    sizeLayout->addWidget(BtnModeFaltung, 0, 2);
    sizeLayout->addWidget(BtnModeFFT, 0, 3);
    sizeLayout->addWidget(BtnReset, 1, 0);
    sizeLayout->addWidget(BtnMin, 1, 1);
    sizeLayout->addWidget(BtnMax, 1, 2);
    controls->addWidget(size);

    auto* closing = new QVBoxLayout;
    controls->addLayout(closing);
    BtnOk = Button(this, "BtnOk", "#Ok");
    BtnCancel = Button(this, "BtnCancel", "#Cancel");
    BtnMinimize = Button(this, "BtnMinimize", "#Minimize");
    BtnMinimize->hide();
    closing->addWidget(BtnOk);
    closing->addWidget(BtnCancel);
    closing->addWidget(BtnMinimize);

    VolumeTrackBarChangeTimer = new QTimer(this);
    VolumeTrackBarChangeTimer->setObjectName("VolumeTrackBarChangeTimer");
    VolumeTrackBarChangeTimer->setInterval(VolumeDelayMs);
    LevelAlarmTimer = new QTimer(this);
    LevelAlarmTimer->setObjectName("LevelAlarmTimer");
    LevelAlarmTimer->setInterval(AlarmIntervalMs);
    ReportTimer = new QTimer(this);
    ReportTimer->setObjectName("ReportTimer");
    ReportTimer->setInterval(AlarmIntervalMs);

    // Made after the controls, so that the window's captions and hints are all in place for it.
    texts = new TTxtRscAdapter(this, EqualizerTextsFile);
    resize(720, 420);

    Mixer->OnChange = [this] { PointsChanged(); };
    // Deselect comes first, so the settings posted at the end of a drag no longer carry the name
    // of the preset they were changed from.
    Mixer->OnMouseUp = [this](Qt::MouseButton) {
        Deselect();
        PointsChanged();
    };
    // The activated signal comes only from a choice by the user. Code that sets the index itself
    // loads nothing, and has to call cboxPresetChange when it wants the preset loaded.
    connect(cboxPreset, &QComboBox::activated, this, &TEqualizerForm::cboxPresetChange);
    connect(RangeUpDown, &QSpinBox::valueChanged, this, &TEqualizerForm::RangeUpDownClick);
    connect(NumSliderUpDown, &QSpinBox::valueChanged, this, &TEqualizerForm::NumSliderUpDownClick);
    connect(coboxFFTSize, &QComboBox::currentIndexChanged, this, &TEqualizerForm::coboxFFTSizeChange);
    connect(BtnModeFaltung, &QPushButton::clicked, this, [this] { ModeClick(0); });
    connect(BtnModeFFT, &QPushButton::clicked, this, [this] { ModeClick(1); });
    connect(BtnReset, &QPushButton::clicked, this, &TEqualizerForm::BtnResetClick);
    connect(BtnMin, &QPushButton::clicked, this, [this] { SetAllGains(-cfg.Range); });
    connect(BtnMax, &QPushButton::clicked, this, [this] { SetAllGains(cfg.Range); });
    connect(BtnZoomIn, &QPushButton::clicked, this, [this] { Mixer->SetZoom(Mixer->Zoom() + 1); });
    connect(BtnZoomOut, &QPushButton::clicked, this, [this] { Mixer->SetZoom(Mixer->Zoom() - 1); });
    connect(VolumeTrackBar, &QSlider::valueChanged, this, &TEqualizerForm::VolumeTrackBarChange);
    connect(VolumeTrackBarChangeTimer, &QTimer::timeout, this, &TEqualizerForm::VolumeTrackBarChangeTimerTimer);
    connect(LevelAlarmTimer, &QTimer::timeout, this, &TEqualizerForm::LevelAlarmTimerTimer);
    connect(ReportTimer, &QTimer::timeout, this, &TEqualizerForm::FollowReport);
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveAsked(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { DeleteAsked(); });
    connect(BtnDefault, &QPushButton::clicked, this, [this] { LoadDefaults(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { AcceptSettings(); });
    connect(BtnCancel, &QPushButton::clicked, this, &TEqualizerForm::close);
    connect(BtnMinimize, &QPushButton::clicked, this, &TEqualizerForm::MinimizeNotify);
}

TEqualizerForm::~TEqualizerForm() = default;

QString TEqualizerForm::Text(const char* aKey) const { return texts->Text(aKey); }

// A rate of zero or below, or the one already set, changes nothing. The rate reaches only the
// mixer and the window's own engine; nothing is posted, as the live side is where a reported rate
// comes from.
void TEqualizerForm::SetSampleRate(int aRate)
{
    if (aRate == sampleRate || aRate <= 0)
        return;
    sampleRate = aRate;
    Mixer->SetFrequency(aRate);
    engine.SetSampleRate(aRate);
    Mixer->Repaint();
}

void TEqualizerForm::SetStereo(bool aStereo) { engine.SetStereo(aStereo); }

// Takes the rate over at once instead of waiting for the first tick of the timer. The report is
// shared, so it stays alive as long as the window holds it.
void TEqualizerForm::ShowReportOf(std::shared_ptr<TEqualizerLiveReport> aReport)
{
    report = std::move(aReport);
    FollowReportedRate();
    ReportTimer->start();
}

void TEqualizerForm::FollowReportedRate()
{
    if (report)
        SetSampleRate(report->SampleRate.load(std::memory_order_relaxed));
}

// Runs on every tick of ReportTimer. The exchange reads and clears the flag in one step, so an
// overload noted in between is not lost, and it stands before the visibility test so that a hidden
// window clears the flag too.
void TEqualizerForm::FollowReport()
{
    if (!report)
        return;
    FollowReportedRate();
    // What went above full scale while the window was hidden is not shown later.
    if (report->Over.exchange(false, std::memory_order_relaxed) && isVisible()) {
        // Counting from zero again gives a new overload its full 15 ticks, even while an earlier
        // alarm is still blinking.
        alarmTicks = 0;
        LevelAlarmTimer->start();
    }
}

// Takes over settings that are already live, so it does not call Apply and posts nothing back. The
// restart count is taken along, so the next Apply counts on from the live value and not from the
// window's old one.
void TEqualizerForm::ShowLiveSettings(const TEqualizerLiveSettings& aSettings)
{
    cfg = aSettings.Settings;
    restarts = aSettings.Restarts;
    ShowSettings(Mixer->Zoom(), Mixer->ScrollPosition());
    engine.SetCfg(cfg);
    Mixer->Repaint();
}

// A change of points or volume updates the engine in place, while any other change sets the whole
// configuration and raises the count. With restarts at 4, moving a slider posts cfg with 4, and
// choosing another size posts it with 5, so the receiver can tell the two apart.
void TEqualizerForm::Apply(bool aRestart)
{
    if (aRestart) {
        engine.SetCfg(cfg);
        ++restarts;
    } else {
        engine.SetPoints(cfg);
    }
    PostLive({cfg, restarts});
}

// Brings the controls in line with cfg without running their handlers, which would drop the preset
// name and apply the settings again. The signals are blocked, so the volume label has to be
// written here as well.
void TEqualizerForm::ShowSettings(int aZoom, int aScroll)
{
    quiet = true;
    {
        const QSignalBlocker b1(VolumeTrackBar), b2(RangeUpDown), b3(NumSliderUpDown), b4(coboxFFTSize);
        VolumeTrackBar->setValue(cfg.Volume);
        VolumeTrackBarLabel->setText(QString::number(cfg.Volume) + "dB");
        RangeUpDown->setValue(cfg.Range);
        NumSliderUpDown->setValue(cfg.NumSlider);
        coboxFFTSize->setCurrentIndex(cfg.Bits - EqualizerMinBits);
    }
    BtnModeFaltung->setChecked(cfg.Mode == 0);
    BtnModeFFT->setChecked(cfg.Mode != 0);
    Mixer->SetZoom(aZoom);
    Mixer->SetScrollPosition(aScroll);
    quiet = false;
}

// Replaces cfg with a stored preset, the current settings (empty name) or the defaults, then shows
// and applies it. It leaves active false, so a caller that wants editing to go on must set it
// again, as Start and cboxPresetChange do.
void TEqualizerForm::LoadPreset(const std::string& aName, bool aDefaults)
{
    // The load takes sampleRate, so the live rate has to be fetched before it.
    FollowReportedRate();
    ready = false;
    active = false;
    const TIniContents empty;
    // A reader without any entries: with aDefaults set, nothing from the settings file can get
    // into the result.
    const TIniContentsReader defaults(empty, "defaults");
    const TIniFile file(ConfigFileName());
    const TCustomIniReader& ini = aDefaults ? static_cast<const TCustomIniReader&>(defaults) : file;
    const TEqualizerLoad load = LoadEqualizerSettings(ini, aName, presets.BuiltInNames(), sampleRate);
    cfg = load.Settings.Cfg;
    ShowSettings(load.Settings.Zoom, load.Settings.Scroll);
    // Built-in presets stand in the list under their framed names, the user's own under their
    // plain ones. An empty name that gives no built-in preset leaves the box and presetName as
    // they are.
    if (load.BuiltIn >= 0) {
        cboxPreset->setCurrentIndex(
            cboxPreset->findText(QString::fromStdString(FramedEqualizerPresetName(cfg.Preset))));
        presetName.clear();
    } else if (!TrimEqualizerPresetName(aName).empty()) {
        cboxPreset->setCurrentIndex(cboxPreset->findText(QString::fromStdString(cfg.Preset)));
        presetName = cfg.Preset;
    }
    BtnDelete->setEnabled(!cboxPreset->currentText().isEmpty());
    ready = true;
    Apply(true);
    Mixer->Repaint();
}

// Writes nothing and returns false while the window is not active. An empty name stores the
// current settings, with the name shown in the box as their preset. Otherwise the result is that
// of writing the file, so false also stands for a failed write.
bool TEqualizerForm::SavePreset(const std::string& aName)
{
    if (!active)
        return false;
    const std::string name = TrimEqualizerPresetName(aName);
    cfg.Preset = name.empty() ? GetPresetName() : name;
    TCacheIniFile ini(ConfigFileName());
    WriteEqualizerSettings(ini, name, {cfg, Mixer->Zoom(), Mixer->ScrollPosition()});
    return ini.UpdateFile();
}

std::string TEqualizerForm::GetPresetName() const
{
    return TrimEqualizerPresetName(cboxPreset->currentText().toStdString());
}

// Ends with no entry selected, since a combo box selects the first item added to an empty list by
// itself.
void TEqualizerForm::FillPresetList()
{
    const QSignalBlocker quietList(cboxPreset);
    cboxPreset->clear();
    for (const std::string& name : presets.ListedNames())
        cboxPreset->addItem(QString::fromStdString(name));
    cboxPreset->setCurrentIndex(-1);
}

void TEqualizerForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // An overload noted before the window came up must not set off the alarm now.
    if (report)
        report->Over.store(false, std::memory_order_relaxed);
    if (initialised)
        return;
    // Set before the queued call runs, so hiding and showing the window in the meantime does not
    // queue a second start.
    initialised = true;
    // The start-up runs once the window is up, after whatever its opener set.
    QMetaObject::invokeMethod(
        this, [this] { Start(1); }, Qt::QueuedConnection);
}

void TEqualizerForm::Start(int aShowEditor)
{
    BtnMinimize->setVisible(MinimizeAssigned());
    // The list must be filled before the load, which looks the preset up in it to select it.
    FillPresetList();
    LoadPreset(presetToLoad, false);
    if (aShowEditor != 0) {
        Mixer->show();
        // Only now, because LoadPreset has just cleared it.
        active = true;
    }
    QMetaObject::invokeMethod(this, &TEqualizerForm::SelectStartPreset, Qt::QueuedConnection);
}

// Looks for the framed name first, so a built-in preset wins over one of the user's with the same
// name. A hit is loaded again through cboxPresetChange; without one the settings loaded by Start
// stay and the box shows nothing.
void TEqualizerForm::SelectStartPreset()
{
    int index = cboxPreset->findText(QString::fromStdString(FramedEqualizerPresetName(cfg.Preset)));
    if (index < 0 && !cfg.Preset.empty())
        index = cboxPreset->findText(QString::fromStdString(cfg.Preset));
    cboxPreset->setCurrentIndex(index);
    if (index >= 0)
        cboxPresetChange();
    BtnDelete->setEnabled(index >= 0);
}

// Marks the settings as no longer those of a preset. While the window is not active it does
// nothing, so the preset name survives changes made during a load.
void TEqualizerForm::Deselect()
{
    if (!active)
        return;
    cboxPreset->setCurrentIndex(-1);
    cfg.Preset.clear();
    BtnDelete->setEnabled(false);
}

// For range, point count, size and mode, which need the engine set up anew. Gains and volume go
// through PointsChanged, which spares the restart.
void TEqualizerForm::Changed()
{
    if (ready)
        Apply(true);
    Mixer->Repaint();
}

void TEqualizerForm::PointsChanged()
{
    if (ready)
        Apply(false);
    Mixer->Repaint();
}

// LoadPreset clears active, so the earlier value is put back; a choice made by code during
// start-up therefore does not switch editing on or off.
void TEqualizerForm::cboxPresetChange()
{
    const std::string text = GetPresetName();
    if (text.empty())
        return;
    const bool wasActive = active;
    LoadPreset(text, false);
    active = wasActive;
}

void TEqualizerForm::RangeUpDownClick()
{
    if (quiet)
        return;
    Deselect();
    cfg.Range = RangeUpDown->value();
    // Narrowing pulls outlying gains in: with the range going from 20 to 10, a gain of -15 becomes
    // -10 and one of 4 stays. Widening changes none, and the old values do not come back.
    for (TEqualizerPoint& point : cfg.Sliders)
        point.Gain = std::clamp(point.Gain, -cfg.Range, cfg.Range);
    Changed();
}

void TEqualizerForm::NumSliderUpDownClick()
{
    if (quiet)
        return;
    Deselect();
    SetEqualizerPointCount(cfg, NumSliderUpDown->value(), sampleRate);
    Changed();
}

void TEqualizerForm::coboxFFTSizeChange()
{
    if (quiet)
        return;
    // Unlike the range and the point count, another size keeps the preset selected.
    cfg.Bits = coboxFFTSize->currentIndex() + EqualizerMinBits;
    Changed();
}

void TEqualizerForm::ModeClick(int aMode)
{
    // The buttons are checkable, so a click has already toggled the one pressed. Both are set
    // before the early return, or a click on the mode in use would leave it unchecked.
    BtnModeFaltung->setChecked(aMode == 0);
    BtnModeFFT->setChecked(aMode != 0);
    if (aMode == cfg.Mode)
        return;
    cfg.Mode = aMode;
    // The same resolution in frequency: convolution's 2^Bits taps see half the curve of a
    // transform's 2^Bits points, so the size moves by three entries (a factor of 8).
    const int step = aMode == 0 ? -ModeSizeSteps : ModeSizeSteps;
    // The clamp can lose the way back: from entry 2, switching to convolution gives -1, held to 0,
    // and switching to the transform again gives entry 3.
    const int index = std::clamp(coboxFFTSize->currentIndex() + step, 0, coboxFFTSize->count() - 1);
    {
        // The size handler would apply the new mode with a restart of its own. With it blocked,
        // cfg.Bits is set by hand below and a single Changed posts mode and size together.
        const QSignalBlocker quietSize(coboxFFTSize);
        coboxFFTSize->setCurrentIndex(index);
    }
    cfg.Bits = index + EqualizerMinBits;
    Changed();
    ModeChangeNotify();
}

void TEqualizerForm::SetAllGains(int aGain)
{
    Deselect();
    for (TEqualizerPoint& point : cfg.Sliders)
        point.Gain = aGain;
    PointsChanged();
}

// Volume and gains are both put into cfg before SetAllGains applies them, so they go out in one
// post. The slider is blocked, as its handler would start the delay timer for a volume already
// set.
void TEqualizerForm::BtnResetClick()
{
    Deselect();
    cfg.Volume = 0;
    {
        const QSignalBlocker quietBar(VolumeTrackBar);
        VolumeTrackBar->setValue(0);
        VolumeTrackBarLabel->setText("0dB");
    }
    SetAllGains(0);
}

// The label follows at once, but starting the timer again puts the change itself off until the
// slider has rested for 500 ms. Moves at 0 and 300 ms are applied once, at about 800 ms.
void TEqualizerForm::VolumeTrackBarChange()
{
    VolumeTrackBarLabel->setText(QString::number(VolumeTrackBar->value()) + "dB");
    if (VolumeTrackBar->isEnabled() && active)
        VolumeTrackBarChangeTimer->start();
}

void TEqualizerForm::VolumeTrackBarChangeTimerTimer()
{
    // The timer repeats until stopped, and one slider move should be applied once.
    VolumeTrackBarChangeTimer->stop();
    cfg.Volume = VolumeTrackBar->value();
    Deselect();
    PointsChanged();
}

// Each tick switches the lamp over. The last one hides lamp and panel together, so the alarm ends
// dark whatever state the blinking had reached.
void TEqualizerForm::LevelAlarmTimerTimer()
{
    LevelAlarmImage->setVisible(!LevelAlarmImage->isVisible());
    LevelAlarmPanel->show();
    if (++alarmTicks >= AlarmTicks) {
        LevelAlarmImage->hide();
        LevelAlarmPanel->hide();
        LevelAlarmTimer->stop();
    }
}

QString TEqualizerForm::NotWritten(const std::string&) const { return Text("ErrCannotWriteSettings"); }

// A new name goes to the top of the list and must be inserted before the search that selects it.
// Setting the index does not load the preset, and need not, since its settings are the ones
// showing.
void TEqualizerForm::ShowSavedPreset(const std::string& aName, bool aAdded)
{
    if (aAdded)
        cboxPreset->insertItem(0, QString::fromStdString(aName));
    cboxPreset->setCurrentIndex(cboxPreset->findText(QString::fromStdString(aName)));
    cfg.Preset = aName;
    BtnDelete->setEnabled(true);
}

// Falls back to the first built-in preset, so the built-in list must not be empty. The load is
// called directly because setting the index does not trigger it.
void TEqualizerForm::ShowListAfterDelete()
{
    FillPresetList();
    cboxPreset->setCurrentIndex(
        cboxPreset->findText(QString::fromStdString(FramedEqualizerPresetName(presets.BuiltInNames().front()))));
    cboxPresetChange();
}

// A window that can be minimized is put aside and stays usable; otherwise the dialog ends with an
// accepted result.
void TEqualizerForm::EndAfterAccept()
{
    if (MinimizeAssigned())
        MinimizeNotify();
    else
        accept();
}

void TEqualizerForm::MinimizeNotify()
{
    if (OnMinimizeNotify)
        OnMinimizeNotify();
}

void TEqualizerForm::CloseNotify()
{
    if (OnCloseNotify)
        OnCloseNotify();
}

void TEqualizerForm::ModeChangeNotify()
{
    if (OnModeChangeNotify)
        OnModeChangeNotify();
}

void TEqualizerForm::closeEvent(QCloseEvent* aEvent)
{
    // From here on SavePreset refuses to write, Deselect leaves the preset name alone and moving
    // the volume slider no longer starts its timer.
    active = false;
    QDialog::closeEvent(aEvent);
    CloseNotify();
}

// Loads the current settings right away, so cfg is filled and posted even if the window is not
// shown. The preset list is still empty at this point; the first show fills it and loads again
// through Start.
TEqualizerFormRealTime::TEqualizerFormRealTime(QWidget* aOwner) : TEqualizerForm(aOwner)
{
    setObjectName("EqualizerFormRealTime");
    LoadPreset({}, false);
}

void TEqualizerFormRealTime::ShowRealTimeAt(int aLeft, int aTop)
{
    move(aLeft, aTop);
    show();
}

void TEqualizerFormRealTime::MinimizeNotify()
{
    if (OnLiveHide)
        OnLiveHide();
}

void TEqualizerFormRealTime::CloseNotify()
{
    if (OnLiveClose)
        OnLiveClose();
}

// Reached only from a switch between convolution and transform; choosing another size posts the
// settings but does not call OnLiveChange.
void TEqualizerFormRealTime::ModeChangeNotify()
{
    if (OnLiveChange)
        OnLiveChange();
}

// Returns true without asking when no warning is wanted or the engine is not an equalizer, which
// includes a null pointer. The limits themselves still pass: in mode 0, 10 bits give 1,024 and go
// through, while 11 bits give 2,048 and ask. Any answer but Yes refuses.
bool EqualizerLoadAccepted(QWidget* aParent, const TLiveEngine* aEqualizer, bool aWarn)
{
    const auto* equalizer = dynamic_cast<const TEqualizerLiveEngine*>(aEqualizer);
    if (!aWarn || !equalizer)
        return true;
    const TEqualizerCfg& cfg = equalizer->HandOver()->Posted().Settings;
    const int size = 1 << cfg.Bits;
    const bool heavy = cfg.Mode == 0 ? size > HeavyConvolution : size > HeavyTransform;
    if (!heavy)
        return true;
    const TTxtRscAdapter texts(nullptr, EqualizerTextsFile);
    return QMessageBox::question(aParent, texts.Text("Caption"), texts.Text("WarnEqualizerBigFFT"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
