#pragma once
// One of the specials window's four test-signal generators: a small borderless panel with the
// waveform buttons, frequency, phase, level and channel switches over TSignalGeneratorEngine.
// While it is hidden it gives silence and its waveform waits where it stopped.
#include "effects/generator/ArvSignalGeneratorEngine.h"

#include <QFrame>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolButton;
class TTxtRscAdapter;
class TVclxToolBarButton;

class TSignalGeneratorForm : public QFrame {
    Q_OBJECT
public:
    // Number: 1 to 4, shown in the title.
    TSignalGeneratorForm(QWidget* aParent, int aNumber);

    int Number() const { return number; }
    void SetSampleRate(double aRate);
    void SetFrequency(double aFrequency);
    // Counter to 0, the waveform from the buttons, an open file from its first frame.
    void Start();
    // No waveform, every waveform button up, the file closed.
    void Stop();
    // The next frame of the signal; silence while the panel is hidden.
    TStereoSample NextFrame();
    // The folder the file dialog starts in.
    void SetFolder(const std::string& aFolder) { folder = aFolder; }

    const TSignalGeneratorEngine& Engine() const { return engine; }

    // Fired when the panel closes.
    std::function<void(TSignalGeneratorForm&)> OnCloseNotify;

    QLabel* TitlePanel;
    QToolButton* BtnClose;
    TVclxToolBarButton* BtnSinus;
    TVclxToolBarButton* BtnRect;
    TVclxToolBarButton* BtnTriangle;
    TVclxToolBarButton* BtnNoise;
    TVclxToolBarButton* BtnFile;
    QScrollBar* FrequencyScrollBar;
    QLineEdit* edFrequency;
    QLabel* HzLabel;
    QLabel* FilePanel;
    QLineEdit* edPhase;
    QScrollBar* VolumeScrollBar;
    QLineEdit* VolumeEdit;
    QCheckBox* cbLeft;
    QCheckBox* cbRight;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void WaveformClick();
    void BtnFileClick();
    void edFrequencyChange(const QString& aText);
    void FrequencyScrollBarChange(int aPosition);
    void edPhaseChange(const QString& aText);
    void VolumeEditChange(const QString& aText);
    void VolumeScrollBarChange(int aPosition);
    // The waveform code from the down button; the frequency row or the file panel to fit it.
    void UpdateWaveform();
    void UpdateTitle();

    TSignalGeneratorEngine engine;
    TTxtRscAdapter* texts;
    const int number;
    std::string folder;
    QString fileName;        // of the open wave file, for the title
    bool updating = false;   // the program moves a control: its change handler stays out
};
