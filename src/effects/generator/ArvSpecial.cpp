/*
 * Mixes four generator panels and the wobble sweep into one stream and sends it to the sound
 * output or a file. StartGeneration opens the chosen output, brings the generators to its rate and
 * starts the timer; the timer ticks the output, and FillBlock, handed to the output, supplies the
 * frames. Limit, failure, button and window close all end in StopGeneration, which puts the
 * controls back. The generating flag ties the two together and must be set before an output is
 * opened.
 */
#include "effects/generator/ArvSpecial.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavSave.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "effects/generator/ArvSignalGenerator.h"
#include "effects/generator/ArvWobble.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int TargetGroup = 2;
constexpr int RunGroup = 3;
// The wobble button takes 10 itself and the generator buttons take 11 to 14, so no two of them
// share a group.
constexpr int GeneratorGroupBase = 10;   // each generator button toggles on its own
// Milliseconds between a close that was put off and the next try.
constexpr int CloseDelay = 55;
// The sound card is topped up this often; its buffer holds half a second.
constexpr int SoundTickMs = 10;
// Used when there is no document or its rate is not above 0.
constexpr int SpecialDefaultRate = 44100;

}   // namespace

TSpecialsForm::TSpecialsForm(QWidget* aParent) : QWidget(aParent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("SpecialsForm");
    setWindowTitle("#Caption");
    // An accepted close destroys the window, so a holder of a pointer to it has to let go when
    // OnCloseNotify fires.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    PageControl = NamedComponent(new QTabWidget(this), "PageControl");
    column->addWidget(PageControl);
    TabSignalGenerator = NamedComponent(new QWidget(PageControl), "TabSignalGenerator");
    PageControl->addTab(TabSignalGenerator, "#TabSignalGenerator");

    const auto button = [this](const char* aName, const QString& aCaption, int aGroup) {
        auto* b = NamedComponent(new TVclxToolBarButton(TabSignalGenerator), aName);
        b->setText(aCaption);
        b->setToolTip(QString("#Hint") + aName);
        b->SetGroupIndex(aGroup);
        // The sound and disk pair is the exception: StartGeneration looks at the disk button alone
        // and takes its up state to mean sound.
        b->SetAllowAllUp(aGroup != TargetGroup);
        b->setMinimumHeight(22);
        return b;
    };
    auto* controls = new QGridLayout;
    controls->setSpacing(3);
    for (int i = 1; i <= 4; ++i) {
        const QByteArray name = "BtnSigGen" + QByteArray::number(i);
        TVclxToolBarButton* b = button(name.constData(), "&" + QString::number(i), GeneratorGroupBase + i);
        BtnSigGen[size_t(i - 1)] = b;
        controls->addWidget(b, 0, i - 1);
        // The number is captured by value, as the loop variable is gone when the click comes.
        connect(b, &QAbstractButton::clicked, this, [this, i] { BtnSigGenClick(i); });
    }
    BtnWobbleGen = button("BtnWobbleGen", "#BtnWobbleGen", GeneratorGroupBase);
    controls->addWidget(BtnWobbleGen, 1, 0, 1, 4);
    connect(BtnWobbleGen, &QAbstractButton::clicked, this, &TSpecialsForm::BtnWobbleGenClick);
    BtnSignalSound = button("BtnSignalSound", "#BtnSignalSound", TargetGroup);
    BtnSignalDisk = button("BtnSignalDisk", "#BtnSignalDisk", TargetGroup);
    BtnSignalSound->SetDown(true);
    controls->addWidget(BtnSignalSound, 2, 0, 1, 2);
    controls->addWidget(BtnSignalDisk, 2, 2, 1, 2);
    for (TVclxToolBarButton* b : {BtnSignalSound, BtnSignalDisk})
        connect(b, &QAbstractButton::clicked, this, &TSpecialsForm::BtnSignalTargetClick);
    edTimeLimit = NamedComponent(new QLineEdit("10", TabSignalGenerator), "edTimeLimit");
    edTimeLimit->setMaxLength(5);
    edTimeLimit->setMaximumWidth(60);
    SecondsLabel = NamedComponent(new QLabel("s", TabSignalGenerator), "SecondsLabel");
    controls->addWidget(NamedComponent(new QLabel("#TimeLimit", TabSignalGenerator), "TimeLimitLabel"), 3, 0, 1, 2);
    controls->addWidget(edTimeLimit, 3, 2);
    controls->addWidget(SecondsLabel, 3, 3);
    BtnSigGenApply = button("BtnSigGenApply", "#BtnSigGenApply", RunGroup);
    controls->addWidget(BtnSigGenApply, 4, 0, 1, 4);
    connect(BtnSigGenApply, &QAbstractButton::clicked, this, &TSpecialsForm::BtnSigGenApplyClick);
    TimeLabel = NamedComponent(new QLabel("0 s", TabSignalGenerator), "TimeLabel");
    TimeLabel->setAlignment(Qt::AlignCenter);
    controls->addWidget(TimeLabel, 5, 0, 1, 4);
    controls->setRowStretch(6, 1);

    // The generators stack upwards from the bottom at the page's right edge, beside the controls.
    QSize generatorSize;
    for (int i = 1; i <= 4; ++i) {
        auto* generator = new TSignalGeneratorForm(TabSignalGenerator, i);
        generator->hide();
        generator->SetFrequency(1000.0 * i);
        generator->OnCloseNotify = [this](TSignalGeneratorForm& aSender) { GeneratorClosed(aSender); };
        // All four panels get the largest size hint, because BtnSigGenClick stacks them by
        // multiples of one height. They lie outside the layout, so the row below reserves their
        // width and the page their total height.
        generatorSize = generatorSize.expandedTo(generator->sizeHint());
        generators[size_t(i - 1)] = generator;
    }
    for (TSignalGeneratorForm* generator : generators)
        generator->resize(generatorSize);
    auto* row = new QHBoxLayout(TabSignalGenerator);
    row->addLayout(controls);
    row->addSpacing(generatorSize.width());
    TabSignalGenerator->setMinimumHeight(4 * generatorSize.height() + 4);

    CloseTimer = NamedComponent(new QTimer(this), "CloseTimer");
    CloseTimer->setSingleShot(true);
    CloseTimer->setInterval(CloseDelay);
    connect(CloseTimer, &QTimer::timeout, this, &QWidget::close);
    GenerationTimer = NamedComponent(new QTimer(this), "GenerationTimer");
    connect(GenerationTimer, &QTimer::timeout, this, &TSpecialsForm::GenerationTimerTimer);
    output.FillBlock = [this](std::span<TStereoSample> aBlock) { FillBlock(aBlock); };

    texts = new TTxtRscAdapter(this, "arvspecial.txr");
    // Brings the time limit row in line with the sound button set above: hidden until disk is
    // chosen.
    BtnSignalTargetClick();
}

