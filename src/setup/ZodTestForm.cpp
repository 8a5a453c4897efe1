/*
 * Plays a sound file through the encoder and decoder and draws what the decoder produced.
 * PlayTimer drives PlayStep, which alternates between coding one frame into audio and handing it
 * to out; frameWaiting tells which half is due. While decoding, CaptureSpectrum files one record
 * per step in the ring capture, and Repaint looks up the record of the step now heard for the
 * paint methods. Playing is simply the down state of BtnPlay, which SetPlaying changes from code.
 * A file must be open in loader before playing, and the channel count may change only while
 * playing is stopped.
 */
#include "setup/ZodTestForm.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "devices/WavIOFactory.h"
#include "samplestore/WavLoad.h"
#include "setup/CodecListening.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ZodPlayInterval = 10;   // ms
constexpr int StepFrames = TZodTransform::StepSize;
constexpr int MaxFrameFrames = ZodMaxStepsPerFrame * StepFrames;
constexpr int DeviceBytesPerStep = 15616;   // four frames of 16-bit samples per step
constexpr int MinKbps = 16;
constexpr int MaxKbps = 512;
constexpr int ScrollRange = 1000;
constexpr int PointsPerBand = TZodSubBand::Size / 2;
constexpr int LowBands = 8;
constexpr double Decades = 6.0;   // the spectrum's height, from 1 down to 10^-6

// The rate for mono: half of the stereo rate, in steps of 16 kbps.
int HalvedKbps(int aKbps) { return std::max(MinKbps, aKbps / 32 * 16); }

// Sample frames as the coder sees them: interleaved stereo floats, or one float each.
std::span<float> Floats(std::vector<TStereoSample>& aFrames, int64_t aCount, bool aStereo)
{
    // A TStereoSample is taken as two adjacent floats. In mono the values lie packed at the front
    // of the same buffer, so 100 frames make 200 floats in stereo and 100 in mono. The view is
    // valid only until aFrames is resized.
    return {reinterpret_cast<float*>(aFrames.data()), size_t(aStereo ? 2 * aCount : aCount)};
}

}   // namespace

