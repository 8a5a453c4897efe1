#pragma once
// The ZOD codec test: a WAVE or MP3 file is coded and decoded again frame by frame with the
// settings being edited and played, while the decoded spectrum of the step now heard, each
// band's resolution and the shares of the code-book families in use are shown. Coding, playing
// and drawing all run on the window thread, in timer ticks.
#include "audiofiles/zod/ZodDecoder.h"
#include "audiofiles/zod/ZodFrameDecoder.h"
#include "audiofiles/zod/ZodFrameEncoder.h"
#include "dsp/StereoSample.h"
#include "platform/WavIOFactoryType.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QCheckBox;
class QFileDialog;
class QLabel;
class QProgressBar;
class QScrollBar;
class QTimer;
class TTxtRscAdapter;
class TVclxButton;
class TVclxSpinEdit;
class TWavLoad;
class TWavOut;

class TUAC_TestForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int Gauges = 20;
    static constexpr int CaptureSteps = 128;

    explicit TUAC_TestForm(QWidget* aOwner = nullptr);
    ~TUAC_TestForm() override;

    // Keeps the file and the device kind, takes the settings into the controls and loads and
    // plays the file shortly after. A Lowpass above 0 Hz chooses the sub-bands of the next load.
    void SetupTest(const std::string& aFileName, int aKbps, TWavIOFactoryType aDeviceKind, bool aFullRate, bool aVBR,
                   int aLowpass);
    // The built-in texts: German for language 0, English otherwise.
    void ApplyLanguage(int aLanguage);
    // Opens the file (".mp3" by the MP3 loader, else as PCM WAVE); BtnPlay is enabled exactly
    // when that succeeds.
    bool LoadFile(const std::string& aFileName);
    int DevNr() const { return devNr; }
    void SetDevNr(int aValue) { devNr = aValue; }

    // The settings coded with, and what the frame decoded last said of itself.
    const TZodFrameEncoder& Encoder() const { return encoder; }
    const TZodFrameDecoder& Decoder() const { return decoder; }
    bool Playing() const;
    // Where in the file the current run of the device began.
    int64_t PlayStart() const;
    // Frames of the file played, counted from its start; -1 while nothing plays.
    int64_t PlayedFrames();

    // What the decoder gave for one left-channel step.
    struct TStepRecord {
        int64_t Step = -1;   // decoded sample position / 1952 since playing began
        int Bands = 0;       // sub-bands the step carried
        std::array<float, TZodDecoder::SpectrumSize> Spectrum{};
        std::array<int, TZodSubBand::Bands> Resolution{};   // 0 beyond the coded bands
        std::array<int, TZodSubBand::Bands> Region2{};      // first coefficient of region 2
        std::array<int, TZodSubBand::Bands> Region3{};
    };
    // The record drawn last; null when none is.
    const TStepRecord* Shown() const;
    // The bands drawn: those the shown step coded (the setting before one is shown), or the
    // lowest 8 with cbLow.
    int DrawnBands() const;

    TVclxButton* BtnLoad;
    TVclxButton* BtnPlay;   // stays down while playing
    QScrollBar* ScrollBar;
    TVclxSpinEdit* sedStepsPerFrame;
    TVclxSpinEdit* sedKBPS;
    TVclxSpinEdit* sedSubBands;
    QCheckBox* cbSubbBandAuto;
    QCheckBox* cbVBR;
    QCheckBox* cbFullRate;
    QCheckBox* cbEnc;
    QCheckBox* cbMono;
    QCheckBox* cbShow;
    QCheckBox* cbLow;
    QLabel* lblStepsPerFrame;
    QLabel* lblKBPS;
    QLabel* lblSubbands;
    QLabel* lblOut;
    QLabel* lblHistograms;
    QLabel* lblInfo;
    QLabel* Label1;
    QLabel* Label4;
    QLabel* kbpsPanel;
    QLabel* bytesPerFramePanel;
    QLabel* ReasonLabel;   // why playing stopped or a file did not open; empty otherwise
    QWidget* GraphPanel;
    QWidget* pbx;
    QWidget* pbx2;
    QWidget* pbx3;
    QWidget* HuffmanPanel;
    std::array<QProgressBar*, Gauges> Gauge{};   // Gauge1 .. Gauge20
    QTimer* SeekTimer;
    QTimer* HistogramTimer;
    QTimer* StartupTimer;
    QTimer* PlayTimer;
    QTimer* RestartPlayTimer;
    QTimer* DisplayTimer;   // draws the step heard while playing
    QFileDialog* odlg;