TSpecialsForm::~TSpecialsForm() = default;

TWobbleGeneratorForm* TSpecialsForm::Wobble() const { return wobble; }

void TSpecialsForm::SetSoundOutputAvailable(bool aAvailable)
{
    soundOutputAvailable = aAvailable;
    BtnSignalSound->setEnabled(aAvailable && !generating);
    // Losing the sound output while it is chosen switches to disk. When it becomes available again
    // the choice stays on disk.
    if (!aAvailable && BtnSignalSound->Down()) {
        BtnSignalDisk->SetDown(true);
        BtnSignalTargetClick();
    }
}

void TSpecialsForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    for (TSignalGeneratorForm* generator : generators)
        generator->SetFolder(cfg ? cfg->PathLoad : std::string());
}

void TSpecialsForm::closeEvent(QCloseEvent* aEvent)
{
    closing = true;
    // Remembered now, because StopGeneration below clears the flag.
    const bool wasGenerating = generating;
    if (BtnSigGenApply->Down()) {
        BtnSigGenApply->SetDown(false);
        StopGeneration();
    }
    for (size_t i = 0; i < BtnSigGen.size(); ++i)
        if (BtnSigGen[i]->Down()) {
            BtnSigGen[i]->SetDown(false);
            // Closing the panel also stops its signal and closes its file.
            generators[i]->close();
        }
    if (BtnWobbleGen->Down()) {
        BtnWobbleGen->SetDown(false);
        BtnWobbleGenClick();
    }
    if (wasGenerating) {
        // Not while a tick of generation may still be on its way out: a moment later.
        aEvent->ignore();
        // The timer calls close again. By then generating is false, so the second pass is accepted
        // and OnCloseNotify fires once, at the real end.
        CloseTimer->start();
        return;
    }
    aEvent->accept();
    if (OnCloseNotify)
        OnCloseNotify();
}