TUAC_TestForm::TUAC_TestForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      audio(size_t(MaxFrameFrames)), frameBytes(size_t(ZodMaxFrameBytes)), capture(size_t(CaptureSteps))
{
    setObjectName(QStringLiteral("UAC_TestForm"));
    setFixedSize(800, 470);

    BtnLoad = NamedComponent(new TVclxButton(this), "BtnLoad");
    BtnLoad->setGeometry(8, 8, 96, 26);
    connect(BtnLoad, &QPushButton::clicked, this, &TUAC_TestForm::BtnLoadClick);
    BtnPlay = NamedComponent(new TVclxButton(this), "BtnPlay");
    BtnPlay->setGeometry(112, 8, 96, 26);
    BtnPlay->SetGroupIndex(1);
    BtnPlay->SetAllowAllUp(true);
    BtnPlay->setEnabled(false);
    connect(BtnPlay, &QPushButton::clicked, this, &TUAC_TestForm::BtnPlayClick);
    ScrollBar = NamedComponent(new QScrollBar(Qt::Horizontal, this), "ScrollBar");
    ScrollBar->setRange(0, ScrollRange);
    ScrollBar->setGeometry(216, 12, 480, 18);
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TUAC_TestForm::ScrollBarChange);
    Label1 = AddLabel(this, "Label1", 704, 11, 88);
    Label1->setText(QStringLiteral("0 s"));

    // Connected only after the value is set: sedKBPSChange, for one, reads cbSubbBandAuto and
    // sedSubBands, which don't exist yet while sedKBPS is being built. AddCheckBox keeps the same
    // order.
    const auto addSpin = [this](const char* aName, int x, int aLow, int aHigh, int aStep, int aValue,
                                void (TUAC_TestForm::*aHandler)()) {
        auto* e = NamedComponent(new TVclxSpinEdit(this), aName);
        e->SetMinValue(aLow);
        e->SetMaxValue(aHigh);
        e->SetIncrement(aStep);
        e->SetValue(aValue);
        e->setGeometry(x, 44, 64, 22);
        connect(e, &TVclxCustomSpinEdit::OnChange, this, aHandler);
        return e;
    };
    lblStepsPerFrame = AddLabel(this, "lblStepsPerFrame", 8, 46, 108);
    sedStepsPerFrame = addSpin("sedStepsPerFrame", 120, 2, 16, 2, 16, &TUAC_TestForm::sedStepsPerFrameChange);
    lblKBPS = AddLabel(this, "lblKBPS", 200, 46, 36);
    lblKBPS->setText(QStringLiteral("kbps"));
    sedKBPS = addSpin("sedKBPS", 240, MinKbps, MaxKbps, 16, 256, &TUAC_TestForm::sedKBPSChange);
    lblSubbands = AddLabel(this, "lblSubbands", 320, 46, 80);
    sedSubBands = addSpin("sedSubBands", 404, 1, TZodSubBand::Bands, 1, 30, &TUAC_TestForm::sedSubBandsChange);
    sedSubBands->setEnabled(false);
    Label4 = AddLabel(this, "Label4", 476, 46, 96);
    cbSubbBandAuto =
        AddCheckBox("cbSubbBandAuto", QStringLiteral("Auto"), 576, 46, 80, true, &TUAC_TestForm::cbSubbBandAutoClick);

    cbVBR = AddCheckBox("cbVBR", QStringLiteral("VBR"), 8, 76, 70, false, &TUAC_TestForm::cbVBRClick);
    cbFullRate = AddCheckBox("cbFullRate", QString(), 84, 76, 120, false, &TUAC_TestForm::cbFullRateClick);
    cbEnc = AddCheckBox("cbEnc", QString(), 210, 76, 110, true, &TUAC_TestForm::cbEncClick);
    cbMono = AddCheckBox("cbMono", QStringLiteral("Mono"), 326, 76, 80, false, &TUAC_TestForm::cbMonoClick);
    cbShow = AddCheckBox("cbShow", QString(), 412, 76, 150, true, &TUAC_TestForm::cbShowClick);
    cbLow = AddCheckBox("cbLow", QString(), 568, 76, 150, false, &TUAC_TestForm::pbxPaint);

    lblOut = AddLabel(this, "lblOut", 8, 106, 130);
    kbpsPanel = AddLabel(this, "kbpsPanel", 144, 104, 110);
    bytesPerFramePanel = AddLabel(this, "bytesPerFramePanel", 260, 104, 160);
    for (QLabel* panel : {kbpsPanel, bytesPerFramePanel}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedHeight(22);
    }

    GraphPanel = NamedComponent(new QWidget(this), "GraphPanel");
    GraphPanel->setGeometry(8, 136, 560, 270);
    const auto addBox = [this](const char* aName, int y, int aHeight) {
        auto* b = NamedComponent(new QWidget(GraphPanel), aName);
        b->setGeometry(0, y, 560, aHeight);
        b->installEventFilter(this);
        return b;
    };
    pbx = addBox("pbx", 0, 200);
    pbx2 = addBox("pbx2", 204, 28);
    pbx3 = addBox("pbx3", 236, 34);

    HuffmanPanel = NamedComponent(new QWidget(this), "HuffmanPanel");
    HuffmanPanel->setGeometry(576, 136, 216, 270);
    lblHistograms = AddLabel(HuffmanPanel, "lblHistograms", 0, 0, 216);
    for (int i = 0; i < Gauges; ++i) {
        // Rows are the resolutions 2..6, columns the code-book families.
        auto* g = new QProgressBar(HuffmanPanel);
        g->setObjectName(QStringLiteral("Gauge%1").arg(i + 1));
        g->setRange(0, 100);
        g->setValue(0);
        g->setTextVisible(false);
        // Four gauges to a row: i = 5 lands in column 1 of row 1, at x 54 and y 76.
        g->setGeometry(i % 4 * 54, 28 + i / 4 * 48, 48, 40);
        g->setOrientation(Qt::Vertical);
        Gauge[size_t(i)] = g;
    }

    lblInfo = AddLabel(this, "lblInfo", 8, 410, 784);
    lblInfo->setWordWrap(true);
    lblInfo->setFixedHeight(34);
    ReasonLabel = AddLabel(this, "ReasonLabel", 8, 446, 784);

    odlg = CreateTestFileDialog(this);

    SeekTimer = AddTimer("SeekTimer", 500, &TUAC_TestForm::SeekTimerTimer);
    HistogramTimer = AddTimer("HistogramTimer", 5000, &TUAC_TestForm::HistogramTimerTimer);
    StartupTimer = AddTimer("StartupTimer", 500, &TUAC_TestForm::StartupTimerTimer);
    PlayTimer = AddTimer("PlayTimer", ZodPlayInterval, &TUAC_TestForm::PlayTimerTimer);
    RestartPlayTimer = AddTimer("RestartPlayTimer", 220, &TUAC_TestForm::RestartPlayTimerTimer);
    DisplayTimer = AddTimer("DisplayTimer", 1, &TUAC_TestForm::DisplayTimerTimer);
    HistogramTimer->start();

    texts = new TTxtRscAdapter(this, "arvsetup.txr");
    ApplyLanguage(0);

    // The histogram reads what the decoder's bands count; counting stays on from here on.
    TZodSubBand::SetCountingUsage(true);
    decoder.SetSpectrumCallback(
        0, [this](TZodFrameDecoder& d, std::span<const float, TZodDecoder::SpectrumSize> s) { CaptureSpectrum(d, s); });
    // The controls start at the encoder's own defaults; only the band limit is still to show.
    sedSubBandsChange();
}

