/*
 * Leads the user through three pages: choose the recording device, find the mixer line that
 * carries the signal, and set that line's level. The form does no measuring itself; scanTimer and
 * adjustTimer step a TAudioMixerWizardEngine, and the events it returns move lists, labels and
 * pages. The engine reads sound through an input that collects frames from the record engine until
 * they are pumped. The member abort is shared by the steps: buttons set it, and the next tick
 * passes it to the engine, which then ends its run. SetMixer must come before the first show,
 * which reads the mixer's title and settings.
 */
#include "mixer/AudioMixerWizard.h"

#include "controls/SettingsNotWritten.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "devices/RecordEngine.h"
#include "devices/WavIOFactory.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/BuiltInTxtRsc.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "mixer/AudioMixerElement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <cmath>
#include <vector>

namespace {

// Each row holds a key, the German text and the English text. The code asks for a key without its
// leading #, as in Text("Next").
const TBuiltInTxtRow WizardTexts[] = {
    {"#AdjustVolumeAuto", "Pegel selbst einstellen", "Set the level automatically"},
    {"#AdjustVolumeCaption", "Aufnahmepegel einstellen", "Set the recording level"},
    {"#AdjustVolumeLR", "Linken und rechten Kanal einzeln einstellen",
     "Set the left and right channel each on its own"},
    {"#AdjustVolumeManu", "Pegel von Hand einstellen", "Set the level by hand"},
    {"#AdjustVolumeText", "Der Assistent stellt jetzt den Pegel des gewählten Aufnahmekanals ein.",
     "The wizard now sets the level of the chosen recording line."},
    {"#Apply", "Übernehmen", "Apply"},
    {"#AudioMixerDestination", "Aufnahmeseite des Mixers", "Recording side of the mixer"},
    {"#AudioMixerLines", "Kanäle des Mixers", "Mixer lines"},
    {"#AudioMixerLinesActive", "Kanäle mit Signal", "Lines that carry a signal"},
    {"#AudioMixerLinesActiveManual", "Kanal mit Signal selbst wählen", "Choose the line with the signal yourself"},
    {"#AudioMixerWizard", "Mixer-Assistent", "Mixer wizard"},
    {"#Back", "Zurück", "Back"},
    {"#Cancel", "Abbrechen", "Cancel"},
    {"#Caption", "Mixer-Assistent", "Mixer wizard"},
    {"#equalsto", "entspricht", "equals"},
    {"#ErrMsgNoActiveLines",
     "Auf keinem Kanal kam ein Signal an.\nLäuft der Plattenspieler oder das Tonband,\nund ist es richtig "
     "angeschlossen?\nOhne Signal kann der Assistent nicht weitermachen.",
     "No line carried a signal.\nIs the record player or tape running,\nand is it connected the right way?\nWithout a "
     "signal the wizard cannot go on."},
    {"#ErrMsgNoMux",
     "Diese Seite des Mixers kann keinen Aufnahmekanal wählen.\nIst wirklich die Aufnahmeseite gewählt?\nDer "
     "Assistent kann nicht weitermachen.",
     "This side of the mixer cannot choose a recording line.\nIs the recording side really chosen?\nThe wizard cannot "
     "go on."},
    {"#ErrMsgNoMixerLinesAvailable",
     "Es gibt keine Aufnahmekanäle, oder keiner ist zur Benutzung gewählt.\nBitte sehen Sie in den Einstellungen des "
     "Mixers nach.",
     "There are no recording lines, or none is chosen for use.\nPlease look at the mixer's settings."},
    {"#ErrMsgOpenMixer", "Das Mixergerät lässt sich nicht öffnen.", "The mixer device does not open."},
    {"#ErrMsgWavein", "Das Aufnahmegerät lässt sich nicht öffnen.", "The recording device does not open."},
    {"#Error", "Fehler", "Error"},
    {"#Next", "Weiter", "Next"},
    {"#ManualSelection", "Kanal selbst wählen", "Choose the line yourself"},
    {"#OfMaxVolumeLevel", "des größten Pegels", "of the highest level"},
    {"#PleaseSelectAudioDevice", "Aufnahmegerät:", "Recording device:"},
    {"#PleaseWait", "Bitte warten ...", "Please wait ..."},
    {"#Reset", "Zurücksetzen", "Reset"},
    {"#Scan", "Kanäle prüfen ...", "Check the lines ..."},
    {"#DetectionLevel", "Signal ab", "Signal from"},
    {"#Scanning", "Prüfe Signal", "Checking the signal"},
    {"#SelectChannelCaption", "Aufnahmekanal finden", "Find the recording line"},
    {"#SelectChannelText", "Der Assistent sucht jetzt den Kanal des Mixers, auf dem das Signal ankommt.",
     "The wizard now looks for the mixer line that carries the signal."},
    {"#SetValue", "Ziel", "Target"},
    {"#UseAsio", "Latenzarmen Server benutzen", "Use the low-latency server"},
    {"#UseDirectX", "Sound-Server benutzen", "Use the sound server"},
    {"#UseMMSystem", "PCM-Geräte des Systems benutzen", "Use the system's PCM devices"},
    {"#Value", "Wert", "Value"},
    {"#VolumeLevel", "Pegel (dB)", "Level (dB)"},
    {"#WelcomeCaption", "Mixer-Assistent", "Mixer wizard"},
    {"#WelcomeText", "Dieser Assistent stellt den Mixer für die nächste Aufnahme ein.",
     "This wizard sets the mixer up for your next recording."},
    {"#WelcomeText2",
     "Starten Sie zuerst die Wiedergabe am Plattenspieler, Tonband oder Gerät, das am Eingang der Soundkarte "
     "(LINE-IN) hängt.",
     "First start playback on the record player, tape or device connected to the sound card's input (LINE-IN)."},
    {"#WelcomeText3", "Der Assistent stellt den Mixer dann auf dieses Signal ein.",
     "The wizard then sets the mixer up for this signal."},
    {"#WelcomeText4", "Zu jedem Mixergerät gehört ein Aufnahmegerät.",
     "Each mixer device belongs to a recording device."},
    {"#WelcomeText5", "Mit mehreren Soundkarten wählen Sie unten das passende Aufnahmegerät.",
     "With more than one sound card, choose the matching recording device below."},
};

// TickMs paces both the scan and the adjustment. DelayMs is the pause before a chosen destination
// is read and before Back turns the page, about fifty ticks, so a running step has time to see
// abort.
constexpr int TickMs = 10;
constexpr int DelayMs = 500;
constexpr int MeasureRate = 22050;

// A steady clock is used because intervals are measured with it; setting the system time must not
// stretch or shorten them.
int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The record engine's monitoring on a device of the driver kind; what it reads waits for Pump.
class TMonitorInput : public TMixerWizardInput {
public:
    TMonitorInput(TWavIOFactoryType aKind, int aDevice) : kind(aKind), deviceNr(aDevice), engine(nullptr) {}
    // Stopping comes first because the Frames handler appends to pending, and pending is destroyed
    // before the engine.
    ~TMonitorInput() override { engine.StopMonitor(); }

