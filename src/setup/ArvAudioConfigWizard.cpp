/*
 * Leads the user through driver, playback device, recording device, format tests and a summary,
 * all on a copy of the configuration that reaches the caller only on acceptance. Next and Back
 * leave a page through pgcChanging and enter the neighbour through pgcChange, which fills it only
 * when its flag says that it is out of date. Choices of driver, device and mixer go into Cfg at
 * once, the formats only when the summary is filled. The tests run asynchronously: each
 * TAudioTester tries one format and reports through a callback, which starts the next step. The
 * loading flag keeps lists that are being filled from writing to Cfg.
 */
#include "setup/ArvAudioConfigWizard.h"

#include "controls/WindowOnScreen.h"
#include "controls/DrawingRoutines.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "devices/AudioMixer.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgDevices.h"
#include "platform/SoundServerDevices.h"
#include "platform/WavIOFactoryType.h"
#include "setup/AsioConfigChannelsForm.h"
#include "setup/LowLatencyServerPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <array>
#include <tuple>

namespace {

constexpr int TimeLimitMs = 5000;
constexpr int ReportDelayMs = 10;
constexpr int TestTimerMs = 100;
constexpr int AutoRate = 44100;   // what "automatic" plays at when the proposal is tested

// The formats tried in turn on each device; the first that passes wins.
constexpr std::array<TAudioTester::TFormat, 12> TestFormats = {{{44100, 24, 2},
                                                                {48000, 24, 2},
                                                                {44100, 16, 2},
                                                                {48000, 16, 2},
                                                                {44100, 24, 1},
                                                                {48000, 24, 1},
                                                                {44100, 16, 1},
                                                                {48000, 16, 1},
                                                                {32000, 16, 2},
                                                                {32000, 16, 1},
                                                                {22050, 16, 2},
                                                                {22050, 16, 1}}};
// Index of the last format, 11; it ends a series of tests and is also the divisor for the progress
// gauge.
constexpr int LastRow = int(TestFormats.size()) - 1;
// The rates and ProposalBits must contain every rate and bit depth of TestFormats, or a format
// that passed could not be selected in the lists.
constexpr std::array<int, 11> ProposalRates = {8000,  11025, 16000, 22050,  32000, 44100,
                                               48000, 88200, 96000, 176400, 192000};
constexpr std::array<int, 4> ProposalBits = {8, 16, 24, 32};

// The number an entry of a proposal list shows; nothing for "#Auto" or no selection.
std::optional<int> EntryNumber(const QComboBox* aList)
{
    // The conversion fails for text that is no number as well as for the empty text of a list
    // without selection, so both yield nothing.
    bool ok = false;
    const int value = aList->currentText().toInt(&ok);
    return ok && aList->currentIndex() >= 0 ? std::optional<int>(value) : std::nullopt;
}

// A value missing from the list makes findText return -1, which clears the selection; EntryNumber
// then reports nothing instead of a wrong number.
void SelectNumber(QComboBox* aList, int aValue) { aList->setCurrentIndex(aList->findText(QString::number(aValue))); }

}   // namespace

bool ExecuteAudioConfigWizard(QWidget* aOwner, TCfg& aCfg)
{
    TAudioConfigWizardForm form(aOwner);
    // Must come before exec: the first show event reads Cfg to set the driver buttons.
    form.Cfg = aCfg;
    if (form.exec() != QDialog::Accepted)
        return false;
    aCfg = form.Cfg;
    return true;
}

// Tries one format on one device and reports exactly one verdict, from the test's result or from
// the time limit, whichever comes first. It is made with new and deletes itself after the
// callback; as a child of its owner it also goes when the owner does.
TAudioTester::TAudioTester(QObject* aOwner, TWavIOFactoryType aKind, bool aRecorder, int aDevNr, TFormat aFormat,
                           TCallback aCallback, const TAudioTestWavIO::TDeviceMaker& aMakeDevice)
    : QObject(aOwner), callback(std::move(aCallback))
{
    timeLimit.setSingleShot(true);
    connect(&timeLimit, &QTimer::timeout, this, &TAudioTester::TimeLimitReached);
    timeLimit.start(TimeLimitMs);
    test = new TAudioTestWavIO(this);
    test->AudioDriverMode = aKind;
    test->AudioRecorder = aRecorder;
    test->DevNr = aDevNr;
    test->Frequency = aFormat.Rate;
    test->BitsPerSample = aFormat.Bits;
    test->Channels = aFormat.Channels;
    test->MakeDevice = aMakeDevice;
    // Connected before Start, so that a result raised while starting is not missed.
    connect(test, &TAudioTestWavIO::OnResult, this, &TAudioTester::TestResult);
    test->Start();
}

void TAudioTester::TestResult()
{
    // Stopped first, so that the time limit cannot report a second verdict while the first waits
    // to be delivered.
    timeLimit.stop();
    // The result has to be read before the test is released.
    verdict = test->Result();
    test->Release();
    test = nullptr;
    Finish();
}

// A device that brings no result within TimeLimitMs counts as failed; without this a hanging
// driver would stop the whole series.
void TAudioTester::TimeLimitReached()
{
    test->Stop();
    test->Release();
    test = nullptr;
    verdict = false;
    Finish();
}

void TAudioTester::Finish()
{
    if (!callback)
        return;
    // The callback often starts the next tester, so it runs from a fresh timer event and not from
    // inside the signal of the test just released. With this as context, the event is dropped if
    // the tester is destroyed before.
    QTimer::singleShot(ReportDelayMs, this, [this] {
        callback(verdict);
        // Deferred because the callback is a member and this lambda still runs on behalf of the
        // object.
        deleteLater();
    });
}

