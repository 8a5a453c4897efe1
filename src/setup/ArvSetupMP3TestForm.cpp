/*
 * Pressing or releasing BtnPlay, by hand or from code, starts or stops a run through the MP3
 * encoder and back. PlayTimer ticks then step through three states: Encode turns file samples into
 * MP3 data in the ring, Decode takes one frame out and makes PCM of it, and Play hands that PCM to
 * the output device. Encoder stream, decoder and opened device belong to one run, while the loader
 * and its position outlive it. A seek therefore stops the run, moves the loader and starts a new
 * run from there.
 */
#include "setup/ArvSetupMP3TestForm.h"

#include "controls/TxtRscAdapter.h"
#include "devices/WavIOFactory.h"
#include "foundation/ArvCfgKeys.h"
#include "samplestore/WavLoad.h"
#include "setup/CodecListening.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <span>

namespace {

constexpr int PlayInterval = 55;   // ms, also the most one tick works
// Encode goes on until more than this waits in the ring, so decoding starts with a backlog.
constexpr int64_t DecodeThreshold = 16384;
// Sizes the arrays in Encode; StartPlaying turns down an encoder whose chunks hold more frames.
constexpr uint32_t MaxChunkFrames = 4096;

}   // namespace

TArvSetupMP3TestForm::TArvSetupMP3TestForm(QWidget* aOwner) : QDialog(aOwner, Qt::Dialog)
{
    setObjectName(QStringLiteral("ArvSetupMP3TestForm"));
    setWindowTitle(QStringLiteral("MP3 Encoder Test"));
    setFixedSize(360, 230);

    InfoLabel = AddLabel("InfoLabel", QStringLiteral("#Mp3EncoderTestInfo"), 8, 8, 344);
    InfoLabel->setWordWrap(true);
    InfoLabel->setFixedHeight(48);
    kbpsLabel = AddLabel("kbpsLabel", QStringLiteral("kbps"), 8, 64, 110);
    FrequencyLabel = AddLabel("FrequencyLabel", QStringLiteral("frequency"), 124, 64, 110);
    ModeLabel = AddLabel("ModeLabel", QStringLiteral("Mode"), 240, 64, 112);
    FramesLabel = AddLabel("FramesLabel", QStringLiteral("0 frames"), 8, 88, 110);
    ProgressLabel = AddLabel("ProgressLabel", QStringLiteral("0 s"), 240, 88, 112);
    ReasonLabel = AddLabel("ReasonLabel", QString(), 8, 112, 344);
    ReasonLabel->setWordWrap(true);
    ReasonLabel->setFixedHeight(40);

    ScrollBar = new QScrollBar(Qt::Horizontal, this);
    ScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    ScrollBar->setRange(0, 100);
    ScrollBar->setGeometry(8, 158, 344, 18);
    // valueChanged also fires when code moves the bar, so Play blocks the signal while it shows
    // progress.
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TArvSetupMP3TestForm::ScrollBarChange);

    BtnLoad = new QPushButton(QStringLiteral("#Load"), this);
    BtnLoad->setObjectName(QStringLiteral("BtnLoad"));
    BtnLoad->setGeometry(8, 190, 100, 28);
    connect(BtnLoad, &QPushButton::clicked, this, &TArvSetupMP3TestForm::BtnLoadClick);
    BtnPlay = new QPushButton(QStringLiteral("#Play"), this);
    BtnPlay->setObjectName(QStringLiteral("BtnPlay"));
    BtnPlay->setGeometry(116, 190, 100, 28);
    BtnPlay->setCheckable(true);
    BtnPlay->setEnabled(false);
    // Connected to toggled, not clicked, because LoadFile, Refuse and the seek start or stop
    // playing with setChecked().
    connect(BtnPlay, &QPushButton::toggled, this, &TArvSetupMP3TestForm::BtnPlayToggled);

    odlg = CreateTestFileDialog(this);

    // A QTimer repeats by default, so StartupTimerTimer and SeekTimerTimer stop their own timer to
    // run once per start.
    const auto addTimer = [this](const char* aName, int aInterval, void (TArvSetupMP3TestForm::*aSlot)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(aName));
        t->setInterval(aInterval);
        connect(t, &QTimer::timeout, this, aSlot);
        return t;
    };
    StartupTimer = addTimer("StartupTimer", 500, &TArvSetupMP3TestForm::StartupTimerTimer);
    PlayTimer = addTimer("PlayTimer", PlayInterval, &TArvSetupMP3TestForm::PlayTimerTimer);
    SeekTimer = addTimer("SeekTimer", 500, &TArvSetupMP3TestForm::SeekTimerTimer);

    // Loading the texts translates the window, once.
    texts = new TTxtRscAdapter(this, "arvsetup.txr");

    // Device number and driver kind are read once, here; a stored kind that matches no type falls
    // back to Pcm.
    devNr = ReadPlaybackDevice();
    out = TWavIOFactory::CreateOutput(WavIOFactoryTypeFromInt(ReadAudioDriverMode()).value_or(TWavIOFactoryType::Pcm));
}