    bool Open() override
    {
        device = TWavIOFactory::CreateInput(kind);
        if (!device)
            return false;
        // Frames are only stored here. The engine's step takes them later through Pump, so
        // measuring happens at a moment the wizard chooses.
        QObject::connect(&engine, &TRecordEngine::Frames, &engine,
                         [this](std::span<const TStereoSample> aFrames, int64_t, bool) {
                             pending.insert(pending.end(), aFrames.begin(), aFrames.end());
                         });
        TRecordEngine::TMonitorSettings settings;
        settings.Rate = MeasureRate;
        settings.Stereo = true;
        settings.Bits = 16;
        settings.Device = deviceNr;
        // A filter that changes nothing makes the engine read every frame once, not peek.
        settings.Filters = [](std::span<TStereoSample>, std::string&) { return true; };
        std::string why;
        // The monitor is set up before the device starts, so the first frames already have a
        // taker. A failure of either gives false, and the text in why is dropped.
        return engine.StartMonitor(*device, settings, why) && device->Start();
    }

    void Pump(const std::function<void(std::span<const TStereoSample>)>& aFrames) override
    {
        // The callback gets a view of pending that ends with the call, since the buffer is emptied
        // right after. With nothing waiting it is not called at all.
        if (!pending.empty())
            aFrames(pending);
        pending.clear();
    }

private:
    TWavIOFactoryType kind;
    int deviceNr;
    // The device is declared before the engine so that it is destroyed after it; the engine
    // monitors it by reference.
    std::unique_ptr<TWavInp> device;
    TRecordEngine engine;
    std::vector<TStereoSample> pending;
};

QLabel* Caption(QWidget* aParent, const char* aName, bool aTitle = false)
{
    auto* label = new QLabel(aParent);
    label->setObjectName(aName);
    label->setWordWrap(true);
    if (aTitle) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(font.pointSize() + 2);
        label->setFont(font);
    }
    return label;
}

}   // namespace

std::unique_ptr<TMixerWizardInput> OpenMixerWizardInput(TWavIOFactoryType aKind, int aDevice)
{
    return std::make_unique<TMonitorInput>(aKind, aDevice);
}

// The pages are added in the order in which the user walks them, and Back relies on that by going
// to the current index minus one. All timers are created stopped.
TAudioMixerWizardForm::TAudioMixerWizardForm() : QWidget(nullptr), Clock(SteadyMs)
{
    setObjectName("AudioMixerWizardForm");
    resize(592, 373);
    auto* column = new QVBoxLayout(this);
    pages = new QStackedWidget(this);
    column->addWidget(pages);
    BuildWelcomePage();
    BuildSelectChannelPage();
    BuildAdjustVolumePage();
    const auto timer = [this](int aMs, bool aSingle, void (TAudioMixerWizardForm::*aTick)()) {
        auto* t = new QTimer(this);
        t->setInterval(aMs);
        t->setSingleShot(aSingle);
        connect(t, &QTimer::timeout, this, aTick);
        return t;
    };
    // Single-shot and restarted by DestinationChange, so flicking through several destinations
    // reads just the one that stays chosen for half a second.
    mixerDestinationTimer = timer(DelayMs, true, &TAudioMixerWizardForm::MixerDestinationTimerTimer);
    cancelTimer = new QTimer(this);
    cancelTimer->setInterval(DelayMs);
    cancelTimer->setSingleShot(true);
    // Second half of BtnBackClick: by now the scan or adjustment has had its ticks to end, so the
    // page can be left. The max keeps the first page from going to index -1.
    connect(cancelTimer, &QTimer::timeout, this, [this] {
        btnBack2->setEnabled(true);
        btnBack3->setEnabled(true);
        QWidget* previous = pages->widget(std::max(0, pages->currentIndex() - 1));
        pages->setCurrentWidget(previous);
        if (previous == tsWelcome)
            btnNext1->setFocus();
    });
    scanTimer = timer(TickMs, false, &TAudioMixerWizardForm::ScanTimerTimer);
    adjustTimer = timer(TickMs, false, &TAudioMixerWizardForm::AdjustTimerTimer);
    pages->setCurrentWidget(tsWelcome);
}

TAudioMixerWizardForm::~TAudioMixerWizardForm()
{
    // The strip lets go of its control before the engine puts the mixer back.
    delete strip;
    strip = nullptr;
    // SetApplied must come before reset, as the engine needs to know the user's verdict when it is
    // destroyed. The flag becomes true in BtnNext3Click alone.
    if (engine)
        engine->SetApplied(applied);
    engine.reset();
}

// The table is built for the language held at the moment of the call, so a language set by
// SetMixer counts for texts applied afterwards.
QString TAudioMixerWizardForm::Text(const char* aKey) const
{
    const TBuiltInTxtRsc table(WizardTexts, language);
    return QString::fromStdString(table.GetText(aKey));
}

// Each page builder leaves a closure in texts that labels its own widgets. New widgets with a text
// belong in the closure of their page.
void TAudioMixerWizardForm::ApplyTexts()
{
    for (const auto& apply : texts)
        apply();
}

