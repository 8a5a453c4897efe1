#pragma once
// The editor's volume page: automatic scaling through the loudness settings shown on it, the
// fades and the silence with their settings, the levels in percent or dB, and the page's tools
// in the wave view's tool bar, which run a page button at once or show it in a quick pop-up. It
// works on the window it belongs to and runs its edits in that window's one frame.
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;
class TArvLoudness;
class TArvLoudnessConfigDialog;
class TIniFile;
class TVclxToolBarButton;
class TEditorFrame;

class TWavEditorVolumePage {
public:
    explicit TWavEditorVolumePage(TEditorFrame& aEditor);
    ~TWavEditorVolumePage();
    TWavEditorVolumePage(const TWavEditorVolumePage&) = delete;
    TWavEditorVolumePage& operator=(const TWavEditorVolumePage&) = delete;

    // The page with its loudness settings, then its tools in the view's tool bar.
    void BuildVolumePage();
    void BuildVolumeTools();
    // Sizes the volume pages' controls to their texts and puts them at their home places.
    void LayoutVolumePages();
    // The page's [Editor] keys.
    void ReadSettings(const TIniFile& aIni);
    // The loudness settings follow the document's rate and channels.
    void FollowDocument();

    TArvLoudness& Loudness() const { return *loudness; }
    TArvLoudnessConfigDialog* LoudnessDialog() const { return loudnessDialog; }
    // The levels in percent (0) or dB (1).
    int VolumeMode() const { return volumeMode; }
    void SetVolumeMode(int aMode);

    // The remote-control commands; each acts only when its page button is enabled. Percent of
    // full level.
    void ScaleToPercent(int aPercent);
    void Fade(bool aFadeIn, int aPercent, bool aLogarithmic);

    void CloseQuickPopup();
    QWidget* QuickPopup() const { return quickPopup; }

private:
    void BuildLoudness();
    // False, after telling the user, when the settings file could not be written.
    bool SaveLoudnessSettings();
    void ApplyVolumeMode();
    void TabVolCtrlResize();
    // The page controls in their home places on the volume pages.
    void PlaceVolumeControlsHome();
    static QPoint HomeOf(const QWidget* aControl);

    void BtnAutoScaleClick();
    // A page button's command: run on the editor page, then what entering the active page does.
    void RunFromPage(const std::function<void()>& aCommand);
    void AutoScaleVolume();
    void FillSilence();
    void cbShowVolumeInToolBar1Click(bool aOn);
    void cbShowVolumeInToolBarQuick1Click(bool aOn);

    // A click on a tool-bar volume tool: runs its page button at once, or shows it in the pop-up.
    void VolumeToolClick(TVclxToolBarButton* aToolButton, QAbstractButton* aPageButton);
    void OpenQuickPopup(QAbstractButton* aToolButton, QAbstractButton* aPageButton);
    void CloseQuickPopupLater();

    TEditorFrame& editor;
    std::unique_ptr<TArvLoudness> loudness;
    TArvLoudnessConfigDialog* loudnessDialog = nullptr;   // a child of the editor
    QPointer<QWidget> quickPopup;
    bool volumeToolBarQuick = false;
    int volumeMode = 0;
    int fadeInVolume = 0, fadeOutVolume = 0;
};
