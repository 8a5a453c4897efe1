#pragma once
// The speed preview of the editor's speed page: the document from a position as the chosen
// conversion would make it (vinyl speeds, another rate with or without the pitch held, or a
// transposition), played on an output device from a 10 ms timer, as playback is. A change of the
// settings goes on from the frame reached; the end of the document starts again from its start.
#include "dsp/StereoSample.h"
#include "dsp/WavResample.h"
#include "platform/TaskProgress.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QTimer;
class TWavOut;
class TWavTmp;
class TWavTransposerBaseStereo;

struct TSpeedPreviewSettings {
    int InputRate = 44100;
    int OutputRate = 44100;
    bool Stereo = true;
    // Every frame passes it before the resampler; none without one.
    std::shared_ptr<TWavTransposerBaseStereo> Transposer;
};

// The converted frames of a document from a position on; past the end only silence.
class TSpeedPreviewSource {
public:
    TSpeedPreviewSource(TWavTmp& aStore, int64_t aLength, int64_t aPosition, TSpeedPreviewSettings aSettings);
    // Fills Output with the next converted frames; the count made.
    int64_t Next(std::span<TStereoSample> aOutput);
    // The next document frame read.
    int64_t Position() const { return position; }
    bool AtEnd() const { return position >= length; }
    // Why the transposer cannot transpose; empty when it can (or there is none).
    std::string Failure() const;

private:
    void Read(std::span<TStereoSample> aFrames);

    TWavTmp& store;
    int64_t length;
    int64_t position;
    TSpeedPreviewSettings settings;
    TWavResample resampler;
    std::vector<TStereoSample> input;
    std::span<const TStereoSample> pending;
};

struct TSpeedPreviewDevice {
    int DriverMode = 0;
    int Device = -1;
    int Bits = 16;
    int Rate = 44100;   // the document's
};

class TSpeedPreviewPlayer : public QObject {
    Q_OBJECT
public:
    explicit TSpeedPreviewPlayer(QObject* aParent = nullptr);
    ~TSpeedPreviewPlayer() override;

    // Opens and starts the device; Failed with its reason when it does not start.
    TTaskResult Start(const TSpeedPreviewDevice& aDevice, std::unique_ptr<TSpeedPreviewSource> aSource);
    // Goes on with another source (the new settings) on the running device.
    void Restart(std::unique_ptr<TSpeedPreviewSource> aSource);
    void Stop();
    bool Running() const { return bool(output); }
    // The next document frame the preview reads.
    int64_t Position() const;

    // The document played to its end: the owner gives the next source, or stops.
    std::function<void()> OnEnd;
    // The device failed while it played; the preview has stopped.
    std::function<void(const std::string& aReason)> OnFailure;
    // Every tick with the position reached.
    std::function<void(int64_t aPosition)> OnPosition;

private:
    void Tick();

    QTimer* timer;
    std::unique_ptr<TWavOut> output;
    std::unique_ptr<TSpeedPreviewSource> source;
    std::vector<TStereoSample> block;
    bool blockReady = false;
};