void TAudioMixerWizardForm::BuildWelcomePage()
{
    tsWelcome = new QWidget(pages);
    tsWelcome->setObjectName("tsWelcome");
    pages->addWidget(tsWelcome);
    auto* column = new QVBoxLayout(tsWelcome);
    auto* title = Caption(tsWelcome, "Label4", true);
    welcomeLabel = Caption(tsWelcome, "WelcomeLabel");
    column->addWidget(title);
    column->addWidget(welcomeLabel);
    rbMMSystem = new QRadioButton(tsWelcome);
    rbMMSystem->setObjectName("rbMMSystem");
    rbMMSystem->setChecked(true);
    rbDirectX = new QRadioButton(tsWelcome);
    rbDirectX->setObjectName("rbDirectX");
    rbAsio = new QRadioButton(tsWelcome);
    rbAsio->setObjectName("rbAsio");
    auto* label8 = Caption(tsWelcome, "Label8");
    coboxAudioDevice = new QComboBox(tsWelcome);
    coboxAudioDevice->setObjectName("coboxAudioDevice");
    for (QWidget* w : std::initializer_list<QWidget*>{rbMMSystem, rbDirectX, rbAsio, label8, coboxAudioDevice})
        column->addWidget(w);
    column->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* btnCancel = new QPushButton(tsWelcome);
    btnCancel->setObjectName("BtnCancel");
    btnNext1 = new QPushButton(tsWelcome);
    btnNext1->setObjectName("BtnNext1");
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnNext1);
    column->addLayout(buttons);
    // The pointers are captured by value, as the closure runs long after these local variables are
    // gone; the widgets themselves live as long as the page.
    texts.push_back([=, this] {
        title->setText(Text("WelcomeCaption"));
        welcomeLabel->setText(Text("WelcomeText") + "\n\n" + Text("WelcomeText2") + "\n" + Text("WelcomeText3") +
                              "\n\n" + Text("WelcomeText4") + " " + Text("WelcomeText5"));
        rbMMSystem->setText(Text("UseMMSystem"));
        rbDirectX->setText(Text("UseDirectX"));
        rbAsio->setText(Text("UseAsio"));
        label8->setText(Text("PleaseSelectAudioDevice"));
        btnCancel->setText(Text("Cancel"));
        btnNext1->setText(Text("Next"));
    });
    // clicked is raised by the user and not by setChecked, so SetMixer can preselect a driver
    // without filling the device list; showEvent does that.
    for (QRadioButton* driver : {rbMMSystem, rbDirectX, rbAsio})
        connect(driver, &QRadioButton::clicked, this, &TAudioMixerWizardForm::FillDevices);
    connect(btnCancel, &QPushButton::clicked, this, &TAudioMixerWizardForm::BtnCancelClick);
    connect(btnNext1, &QPushButton::clicked, this, &TAudioMixerWizardForm::BtnNext1Click);
}

void TAudioMixerWizardForm::BuildSelectChannelPage()
{
    tsSelectChannel = new QWidget(pages);
    tsSelectChannel->setObjectName("tsSelectChannel");
    pages->addWidget(tsSelectChannel);
    auto* grid = new QGridLayout(tsSelectChannel);
    auto* title = Caption(tsSelectChannel, "Label5", true);
    auto* text = Caption(tsSelectChannel, "Label3");
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(text, 1, 0, 1, 3);
    auto* destinationLabel = Caption(tsSelectChannel, "DestinationLabel");
    coboxMixDestination = new QComboBox(tsSelectChannel);
    coboxMixDestination->setObjectName("coboxMixDestination");
    grid->addWidget(destinationLabel, 2, 0);
    grid->addWidget(coboxMixDestination, 3, 0);
    auto* linesLabel = Caption(tsSelectChannel, "LinesLabel");
    lbxMixerLines = new QListWidget(tsSelectChannel);
    lbxMixerLines->setObjectName("lbxMixerLines");
    grid->addWidget(linesLabel, 4, 0);
    grid->addWidget(lbxMixerLines, 5, 0);
    audioMixerLinesActiveLabel = Caption(tsSelectChannel, "AudioMixerLinesActiveLabel");
    lbxMixerLinesActive = new QListWidget(tsSelectChannel);
    lbxMixerLinesActive->setObjectName("lbxMixerLinesActive");
    grid->addWidget(audioMixerLinesActiveLabel, 4, 1);
    grid->addWidget(lbxMixerLinesActive, 5, 1);
    errorActiveLinesImage = new QLabel(tsSelectChannel);
    errorActiveLinesImage->setObjectName("ErrorActiveLinesImage");
    errorActiveLinesImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    errorActiveLinesImage->hide();
    grid->addWidget(errorActiveLinesImage, 5, 2, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    auto* detectionLabel = Caption(tsSelectChannel, "DetectionLabel");
    sedDetectionLevel = new QSpinBox(tsSelectChannel);
    sedDetectionLevel->setObjectName("sedDetectionLevel");
    sedDetectionLevel->setRange(-90, 0);
    sedDetectionLevel->setSingleStep(5);
    sedDetectionLevel->setValue(-25);
    sedDetectionLevel->setSuffix(" dB");
    cbManualSelect = new QCheckBox(tsSelectChannel);
    cbManualSelect->setObjectName("cbManualSelect");
    btnScanDestination = new QPushButton(tsSelectChannel);
    btnScanDestination->setObjectName("BtnScanDestination");
    scanPleaseWaitLabel = Caption(tsSelectChannel, "ScanPleaseWaitLabel");
    scanPleaseWaitLabel->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{detectionLabel, sedDetectionLevel, cbManualSelect,
                                                      btnScanDestination, scanPleaseWaitLabel})
        side->addWidget(w);
    side->addStretch();
    grid->addLayout(side, 2, 1, 2, 2);
    auto* buttons = new QHBoxLayout;
    btnBack2 = new QPushButton(tsSelectChannel);
    btnBack2->setObjectName("BtnBack2");
    btnNext2 = new QPushButton(tsSelectChannel);
    btnNext2->setObjectName("BtnNext2");
    buttons->addStretch();
    buttons->addWidget(btnBack2);
    buttons->addWidget(btnNext2);
    grid->addLayout(buttons, 6, 0, 1, 3);
    texts.push_back([=, this] {
        title->setText(Text("SelectChannelCaption"));
        text->setText(Text("SelectChannelText"));
        destinationLabel->setText(Text("AudioMixerDestination"));
        linesLabel->setText(Text("AudioMixerLines"));
        audioMixerLinesActiveLabel->setText(Text("AudioMixerLinesActive"));
        detectionLabel->setText(Text("DetectionLevel"));
        cbManualSelect->setText(Text("ManualSelection"));
        btnScanDestination->setText(Text("Scan"));
        scanPleaseWaitLabel->setText(Text("PleaseWait"));
        btnBack2->setText(Text("Back"));
        btnNext2->setText(Text("Next"));
    });
    // activated fires for a choice by the user but not for setCurrentIndex. BtnNext1Click
    // therefore calls DestinationChange itself after preselecting a destination.
    connect(coboxMixDestination, &QComboBox::activated, this, &TAudioMixerWizardForm::DestinationChange);
    // Takes the same delayed path as a change of destination, with scanRequested making the
    // difference: a destination picked from the list just refreshes the lines, while this also
    // starts a scan.
    connect(btnScanDestination, &QPushButton::clicked, this, [this] {
        scanRequested = true;
        DestinationChange();
    });
    connect(cbManualSelect, &QCheckBox::clicked, this, &TAudioMixerWizardForm::CbManualSelectClick);
    // In manual mode Next stays off until an entry is clicked, or until a remembered line is
    // selected for the user.
    connect(lbxMixerLinesActive, &QListWidget::itemClicked, this, [this] { btnNext2->setEnabled(true); });
    connect(btnBack2, &QPushButton::clicked, this, &TAudioMixerWizardForm::BtnBackClick);
    connect(btnNext2, &QPushButton::clicked, this, &TAudioMixerWizardForm::BtnNext2Click);
}