TUAC_TestForm::~TUAC_TestForm()
{
    // Nothing may reach the buttons' handlers while the window goes.
    BtnPlay->disconnect(this);
    // Called directly because the button no longer reports to the form; it closes the device while
    // the timers it stops still exist.
    StopPlaying();
}

QLabel* TUAC_TestForm::AddLabel(QWidget* aParent, const char* aName, int x, int y, int aWidth)
{
    auto* l = NamedComponent(new QLabel(aParent), aName);
    l->setGeometry(x, y, aWidth, 20);
    return l;
}

QCheckBox* TUAC_TestForm::AddCheckBox(const char* aName, const QString& aCaption, int x, int y, int aWidth,
                                      bool aChecked, void (TUAC_TestForm::*aHandler)())
{
    auto* c = NamedComponent(new QCheckBox(aCaption, this), aName);
    c->setGeometry(x, y, aWidth, 22);
    c->setChecked(aChecked);
    connect(c, &QCheckBox::toggled, this, aHandler);
    return c;
}

QTimer* TUAC_TestForm::AddTimer(const char* aName, int aInterval, void (TUAC_TestForm::*aHandler)())
{
    auto* t = NamedComponent(new QTimer(this), aName);
    t->setInterval(aInterval);
    connect(t, &QTimer::timeout, this, aHandler);
    return t;
}

void TUAC_TestForm::ApplyLanguage(int aLanguage)
{
    const bool german = aLanguage == 0;
    const auto pick = [german](const char16_t* aGerman, const char16_t* aEnglish) {
        return QString::fromUtf16(german ? aGerman : aEnglish);
    };
    setWindowTitle(pick(u"MORLANE Audio Compressor - Testprogramm", u"MORLANE Audio Compressor - Test Utility"));
    BtnLoad->setText(pick(u"&Laden", u"&Load"));
    BtnPlay->setText(pick(u" &Wiedergabe ", u"&Play"));
    cbShow->setText(pick(u"&Grafikanzeige", u"&Graphics display"));
    cbLow->setText(pick(u"&Untere Subb\u00e4nder", u"&Low Subbands"));
    cbEnc->setText(pick(u"&Kodierung", u"&Encoding"));
    cbFullRate->setText(pick(u"V&olle Bitrate", u"&Full Bitrate"));
    lblStepsPerFrame->setText(pick(u"Schritte / Frame", u"Steps / Frame"));
    lblSubbands->setText(pick(u"Subb\u00e4nder", u"Subbands"));
    lblOut->setText(pick(u"Bitstream Ausgabe", u"Bitstream output"));
    lblHistograms->setText(pick(u"Histogramme", u"Histograms"));
    lblInfo->setText(pick(u"Grafik zeigt das Decoder Spektrum, Farben zeigen die Subb\u00e4nder, die \"Bars\" zeigen "
                          u"die psycho-akustische Aufl\u00f6sung ( 0-6 Bit )",
                          u"chart shows decoder spectrum, colors show subbands, the \"bars\" show the psycho "
                          u"acustic resolution ( 0-6 bit )"));
    // The reasons this window adds come from the language file, in the same language.
    texts->SetLanguage(german ? 0 : 1);
}

// Only sets the controls and starts StartupTimer; the file is opened when that fires. The value in
// aLowpass can't be turned into a band count before the file's sample rate is known, so it waits
// in pendingLowpass. Auto is switched off, or the bit rate would overwrite the count.
void TUAC_TestForm::SetupTest(const std::string& aFileName, int aKbps, TWavIOFactoryType aDeviceKind, bool aFullRate,
                              bool aVBR, int aLowpass)
{
    sedKBPS->SetValue(aKbps);
    if (aLowpass > 0) {
        pendingLowpass = aLowpass;
        cbSubbBandAuto->setChecked(false);
    }
    cbVBR->setChecked(aVBR);
    cbFullRate->setChecked(aFullRate);
    fileName = aFileName;
    deviceKind = aDeviceKind;
    StartupTimer->start();
}

int32_t TUAC_TestForm::Rate() const { return loader ? loader->Frequency() : encoder.Frequency(); }

bool TUAC_TestForm::Playing() const { return BtnPlay->Down(); }

int64_t TUAC_TestForm::PlayStart() const { return out ? out->Tag : 0; }