TArvSetupMP3TestForm::~TArvSetupMP3TestForm()
{
    // Nothing may reach the buttons' handlers while the window goes.
    BtnPlay->disconnect(this);
    // Called directly because the button no longer reaches it; the encoder stream is a plain
    // handle that has to be closed explicitly.
    StopPlaying();
}

QLabel* TArvSetupMP3TestForm::AddLabel(const char* aName, const QString& aCaption, int x, int y, int aWidth)
{
    auto* l = new QLabel(aCaption, this);
    l->setObjectName(QString::fromLatin1(aName));
    l->setGeometry(x, y, aWidth, 20);
    return l;
}

void TArvSetupMP3TestForm::SetupTest(const std::string& aFileName, const TCfgMP3Encoder& aSettings)
{
    fileName = aFileName;
    settings = aSettings;
    // Starting a running timer begins its 500 ms anew, so of several quick calls only the last
    // file and settings are loaded.
    StartupTimer->start();
}

bool TArvSetupMP3TestForm::LoadFile(const std::string& aFileName)
{
    fileName = aFileName;
    // Releasing the button stops a run through BtnPlayToggled; the direct call covers a button
    // that was already up. Both must come before the loader goes, because the PlayTimer steps use
    // it without a null check.
    BtnPlay->setChecked(false);
    StopPlaying();
    loader.reset();
    std::string why;
    loader = OpenTestFile(aFileName, why);
    const bool ok = loader != nullptr;
    BtnPlay->setEnabled(ok);
    ReasonLabel->setText(ok ? QString() : texts->Text("FileFails") + QStringLiteral(" ") + QString::fromStdString(why));
    return ok;
}

void TArvSetupMP3TestForm::StartupTimerTimer()
{
    StartupTimer->stop();
    // Only here does a file start by itself; one picked through BtnLoadClick waits for BtnPlay.
    if (LoadFile(fileName))
        BtnPlay->setChecked(true);
    else
        BtnLoadClick();
}

void TArvSetupMP3TestForm::BtnLoadClick()
{
    // Nothing is left to play until another file opens.
    BtnPlay->setChecked(false);
    BtnPlay->setEnabled(false);
    loader.reset();
    // An empty name leaves the window with no file and BtnPlay disabled.
    if (const std::string chosen = AskTestFile(odlg, fileName); !chosen.empty())
        LoadFile(chosen);
}

void TArvSetupMP3TestForm::BtnPlayToggled(bool aDown)
{
    if (aDown)
        StartPlaying();
    else
        StopPlaying();
}

// Ends a run from any step. StopPlaying leaves ReasonLabel alone, so the text stays until the next
// start or load. The stream and decoder are gone afterwards, so a caller has to return at once,
// and a step returns false to end the tick.
void TArvSetupMP3TestForm::Refuse(const std::string& aKey, const std::string& aWhy)
{
    ReasonLabel->setText(texts->Text(aKey) + QStringLiteral(" ") + QString::fromStdString(aWhy));
    BtnPlay->setChecked(false);
    StopPlaying();
}