void TAudioMixerWizardForm::BuildAdjustVolumePage()
{
    tsAdjustVolume = new QWidget(pages);
    tsAdjustVolume->setObjectName("tsAdjustVolume");
    pages->addWidget(tsAdjustVolume);
    auto* grid = new QGridLayout(tsAdjustVolume);
    auto* title = Caption(tsAdjustVolume, "Label11", true);
    auto* text = Caption(tsAdjustVolume, "Label12");
    auto* label13 = Caption(tsAdjustVolume, "Label13");
    volumeLevelLabel = Caption(tsAdjustVolume, "VolumeLevelLabel");
    grid->addWidget(title, 0, 0, 1, 4);
    grid->addWidget(text, 1, 0, 1, 4);
    grid->addWidget(label13, 2, 0);
    grid->addWidget(volumeLevelLabel, 2, 1, 1, 3);
    audioLevelVolumePanel = new TVclxAudioLevelVolumePanel(tsAdjustVolume);
    audioLevelVolumePanel->setObjectName("AudioLevelVolumePanel");
    audioLevelVolumePanel->SetOrientation(TVclxAudioLevelOrientation::aloVertical);
    audioLevelVolumePanel->SetStereo(true);
    audioLevelVolumePanel->SetLEDSize(2);
    audioLevelVolumePanel->SetDBRange(40);
    audioLevelVolumePanel->SetDBLimitLo(-10);
    audioLevelVolumePanel->SetDBLimitHi(-1);
    audioLevelVolumePanel->SetAttack(0);
    audioLevelVolumePanel->SetDecay(1000);
    audioLevelVolumePanel->SetPeakHold(3000);
    audioLevelVolumePanel->SetPeakDecay(8000);
    audioLevelVolumePanel->setMinimumHeight(150);
    grid->addWidget(audioLevelVolumePanel, 3, 0, 3, 1);
    // The strip of the line being adjusted goes beside the meter once the page shows.
    auto* stripPlace = new QWidget(tsAdjustVolume);
    stripPlace->setObjectName("StripPlace");
    new QVBoxLayout(stripPlace);
    grid->addWidget(stripPlace, 3, 1, 3, 1);
    auto* values = new QVBoxLayout;
    dBLLabel = Caption(tsAdjustVolume, "dBLLabel");
    dBRLabel = Caption(tsAdjustVolume, "dBRLabel");
    sliderValueLLabel = Caption(tsAdjustVolume, "SliderValueLLabel");
    sliderValueRLabel = Caption(tsAdjustVolume, "SliderValueRLabel");
    btnAdjustVolumeReset = new QPushButton(tsAdjustVolume);
    btnAdjustVolumeReset->setObjectName("BtnAdjustVolumeReset");
    for (QWidget* w : std::initializer_list<QWidget*>{dBLLabel, dBRLabel, sliderValueLLabel, sliderValueRLabel,
                                                      btnAdjustVolumeReset})
        values->addWidget(w);
    values->addStretch();
    grid->addLayout(values, 3, 2, 3, 1);
    auto* modes = new QVBoxLayout;
    rbAdjustVolumeAuto = new QRadioButton(tsAdjustVolume);
    rbAdjustVolumeAuto->setObjectName("rbAdjustVolumeAuto");
    rbAdjustVolumeAuto->setChecked(true);
    rbAdjustVolumeManu = new QRadioButton(tsAdjustVolume);
    rbAdjustVolumeManu->setObjectName("rbAdjustVolumeManu");
    cbAdjustVolumeLR = new QCheckBox(tsAdjustVolume);
    cbAdjustVolumeLR->setObjectName("cbAdjustVolumeLR");
    auto* setValueLabel = Caption(tsAdjustVolume, "SetValueLabel");
    sedDBSetValue = new QSpinBox(tsAdjustVolume);
    sedDBSetValue->setObjectName("sedDBSetValue");
    sedDBSetValue->setRange(-20, -1);
    sedDBSetValue->setValue(-2);
    sedDBSetValue->setSuffix(" dB");
    percentLabel = Caption(tsAdjustVolume, "PercentLabel");
    for (QWidget* w : std::initializer_list<QWidget*>{rbAdjustVolumeAuto, rbAdjustVolumeManu, cbAdjustVolumeLR,
                                                      setValueLabel, sedDBSetValue, percentLabel})
        modes->addWidget(w);
    modes->addStretch();
    grid->addLayout(modes, 3, 3, 3, 1);
    auto* buttons = new QHBoxLayout;
    btnBack3 = new QPushButton(tsAdjustVolume);
    btnBack3->setObjectName("BtnBack3");
    btnNext3 = new QPushButton(tsAdjustVolume);
    btnNext3->setObjectName("BtnNext3");
    buttons->addStretch();
    buttons->addWidget(btnBack3);
    buttons->addWidget(btnNext3);
    grid->addLayout(buttons, 6, 0, 1, 4);
    texts.push_back([=, this] {
        title->setText(Text("AdjustVolumeCaption"));
        text->setText(Text("AdjustVolumeText"));
        label13->setText(Text("VolumeLevel"));
        rbAdjustVolumeAuto->setText(Text("AdjustVolumeAuto"));
        rbAdjustVolumeManu->setText(Text("AdjustVolumeManu"));
        cbAdjustVolumeLR->setText(Text("AdjustVolumeLR"));
        btnAdjustVolumeReset->setText(Text("Reset"));
        setValueLabel->setText(Text("SetValue"));
        btnBack3->setText(Text("Back"));
        btnNext3->setText(Text("Apply"));
    });
    // Reset and both mode buttons make the engine begin the adjustment anew. The mode is saved for
    // the two radio buttons, while Reset changes no setting.
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdjustVolumeReset, rbAdjustVolumeAuto, rbAdjustVolumeManu})
        connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, [this, w] {
            if (engine)
                engine->Reinitialise();
            if (w != btnAdjustVolumeReset)
                WriteBool("AutoAdjust", rbAdjustVolumeAuto->isChecked());
        });
    connect(cbAdjustVolumeLR, &QCheckBox::clicked, this, [this](bool aOn) { WriteBool("AdjustEach", aOn); });
    // valueChanged also fires when the program sets the value. ReadSettings raises loading around
    // that, so a value just read is not written back.
    connect(sedDBSetValue, &QSpinBox::valueChanged, this, &TAudioMixerWizardForm::TargetChange);
    connect(btnBack3, &QPushButton::clicked, this, &TAudioMixerWizardForm::BtnBackClick);
    connect(btnNext3, &QPushButton::clicked, this, &TAudioMixerWizardForm::BtnNext3Click);
}