TAudioConfigWizardForm::TAudioConfigWizardForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("AudioConfigWizardForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    auto* column = new QVBoxLayout(this);
    Image1 = NamedComponent(new QLabel(this), "Image1");
    ShowProgramPicture(Image1, "top.jpg");
    column->addWidget(Image1);
    CapSelectionLabel = NamedComponent(new QLabel(this), "CapSelectionLabel");
    QFont bold = CapSelectionLabel->font();
    bold.setBold(true);
    CapSelectionLabel->setFont(bold);
    column->addWidget(CapSelectionLabel);

    // Pages are numbered in the order they are added: welcome 0, driver 1, playback 2, recording
    // 3, test 4, save 5. Next and Back move by that number, and the highest one is taken for the
    // save page.
    pgc = NamedComponent(new QStackedWidget(this), "pgc");
    tsWelcome = NamedComponent(new QWidget(pgc), "tsWelcome");
    auto* welcome = new QVBoxLayout(tsWelcome);
    for (int line = 1; line <= 5; ++line) {
        auto* label = new QLabel(QString("#WelcomeLine%1").arg(line), tsWelcome);
        label->setWordWrap(true);
        welcome->addWidget(label);
    }
    welcome->addStretch();
    pgc->addWidget(tsWelcome);

    tsDriver = NamedComponent(new QWidget(pgc), "tsDriver");
    auto* driver = new QVBoxLayout(tsDriver);
    rbMMSystem = NamedComponent(new QRadioButton(QStringLiteral("ALSA"), tsDriver), "rbMMSystem");
    rbDirectX = NamedComponent(new QRadioButton(QStringLiteral("PulseAudio"), tsDriver), "rbDirectX");
    rbAsio = NamedComponent(new QRadioButton(QStringLiteral("JACK"), tsDriver), "rbAsio");
    cbUseMixer = NamedComponent(new QCheckBox(QStringLiteral("#UseMixer"), tsDriver), "cbUseMixer");
    // The buttons stand for consecutive driver kinds starting at PcmKind, and each lambda captures
    // its own number. FillSavePage lists the buttons in the same order, so a change here needs one
    // there.
    int kind = PcmKind;
    for (QRadioButton* button : {rbMMSystem, rbDirectX, rbAsio}) {
        driver->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this, kind] { DriverClick(kind); });
        ++kind;
    }
    driver->addSpacing(12);
    driver->addWidget(cbUseMixer);
    driver->addStretch();
    connect(cbUseMixer, &QCheckBox::clicked, this, &TAudioConfigWizardForm::cbUseMixerClick);
    pgc->addWidget(tsDriver);

    tsPlay = BuildDevicePage("tsPlay", false);
    tsRecord = BuildDevicePage("tsRecord", true);
    tsTest = BuildTestPage();
    tsSave = BuildSavePage();
    column->addWidget(pgc, 1);

    auto* buttons = new QHBoxLayout;
    BtnPrev = NamedComponent(new QPushButton(QStringLiteral("#Back"), this), "BtnPrev");
    BtnPrev->setEnabled(false);
    BtnNext = NamedComponent(new QPushButton(QStringLiteral("#Next"), this), "BtnNext");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnNext->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BtnPrev);
    buttons->addWidget(BtnNext);
    buttons->addWidget(BtnCancel);
    column->addLayout(buttons);
    connect(BtnNext, &QPushButton::clicked, this, &TAudioConfigWizardForm::BtnNextClick);
    connect(BtnPrev, &QPushButton::clicked, this, &TAudioConfigWizardForm::BtnPrevClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The timer repeats, but its handler stops it at once, so it serves as a delay between showing
    // the test page and opening the first device.
    TestTimer = NamedComponent(new QTimer(this), "TestTimer");
    TestTimer->setInterval(TestTimerMs);
    connect(TestTimer, &QTimer::timeout, this, &TAudioConfigWizardForm::TestTimerTimer);

    // Has to exist before PageCaption is called below, which reads its text from it.
    texts = new TTxtRscAdapter(this, "arvaudioconfigwizard.txr");
    playHeading = texts->Text("TestAudioPlayback");
    recordHeading = texts->Text("TestAudioRecorder");
    pgc->setCurrentWidget(tsWelcome);
    CapSelectionLabel->setText(PageCaption(tsWelcome));
    resize(520, 420);
}

