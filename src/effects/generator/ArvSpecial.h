#pragma once
// The specials window: four test-signal generators and the wobble generator, whose sum goes to
// the sound card without end, or into a file of a chosen format for a number of seconds. The
// main window hands it what it needs from above through the hooks below.
#include "effects/generator/ArvSpecialOutput.h"

#include "samplestore/WavTmpDocument.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class TSignalGeneratorForm;
class TTxtRscAdapter;
class TVclxToolBarButton;
class TWavIO;
class TWobbleGeneratorForm;
struct TCfg;
struct TWavSaveOptions;

class TSpecialsForm : public QWidget {
    Q_OBJECT
public:
    explicit TSpecialsForm(QWidget* aParent = nullptr);
    ~TSpecialsForm() override;

    // Without sound output only the disk can be chosen.
    void SetSoundOutputAvailable(bool aAvailable);
    // The current document, whose rate the signal takes; none gives 44100 Hz.
    void SetDocument(const TWav* aWav) { wav = aWav; }
    // The settings of the savers and the folder the generators' file dialogs start in.
    void SetCfg(const TCfg* aCfg) { cfg = aCfg; }

    bool Generating() const { return generating; }
    TSignalGeneratorForm* Generator(int aNumber) const { return generators.at(size_t(aNumber - 1)); }
    TWobbleGeneratorForm* Wobble() const;

    // The main window's save dialog for a new file at Rate, over Parent, with a PCM file of the
    // settings' bits and of one channel or, Stereo, two preselected: the chosen name (empty when
    // none was chosen), type, format and options.
    std::function<std::string(QWidget* aParent, int aRate, bool aStereo, int32_t& aFileType, int32_t& aFileFormat,
                              TWavSaveOptions& aOptions)>
        ExecuteSaveDialog;
    // The spectrum and the oscilloscope follow what the device plays at Rate.
    std::function<void(int aRate, TWavIO& aDevice)> FeedDisplays;
    // Fired with false when generation starts and with true when it ends.
    std::function<void(bool aIdle)> OnBusy;
    // Fired when the window closes; it frees itself afterwards.
    std::function<void()> OnCloseNotify;

    QTabWidget* PageControl;
    QWidget* TabSignalGenerator;
    std::array<TVclxToolBarButton*, 4> BtnSigGen{};
    TVclxToolBarButton* BtnWobbleGen;
    TVclxToolBarButton* BtnSignalSound;
    TVclxToolBarButton* BtnSignalDisk;
    TVclxToolBarButton* BtnSigGenApply;
    QLineEdit* edTimeLimit;
    QLabel* SecondsLabel;
    QLabel* TimeLabel;
    QTimer* CloseTimer;
    QTimer* GenerationTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BtnSigGenClick(int aNumber);
    void GeneratorClosed(TSignalGeneratorForm& aGenerator);
    void BtnSignalTargetClick();
    void BtnSigGenApplyClick();
    void StartGeneration();
    // Sound or disk; false when it did not start, with the text key of the failure and its
    // reason (no key when the user chose no file).
    bool StartSound(int aRate, const char*& aFailure, std::string& aWhy);
    bool StartDisk(int& aRate, const char*& aFailure, std::string& aWhy);
    // Failure: the text key of what went wrong, shown with Why once generation has stopped.
    void StopGeneration(const char* aFailure = nullptr, std::string aWhy = {});
    void GenerationTimerTimer();
    // The sum of the generators, one block at a time.
    void FillBlock(std::span<TStereoSample> aBlock);
    // Between batches of blocks: the displays follow the device.
    void ServiceStep();
    void EnableTargets();
    void BtnWobbleGenClick();
    void WobbleClosed();
    void WobbleSourceChanged();
    // The document the wobble window measures at: the file's rate while a file of another rate
    // is written, the signal's 44100 Hz without a document.
    void HandWobbleDocument(const TWav* aWav);
    void ShowFailure(const char* aKey, const std::string& aWhy);

    std::array<TSignalGeneratorForm*, 4> generators{};
    // Frees itself when it closes.
    QPointer<TWobbleGeneratorForm> wobble;
    // The rate the wobble window sweeps at when it is not the document's.
    TWav wobbleDocument;
    bool wobbleOnFileRate = false;
    // Off while the wobble window switches to an outside signal: its recording goes on.
    bool closeWobbleInput = true;
    TTxtRscAdapter* texts;
    TSignalOutput output;
    const TWav* wav = nullptr;
    const TCfg* cfg = nullptr;
    bool soundOutputAvailable = true;
    bool generating = false;
    bool closing = false;
};