// out->Tag holds the file position where playing began: a start at 44100 with 22050 frames played
// gives 66150. -1 means that no device is open.
int64_t TUAC_TestForm::PlayedFrames() { return out && out->Open() ? out->Tag + out->GetPosition() : -1; }

// Null until a captured step has been found as heard since the last start. The record lies in the
// ring, which later decoding overwrites, so don't keep the pointer.
const TUAC_TestForm::TStepRecord* TUAC_TestForm::Shown() const
{
    return shown >= 0 ? &capture[size_t(shown)] : nullptr;
}

// Stops before the old loader goes, since PlayStep uses loader without a check. On failure loader
// stays empty and the play button disabled.
bool TUAC_TestForm::LoadFile(const std::string& aFileName)
{
    fileName = aFileName;
    SetPlaying(false);
    loader.reset();
    std::string why;
    loader = OpenTestFile(aFileName, why);
    BtnPlay->setEnabled(loader != nullptr);
    if (!loader) {
        ShowReason("FileFails", why);
        return false;
    }
    ReasonLabel->clear();
    cbMono->setEnabled(loader->Stereo());
    encoder.SetFrequency(loader->Frequency());
    encoder.SetStereo(loader->Stereo() && !cbMono->isChecked());
    // Applied now that the sample rate is known, and cleared so that a file loaded later keeps the
    // setting in the control.
    if (pendingLowpass > 0) {
        sedSubBands->SetValue(ZodSubBandsForLowpass(loader->Frequency(), pendingLowpass));
        pendingLowpass = 0;
    }
    // The handlers are called by hand because a new file can change the rate and channel count
    // without changing any control's value.
    sedKBPSChange();
    sedStepsPerFrameChange();
    sedSubBandsChange();
    return true;
}

void TUAC_TestForm::StartupTimerTimer()
{
    // Stopped first, or it could fire again while the file dialog is open.
    StartupTimer->stop();
    if (!LoadFile(fileName)) {
        BtnLoadClick();
        return;
    }
    // The rate given to SetupTest counts for stereo; for a mono file 256 becomes 256 / 32 * 16 =
    // 128.
    if (!loader->Stereo())
        sedKBPS->SetValue(HalvedKbps(sedKBPS->Value()));
    SetPlaying(true);
}

void TUAC_TestForm::BtnLoadClick()
{
    if (const std::string chosen = AskTestFile(odlg, fileName); !chosen.empty())
        LoadFile(chosen);
}

void TUAC_TestForm::SetPlaying(bool aDown)
{
    if (aDown == Playing())
        return;
    BtnPlay->SetDown(aDown);
    BtnPlayClick();
}

void TUAC_TestForm::BtnPlayClick()
{
    if (Playing())
        StartPlaying();
    else
        StopPlaying();
}

void TUAC_TestForm::ShowReason(const std::string& aKey, const std::string& aWhy)
{
    ReasonLabel->setText(texts->Text(aKey) + QStringLiteral(" ") + QString::fromStdString(aWhy));
}

// Raising the button runs StopPlaying, which closes the device and unlocks the controls, so
// StartPlaying can call this halfway through its own setup.
void TUAC_TestForm::Refuse(const std::string& aKey, const std::string& aWhy)
{
    ShowReason(aKey, aWhy);
    SetPlaying(false);
}

void TUAC_TestForm::StartPlaying()
{
    ReasonLabel->clear();
    if (!loader) {
        Refuse("FileFails", "no test file is open");
        return;
    }
    // Both stay locked until StopPlaying: a load replaces the loader in use, and the device buffer
    // is sized from the steps per frame.
    BtnLoad->setEnabled(false);
    sedStepsPerFrame->setEnabled(false);
    // -1 matches no heard step, so records of the previous run can't be shown for this one.
    for (TStepRecord& r : capture)
        r.Step = -1;
    captureIndex = 0;
    captured = 0;
    shown = -1;
    TZodSubBand::ClearUsage();
    if (loader->GetPosition() >= loader->NumSamples())
        loader->SetPosition(0);
    encoder.SetFrequency(loader->Frequency());
    encoder.Reset();
    decoder.Reset();

    out = TWavIOFactory::CreateOutput(deviceKind);
    out->SetDevNr(devNr);
    // The buffer follows the frame length: 16 steps ask for 16 * 15616 = 249856 bytes.
    if (!StartTestOutput(*out, loader->Frequency(), encoder.Stereo() ? 2 : 1,
                         int64_t(encoder.StepsPerFrame()) * DeviceBytesPerStep)) {
        Refuse("DeviceFails", out->LastError());
        return;
    }
    out->Tag = loader->GetPosition();
    frameWaiting = false;
    PlayTimer->start();
    if (cbShow->isChecked())
        DisplayTimer->start();
}