// Builds the playback or the recording page from the same code. Only texts, object names and the
// members that receive the widgets differ, and those members are assigned together, so both tie
// lists and the tuple must keep one order.
QWidget* TAudioConfigWizardForm::BuildDevicePage(const char* aPage, bool aRecording)
{
    auto* page = NamedComponent(new QWidget(pgc), aPage);
    auto* grid = new QGridLayout(page);
    const char* side = aRecording ? "Record" : "Play";
    auto* devices = NamedComponent(new QComboBox(page), aRecording ? "cbxAudioRecord" : "cbxAudioPlay");
    auto* asioDevice = NamedComponent(new QPushButton(QStringLiteral("#ConfigAsioDevice"), page),
                                      aRecording ? "BtnAsioConfigRecordDevice" : "BtnAsioConfigPlayDevice");
    auto* asioChannels = NamedComponent(new QPushButton(QString("#ConfigAsio%1Channels").arg(side), page),
                                        aRecording ? "BtnAsioConfigRecordChannels" : "BtnAsioConfigPlayChannels");
    auto* mixerLabel = NamedComponent(new QLabel(QString("#Mixer%1").arg(side), page),
                                      aRecording ? "MixerRecordLabel" : "MixerPlayLabel");
    auto* mixers = NamedComponent(new QComboBox(page), aRecording ? "cbxMixerRecord" : "cbxMixerPlay");
    auto* info = NamedComponent(new QLabel(page), aRecording ? "RecorderDeviceInfoLabel" : "PlaybackDeviceInfoLabel");
    info->setWordWrap(true);
    info->hide();
    grid->addWidget(new QLabel(QString(aRecording ? "#RecordDevice" : "#PlayDevice"), page), 0, 0);
    grid->addWidget(devices, 0, 1);
    grid->addWidget(asioDevice, 1, 1);
    grid->addWidget(asioChannels, 2, 1);
    grid->addWidget(mixerLabel, 3, 0);
    grid->addWidget(mixers, 3, 1);
    grid->addWidget(info, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
    (aRecording ? std::tie(cbxAudioRecord, cbxMixerRecord, MixerRecordLabel, RecorderDeviceInfoLabel,
                           BtnAsioConfigRecordDevice, BtnAsioConfigRecordChannels)
                : std::tie(cbxAudioPlay, cbxMixerPlay, MixerPlayLabel, PlaybackDeviceInfoLabel, BtnAsioConfigPlayDevice,
                           BtnAsioConfigPlayChannels)) =
        std::tuple(devices, mixers, mixerLabel, info, asioDevice, asioChannels);
    // The side is looked up when a signal arrives, not now: the page member it contains is
    // assigned only after this function has returned.
    const auto sideOf = [this, aRecording] { return aRecording ? RecordSide() : PlaySide(); };
    // The signal also comes when the program changes the list. Without the loading check, clearing
    // it would look up an empty name and overwrite the device in Cfg.
    connect(devices, &QComboBox::currentIndexChanged, this, [this, sideOf] {
        if (!loading)
            DeviceChange(sideOf());
    });
    connect(mixers, &QComboBox::currentIndexChanged, this, [this, sideOf] {
        if (!loading)
            MixerChange(sideOf());
    });
    connect(asioDevice, &QPushButton::clicked, this, [this, sideOf] { BtnAsioConfigDeviceClick(sideOf()); });
    connect(asioChannels, &QPushButton::clicked, this, [this, sideOf] { BtnAsioConfigChannelsClick(sideOf()); });
    pgc->addWidget(page);
    return page;
}

QWidget* TAudioConfigWizardForm::BuildTestPage()
{
    auto* page = NamedComponent(new QWidget(pgc), "tsTest");
    auto* column = new QVBoxLayout(page);
    TestProgressGauge = NamedComponent(new QProgressBar(page), "TestProgressGauge");
    TestProgressGauge->setRange(0, 100);
    column->addWidget(TestProgressGauge);
    auto* memos = new QHBoxLayout;
    PlayMemo = NamedComponent(new QPlainTextEdit(page), "PlayMemo");
    RecordMemo = NamedComponent(new QPlainTextEdit(page), "RecordMemo");
    for (QPlainTextEdit* memo : {PlayMemo, RecordMemo}) {
        memo->setReadOnly(true);
        memos->addWidget(memo);
    }
    column->addLayout(memos, 1);
    TestPlayInfoLabel = NamedComponent(new QLabel(QStringLiteral("#TestPlayInfo"), page), "TestPlayInfoLabel");
    TestRecordInfoLabel = NamedComponent(new QLabel(QStringLiteral("#TestRecordInfo"), page), "TestRecordInfoLabel");
    TestSuggestPanel = NamedComponent(new QWidget(page), "TestSuggestPanel");
    auto* grid = new QGridLayout(TestSuggestPanel);
    cbxPlayFrequency = NamedComponent(new QComboBox(TestSuggestPanel), "cbxPlayFrequency");
    cbxRecordFrequency = NamedComponent(new QComboBox(TestSuggestPanel), "cbxRecordFrequency");
    // Only the playback list has this entry, at index 0, and the code tests for that index. In the
    // recording list index 0 is a real rate, 8000.
    cbxPlayFrequency->addItem(QStringLiteral("#Auto"));
    for (int rate : ProposalRates) {
        cbxPlayFrequency->addItem(QString::number(rate));
        cbxRecordFrequency->addItem(QString::number(rate));
    }
    cbxPlayBits = NamedComponent(new QComboBox(TestSuggestPanel), "cbxPlayBits");
    cbxRecordBits = NamedComponent(new QComboBox(TestSuggestPanel), "cbxRecordBits");
    for (int bits : ProposalBits) {
        cbxPlayBits->addItem(QString::number(bits));
        cbxRecordBits->addItem(QString::number(bits));
    }
    cbPlayStereo = NamedComponent(new QCheckBox(QStringLiteral("#Stereo"), TestSuggestPanel), "cbPlayStereo");
    cbRecordStereo = NamedComponent(new QCheckBox(QStringLiteral("#Stereo"), TestSuggestPanel), "cbRecordStereo");
    BtnConfigSuggestion =
        NamedComponent(new QPushButton(QStringLiteral("#ConfigSuggestion"), TestSuggestPanel), "BtnConfigSuggestion");
    grid->addWidget(TestPlayInfoLabel, 0, 0);
    grid->addWidget(cbxPlayFrequency, 0, 1);
    grid->addWidget(cbxPlayBits, 0, 2);
    grid->addWidget(cbPlayStereo, 0, 3);
    grid->addWidget(TestRecordInfoLabel, 1, 0);
    grid->addWidget(cbxRecordFrequency, 1, 1);
    grid->addWidget(cbxRecordBits, 1, 2);
    grid->addWidget(cbRecordStereo, 1, 3);
    grid->addWidget(BtnConfigSuggestion, 2, 3);
    column->addWidget(TestSuggestPanel);
    // These signals come for changes by the program too, while clicked of the check boxes comes
    // only from the user. Code that fills the proposal therefore sets proposalConfirmed itself
    // afterwards.
    for (QComboBox* list : {cbxPlayFrequency, cbxPlayBits, cbxRecordFrequency, cbxRecordBits})
        connect(list, &QComboBox::currentIndexChanged, this, &TAudioConfigWizardForm::SuggestionChanged);
    for (QCheckBox* box : {cbPlayStereo, cbRecordStereo})
        connect(box, &QCheckBox::clicked, this, &TAudioConfigWizardForm::SuggestionChanged);
    // Puts the tested formats in place of whatever the lists show. The flag is cleared here
    // because lists that already had these values raise no change.
    connect(BtnConfigSuggestion, &QPushButton::clicked, this, [this] {
        SuggestTestedFormats();
        proposalConfirmed = false;
    });
    pgc->addWidget(page);
    return page;
}

QWidget* TAudioConfigWizardForm::BuildSavePage()
{
    auto* page = NamedComponent(new QWidget(pgc), "tsSave");
    auto* grid = new QGridLayout(page);
    // Adds one line of the summary and returns both labels. The mixer rows keep their prompt as
    // well, because FillSavePage hides prompt and value together.
    const auto row = [&](int aRow, const char* aPrompt, const char* aName) {
        auto* prompt = new QLabel(QString("#") + aPrompt, page);
        auto* label = NamedComponent(new QLabel(page), aName);
        grid->addWidget(prompt, aRow, 0);
        grid->addWidget(label, aRow, 1);
        return std::pair{prompt, label};
    };
    SaveAudioDriverLabel = row(0, "SaveAudioDriver", "SaveAudioDriverLabel").second;
    SaveAudioPlaybackDeviceLabel = row(1, "PlayDevice", "SaveAudioPlaybackDeviceLabel").second;
    SaveAudioPlaybackParamsLabel = row(2, "SaveAudioPlaybackParams", "SaveAudioPlaybackParamsLabel").second;
    std::tie(SaveMixerPlayPrompt, SaveMixerPlayLabel) = row(3, "MixerPlay", "SaveMixerPlayLabel");
    SaveAudioRecorderDeviceLabel = row(4, "RecordDevice", "SaveAudioRecorderDeviceLabel").second;
    SaveAudioRecorderParamsLabel = row(5, "SaveAudioRecorderParams", "SaveAudioRecorderParamsLabel").second;
    std::tie(SaveMixerRecordPrompt, SaveMixerRecordLabel) = row(6, "MixerRecord", "SaveMixerRecordLabel");
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    pgc->addWidget(page);
    return page;
}

// Bundles the widgets of one direction so that the device, mixer and hint code is written once.
// The values are positional, so RecordSide must list its widgets in the same order.
TAudioConfigWizardForm::TSide TAudioConfigWizardForm::PlaySide() const
{
    return {cbxAudioPlay,
            cbxMixerPlay,
            MixerPlayLabel,
            PlaybackDeviceInfoLabel,
            BtnAsioConfigPlayDevice,
            BtnAsioConfigPlayChannels,
            tsPlay,
            false};
}

TAudioConfigWizardForm::TSide TAudioConfigWizardForm::RecordSide() const
{
    return {cbxAudioRecord,
            cbxMixerRecord,
            MixerRecordLabel,
            RecorderDeviceInfoLabel,
            BtnAsioConfigRecordDevice,
            BtnAsioConfigRecordChannels,
            tsRecord,
            true};
}

// The object name of the page, such as "tsPlay", is the key of its heading; renaming a page
// without its text loses the heading.
QString TAudioConfigWizardForm::PageCaption(const QWidget* aPage) const
{
    return texts->Text(aPage->objectName().toStdString());
}

void TAudioConfigWizardForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // A window can be shown more than once; the settings are put into the controls only the first
    // time.
    if (!shown) {
        shown = true;
        FormShow();
    }
}