void TSpecialsForm::BtnSigGenClick(int aNumber)
{
    TVclxToolBarButton* button = BtnSigGen[size_t(aNumber - 1)];
    TSignalGeneratorForm* generator = Generator(aNumber);
    if (!button->Down()) {
        generator->close();
        return;
    }
    const QSize size = generator->size();
    // Panel 1 stands on top and panel 4 at the bottom: with a page height of 404 and panels of 100
    // the tops are at 4, 104, 204 and 304.
    generator->move(TabSignalGenerator->width() - size.width(),
                    TabSignalGenerator->height() - (5 - aNumber) * size.height());
    // A panel that was closed comes back with no button down; it then starts as a sine. This has
    // to precede show, whose event hands the button state to the engine.
    if (!generator->BtnSinus->Down() && !generator->BtnRect->Down() && !generator->BtnTriangle->Down() &&
        !generator->BtnNoise->Down() && !generator->BtnFile->Down())
        generator->BtnSinus->SetDown(true);
    generator->show();
    generator->raise();
}

void TSpecialsForm::GeneratorClosed(TSignalGeneratorForm& aGenerator)
{
    // The panel's own close button leads here too, so its button on this page comes up with it.
    BtnSigGen[size_t(aGenerator.Number() - 1)]->SetDown(false);
}

void TSpecialsForm::BtnSignalTargetClick()
{
    BtnSigGenApply->setEnabled(true);
    const bool disk = BtnSignalDisk->Down();
    edTimeLimit->setVisible(disk);
    SecondsLabel->setVisible(disk);
    // The label has no member and is found by its object name; renaming it in the constructor
    // alone would make this a null pointer.
    findChild<QLabel*>("TimeLimitLabel")->setVisible(disk);
}

void TSpecialsForm::BtnSigGenApplyClick()
{
    if (BtnSigGenApply->Down())
        StartGeneration();
    else
        StopGeneration();
}

// Both targets are locked during a run because the timer still reads the disk button to tell which
// output failed.
void TSpecialsForm::EnableTargets()
{
    BtnSignalSound->setEnabled(!generating && soundOutputAvailable);
    BtnSignalDisk->setEnabled(!generating);
}

void TSpecialsForm::ShowFailure(const char* aKey, const std::string& aWhy)
{
    QString text = texts->Text(aKey);
    if (!aWhy.empty())
        text += "\n" + QString::fromStdString(aWhy);
    QMessageBox::warning(this, texts->Text("ErrorTitle"), text);
}

void TSpecialsForm::StartGeneration()
{
    int rate = wav && wav->Frequency > 0 ? wav->Frequency : SpecialDefaultRate;
    // Set before the output opens, and again afterwards since a file may run at another rate.
    for (TSignalGeneratorForm* generator : generators)
        generator->SetSampleRate(rate);
    // Must come before the output is opened: StopGeneration returns early without it, and a failed
    // start would leave the controls locked.
    generating = true;
    EnableTargets();
    // The argument is false while the window is at work and true when it has finished.
    if (OnBusy)
        OnBusy(false);
    const char* failure = nullptr;
    std::string why;
    const bool started = BtnSignalDisk->Down() ? StartDisk(rate, failure, why) : StartSound(rate, failure, why);
    if (!started) {
        BtnSigGenApply->SetDown(false);
        // With no failure key, as after a cancelled save dialog, this puts everything back without
        // a message.
        StopGeneration(failure, why);
        return;
    }
    for (TSignalGeneratorForm* generator : generators) {
        // StartDisk may have changed the rate. Start then sets the counters to 0, so the panels
        // begin in step.
        generator->SetSampleRate(rate);
        generator->Start();
    }
    if (BtnWobbleGen->Down() && wobble) {
        wobble->Clear();
        wobble->StartSweep(true);
        wobble->update();
    }
    TimeLabel->setText("0 s");
    // An interval of 0 fires whenever the event loop has nothing else to do: a file is written as
    // fast as it goes while the window still responds.
    GenerationTimer->start(BtnSignalDisk->Down() ? 0 : SoundTickMs);
}