// May be called in any state, also before an output was ever created. The loader keeps its
// position, so the next start reads on from there.
void TUAC_TestForm::StopPlaying()
{
    PlayTimer->stop();
    DisplayTimer->stop();
    if (out) {
        out->SetStart(false);
        out->SetOpen(false);
    }
    frameWaiting = false;
    BtnLoad->setEnabled(true);
    sedStepsPerFrame->setEnabled(true);
}

void TUAC_TestForm::PlayTimerTimer()
{
    // Completes a close asked for during playing. closing is reset and playing stopped first, so
    // the reject that close leads to finds nothing playing and ends the dialog.
    if (closing) {
        closing = false;
        SetPlaying(false);
        close();
        return;
    }
    QElapsedTimer tick;
    tick.start();
    // With graphics the window stays responsive for drawing; without, the device is filled up.
    const bool share = cbShow->isChecked();
    // With graphics on, no new step begins once 10 - 5 = 5 ms of the tick are used up. In both
    // modes PlayStep ends the loop by returning false, when the device takes no more, the end is
    // reached or coding failed.
    while (Playing() && PlayStep() && (!share || tick.elapsed() < ZodPlayInterval - 5)) {
    }
}

// Does one half of the work per call: codes a frame if none waits, otherwise offers the waiting
// one to the device. True means progress, so another call may follow.
bool TUAC_TestForm::PlayStep()
{
    if (!frameWaiting) {
        // Compares frames played, not read, since the device still holds sound when the file has
        // been read to its end.
        if (PlayedFrames() >= loader->NumSamples()) {
            SetPlaying(false);
            loader->SetPosition(0);
            // Moving the bar would otherwise run ScrollBarChange and start a seek.
            const QSignalBlocker quiet(ScrollBar);
            ScrollBar->setValue(0);
            return false;
        }
        CodeFrame();
        return frameWaiting;
    }
    // A frame the device doesn't take stays in audio with frameWaiting set and is offered again on
    // the next tick. The pause is used to redraw.
    if (!out->WriteFloat(std::span(audio.data(), size_t(audioFrames)))) {
        Repaint(false);
        return false;
    }
    frameWaiting = false;
    return true;
}

// Fills audio with one frame, by way of the encoder and decoder when cbEnc is checked, else
// straight from the file. The buffer is worked on in place: StereoToMono packs the samples,
// decoding overwrites them, and MonoToStereo spreads them again, as WriteFloat is given stereo
// samples.
void TUAC_TestForm::CodeFrame()
{
    const int frames = encoder.FrameSamples();
    int64_t read = 0;
    if (loader->GetPosition() < loader->NumSamples())
        read = std::max<int64_t>(0, loader->ReadSamples(audio.data(), frames));
    // Past the file's end the device is fed silence until it has played everything.
    std::fill(audio.begin() + read, audio.begin() + frames, TStereoSample{});
    audioFrames = frames;
    if (cbEnc->isChecked()) {
        if (!encoder.Stereo())
            StereoToMono(audio.data(), frames);
        frameSize = encoder.EncodeFrame(Floats(audio, frames, encoder.Stereo()), frameBytes);
        // A negative frameSize becomes an empty span instead of a huge length. The decoder must
        // give back exactly the frames put in; any other count ends playing before the frame can
        // be sent out.
        const int decoded = decoder.DecodeFrame(std::span(frameBytes.data(), size_t(std::max(0, frameSize))),
                                                Floats(audio, int64_t(audio.size()), true));
        if (decoded != frames) {
            Refuse("ZodCodingFails", std::to_string(frameSize) + " bytes for " + std::to_string(frames) + " frames");
            return;
        }
        if (!encoder.Stereo())
            MonoToStereo(audio.data(), frames);
        // Bits of the frame over its duration: 3200 bytes for a tenth of a second are 25600 bits,
        // or 256 kbps.
        measuredKbps = int(std::lrint(frameSize * 8.0 / (double(frames) / loader->Frequency()) / 1000.0));
        ShowRate();
    }
    frameWaiting = true;
}

// Pairs with RestartAfterChange; the change itself belongs between the two calls.
void TUAC_TestForm::StopForChange()
{
    restartAfterChange = Playing();
    SetPlaying(false);
}

void TUAC_TestForm::RestartAfterChange()
{
    // A second change within the 220 ms finds nothing playing and starts no timer, but the one
    // already running still brings playing back.
    if (restartAfterChange)
        RestartPlayTimer->start();
    restartAfterChange = false;
}