void TAudioConfigWizardForm::FormShow()
{
    // A driver mode other than LowLatencyKind and SoundServerKind shows as rbMMSystem, and Cfg
    // keeps its value until a button is clicked.
    loading = true;
    (Cfg.DriverMode == LowLatencyKind    ? rbAsio
     : Cfg.DriverMode == SoundServerKind ? rbDirectX
                                         : rbMMSystem)
        ->setChecked(true);
    cbUseMixer->setChecked(Cfg.Mixer);
    loading = false;
}

void TAudioConfigWizardForm::DriverClick(int aKind)
{
    if (loading)
        return;
    Cfg.DriverMode = uint8_t(aKind);
    // Device names and numbers belong to a driver, so both device pages must be filled again and
    // the formats tested again.
    playFilled = recordFilled = testsDone = false;
}

void TAudioConfigWizardForm::cbUseMixerClick(bool aChecked)
{
    if (loading)
        return;
    Cfg.Mixer = aChecked;
    // The mixer lists are shown or hidden while a device page is filled, so both pages are marked
    // out of date. The test results stay, since the mixer plays no part in them.
    playFilled = recordFilled = false;
}

void TAudioConfigWizardForm::BtnNextClick()
{
    // Next has two stages on the test page. The first click only tests the proposal; when both
    // directions pass, SuggestionTested sets proposalConfirmed and calls this method again, which
    // then moves on.
    if (pgc->currentWidget() == tsTest && !proposalConfirmed) {
        ConfirmSuggestion();
        return;
    }
    // With six pages last is 5; there the button reads Save, and the next click accepts the
    // dialog.
    const int last = pgc->count() - 1;
    if (pgc->currentIndex() == last) {
        accept();
        return;
    }
    if (!pgcChanging())
        return;
    pgc->setCurrentIndex(pgc->currentIndex() + 1);
    pgcChange();
    BtnNext->setText(texts->Text(pgc->currentIndex() == last ? "Save" : "Next"));
}