void TArvSetupMP3TestForm::StartPlaying()
{
    // Comes before the checks, since each refusal ends in StopPlaying, which enables the button
    // again.
    BtnLoad->setEnabled(false);
    ReasonLabel->clear();
    if (!loader || !out) {
        Refuse("DeviceFails", loader ? "no output device of this kind is available" : "no test file is open");
        return;
    }
    const bool stereo = loader->Stereo();
    const TMP3Config config =
        MP3EncoderConfig(GetMP3EncoderDllType(), MP3SaverSettings(settings), loader->Frequency(), stereo);
    // The percentage falls by ten per quality step: quality 2 shows 80%, quality 9 shows 10%.
    ModeLabel->setText(
        settings.VBR ? QStringLiteral("VBR[%1] (%2%)").arg(settings.VBRQuality).arg(100 - 10 * settings.VBRQuality)
                     : QStringLiteral("CBR"));
    entry = MP3EncoderEntryPoints();
    if (!entry.beInitStream) {
        Refuse("NoMP3Encoder", MP3EncoderDllError());
        return;
    }
    // The handle goes into stream only after success, so the StopPlaying inside Refuse does not
    // close one that was never opened.
    THBEStream opened = 0;
    if (const uint32_t r = entry.beInitStream(config.data(), &chunkSamples, &outputSize, &opened);
        r != BeErrSuccessful) {
        Refuse("MP3EncoderRefuses", "error " + std::to_string(r));
        return;
    }
    stream = opened;
    // A chunk must hold whole frames and fit the sample buffer; stopping closes the stream.
    const uint32_t channels = stereo ? 2 : 1;
    // chunkSamples counts values over all channels: 2304 in stereo are 1152 frames. A chunk of
    // zero would never move the loader forward.
    if (chunkSamples == 0 || chunkSamples % channels != 0 || chunkSamples / channels > MaxChunkFrames) {
        Refuse("MP3EncoderRefuses", "chunks of " + std::to_string(chunkSamples) + " samples");
        return;
    }
    output.assign(std::max<size_t>(8192, outputSize), 0);
    std::string why;
    decoder = TMP3Decoder::Open(2, why);
    if (!decoder) {
        Refuse("NoMP3Decoder", why);
        return;
    }
    out->SetDevNr(devNr);
    state = TState::Encode;
    // Drops what an earlier run left in the ring, so nothing from before a seek is heard.
    mp3.Clear();
    pcmBytes = 0;
    frames = 0;
    // A run may begin in the middle of the file; PlayedFrames adds the device's own count to this
    // start position.
    out->Tag = loader->GetPosition();
    PlayTimer->start();
}

// May run twice in a row, as it does when Refuse releases the button: the second call finds no
// decoder and stream 0. The loader is not rewound, so the next start goes on from where Encode had
// read to.
void TArvSetupMP3TestForm::StopPlaying()
{
    BtnLoad->setEnabled(true);
    PlayTimer->stop();
    if (out) {
        out->SetStart(false);
        out->SetOpen(false);
    }
    decoder.reset();
    if (stream) {
        uint32_t count = 0;
        // The encoder's last output lands in the buffer and is dropped; count is not used.
        entry.beDeinitStream(stream, output.data(), &count);
        entry.beCloseStream(stream);
        stream = 0;
    }
}

void TArvSetupMP3TestForm::PlayTimerTimer()
{
    QElapsedTimer tick;
    tick.start();
    bool going = true;
    // A step can release the button itself, hence the check on every round. Time is checked only
    // between steps, so a tick can overrun by one step; the state is kept for the next tick.
    while (going && BtnPlay->isChecked() && tick.elapsed() < PlayInterval) {
        switch (state) {
        case TState::Encode:
            going = Encode();
            break;
        case TState::Decode:
            going = Decode();
            break;
        case TState::Play:
            going = Play();
            break;
        }
    }
}

bool TArvSetupMP3TestForm::Encode()
{
    const bool stereo = loader->Stereo();
    const uint32_t channels = stereo ? 2 : 1;
    const int64_t count = chunkSamples / channels;
    std::array<TStereoSample, MaxChunkFrames> block{};
    int64_t read = 0;
    // Past the end of the file nothing is read and the chunk is pure silence, which pushes the
    // last real frames through encoder and decoder until Play sees the end. A short read is padded
    // likewise: 1000 of 1152 frames leave 152 silent ones.
    if (loader->GetPosition() < loader->NumSamples())
        read = std::max<int64_t>(0, loader->ReadSamples(block.data(), count));
    std::fill(block.begin() + read, block.begin() + count, TStereoSample{});
    // A mono file goes to the encoder as mono: its chunks hold one value per frame.
    std::array<int16_t, 2 * MaxChunkFrames> samples{};
    for (int64_t i = 0; i < count; ++i) {
        // Stereo is interleaved: frame 3 goes to values 6 and 7, in mono to value 3.
        samples[size_t(i * channels)] = SampleToSmallInt(block[size_t(i)].Left);
        if (stereo)
            samples[size_t(i * 2 + 1)] = SampleToSmallInt(block[size_t(i)].Right);
    }
    uint32_t produced = 0;
    if (const uint32_t r = entry.beEncodeChunk(stream, chunkSamples, samples.data(), output.data(), &produced);
        r != BeErrSuccessful) {
        // The chunk is lost; playing goes on with the next one.
        ReasonLabel->setText(texts->Text("MP3EncoderFails") + QStringLiteral(" error ") + QString::number(r));
        return true;
    }
    if (produced > output.size()) {
        Refuse("MP3EncoderFails", "it wrote past its output buffer");
        return false;
    }
    const TMP3TestStream::TAppended got = mp3.Append(std::span(output.data(), produced));
    if (got.Headers < 0) {
        Refuse("MP3EncoderFails", "more output than the ring holds");
        return false;
    }
    // A chunk need not complete a frame header; without one the labels stay as they are.
    if (got.Headers > 0) {
        frames += got.Headers;
        streamChannels = got.Last.Channels;
        FramesLabel->setText(QStringLiteral("%1 frames").arg(frames));
        kbpsLabel->setText(QStringLiteral("%1 kbps").arg(got.Last.Bitrate));
        // The device is opened once per run and only now, because the first header tells the rate
        // the encoder really produces.
        if (!out->Open()) {
            FrequencyLabel->setText(QStringLiteral("%1 Hz").arg(got.First.Frequency));
            if (!OpenDevice(got.First.Frequency))
                return false;
        }
    }
    if (mp3.Waiting() > DecodeThreshold)
        state = TState::Decode;
    return true;
}