void TUAC_TestForm::RestartPlayTimerTimer()
{
    RestartPlayTimer->stop();
    if (loader)
        SetPlaying(true);
}

// Stops playing at once but leaves the seek to SeekTimer. Each further move restarts that timer,
// so a drag seeks once, 500 ms after its last move, and resumeAfterSeek stays set meanwhile. At
// 500 of 1000 in a file of 882000 frames at 44100 Hz the target is 441000 and the label says 10 s.
void TUAC_TestForm::ScrollBarChange(int aValue)
{
    if (!loader)
        return;
    if (Playing()) {
        resumeAfterSeek = true;
        SetPlaying(false);
    }
    seekTarget = std::lrint(double(aValue) / std::max(1, ScrollBar->maximum()) * double(loader->NumSamples()));
    Label1->setText(QStringLiteral("%1 s").arg(seekTarget / std::max(1, loader->Frequency())));
    SeekTimer->start();
}

void TUAC_TestForm::SeekTimerTimer()
{
    SeekTimer->stop();
    if (!loader)
        return;
    // The division drops the remainder, so playing resumes on a step boundary.
    loader->SetPosition(seekTarget / StepFrames * StepFrames);
    if (resumeAfterSeek) {
        resumeAfterSeek = false;
        SetPlaying(true);
    }
}

void TUAC_TestForm::sedStepsPerFrameChange()
{
    encoder.SetStepsPerFrame(sedStepsPerFrame->Value());
    sedStepsPerFrame->SetValue(encoder.StepsPerFrame());
}

void TUAC_TestForm::sedKBPSChange()
{
    encoder.Setkbps(sedKBPS->Value());
    if (cbSubbBandAuto->isChecked())
        sedSubBands->SetValue(ZodSubBandsForBitrate(Rate(), encoder.kbps(), encoder.Stereo()));
}

void TUAC_TestForm::sedSubBandsChange()
{
    const int bands = sedSubBands->Value();
    encoder.SetNumSubBands(bands);
    // Upper edge of the coded bands: all SpectrumSize lines together cover half the sample rate,
    // and bands * Size of them are coded.
    Label4->setText(QStringLiteral("=%1 Hz").arg(bands * TZodSubBand::Size * (Rate() / 2) / TZodDecoder::SpectrumSize));
    pbx3->update();
}

void TUAC_TestForm::cbSubbBandAutoClick()
{
    sedSubBands->setEnabled(!cbSubbBandAuto->isChecked());
    sedKBPSChange();
}

void TUAC_TestForm::cbVBRClick()
{
    // VBR and full rate exclude each other; unchecking cbFullRate runs its handler, so the encoder
    // leaves full rate before it enters VBR.
    if (cbVBR->isChecked())
        cbFullRate->setChecked(false);
    encoder.SetVBR(cbVBR->isChecked());
    ShowKbpsEdit();
}

void TUAC_TestForm::cbFullRateClick()
{
    cbVBR->setEnabled(!cbFullRate->isChecked());
    encoder.SetFullRate(cbFullRate->isChecked());
    ShowKbpsEdit();
}

void TUAC_TestForm::ShowKbpsEdit()
{
    const bool show = !cbVBR->isChecked() && !cbFullRate->isChecked();
    sedKBPS->setVisible(show);
    lblKBPS->setVisible(show);
}

void TUAC_TestForm::cbEncClick()
{
    // CodeFrame reads cbEnc itself, so nothing needs setting in between; the restart drops what
    // the device still holds in the old mode.
    StopForChange();
    RestartAfterChange();
}

void TUAC_TestForm::cbMonoClick()
{
    StopForChange();
    // The device was opened for one or two channels, so this must not change while it plays.
    encoder.SetStereo(loader && loader->Stereo() && !cbMono->isChecked());
    const int kbps = sedKBPS->Value();
    // 256 becomes 128 and goes back to 256; halving stops at 16 and doubling at 512.
    sedKBPS->SetValue(cbMono->isChecked() ? HalvedKbps(kbps) : std::min(MaxKbps, 2 * kbps));
    RestartAfterChange();
}

void TUAC_TestForm::cbShowClick()
{
    const bool show = cbShow->isChecked();
    GraphPanel->setVisible(show);
    HuffmanPanel->setVisible(show);
    if (show && Playing())
        DisplayTimer->start();
    else
        DisplayTimer->stop();
}