void TAudioConfigWizardForm::BtnPrevClick()
{
    // Going back obeys the same check as going forward, including the question about the mixer.
    if (!pgcChanging())
        return;
    // The format tests disable Next while they run; leaving their page has to give it back.
    BtnNext->setEnabled(true);
    if (pgc->currentIndex() > 0)
        pgc->setCurrentIndex(pgc->currentIndex() - 1);
    pgcChange();
    BtnNext->setText(texts->Text("Next"));
}

bool TAudioConfigWizardForm::pgcChanging()
{
    QWidget* page = pgc->currentWidget();
    // The sound server must answer before its devices can be listed.
    if (page == tsDriver && rbDirectX->isChecked() && !BindSoundServer()) {
        QMessageBox::critical(this, texts->Text("Error"), texts->Text("ErrDirectX"));
        return false;
    }
    // Asked on leaving only if the question has not come up yet on that page. The answer never
    // holds the user back; only the sound server check above can.
    if (page == tsPlay && !playQuestionAsked)
        CheckMixer(PlaySide(), true);
    else if (page == tsRecord && !recordQuestionAsked)
        CheckMixer(RecordSide(), true);
    return true;
}

void TAudioConfigWizardForm::pgcChange()
{
    // Leaving the test page before the delay is over must not start the tests behind another page.
    TestTimer->stop();
    QWidget* page = pgc->currentWidget();
    CapSelectionLabel->setText(PageCaption(page));
    // A page that is up to date is left alone, so going back and forth keeps the selections and
    // the test results.
    if (page == tsPlay && !playFilled)
        FillDevicePage(PlaySide());
    else if (page == tsRecord && !recordFilled)
        FillDevicePage(RecordSide());
    else if (page == tsTest && !testsDone)
        StartDeviceTests();
    else if (page == tsSave)
        FillSavePage();
    // The first page has nothing before it.
    BtnPrev->setEnabled(pgc->currentIndex() > 0);
}

// Fills the device and mixer lists of one side and selects what Cfg holds, without changing Cfg. A
// device or mixer that is set but not listed leaves its list without a selection.
void TAudioConfigWizardForm::FillDevicePage(const TSide& aSide)
{
    loading = true;
    aSide.AsioDevice->setVisible(Cfg.DriverMode == LowLatencyKind);
    aSide.AsioChannels->setVisible(Cfg.DriverMode == LowLatencyKind);
    std::vector<std::string> names;
    // Only the list for the wanted direction is passed; the other arguments are null.
    ListAudioDevices(Cfg.DriverMode, aSide.Recording ? &names : nullptr, aSide.Recording ? nullptr : &names, nullptr,
                     nullptr);
    aSide.Devices->clear();
    const int setting = aSide.Recording ? Cfg.RecorderDevice : Cfg.PlaybackDevice;
    int selected = -1;
    for (const std::string& name : names) {
        const int device =
            aSide.Recording ? FindRecordDevice(name, Cfg.DriverMode) : FindPlaybackDevice(name, Cfg.DriverMode);
        // The count before adding is the row the name is about to get: with two entries in the
        // list, a match on the third name gives 2. If several names match, the last one wins.
        if (device == setting)
            selected = aSide.Devices->count();
        aSide.Devices->addItem(QString::fromStdString(name));
    }
    // Needed even for -1, because a combo box selects the first entry added to it by itself.
    aSide.Devices->setCurrentIndex(selected);
    aSide.Mixers->setVisible(Cfg.Mixer);
    aSide.MixerLabel->setVisible(Cfg.Mixer);
    aSide.Mixers->clear();
    const int mixerSetting = aSide.Recording ? Cfg.MixerRecorderDevice : Cfg.MixerDevice;
    const std::vector<std::string> mixers = MixerDeviceNames();
    for (int n = 0; n < int(mixers.size()); ++n) {
        TAudioMixer mixer;
        mixer.SetDevNr(n);
        // Mixers that cannot be opened or have no destination for this direction are left out, so
        // row and mixer number can differ. The number is kept as item data: if mixer 1 of 0, 1 and
        // 2 is missing, row 1 carries 2.
        if (mixer.OpenMixer() && (aSide.Recording ? mixer.DestinationRecordIndex() : mixer.DestinationPlayIndex()) >= 0)
            aSide.Mixers->addItem(QString::fromStdString(mixers[size_t(n)]), n);
    }
    aSide.Mixers->setCurrentIndex(aSide.Mixers->findData(mixerSetting));
    // Only refreshes the hint; filling a page must not open a question box.
    CheckMixer(aSide, false);
    loading = false;
    (aSide.Recording ? recordFilled : playFilled) = true;
}

// Stores the number found for the selected name, then offers the mixer of the same name. Both
// directions are tested again, even though only one device changed.
void TAudioConfigWizardForm::DeviceChange(const TSide& aSide)
{
    const std::string name = aSide.Devices->currentText().toStdString();
    if (aSide.Recording)
        Cfg.RecorderDevice = FindRecordDevice(name, Cfg.DriverMode);
    else
        Cfg.PlaybackDevice = FindPlaybackDevice(name, Cfg.DriverMode);
    CheckMixer(aSide, true);
    testsDone = false;
}

void TAudioConfigWizardForm::MixerChange(const TSide& aSide)
{
    const int mixer = aSide.Mixers->currentData().toInt();
    (aSide.Recording ? Cfg.MixerRecorderDevice : Cfg.MixerDevice) = mixer;
    // A mixer without a matching destination leaves the line setting as it was.
    if (const int line = GetMixerDestinationIndex(mixer, aSide.Recording); line >= 0)
        (aSide.Recording ? Cfg.MixerRecorderLine : Cfg.MixerLine) = line;
    CheckMixer(aSide, false);
}

