#pragma once
// The window where the user places frames from a file, another editor or the clipboard in the
// document: inserted with fades or laid over it. A graph shows the document and the source;
// dragging the source bar moves it, a click sets the needle from which a preview plays.
#include "editor/ArvEditorUtils.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class TTxtRscAdapter;
class TVclxSpinEdit;
class TWavTmp;

// The components of the insert window, named as in its layout: the window creates them, with
// itself or one of them as their Qt parent, and reaches them as ui.Name.
struct TInsOvlComponents {
    QWidget* ModePanel = nullptr;
    QRadioButton* rbInsertFadeData = nullptr;
    QRadioButton* rbOverlayFadeData = nullptr;
    QWidget* ParamPanel = nullptr;
    QLabel* lblPosition = nullptr;
    QLineEdit* edPos = nullptr;
    QLabel* lblPosUnit = nullptr;
    TVclxSpinEdit* sedTopGap = nullptr;
    QLabel* lblTopGapUnit = nullptr;
    TVclxSpinEdit* sedEndGap = nullptr;
    QLabel* lblEndGapUnit = nullptr;
    QCheckBox* cbFadeLog = nullptr;
    QWidget* OverlayPanel = nullptr;
    TVclxSpinEdit* sedOverlayVolume = nullptr;
    QLabel* lblOverlayVolumeUnit = nullptr;
    QCheckBox* cbOverlayFileMakeLonger = nullptr;
    QRadioButton* rbOverlayMix = nullptr;
    QRadioButton* rbOverlayCrossFade = nullptr;
    QCheckBox* cbMixLeftChannel = nullptr;
    QCheckBox* cbMixRightChannel = nullptr;
    QCheckBox* cbMixStereoToMonoChannel = nullptr;
    QWidget* GraphPanel = nullptr;
    QLabel* lblPosition2 = nullptr;
    QWidget* TopPanel = nullptr;
    QLabel* TopLabelCaption = nullptr;
    QWidget* OvlTopPanel1 = nullptr;
    QWidget* OvlTopPanel2 = nullptr;
    QWidget* InsPanel = nullptr;
    QLabel* InsLabel = nullptr;
    QWidget* EndPanel = nullptr;
    QLabel* EndLabelCaption = nullptr;
    QWidget* NeedlePanel = nullptr;
    QLabel* lblNeedle = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* BtnPreview = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    QTimer* StartPreviewTimer = nullptr;
    QTimer* StopPreviewTimer = nullptr;
    QTimer* StartPreviewExTimer = nullptr;
};

class TWavEditorDlgInsOvl : public QDialog {
    Q_OBJECT
public:
    explicit TWavEditorDlgInsOvl(QWidget* aOwner);
    ~TWavEditorDlgInsOvl() override;

    int Frequency() const { return frequency; }
    void SetFrequency(int aFrequency);
    void SetWavTitle(const QString& aTitle);
    TWavTmp* WavBuf = nullptr;
    int64_t WavBufSize = 0;
    bool WavBufStereo = true;
    void SetInsTitle(const QString& aTitle);
    TWavTmp* InsBuf = nullptr;
    int64_t InsBufSize = 0;
    int64_t InsBufOffset = 0;
    bool InsBufStereo = true;
    int64_t InsPosition() const { return insPosition; }
    void SetInsPosition(int64_t aFrame);
    bool SampleMode() const { return sampleMode; }
    void SetSampleMode(bool aSampleMode);
    void SetCanChangeOverlayMode(bool aCan);
    bool OverlayMode() const { return overlayMode; }
    void SetOverlayMode(bool aOverlay);
    bool OverlayFileMakeLonger() const;
    int OverlayVolume() const;
    TVolumeMode OverlayVolumeMode() const { return volumeMode; }
    void SetOverlayVolumeMode(TVolumeMode aMode);
    bool OverlayVolumeCrossFade() const;
    bool OverlayMono() const;
    bool MixChannel(int aChannel) const;
    int64_t TopGap() const;
    int64_t EndGap() const;
    bool FadeLog() const;
    int64_t TotalSize() const { return totalSize; }
    int64_t PreviewNeedle() const { return previewNeedle; }
    void SetPreviewNeedle(int64_t aFrame);
    std::function<void()> OnStartPreview;
    std::function<void()> OnStopPreview;

    void ApplyOverlayMode(bool aOverlay);
    void RestartPreview(int64_t aNeedle, bool aQuick);
    void StopPreview();
    // Placed with its top-left corner at the point, moved left and up until it lies on the screen.
    void PlaceAt(const QPoint& aScreenPoint);
    // Writes the settings (section "EditorDlgInsOvl"); a file that cannot take them is reported.
    void SaveSettings();
    // The preview could not play on the output device: stops it and tells the user why and
    // where another device is chosen.
    void ShowPreviewFailure(const QString& aDevice, const QString& aWhy);

    // The components, named as in the layout.
    TInsOvlComponents ui;

public slots:
    // The first cancel only stops a running or pending preview.
    void reject() override;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void done(int aResult) override;

private:
    void ReadSettings();
    void ShowPosition();
    void ShowNeedle();
    void UpdateOk();
    void GraphPanelResize();
    int GraphWidth() const;
    int64_t GraphFrame(int aX) const;
    void edPosChange();
    void GapChange();
    void BtnPreviewClick(bool aDown);
    void StartPreviewExTimerTimer();
    void StopPreviewTimerTimer();
    bool PreviewRunningOrPending() const;
    QString PositionText(int64_t aFrame) const;
    void SetGapSilently(TVclxSpinEdit* aEdit, int aValue);

    TTxtRscAdapter* Texts;
    int frequency = 0;
    int64_t insPosition = 0;
    bool sampleMode = false;
    bool overlayMode = false;
    bool canChangeMode = true;
    bool positionValid = true;
    bool settingGaps = false;
    TVolumeMode volumeMode = volPercent;
    int64_t totalSize = 0;
    int64_t previewNeedle = 0;
    int64_t pendingNeedle = 0;
    int dragStartX = -1;   // where the mouse took the source bar; -1: not dragged
    int dragStartLeft = 0;
};