void TUAC_TestForm::HistogramTimerTimer()
{
    if (!Playing() || !cbEnc->isChecked() || HuffmanPanel->isHidden())
        return;
    for (int r = 2; r <= TZodSubBand::MaxResolution; ++r) {
        int total = 0;
        for (int f = 0; f < 4; ++f)
            total += TZodSubBand::Usage(r, f);
        // Each row is scaled by itself: usage of 30, 10, 0 and 0 shows as 75, 25, 0 and 0 percent,
        // and a row without counts as 0. The - 8 makes resolution 2 the first row, so r = 3, f = 1
        // is gauge 5.
        for (int f = 0; f < 4; ++f)
            Gauge[size_t(4 * r + f - 8)]->setValue(total > 0 ? int(std::lrint(100.0 * TZodSubBand::Usage(r, f) / total))
                                                             : 0);
    }
    TZodSubBand::ClearUsage();
}

// Copies what the paint methods need out of the decoder, which has moved on by the time this step
// is heard. Once the ring is full, the oldest record is overwritten.
void TUAC_TestForm::CaptureSpectrum(TZodFrameDecoder& aDecoder,
                                    std::span<const float, TZodDecoder::SpectrumSize> aSpectrum)
{
    TStepRecord& r = capture[size_t(captureIndex)];
    r.Step = captured / StepFrames;
    std::copy(aSpectrum.begin(), aSpectrum.end(), r.Spectrum.begin());
    const TZodDecoder& d = aDecoder.Decoder();
    r.Bands = d.CodedBands();
    for (int b = 0; b < TZodSubBand::Bands; ++b) {
        // Bands beyond the coded ones are set to 0, since the record may still hold values from an
        // earlier step.
        const bool coded = b < r.Bands;
        r.Resolution[size_t(b)] = coded ? d.Band(b).Resolution() : 0;
        r.Region2[size_t(b)] = coded ? d.Band(b).RegionStart(1) : 0;
        r.Region3[size_t(b)] = coded ? d.Band(b).RegionStart(2) : 0;
    }
    captureIndex = (captureIndex + 1) % CaptureSteps;
    captured += StepFrames;
}

void TUAC_TestForm::ShowRate()
{
    kbpsPanel->setText(QStringLiteral("%1 kbps").arg(measuredKbps));
    bytesPerFramePanel->setText(QStringLiteral("%1 byte / frame").arg(frameSize));
}

// With aFromDisplayTimer it returns early when no new step is heard. Without it, it redraws even
// if the step isn't in the ring, and shown then keeps its previous index.
void TUAC_TestForm::Repaint(bool aFromDisplayTimer)
{
    if (!cbShow->isChecked() || closing)
        return;
    const bool playing = Playing() && out && out->Open();
    // A display tick is dropped while GetPreProcess is under half of BufferSize, which leaves the
    // time to coding. With cbEnc off no steps are captured that it could follow.
    if (aFromDisplayTimer && (!playing || !cbEnc->isChecked() || out->GetPreProcess() < out->BufferSize() / 2))
        return;
    if (playing) {
        // r.Step and this count both run from the start of playing, so the file offset in out->Tag
        // stays out of it.
        const int64_t heard = out->GetPosition() / StepFrames;
        const auto found =
            std::find_if(capture.begin(), capture.end(), [heard](const TStepRecord& r) { return r.Step == heard; });
        const int index = found == capture.end() ? -1 : int(found - capture.begin());
        if (aFromDisplayTimer && (index < 0 || index == shown))
            return;
        if (index >= 0)
            shown = index;
        const int64_t played = PlayedFrames();
        const int64_t length = std::max<int64_t>(1, loader->NumSamples());
        {
            const QSignalBlocker quiet(ScrollBar);
            // min holds the bar at its end while silence is played past the file; 220500 of 882000
            // frames give 250.
            ScrollBar->setValue(int(std::min(played, length) * ScrollBar->maximum() / length));
        }
        Label1->setText(QStringLiteral("%1 s").arg(played / std::max(1, loader->Frequency())));
    }
    ShowRate();
    pbx->update();
    pbx2->update();
}

// Returning true for a paint event keeps the widget's own painting from running afterwards. A
// QPainter may be opened on the widget here because its paint event is just being handled.
bool TUAC_TestForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aEvent->type() == QEvent::Paint) {
        if (aWatched == pbx)
            PaintSpectrum();
        else if (aWatched == pbx2)
            PaintResolutions();
        else if (aWatched == pbx3)
            PaintFrequencies();
        else
            return QDialog::eventFilter(aWatched, aEvent);
        return true;
    }
    if (aEvent->type() == QEvent::MouseButtonPress && (aWatched == pbx2 || aWatched == pbx3))
        pbxPaint();
    return QDialog::eventFilter(aWatched, aEvent);
}

int TUAC_TestForm::DrawnBands() const
{
    if (cbLow->isChecked())
        return LowBands;
    // The setting codes the frames to come; the step shown carried its own count.
    const TStepRecord* r = Shown();
    // At least 1, because the paint methods divide the width by it.
    return r ? std::max(r->Bands, 1) : sedSubBands->Value();
}