// May be called with null, which leaves the form without an engine; Next on the first page then
// does nothing. The mixer is borrowed and must outlive the engine made for it.
void TAudioMixerWizardForm::SetMixer(TAudioMixer* aMixer)
{
    mixer = aMixer;
    engine.reset();
    if (!mixer)
        return;
    language = mixer->DialogLanguage();
    engine = std::make_unique<TAudioMixerWizardEngine>(*mixer);
    // Goes through the member instead of copying it, so a Clock replaced later is used from its
    // next call on.
    engine->Clock = [this] { return Clock(); };
    // Driver and device are read when the input is opened, so choices made on the first page after
    // this call still count.
    engine->OpenInput = [this] { return InputFactory(Driver(), coboxAudioDevice->currentIndex()); };
    engine->OnFrames = [this](std::span<const TStereoSample> aFrames) {
        // Shows the beginning of a block on the meter, at most 32 frames. Ten milliseconds at
        // 22050 Hz are about 220 frames, of which the first 32 reach the panel.
        for (const TStereoSample& f : aFrames.first(std::min<size_t>(aFrames.size(), 32)))
            audioLevelVolumePanel->SetLevels(f.Left, f.Right);
    };
    switch (mixer->AudioDriverMode) {
    case TWavIOFactoryType::SoundServer:
        rbDirectX->setChecked(true);
        break;
    case TWavIOFactoryType::LowLatency:
        rbAsio->setChecked(true);
        break;
    // A mode that is neither of the two servers falls back to the system's PCM devices, matching
    // the last case in Driver.
    default:
        rbMMSystem->setChecked(true);
    }
}

TWavIOFactoryType TAudioMixerWizardForm::Driver() const
{
    return rbDirectX->isChecked() ? TWavIOFactoryType::SoundServer
           : rbAsio->isChecked()  ? TWavIOFactoryType::LowLatency
                                  : TWavIOFactoryType::Pcm;
}

// Keeps the chosen device by name when the new driver also lists it, and otherwise takes the
// first. The row in the box is the device number passed to InputFactory, so entries must not be
// sorted or filtered further.
void TAudioMixerWizardForm::FillDevices()
{
    const QString previous = coboxAudioDevice->currentText();
    std::vector<std::string> names;
    ListAudioDevices(int(Driver()), &names, nullptr, nullptr, nullptr);
    // The system's PCM list begins with the default device, which has no number of its own.
    if (Driver() == TWavIOFactoryType::Pcm && !names.empty())
        names.erase(names.begin());
    // Clearing drops the current text, so previous had to be taken beforehand.
    coboxAudioDevice->clear();
    for (const std::string& name : names)
        coboxAudioDevice->addItem(QString::fromStdString(name));
    const int kept = coboxAudioDevice->findText(previous);
    coboxAudioDevice->setCurrentIndex(std::max(0, kept));
}

void TAudioMixerWizardForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // The set-up below runs for the first show; showing the form again keeps what the user has
    // chosen.
    if (shown)
        return;
    ApplyTexts();
    FillDevices();
    if (mixer) {
        // Preselects the recording device that bears the mixer's own title; without a match the
        // first one is taken.
        const int title = coboxAudioDevice->findText(QString::fromStdString(mixer->GetDialogTitle()));
        coboxAudioDevice->setCurrentIndex(std::max(0, title));
    }
    ReadSettings();
    btnNext1->setFocus();
    // Set last on purpose: SettingsWritable is false until then, so nothing done while filling the
    // form reaches the settings file.
    shown = true;
}