protected:
    // A close while playing waits for the play timer to stop playing first.
    void reject() override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    QLabel* AddLabel(QWidget* aParent, const char* aName, int x, int y, int aWidth);
    QCheckBox* AddCheckBox(const char* aName, const QString& aCaption, int x, int y, int aWidth, bool aChecked,
                           void (TUAC_TestForm::*aHandler)());
    QTimer* AddTimer(const char* aName, int aInterval, void (TUAC_TestForm::*aHandler)());

    int32_t Rate() const;
    void SetPlaying(bool aDown);
    void StartupTimerTimer();
    void BtnLoadClick();
    void BtnPlayClick();
    void StartPlaying();
    void StopPlaying();
    void ShowReason(const std::string& aKey, const std::string& aWhy);
    // Releases BtnPlay and tells the user why.
    void Refuse(const std::string& aKey, const std::string& aWhy);
    void PlayTimerTimer();
    // Codes the next frame or hands it to the device; false when the device took nothing.
    bool PlayStep();
    // Codes and decodes the next frame, and shows its size and rate at once: a device that
    // takes every frame gives the display no other turn.
    void CodeFrame();
    void ShowRate();
    // A change that needs a fresh start stops playing, and RestartPlayTimer starts it again if it
    // was playing.
    void StopForChange();
    void RestartAfterChange();
    void RestartPlayTimerTimer();
    void ScrollBarChange(int aValue);
    void SeekTimerTimer();
    void sedStepsPerFrameChange();
    void sedKBPSChange();
    void sedSubBandsChange();
    void cbSubbBandAutoClick();
    void cbVBRClick();
    void cbFullRateClick();
    void cbEncClick();
    void cbMonoClick();
    void cbShowClick();
    // Draws again what is shown (cbLow, and clicks on the resolution bars and the axis).
    void pbxPaint() { Repaint(false); }
    void DisplayTimerTimer() { Repaint(true); }
    void ShowKbpsEdit();
    void HistogramTimerTimer();
    void CaptureSpectrum(TZodFrameDecoder& aDecoder, std::span<const float, TZodDecoder::SpectrumSize> aSpectrum);
    // Chooses the record of the step now heard and shows where playing is; a call of the display
    // timer draws only a new step, while the device is well filled.
    void Repaint(bool aFromDisplayTimer);
    void PaintSpectrum();
    void PaintResolutions();
    void PaintFrequencies();

    TTxtRscAdapter* texts;
    std::string fileName;
    TWavIOFactoryType deviceKind = TWavIOFactoryType::Pcm;
    int devNr = -1;
    int pendingLowpass = 0;   // Hz; 0 none
    std::unique_ptr<TWavLoad> loader;
    std::unique_ptr<TWavOut> out;
    TZodFrameEncoder encoder{true};
    TZodFrameDecoder decoder;
    bool frameWaiting = false;          // a coded frame waits for the device
    std::vector<TStereoSample> audio;   // one frame
    int audioFrames = 0;
    std::vector<uint8_t> frameBytes;
    int frameSize = 0;
    int measuredKbps = 0;
    std::vector<TStepRecord> capture;
    int captureIndex = 0;
    int64_t captured = 0;   // decoded samples since playing began
    int shown = -1;         // index of the record drawn last
    int64_t seekTarget = 0;
    bool resumeAfterSeek = false;
    bool restartAfterChange = false;
    bool closing = false;
};