// Compares the selected mixer with the one named exactly like the selected device, shows a hint
// when they do not fit and, if wanted, offers to switch. With the device "USB", the mixers
// "Built-in" and "USB" and the first selected, m is 0 and s is 1: the hint is AudioMixSameName,
// and Yes selects row 1.
void TAudioConfigWizardForm::CheckMixer(const TSide& aSide, bool aWithQuestion)
{
    if (!Cfg.Mixer) {
        aSide.Info->hide();
        return;
    }
    const std::string prefix = aSide.Recording ? "Record" : "Play";
    const int d = aSide.Devices->currentIndex(), m = aSide.Mixers->currentIndex();
    // The row of the mixer with the device's name, or -1 when no device is selected or no such
    // mixer is listed.
    const int s = d >= 0 ? aSide.Mixers->findText(aSide.Devices->currentText(), Qt::MatchExactly) : -1;
    const int device = aSide.Recording ? Cfg.RecorderDevice : Cfg.PlaybackDevice;
    const char* hint = nullptr;
    // The first case that applies gives the hint, so a mixer of the same name goes before the case
    // of device -1. The key is built from three parts, for example "HintPlayAudioMixSameName".
    if (d >= 0 && m >= 0 && s >= 0 && m != s)
        hint = "AudioMixSameName";
    else if (Cfg.DriverMode == PcmKind && device == -1)
        hint = "AudioWaveMapper";
    else if (Cfg.DriverMode != LowLatencyKind && d >= 0 && m >= 0 && s < 0)
        hint = "AudioNoAccordingMix";
    aSide.Info->setVisible(hint != nullptr);
    if (hint)
        aSide.Info->setText(texts->Text("Hint" + prefix + hint));
    // There is nothing to offer without a mixer of that name or when it is selected already. The
    // flag below is set only when the question really comes up, so pgcChanging can still ask
    // later, but does not repeat it.
    if (!aWithQuestion || s < 0 || s == m)
        return;
    (aSide.Recording ? recordQuestionAsked : playQuestionAsked) = true;
    if (QMessageBox::question(this, PageCaption(aSide.Page),
                              aSide.Devices->currentText() + "\n\n" +
                                  texts->Text("QueryUseMixer" + prefix + "SameName")) == QMessageBox::Yes) {
        // The signals are blocked so that MixerChange runs once, by the call below. It refreshes
        // the hint without asking again.
        const QSignalBlocker block(aSide.Mixers);
        aSide.Mixers->setCurrentIndex(s);
        MixerChange(aSide);
    }
}

void TAudioConfigWizardForm::BtnAsioConfigDeviceClick(const TSide& aSide)
{
    TLowLatencyServerPanel panel(this);
    // Gets the row in the list, not the device number from Cfg; the row is -1 when nothing is
    // selected.
    panel.Setup(aSide.Devices->currentIndex());
    panel.exec();
}

void TAudioConfigWizardForm::BtnAsioConfigChannelsClick(const TSide& aSide)
{
    TAsioConfigChannelsForm form(this);
    form.Setup(aSide.Devices->currentIndex(), aSide.Recording);
    // Below the button, or above it where the screen ends.
    QPoint at = aSide.AsioChannels->mapToGlobal(QPoint(0, aSide.AsioChannels->height()));
    // With the button's top at 900, its height 30, a form of 300 and a screen ending at 1079, the
    // form would reach 1230, so it is placed at 600, right above the button.
    if (const QScreen* screen = aSide.AsioChannels->screen();
        at.y() + form.height() > screen->availableGeometry().bottom())
        at.setY(aSide.AsioChannels->mapToGlobal(QPoint(0, 0)).y() - form.height());
    PlaceWindowOnScreen(form, at);
    form.exec();
}

// Clears the page, hides the proposal until ShowSuggestion brings it back, and leaves the first
// test to the timer. Back stays usable meanwhile.
void TAudioConfigWizardForm::StartDeviceTests()
{
    PlayMemo->clear();
    RecordMemo->clear();
    BtnNext->setEnabled(false);
    TestSuggestPanel->hide();
    TestPlayInfoLabel->hide();
    TestRecordInfoLabel->hide();
    TestTimer->start();
}

void TAudioConfigWizardForm::TestTimerTimer()
{
    TestTimer->stop();
    // TestNextFormat counts up before it tests, so -1 makes it begin with format 0. For the two
    // rows, -1 means that no format has passed.
    testIndex = playRow = recordRow = -1;
    TestProgressGauge->setValue(0);
    TestNextFormat(false);
}

