#pragma once
// The master speed and pitch of playback: the two track bars with their labels, the hold-pitch
// button, the cue speeds and the speed and pitch entries of the Run menu. Playback asks here for
// the speed factor and hands its live chain over for the transposers.
#include <QObject>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QMenu;
class QString;
class QTimer;
class QWidget;
class TLivePlayChain;
class TMainPlayback;
class TMainWindowLink;
class TVclxHTrackBar;
class TVclxToolBarButton;
class TWavTransposerBaseStereo;
struct TCfg;
struct TWav;

// The speed box's answer: a whole number of percent, clamped to 10..200; none for other text.
std::optional<int> VarioSpeedInput(const QString& aText);
// The pitch box's answer: semitones, "b" or "B" before them for down, "#" for up, clamped to
// -12..12; none for other text.
std::optional<int> PitchInput(const QString& aText);
// The ratio of a pitch shift by Semitones (-12..12): an octave is exactly 2.
double SemitoneRatio(int aSemitones);

class TMainSpeed : public QObject {
    Q_OBJECT
public:
    static constexpr int MinSpeed = 10, MaxSpeed = 200, MinPitch = -12, MaxPitch = 12;

    TMainSpeed(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TCfg& aCfg);
    ~TMainSpeed() override;

    // The speed and pitch panels in the master panel's column; HoldPitch is
    // BtnMasterSpeedTranspose.
    void BuildPanels(QWidget* aMasterPanel, QBoxLayout* aColumn, TVclxToolBarButton* aHoldPitch);
    // The panels show while the settings want speed and pitch.
    void ShowPanels();
    // The cue speeds (Ctrl+1 .. Ctrl+5) and the speed and pitch entries.
    void AddRunItems(QMenu* aRun);
    // Playback's master speed factor (1.0 at 100 %).
    double SpeedFactor() const;
    // The hold-pitch and pitch transposers that exist, set for Wav, join Chain.
    void AddTransposers(TLivePlayChain& aChain, const TWav& aWav, bool aStereo);
    // The hold-pitch button is usable only at cue speed 1 off 100 %.
    void EnableHoldPitch(bool aEnabled);
    bool SpeedAt100() const;
    void UpdateSpeedLabel(int aCueFactor);

    void MnuRunPlay1Click(int aFactor);
    void MnuRunPlayVarioSpeed100Click();
    void MnuRunPlayVarioSpeedClick();
    void MnuRunPlayPitchClick();
    void MnuRunPlayPitchNoClick();
    void BtnMasterSpeedTransposeClick();
    // The speed bar's position taken up again: its label, the hold-pitch button and playback
    // (also after the settings changed).
    void MasterSpeedTrackBarChange();

protected:
    // A button other than the left one on a bar resets it.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void MasterPitchTrackBarChange();
    // Playback that runs stops now and starts again once the controls rest for half a second.
    void RestartAfterChange();
    QString Caption(const char* aKey) const;

    TMainWindowLink& window;
    TMainPlayback& playback;
    TCfg& cfg;
    QWidget* speedPitchBlock = nullptr;
    TVclxHTrackBar* masterSpeedTrackBar = nullptr;
    TVclxHTrackBar* masterPitchTrackBar = nullptr;
    QLabel* masterSpeedLabel = nullptr;
    QLabel* masterPitchLabel = nullptr;
    TVclxToolBarButton* btnMasterSpeedTranspose = nullptr;
    QTimer* startPlayTimer;
    std::unique_ptr<TWavTransposerBaseStereo> pitchTransposer;
    std::unique_ptr<TWavTransposerBaseStereo> holdPitchTransposer;
};