bool TSpecialsForm::StartSound(int aRate, const char*& aFailure, std::string& aWhy)
{
    if (output.StartSound(this, aRate, aWhy))
        return true;
    aFailure = "ErrSoundOutput";
    return false;
}

// The rate goes both ways: in as the wish, out as the rate the output really uses. A false return
// with no failure key means the user cancelled.
bool TSpecialsForm::StartDisk(int& aRate, const char*& aFailure, std::string& aWhy)
{
    bool number = false;
    const double limit = edTimeLimit->text().toDouble(&number);
    // Tested before the dialog, so a bad time limit is told before a file name is asked for.
    if (!number) {
        aFailure = "ErrTimeLimit";
        aWhy = edTimeLimit->text().toStdString();
        return false;
    }
    TWavSaveOptions options;
    int32_t fileType = FileTypeRiff, fileFormat = 1;
    // A right channel that some generator sounds on needs a second channel in the file.
    const bool stereo = std::any_of(generators.begin(), generators.end(), [](const TSignalGeneratorForm* aGenerator) {
        // A hidden panel gives silence, so its right switch does not count.
        return aGenerator->isVisible() && aGenerator->cbRight->isChecked();
    });
    // Over this window, which stays on top of the main window.
    const std::string fileName =
        ExecuteSaveDialog ? ExecuteSaveDialog(this, aRate, stereo, fileType, fileFormat, options) : "";
    if (fileName.empty())
        return false;   // no file chosen: nothing to tell
    const TCfg settings = cfg ? *cfg : TCfg();
    std::unique_ptr<TWavSave> saver =
        CreateAudioSaver(fileType, fileFormat, false, settings, nullptr, options.Chosen ? &options : nullptr, nullptr);
    // Set here for the two returns below and cleared again on success; the cancelled dialog above
    // has to leave it null.
    aFailure = "ErrDiskOutput";
    if (!saver) {
        aWhy = texts->Text("NoSaver").toStdString();
        return false;
    }
    if (!saver->Open(fileName)) {
        aWhy = fileName + "\n" + saver->ErrorText();
        return false;
    }
    aFailure = nullptr;
    output.StartDisk(std::move(saver), limit);
    // The wobble window gets its rate through a document. When the file's rate differs, it is
    // handed wobbleDocument with that rate until StopGeneration gives the real document back.
    if (output.Rate() != aRate && BtnWobbleGen->Down()) {
        wobbleDocument.Frequency = output.Rate();
        HandWobbleDocument(&wobbleDocument);
        wobbleOnFileRate = true;
    }
    aRate = output.Rate();
    return true;
}

// Ends a run and can be called when none is active, which does nothing more than stop the timer.
// The panels keep their waveforms, so the next start plays the same signal from its beginning.
void TSpecialsForm::StopGeneration(const char* aFailure, std::string aWhy)
{
    GenerationTimer->stop();
    if (!generating)
        return;
    // A file that cannot be finished is a failure too; the first reason is the one told.
    if (std::string closing; !output.Stop(closing) && !aFailure) {
        aFailure = "ErrDiskOutput";
        aWhy = closing;
    }
    generating = false;
    EnableTargets();
    // Left open when WobbleSourceChanged ends the run, as the measurement goes on through that
    // input.
    if (wobble && closeWobbleInput)
        wobble->CloseInput();
    if (wobbleOnFileRate) {
        wobbleOnFileRate = false;
        HandWobbleDocument(wav);
    }
    if (OnBusy)
        OnBusy(true);
    // Told last: the message box runs its own event loop, and by then the output is stopped and
    // the controls are back.
    if (aFailure)
        ShowFailure(aFailure, aWhy);
}

