#pragma once
// The MP3 encoder listening test: a test file is encoded on the fly with the MP3 settings being
// edited, decoded again frame by frame and played, so the user hears what the encoder library
// will make of it. Everything runs on the window thread, in PlayTimer ticks.
#include "audiofiles/WavSaveMP3.h"
#include "devices/ArvSetupMP3TestStream.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/MP3Decoder.h"
#include "platform/MP3Encoder.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class TTxtRscAdapter;
class TWavLoad;
class TWavOut;

class TArvSetupMP3TestForm : public QDialog {
    Q_OBJECT
public:
    // Creates the output device of the configured driver kind for the configured playback device.
    explicit TArvSetupMP3TestForm(QWidget* aOwner = nullptr);
    ~TArvSetupMP3TestForm() override;

    // Keeps the test file and the settings to hear, and loads and plays the file shortly after.
    void SetupTest(const std::string& aFileName, const TCfgMP3Encoder& aSettings);
    // Stops playing and opens the file (".mp3" by the MP3 loader, else as PCM WAVE); BtnPlay is
    // enabled exactly when that succeeds.
    bool LoadFile(const std::string& aFileName);
    int DevNr() const { return devNr; }
    void SetDevNr(int aValue) { devNr = aValue; }
    // MP3 frames recognised since playing began.
    int64_t Frames() const { return frames; }
    // The channels of the last frame recognised: what the encoder was set up for.
    int32_t StreamChannels() const { return streamChannels; }

    QLabel* kbpsLabel;
    QLabel* ProgressLabel;
    QLabel* FramesLabel;
    QLabel* FrequencyLabel;
    QLabel* ModeLabel;
    QLabel* InfoLabel;
    QLabel* ReasonLabel;   // why playing stopped or a file did not open; empty otherwise
    QPushButton* BtnLoad;
    QPushButton* BtnPlay;
    QScrollBar* ScrollBar;
    QTimer* StartupTimer;
    QTimer* PlayTimer;
    QTimer* SeekTimer;
    QFileDialog* odlg;

private:
    enum class TState { Encode, Decode, Play };

    QLabel* AddLabel(const char* aName, const QString& aCaption, int x, int y, int aWidth);
    void StartupTimerTimer();
    void BtnLoadClick();
    void BtnPlayToggled(bool aDown);
    void StartPlaying();
    void StopPlaying();
    // Releases BtnPlay and tells the user why.
    void Refuse(const std::string& aKey, const std::string& aWhy);
    void PlayTimerTimer();
    // One step of each state; false ends the tick.
    bool Encode();
    bool Decode();
    bool Play();
    bool OpenDevice(int32_t aFrequency);
    // Frames of the test file played, counted from its start.
    int64_t PlayedFrames();
    void ScrollBarChange(int aValue);
    void SeekTimerTimer();

    TTxtRscAdapter* texts;
    std::string fileName;
    int devNr = -1;
    std::unique_ptr<TWavOut> out;
    std::unique_ptr<TWavLoad> loader;
    TCfgMP3Encoder settings;
    TMP3EncoderEntryPoints entry;   // of the library the stream was started with
    uint32_t chunkSamples = 0;
    uint32_t outputSize = 0;
    THBEStream stream = 0;
    std::vector<uint8_t> output;
    TMP3TestStream mp3;
    std::vector<uint8_t> frame;
    TState state = TState::Encode;
    std::unique_ptr<TMP3Decoder> decoder;
    std::array<int16_t, 16384> pcm{};   // 32768 bytes of decoded PCM
    int64_t pcmBytes = 0;
    int64_t frames = 0;
    int32_t streamChannels = 0;
    int64_t seekTarget = 0;
    bool resume = false;
};