// Guards all writing of settings. Without a file or a section name the wizard works, but remembers
// nothing.
bool TAudioMixerWizardForm::SettingsWritable() const
{
    return mixer && shown && !loading && !mixer->ConfigFile().empty() && !mixer->ConfigSection().empty();
}

void TAudioMixerWizardForm::ReadSettings()
{
    // -1 stands for no stored level and stays in place when there is no file to read.
    startL = startR = -1;
    if (!mixer || mixer->ConfigFile().empty() || mixer->ConfigSection().empty())
        return;
    const std::string& file = mixer->ConfigFile();
    const std::string& section = mixer->ConfigSection();
    // Setting the widgets below would otherwise store each value again through their handlers.
    loading = true;
    // A stored target out of range shows at its nearest end.
    sedDBSetValue->setValue(ReadIntFromFile(file, section, "DB", sedDBSetValue->value()));
    adjustSelect = TIniFile(file).ReadString(section, "AdjustSelect", "");
    (ReadBoolFromFile(file, section, "AutoAdjust", true) ? rbAdjustVolumeAuto : rbAdjustVolumeManu)->setChecked(true);
    cbAdjustVolumeLR->setChecked(ReadBoolFromFile(file, section, "AdjustEach", false));
    startL = ReadIntFromFile(file, section, "AdjustL", -1);
    startR = ReadIntFromFile(file, section, "AdjustR", -1);
    loading = false;
    // Called directly because valueChanged stays silent when the stored target equals the one
    // already shown, and the percentage would then be missing.
    TargetChange();
}

void TAudioMixerWizardForm::WriteInt(const char* aKey, int aValue) const
{
    if (SettingsWritable())
        WriteIntToFile(mixer->ConfigFile(), mixer->ConfigSection(), aKey, aValue);
}

void TAudioMixerWizardForm::WriteBool(const char* aKey, bool aValue) const
{
    if (SettingsWritable())
        WriteBoolToFile(mixer->ConfigFile(), mixer->ConfigSection(), aKey, aValue);
}

// Runs for a new target, after loading settings and when the page appears. The engine is restarted
// because a level settled for the old target no longer holds.
void TAudioMixerWizardForm::TargetChange()
{
    const int target = sedDBSetValue->value();
    WriteInt("DB", target);
    // Decibels become a share of full amplitude by 10^(dB/20): -2 dB gives 79.4 %, -6 dB gives
    // 50.1 % and -20 dB gives 10.0 %.
    percentLabel->setText(Text("equalsto") + " " + QString::number(100 * std::pow(10.0, target / 20.0), 'f', 1) + "% " +
                          Text("OfMaxVolumeLevel"));
    if (engine)
        engine->Reinitialise();
}

void TAudioMixerWizardForm::BtnNext1Click()
{
    if (!mixer || !engine)
        return;
    // Next stays off until a scan or the user has produced a line to go on with.
    btnNext2->setEnabled(false);
    pages->setCurrentWidget(tsSelectChannel);
    abort = false;
    coboxMixDestination->clear();
    int wanted = -1;
    for (unsigned d = 0; d < mixer->Count(); ++d) {
        const TAudioMixerDestination* destination = mixer->GetDestination(int(d));
        coboxMixDestination->addItem(QString::fromStdString(destination->LongName), int(d));
        // The first destination with TargetType 2 is taken and scanned at once. If there is none,
        // the box is filled but nothing starts until the user picks a destination or presses the
        // scan button.
        if (wanted < 0 && destination->TargetType == 2)
            wanted = int(d);
    }
    if (wanted >= 0) {
        coboxMixDestination->setCurrentIndex(wanted);
        scanRequested = true;
        DestinationChange();
        btnScanDestination->setEnabled(false);
    }
}

// Raising abort makes a running scan end at its next tick, well before the delayed handler
// rebuilds the lists that the scan works on.
void TAudioMixerWizardForm::DestinationChange()
{
    abort = true;
    btnNext2->setEnabled(false);
    mixerDestinationTimer->start();
}

// Rebuilds the page for the chosen destination: old results and the error display go, the engine
// lists the lines anew, and then either manual choice or a scan follows.
void TAudioMixerWizardForm::MixerDestinationTimerTimer()
{
    // The old scan has ended by now, so the flag must drop again or the new one would be stopped
    // at its first tick.
    abort = false;
    lbxMixerLines->clear();
    lbxMixerLinesActive->clear();
    lbxMixerLinesActive->setEnabled(true);
    lbxMixerLinesActive->setStyleSheet({});
    errorActiveLinesImage->hide();
    // The destination number is stored as the item's data; -1 is passed when the box has no
    // choice.
    engine->BuildLineList(coboxMixDestination->currentIndex() >= 0 ? coboxMixDestination->currentData().toInt() : -1);
    if (!engine->Destination()) {
        scanRequested = false;
        return;
    }
    for (const TMixerWizardEntry& entry : engine->Lines()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.Text), lbxMixerLines);
        // The entry's Object travels with the item, so it can be found again from whichever list
        // it is chosen in.
        item->setData(Qt::UserRole, entry.Object());
    }
    int remembered = -1;
    const auto& lines = engine->Lines();
    const auto found =
        std::find_if(lines.begin(), lines.end(), [this](const auto& e) { return e.Text == adjustSelect; });
    // The line remembered from last time is offered when the level is set by hand, and then for
    // the first list or while manual choice is on. Its position in lines is also its row, because
    // the manual list copies all lines in order.
    if (rbAdjustVolumeManu->isChecked() && (firstList || cbManualSelect->isChecked()) && found != lines.end()) {
        cbManualSelect->setChecked(true);
        CbManualSelectClick();
        remembered = int(found - lines.begin());
    }
    firstList = false;
    if (cbManualSelect->isChecked()) {
        // This refills the list and switches Next off, so the remembered row is selected and Next
        // enabled after it.
        CbManualSelectClick();
        if (remembered >= 0) {
            lbxMixerLinesActive->setCurrentRow(remembered);
            btnNext2->setEnabled(true);
        }
    } else if (scanRequested) {
        engine->DetectionLevel = sedDetectionLevel->value();
        engine->StartScan();
        btnScanDestination->setEnabled(false);
        scanTimer->start();
    }
    // The request is used up here; the next change of destination lists the lines without scanning
    // unless it is asked for again.
    scanRequested = false;
}