QString TAudioConfigWizardForm::RowText(const TAudioTester::TFormat& aFormat) const
{
    return QString("%1 Hz, %2 Bit, %3")
        .arg(aFormat.Rate)
        .arg(aFormat.Bits)
        .arg(aFormat.Channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"));
}

// Starts a test and returns at once; the result comes later through aResult. The pointer is not
// kept, because the tester deletes itself. A driver mode that matches no known type is tested as
// Pcm.
void TAudioConfigWizardForm::StartTester(bool aRecording, TAudioTester::TFormat aFormat,
                                         std::function<void(bool)> aResult)
{
    new TAudioTester(this, WavIOFactoryTypeFromInt(Cfg.DriverMode).value_or(TWavIOFactoryType::Pcm), aRecording,
                     aRecording ? Cfg.RecorderDevice : Cfg.PlaybackDevice, aFormat, std::move(aResult), MakeTestDevice);
}

// Moves on to the next format of the current series and tests it. The caller must make sure that
// one is left, since testIndex is used as an index right after counting up.
void TAudioConfigWizardForm::TestNextFormat(bool aRecording)
{
    ++testIndex;
    // Each direction takes half the gauge: format 3 stands at 3 * 50 / 11 = 13 for playback and 63
    // for recording, and the last format reaches 50 or 100.
    TestProgressGauge->setValue((aRecording ? 50 : 0) + testIndex * 50 / LastRow);
    QPlainTextEdit* memo = aRecording ? RecordMemo : PlayMemo;
    // The memo shows one format at a time, so after a pass the format that worked stays visible.
    memo->clear();
    memo->appendPlainText(aRecording ? recordHeading : playHeading);
    memo->appendPlainText(RowText(TestFormats[size_t(testIndex)]));
    StartTester(aRecording, TestFormats[size_t(testIndex)],
                [this, aRecording](bool aVerdict) { FormatTested(aRecording, aVerdict); });
}

// Decides the next step after each test: a pass ends the series for that direction, a failure
// tries the next format. Playback hands over to recording, and recording ends in the proposal.
void TAudioConfigWizardForm::FormatTested(bool aRecording, bool aVerdict)
{
    if (aVerdict) {
        (aRecording ? recordRow : playRow) = testIndex;
        if (aRecording) {
            RecordFormatPassed();
        } else {
            // The index is shared by both series, so recording starts again at the first format.
            testIndex = -1;
            TestNextFormat(true);
        }
        return;
    }
    // Another page shown meanwhile ends the series: the tests run again when the page comes back.
    if (pgc->currentWidget() != tsTest)
        return;
    if (testIndex < LastRow) {
        TestNextFormat(aRecording);
        return;
    }
    QPlainTextEdit* memo = aRecording ? RecordMemo : PlayMemo;
    memo->clear();
    memo->appendPlainText(aRecording ? recordHeading : playHeading);
    memo->appendPlainText(texts->Text("Error"));
    // Every format failed. The row stays -1, so the proposal falls back to the current settings
    // for this direction; failed playback does not keep recording from being tested.
    if (aRecording) {
        ShowSuggestion();
    } else {
        testIndex = -1;
        TestNextFormat(true);
    }
}

// Finds out whether the device also records 16 bits at the rate and channels that passed, since
// the proposal prefers that depth. If {44100, 24, 2} passed, {44100, 16, 2} is tried next: a pass
// proposes 16 bits, a failure keeps 24.
void TAudioConfigWizardForm::RecordFormatPassed()
{
    const TAudioTester::TFormat row = TestFormats[size_t(recordRow)];
    // The format that passed has 16 bits already, so no second test is needed.
    if (row.Bits <= 16) {
        sixteenBitRecording = true;
        ShowSuggestion();
        return;
    }
    StartTester(true, {row.Rate, 16, row.Channels}, [this](bool aVerdict) {
        sixteenBitRecording = aVerdict;
        ShowSuggestion();
    });
}

// The common end of the test series, reached whether or not a format passed.
void TAudioConfigWizardForm::ShowSuggestion()
{
    TestProgressGauge->setValue(100);
    TestSuggestPanel->show();
    TestPlayInfoLabel->show();
    TestRecordInfoLabel->show();
    // With DeviceWizardOk set, the present settings are offered first; BtnConfigSuggestion still
    // brings up the tested formats.
    if (Cfg.DeviceWizardOk)
        SuggestCurrentSettings();
    else
        SuggestTestedFormats();
    // Comes after the lists are filled. Even a format that has just passed is tested again as part
    // of the proposal before Next moves on.
    proposalConfirmed = false;
    testsDone = true;
    BtnNext->setEnabled(true);
}

void TAudioConfigWizardForm::SuggestCurrentSettings()
{
    // A playback rate of 0 stands for automatic, which is entry 0 of the list. A value that is not
    // in a list leaves that list without a selection.
    if (Cfg.PlaybackFrequency == 0)
        cbxPlayFrequency->setCurrentIndex(0);
    else
        SelectNumber(cbxPlayFrequency, Cfg.PlaybackFrequency);
    SelectNumber(cbxPlayBits, Cfg.PlayBits);
    cbPlayStereo->setChecked(Cfg.PlayStereo);
    SelectNumber(cbxRecordFrequency, Cfg.Frequency);
    SelectNumber(cbxRecordBits, Cfg.Bits);
    cbRecordStereo->setChecked(Cfg.Stereo);
}

void TAudioConfigWizardForm::SuggestTestedFormats()
{
    // A side on which no format passed keeps showing its current settings.
    SuggestCurrentSettings();
    // Overrides the playback side only if a format passed. A pass at 44100 is shown as automatic,
    // since that is the rate automatic is tested with; 48000 is shown as a number.
    if (playRow >= 0) {
        const TAudioTester::TFormat row = TestFormats[size_t(playRow)];
        if (row.Rate == AutoRate)
            cbxPlayFrequency->setCurrentIndex(0);
        else
            SelectNumber(cbxPlayFrequency, row.Rate);
        SelectNumber(cbxPlayBits, row.Bits);
        cbPlayStereo->setChecked(row.Channels == 2);
    }
    if (recordRow >= 0) {
        const TAudioTester::TFormat row = TestFormats[size_t(recordRow)];
        SelectNumber(cbxRecordFrequency, row.Rate);
        // sixteenBitRecording was settled by RecordFormatPassed, so a row of 24 bits is proposed
        // as 16 when both depths work.
        SelectNumber(cbxRecordBits, sixteenBitRecording ? 16 : row.Bits);
        cbRecordStereo->setChecked(row.Channels == 2);
    }
}

// The lists may no longer show what was tested, so the next click on Next tests again.
void TAudioConfigWizardForm::SuggestionChanged() { proposalConfirmed = false; }

// Reads the proposal of one direction from the lists. Returns false and leaves aFormat alone if
// the rate or the bit depth has no number.
bool TAudioConfigWizardForm::ProposedFormat(bool aRecording, TAudioTester::TFormat& aFormat) const
{
    QComboBox* rates = aRecording ? cbxRecordFrequency : cbxPlayFrequency;
    // Automatic cannot be tested as such, so AutoRate takes its place. The direction is checked
    // first because entry 0 of the recording list is an ordinary rate.
    const std::optional<int> rate = !aRecording && rates->currentIndex() == 0 ? AutoRate : EntryNumber(rates);
    const std::optional<int> bits = EntryNumber(aRecording ? cbxRecordBits : cbxPlayBits);
    if (!rate || !bits)
        return false;
    aFormat = {*rate, *bits, (aRecording ? cbRecordStereo : cbPlayStereo)->isChecked() ? 2 : 1};
    return true;
}

void TAudioConfigWizardForm::EnableNavigation(bool aEnable)
{
    // Disabling the pages also locks the proposal lists, so the formats cannot change while they
    // are being tested. Cancel stays usable.
    pgc->setEnabled(aEnable);
    BtnPrev->setEnabled(aEnable && pgc->currentIndex() > 0);
    BtnNext->setEnabled(aEnable);
}

// Tests the proposed playback format first; SuggestionTested goes on with recording. While a list
// has no number, no test starts and the page stays.
void TAudioConfigWizardForm::ConfirmSuggestion()
{
    TAudioTester::TFormat format{};
    if (!ProposedFormat(false, format))
        return;
    EnableNavigation(false);
    StartTester(false, format, [this](bool aVerdict) { SuggestionTested(false, aVerdict); });
}

void TAudioConfigWizardForm::SuggestionTested(bool aRecording, bool aVerdict)
{
    // Either direction failing ends the check. The proposal stays unconfirmed, so the user can
    // change it and press Next again.
    if (!aVerdict) {
        EnableNavigation(true);
        QMessageBox::critical(this, texts->Text("Error"),
                              texts->Text(aRecording ? "ErrTestRecordParams" : "ErrTestPlayParams"));
        return;
    }
    // Playback passed, so the recording format is read and tested now; this method then runs a
    // second time with aRecording true.
    if (!aRecording) {
        TAudioTester::TFormat format{};
        if (!ProposedFormat(true, format)) {
            EnableNavigation(true);
            return;
        }
        StartTester(true, format, [this](bool aVerdict) { SuggestionTested(true, aVerdict); });
        return;
    }
    // Must be set before BtnNextClick, which would otherwise start the whole check again.
    // Navigation comes back first because the save page lies in the same disabled stack.
    proposalConfirmed = true;
    EnableNavigation(true);
    BtnNextClick();
}

// Writes the confirmed formats to Cfg and then shows the summary from it. Until the dialog is
// accepted this is still the form's own copy.
void TAudioConfigWizardForm::FillSavePage()
{
    // A list left without a number keeps its setting as it was.
    if (cbxPlayFrequency->currentIndex() == 0)
        Cfg.PlaybackFrequency = 0;
    else if (const std::optional<int> rate = EntryNumber(cbxPlayFrequency))
        Cfg.PlaybackFrequency = *rate;
    Cfg.PlayBits = EntryNumber(cbxPlayBits).value_or(Cfg.PlayBits);
    Cfg.PlayStereo = cbPlayStereo->isChecked();
    Cfg.Frequency = EntryNumber(cbxRecordFrequency).value_or(Cfg.Frequency);
    Cfg.Bits = EntryNumber(cbxRecordBits).value_or(Cfg.Bits);
    Cfg.Stereo = cbRecordStereo->isChecked();

    const std::array<QRadioButton*, 3> kinds = {rbMMSystem, rbDirectX, rbAsio};
    // A driver mode beyond the three buttons is held at the last one: 7 becomes index 2, so at()
    // cannot throw.
    SaveAudioDriverLabel->setText(kinds.at(std::min<size_t>(Cfg.DriverMode, kinds.size() - 1))->text());
    SaveAudioPlaybackDeviceLabel->setText(cbxAudioPlay->currentText());
    SaveAudioRecorderDeviceLabel->setText(cbxAudioRecord->currentText());
    const auto channels = [this](bool aStereo) { return texts->Text(aStereo ? "Stereo" : "Mono"); };
    SaveAudioRecorderParamsLabel->setText(
        QString("%1 Hz, %2 Bit, %3").arg(Cfg.Frequency).arg(Cfg.Bits).arg(channels(Cfg.Stereo)));
    // Rate 0 is shown as the word for automatic. Recording has no such case and prints its rate
    // directly.
    const QString rate = Cfg.PlaybackFrequency == 0 ? texts->Text("Frequency") + " " + texts->Text("Auto") + ", "
                                                    : QString("%1 Hz, ").arg(Cfg.PlaybackFrequency);
    SaveAudioPlaybackParamsLabel->setText(rate + QString("%1 Bit, %2").arg(Cfg.PlayBits).arg(channels(Cfg.PlayStereo)));
    // Without the mixer setting all four labels disappear; their texts are still set below.
    for (QLabel* label : {SaveMixerPlayPrompt, SaveMixerPlayLabel, SaveMixerRecordPrompt, SaveMixerRecordLabel})
        label->setVisible(Cfg.Mixer);
    SaveMixerPlayLabel->setText(cbxMixerPlay->currentText());
    SaveMixerRecordLabel->setText(cbxMixerRecord->currentText());
}