// Adds up the sources frame by frame; a hidden panel contributes silence. Four sines at the
// default 20 dB, 0.1 each, reach 0.4 at most. The sweep advances by one sample per frame and goes
// equally to both channels.
void TSpecialsForm::FillBlock(std::span<TStereoSample> aBlock)
{
    for (TStereoSample& frame : aBlock) {
        frame = {0, 0};
        for (TSignalGeneratorForm* generator : generators) {
            const TStereoSample next = generator->NextFrame();
            frame.Left += next.Left;
            frame.Right += next.Right;
        }
        if (wobble && BtnWobbleGen->Down()) {
            const float sweep = float(wobble->NextSample());
            frame.Left += sweep;
            frame.Right += sweep;
        }
    }
}

void TSpecialsForm::ServiceStep()
{
    // Once the window is closing, neither the displays nor the wobble window are served.
    if (closing)
        return;
    if (TWavIO* device = output.Device(); device && FeedDisplays)
        FeedDisplays(output.Rate(), *device);
    if (wobble && BtnWobbleGen->Down())
        wobble->MonitorStep();
}

void TSpecialsForm::HandWobbleDocument(const TWav* aWav)
{
    if (!wobble)
        return;
    // Without a usable rate the member wobbleDocument steps in with 44100. Being a member, it is
    // still there after the call returns.
    if (!aWav || aWav->Frequency <= 0) {
        wobbleDocument.Frequency = SpecialDefaultRate;
        aWav = &wobbleDocument;
    }
    wobble->SetDocument(aWav);
}

void TSpecialsForm::BtnWobbleGenClick()
{
    if (!BtnWobbleGen->Down()) {
        if (wobble)
            wobble->close();
        return;
    }
    if (OnBusy)
        OnBusy(false);
    // Created on first use and again after a close, since WobbleClosed drops the pointer.
    if (!wobble) {
        wobble = new TWobbleGeneratorForm(this);
        wobble->OnCloseNotify = [this] { WobbleClosed(); };
        wobble->OnSourceChanged = [this] { WobbleSourceChanged(); };
    }
    HandWobbleDocument(wav);
    wobble->StartSweep(true);
    wobble->show();
    wobble->raise();
    // An outside signal needs no generation, so the run button is locked. Otherwise the sweep
    // needs a running output: one is started as if the button had been pressed, or the sweep joins
    // the run in progress through FillBlock.
    if (wobble->ExternalSignal()) {
        BtnSigGenApply->setEnabled(false);
        wobble->RunExternalLoop();
    } else if (!BtnSigGenApply->Down()) {
        BtnSigGenApply->SetDown(true);
        StartGeneration();
    }
}

void TSpecialsForm::WobbleClosed()
{
    BtnWobbleGen->SetDown(false);
    BtnSigGenApply->setEnabled(true);
    if (OnBusy)
        OnBusy(true);
    // The other methods test this pointer before using the window, so it has to be cleared here.
    wobble = nullptr;
}

void TSpecialsForm::WobbleSourceChanged()
{
    // Back on the inner source, the run button is released but no run is started; that is left to
    // the user.
    if (!wobble->ExternalSignal()) {
        BtnSigGenApply->setEnabled(true);
        return;
    }
    if (BtnSigGenApply->Down()) {
        // The outside signal is measured through the recording the wobble window keeps open.
        closeWobbleInput = false;
        BtnSigGenApply->SetDown(false);
        StopGeneration();
        closeWobbleInput = true;
    }
    BtnSigGenApply->setEnabled(false);
}

void TSpecialsForm::GenerationTimerTimer()
{
    const TSignalOutputState state = output.Tick();
    // Written before the state is looked at, so the last tick's time stays on display after the
    // run ends.
    TimeLabel->setText(QString::number(output.Seconds(), 'f', 1) + " s");
    switch (state) {
    case TSignalOutputState::Running:
        ServiceStep();
        break;
    case TSignalOutputState::LimitReached:
        // The button is put up by hand in this branch and the next, because StopGeneration does
        // not touch it.
        BtnSigGenApply->SetDown(false);
        StopGeneration();
        break;
    case TSignalOutputState::Failed:
        BtnSigGenApply->SetDown(false);
        // The disk button still names the output in use, since the targets stay locked until
        // StopGeneration.
        StopGeneration(BtnSignalDisk->Down() ? "ErrDiskOutput" : "ErrSoundOutput", output.Why());
        break;
    }
}