void TUAC_TestForm::PaintSpectrum()
{
    QPainter p(pbx);
    const int w = pbx->width();
    const int h = pbx->height();
    p.fillRect(pbx->rect(), Qt::black);
    p.setPen(QColor(0x40, 0x40, 0x40));
    for (int i = 1; i <= 6; ++i) {
        const int y = i * h / 6 - 1;
        p.drawLine(0, y, w, y);
    }
    const int bands = DrawnBands();
    const double bandWidth = double(w) / bands;
    p.setPen(QColor(0x80, 0x80, 0x80));
    for (int b = 1; b < bands; ++b)
        p.drawLine(int(b * bandWidth), 0, int(b * bandWidth), h);
    const TStepRecord* r = Shown();
    if (!r)
        return;
    for (int b = 0; b < bands; ++b) {
        const QColor colour = b % 2 == 0 ? QColor(0x00, 0xC8, 0xFF) : QColor(0xFF, 0xC8, 0x00);
        for (int j = 0; j < PointsPerBand; ++j) {
            const size_t k = size_t(b * TZodSubBand::Size + 2 * j);
            const double m = std::hypot(r->Spectrum[k], r->Spectrum[k + 1]);
            // Six decades over the height; anything quieter lies on the bottom line.
            const double depth = m < 1e-6 ? Decades : std::clamp(-std::log10(m), 0.0, Decades);
            // A level of 0.001 is 3 decades down and lands at y = 100 of 200; h - 2 keeps the
            // two-pixel point visible at the bottom.
            const int y = std::min(h - 2, int(depth / Decades * h));
            const int x = int(b * bandWidth + (j + 0.5) * bandWidth / PointsPerBand);
            p.fillRect(x, y, 2, 2, m == 0.0 ? colour.darker(300) : colour);
        }
        // A band that wasn't coded has both starts at 0, so its lines fall on its left edge.
        if (cbLow->isChecked()) {
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            for (const int start : {r->Region2[size_t(b)], r->Region3[size_t(b)]}) {
                const int x = int(b * bandWidth + start * bandWidth / TZodSubBand::Size);
                p.drawLine(x, 0, x, h);
            }
        }
    }
}

void TUAC_TestForm::PaintResolutions()
{
    QPainter p(pbx2);
    p.fillRect(pbx2->rect(), Qt::black);
    const TStepRecord* r = Shown();
    if (!r)
        return;
    const int bands = DrawnBands();
    const double bandWidth = double(pbx2->width()) / bands;
    // One bar width more than the highest resolution needs leaves half a bar free on either side.
    // With eight bands on 560 pixels and a MaxResolution of 6, a band is 70 wide and a bar 10, so
    // resolution 3 draws bars at 5, 15 and 25.
    const double barWidth = bandWidth / (TZodSubBand::MaxResolution + 1);
    for (int b = 0; b < bands; ++b)
        for (int i = 0; i < r->Resolution[size_t(b)]; ++i)
            p.fillRect(QRectF(b * bandWidth + (i + 0.5) * barWidth, 2, std::max(1.0, barWidth - 1), pbx2->height() - 4),
                       QColor(0x00, 0xC0, 0x40));
}

void TUAC_TestForm::PaintFrequencies()
{
    QPainter p(pbx3);
    p.fillRect(pbx3->rect(), palette().window());
    p.setPen(palette().windowText().color());
    QFont small = font();
    // A font set in pixels reports a point size of -1; the lower bound of 5 covers that too.
    small.setPointSizeF(std::max(5.0, small.pointSizeF() * 0.75));
    p.setFont(small);
    const int half = pbx3->height() / 2;
    p.drawText(QRect(0, 0, 40, half), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Freq"));
    const int bands = DrawnBands();
    const double bandWidth = double(pbx3->width()) / bands;
    for (int b = 0; b < bands; ++b) {
        // Middle frequency of the band, hence the + 0.5. It divides by all Bands, not by the
        // number drawn, so a band keeps its frequency when fewer are shown.
        const double kHz = Rate() / 2.0 * (b + 0.5) / TZodSubBand::Bands / 1000.0;
        p.drawText(QRectF(b * bandWidth, half, bandWidth, half), Qt::AlignCenter, QString::number(kHz, 'f', 1));
    }
}

// While playing, the dialog isn't closed here: closing tells the next PlayTimer tick to stop and
// call close, which arrives here again. Until then Repaint does nothing.
void TUAC_TestForm::reject()
{
    DisplayTimer->stop();
    if (Playing()) {
        closing = true;
        return;
    }
    QDialog::reject();
}