// The device runs at the stream's rate, but the buffer is sized from the file's: 44100 Hz gives
// 352800 bytes. After a failure the run is already stopped.
bool TArvSetupMP3TestForm::OpenDevice(int32_t aFrequency)
{
    // Two seconds of 16-bit stereo at the test file's rate.
    if (!StartTestOutput(*out, aFrequency, 2, int64_t(loader->Frequency()) * 8)) {
        Refuse("DeviceFails", out->LastError());
        return false;
    }
    return true;
}

// A rejected frame leaves the state at Decode, so the next step tries again; a short ring goes
// back to Encode for more data.
bool TArvSetupMP3TestForm::Decode()
{
    switch (mp3.Take(frame)) {
    case TMP3TestStream::TTake::Rejected:
        return true;
    case TMP3TestStream::TTake::Short:
        state = TState::Encode;
        return true;
    case TMP3TestStream::TTake::Frame:
        break;
    }
    const int64_t n = decoder->Process(frame, pcm);
    if (n > 0) {
        pcmBytes = n;
        state = TState::Play;
        return true;
    }
    // A frame that gives nothing spoils the instance: a fresh one takes the next frame.
    decoder.reset();
    std::string why;
    decoder = TMP3Decoder::Open(2, why);
    if (!decoder) {
        Refuse("NoMP3Decoder", why);
        return false;
    }
    return true;
}

int64_t TArvSetupMP3TestForm::PlayedFrames()
{
    // The device counts at the MP3 stream's rate, which the encoder may have changed.
    return out->Tag + out->GetPosition() * loader->Frequency() / std::max(1, out->Frequency());
}

bool TArvSetupMP3TestForm::Play()
{
    // When the device does not take the block, state and pcm stay as they are and the next tick
    // offers the same bytes again. Progress is shown only on this path.
    if (!out->WriteBytes(std::as_bytes(std::span(pcm.data(), size_t(pcmBytes) / 2)))) {
        const int64_t played = PlayedFrames();
        const int64_t length = std::max<int64_t>(1, loader->NumSamples());
        {
            const QSignalBlocker quiet(ScrollBar);
            // The trailing silence can carry played beyond the length, hence the limit; 30 s of a
            // 120 s file gives 25.
            ScrollBar->setValue(int(std::min(played, length) * ScrollBar->maximum() / length));
        }
        ProgressLabel->setText(QStringLiteral("%1 s").arg(played / std::max(1, loader->Frequency())));
        return false;
    }
    state = TState::Encode;
    // Measured by what the device has played, not by what was read, so the buffered end is still
    // heard.
    if (PlayedFrames() >= loader->NumSamples()) {
        BtnPlay->setChecked(false);
        return false;
    }
    return true;
}

void TArvSetupMP3TestForm::ScrollBarChange(int aValue)
{
    if (!loader)
        return;
    // Further moves find the button already up, but resume stays set until the seek is done. The
    // disabled button keeps the user from starting in between.
    if (BtnPlay->isChecked()) {
        resume = true;
        BtnPlay->setEnabled(false);
        BtnPlay->setChecked(false);
    }
    // Each move restarts the 500 ms, so the seek happens once the bar has rested.
    SeekTimer->start();
    // At 25 of 100, a file of 5292000 frames gives 1323000, which is 30 s at 44100 Hz.
    seekTarget = int64_t(aValue) * loader->NumSamples() / std::max(1, ScrollBar->maximum());
    ProgressLabel->setText(QStringLiteral("%1 s").arg(seekTarget / std::max(1, loader->Frequency())));
}

void TArvSetupMP3TestForm::SeekTimerTimer()
{
    SeekTimer->stop();
    if (!loader)
        return;
    // Has to precede setChecked(true), because StartPlaying takes the loader's position as the
    // start of the run. If nothing was playing, only the position moves.
    loader->SetPosition(seekTarget);
    if (resume) {
        resume = false;
        BtnPlay->setEnabled(true);
        BtnPlay->setChecked(true);
    }
}