// Switches between choosing from all lines and the result of a scan. It is also called directly by
// the destination handler, since checking the box in code raises no click.
void TAudioMixerWizardForm::CbManualSelectClick()
{
    const bool manual = cbManualSelect->isChecked();
    btnScanDestination->setEnabled(!manual);
    scanTimer->stop();
    btnNext2->setEnabled(false);
    scanPleaseWaitLabel->hide();
    lbxMixerLines->clearSelection();
    lbxMixerLinesActive->clear();
    if (manual) {
        // With scanTimer stopped no further tick would end a scan in progress, so the engine is
        // told here to abort.
        if (engine && engine->ScanState() != TAudioMixerWizardEngine::Idle)
            engine->ScanStep(true);
        audioMixerLinesActiveLabel->setText(Text("AudioMixerLinesActiveManual"));
        lbxMixerLinesActive->setEnabled(true);
        lbxMixerLinesActive->setStyleSheet({});
        errorActiveLinesImage->hide();
        // A clone carries the text and the stored Object, which BtnNext2Click needs to find the
        // line.
        for (int i = 0; i < lbxMixerLines->count(); ++i)
            lbxMixerLinesActive->addItem(lbxMixerLines->item(i)->clone());
    } else {
        audioMixerLinesActiveLabel->setText(Text("AudioMixerLinesActive"));
    }
}

void TAudioMixerWizardForm::ShowError(const char* aKey) { QMessageBox::critical(this, Text("Error"), Text(aKey)); }

// One tick of the scan: steps the engine, shows newly found lines, then acts on the event. Ended
// and DeviceFailed are the two events that leave the switch and close the scan.
void TAudioMixerWizardForm::ScanTimerTimer()
{
    using TEvent = TAudioMixerWizardEngine::TScanEvent;
    const TEvent event = engine->ScanStep(abort);
    // The active list grows as lines are found.
    const std::vector<int>& active = engine->Active();
    // The number of rows already shown is the next index to add. With two rows and three active
    // lines, just index 2 is appended.
    for (int i = lbxMixerLinesActive->count(); i < int(active.size()) && !cbManualSelect->isChecked(); ++i) {
        const TMixerWizardEntry& entry = engine->Lines()[size_t(active[size_t(i)])];
        auto* item = new QListWidgetItem(QString::fromStdString(entry.Text), lbxMixerLinesActive);
        item->setData(Qt::UserRole, entry.Object());
    }
    switch (event) {
    case TEvent::NoLines:
        // The message box runs an event loop in which timers go on firing, so without the stop a
        // tick would step the engine again underneath it. Afterwards the ticks resume to let the
        // engine finish.
        scanTimer->stop();
        ShowError("ErrMsgNoMixerLinesAvailable");
        scanTimer->start();
        return;
    case TEvent::LineChosen:
        scanPleaseWaitLabel->show();
        lbxMixerLines->setCurrentRow(engine->ScanIndex());
        return;
    case TEvent::None:
        return;
    case TEvent::Ended:
    case TEvent::DeviceFailed:
        break;
    }
    scanTimer->stop();
    btnScanDestination->setEnabled(!cbManualSelect->isChecked());
    // After an abort the results are left alone, as the lists are about to be rebuilt or the page
    // is being left.
    if (!abort) {
        lbxMixerLines->clearSelection();
        if (lbxMixerLinesActive->count() == 0) {
            errorActiveLinesImage->show();
            lbxMixerLinesActive->setStyleSheet("QListWidget { background: palette(tooltip-base); }");
            // The hint is an ordinary row in the list. Disabling the list keeps it from being
            // chosen as a line; the next rebuild or manual mode enables it again.
            lbxMixerLinesActive->addItem(Text("ErrMsgNoActiveLines"));
            lbxMixerLinesActive->setEnabled(false);
        } else {
            // Preselects the strongest line found; the max covers a negative result by taking the
            // first row.
            lbxMixerLinesActive->setCurrentRow(std::max(0, engine->Loudest()));
            btnNext2->setEnabled(true);
            btnNext2->setFocus();
        }
        scanPleaseWaitLabel->hide();
    }
    // Shown last, when the timer is stopped and the buttons are back in order, because the box
    // blocks until it is closed.
    if (event == TEvent::DeviceFailed)
        ShowError("ErrMsgWavein");
}

// Only starts the way back; cancelTimer turns the page half a second later. Both Back buttons are
// off meanwhile, so a second press cannot restart the wait.
void TAudioMixerWizardForm::BtnBackClick()
{
    abort = true;
    btnBack2->setEnabled(false);
    btnBack3->setEnabled(false);
    cancelTimer->start();
}

void TAudioMixerWizardForm::BtnNext2Click()
{
    QListWidgetItem* chosen = lbxMixerLinesActive->currentItem();
    const std::string text = chosen ? chosen->text().toStdString() : std::string();
    // The choice is stored when it differs from the remembered one, including an empty text if
    // nothing is selected.
    if (text != adjustSelect) {
        adjustSelect = text;
        if (SettingsWritable()) {
            TCacheIniFile ini(mixer->ConfigFile());
            ini.WriteString(mixer->ConfigSection(), "AdjustSelect", text);
            // The value waits in the cache until UpdateFile writes it; a failed write is reported,
            // and the wizard goes on regardless.
            if (!ini.UpdateFile())
                ShowSettingsNotWritten(this, windowTitle(), mixer->ConfigFile());
        }
    }
    if (!chosen)
        return;
    const int object = chosen->data(Qt::UserRole).toInt();
    const auto& lines = engine->Lines();
    // The row in the active list is not the index the engine wants: the first active row may be
    // the fourth line. The stored Object leads back to the right entry.
    const auto entry =
        std::find_if(lines.begin(), lines.end(), [object](const TMixerWizardEntry& e) { return e.Object() == object; });
    if (entry == lines.end())
        return;
    abort = false;
    engine->StartAdjust(int(entry - lines.begin()));
    // The page is not turned here. AdjustStep reports PageShown when it is time, so a device that
    // fails before that leaves the user on this page.
    adjustTimer->start();
}

// Gathered afresh on each tick, so a change of mode, target or channel option works from the next
// step on. startL and startR stay as ReadSettings left them.
TAudioMixerWizardEngine::TAdjustSettings TAudioMixerWizardForm::AdjustSettings() const
{
    return {rbAdjustVolumeAuto->isChecked(), cbAdjustVolumeLR->isChecked(), sedDBSetValue->value(), startL, startR};
}

void TAudioMixerWizardForm::AdjustTimerTimer()
{
    using TEvent = TAudioMixerWizardEngine::TAdjustEvent;
    const TEvent event = engine->AdjustStep(AdjustSettings(), abort);
    if (engine->AdjustState() > 2)
        ShowAdjustLabels();
    // The strip can be moved by hand in manual mode alone, so the user does not pull against the
    // automatic adjustment.
    if (strip)
        strip->setEnabled(rbAdjustVolumeManu->isChecked());
    switch (event) {
    case TEvent::None:
        return;
    case TEvent::PageShown:
        AdjustPageShown();
        return;
    case TEvent::Ended:
    case TEvent::DeviceFailed:
        break;
    }
    adjustTimer->stop();
    // The strip is bound to the control being adjusted and goes with the end of the run; the
    // pointer is cleared because later ticks and the destructor test or delete it.
    delete strip;
    strip = nullptr;
    if (event == TEvent::DeviceFailed)
        ShowError("ErrMsgWavein");
}

// Fills the page for the line under adjustment. Without a line or control the page still appears,
// but with empty value labels and no new strip.
void TAudioMixerWizardForm::AdjustPageShown()
{
    TargetChange();
    pages->setCurrentWidget(tsAdjustVolume);
    TAudioMixerLine* line = engine->AdjustLine();
    TAudioMixerControl* control = engine->AdjustControl();
    valueText = Text("Value");
    for (QLabel* label : {sliderValueLLabel, sliderValueRLabel})
        label->clear();
    if (!line || !control)
        return;
    volumeLevelLabel->setText(QString::fromStdString(line->LongName + " - " + control->LongName));
    // Coming back to this page must not leave a second strip beside the first; deleting null is
    // harmless on the first visit.
    delete strip;
    strip = new TAudioMixerElement(tsAdjustVolume->findChild<QWidget*>("StripPlace"));
    strip->parentWidget()->layout()->addWidget(strip);
    strip->SetVolumeControl(control);
    strip->Refresh();
    strip->show();
}

void TAudioMixerWizardForm::ShowAdjustLabels()
{
    const TAudioMixerControl* control = engine->AdjustControl();
    dBLLabel->setText(QString::asprintf("%5.1f", double(engine->HeldPeak(0))) + "dB");
    dBRLabel->setText(QString::asprintf("%5.1f", double(engine->HeldPeak(1))) + "dB");
    if (!control)
        return;
    const int lo = control->Minimum, hi = control->Maximum;
    for (auto [label, channel, side] :
         {std::tuple{sliderValueLLabel, 0, " L = "}, std::tuple{sliderValueRLabel, 1, " R = "}}) {
        // A mono control has one value, so the right label falls back to index 0 and shows the
        // same figure as the left.
        const int value = control->GetValue(std::min(channel, control->GetValueCount() - 1));
        // Gives the place between the control's ends: 32768 in a range of 0 to 65535 reads 50.0 %.
        // An empty range shows nothing, which also avoids dividing by zero.
        label->setText(hi > lo ? valueText + side + QString::asprintf("%5.1f", 100.0 * (value - lo) / (hi - lo)) + "%"
                               : QString());
    }
}

void TAudioMixerWizardForm::BtnNext3Click()
{
    const TAudioMixerControl* control = engine ? engine->AdjustControl() : nullptr;
    // Levels are stored while an adjustment is under way, and ReadSettings hands them back as
    // startL and startR next time. A mono control stores its one value under both keys.
    if (control && engine->AdjustState() != TAudioMixerWizardEngine::Idle) {
        WriteInt("AdjustL", control->GetValue(0));
        WriteInt("AdjustR", control->GetValue(std::min(1, control->GetValueCount() - 1)));
    }
    // Must be set before closing, since the destructor passes it on to the engine.
    applied = true;
    CloseWizard();
}

// OnCancelled comes before the closing, so a listener hears of the cancellation ahead of OnClosed.
void TAudioMixerWizardForm::BtnCancelClick()
{
    applied = false;
    if (OnCancelled)
        OnCancelled();
    CloseWizard();
}

void TAudioMixerWizardForm::CloseWizard()
{
    // Makes closeEvent delete the form. Closing it by the window frame does not pass through here
    // and leaves closeAction as it stands.
    closeAction = TCloseAction::Free;
    abort = true;
    close();
}

void TAudioMixerWizardForm::closeEvent(QCloseEvent* aEvent)
{
    // Has to be raised before the two direct calls below, which pass it to the engine so that
    // their step is the last one.
    abort = true;
    // A running scan or adjustment ends now, not at a tick that never comes.
    if (engine && scanTimer->isActive())
        ScanTimerTimer();
    if (engine && adjustTimer->isActive())
        AdjustTimerTimer();
    QWidget::closeEvent(aEvent);
    if (OnClosed)
        OnClosed(closeAction);
    // Deletion is deferred because this can run inside a click handler of one of the form's own
    // buttons, which still has to return. OnClosed is called before it, while the form is whole.
    if (closeAction == TCloseAction::Free)
        deleteLater();
}
