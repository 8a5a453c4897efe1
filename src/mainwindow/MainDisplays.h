#pragma once
// The main window's display windows: the View entries and the extra-display button that open and
// close them, where they live (the tool dock, floating, or the document area), their feeds from
// what plays or from the document at its position, the mini spectrum beside the level meter, and
// their reopening at the next start.
#include "dsp/StereoSample.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QAction;
class QMdiArea;
class QMenu;
class QTimer;
class QWidget;
class TArvMainToolDockPanel;
struct TCfg;
class TDisplayPaintBox;
class TFFTDisplayForm;
class TFFTDisplay3DForm;
class TFFTDisplayMini;
class TOscilloscopeDisplayForm;
class TLissajousDisplay;
class TDiscoForm;
class TWavIO;
class TWavLoad;
struct TWav;

class TMainDisplays : public QObject {
    Q_OBJECT
public:
    TMainDisplays(QWidget& aWindow, TCfg& aCfg);
    ~TMainDisplays() override;

    // Where docked displays go, and the document area of the others.
    void SetPlaces(QMdiArea* aMDIClient, TArvMainToolDockPanel* aToolDock);
    // The View menu's entries, and the extra-display button with its pop-up.
    void BuildViewItems(QMenu* aView);
    QWidget* BuildExtraDisplayButton(QWidget* aParent);
    // The mini spectrum's paint box, for the master panel.
    QWidget* BuildMiniSpectrum(QWidget* aParent);

    // Feeds: the device that plays, else the document at its frame: from the player's loader
    // when the document is played without an editor (the loader is left where it was), else from
    // its store.
    void FeedFromDevice(TWavIO& aDevice);
    void FeedFromDocument(TWav& aWav, TWavLoad* aPlayerLoader, int64_t aFrame);
    // The generator window's own device at its rate feeds the spectrum and the oscilloscope.
    void FeedFromGenerator(int aRate, TWavIO& aDevice);
    // The current document or its rate changed: the displays start again.
    void SourceChanged(const TWav& aWav);
    // While the recording input runs the displays and the mini spectrum follow it alone, at its
    // rate; afterwards what plays or the document again.
    void FollowInput(bool aFollow);
    // The streamer's input never reaches the spectrum window.
    void FeedFromInput(std::span<const TStereoSample> aFrames, int aRate, bool aStereo, bool aStreamer);
    // The frames one input feed needs for the open displays (at least a meter's block).
    int InputFeedFrames() const;
    // The level meter's frames, and the meter's reset while nothing plays.
    void FeedMini(std::span<const TStereoSample> aFrames);
    void ClearMini();

    // Feeds every display at once from what plays or from the document (set by the window).
    std::function<void()> FeedNow;
    // Gives the keys back to where the user was before a display window took them (set by the
    // window).
    std::function<void()> ReturnFocus;

    TFFTDisplayForm* Spectrum() const;
    TFFTDisplay3DForm* Spectrum3D() const;
    TOscilloscopeDisplayForm* Oscilloscope() const;
    TLissajousDisplay* Lissajous() const;
    TDiscoForm* Disco() const;
    void MnuViewFFTClick(bool aChecked);
    void MnuViewFFT3DClick(bool aChecked);
    void MnuViewOsciClick(bool aChecked);
    void MnuViewLissajousClick(bool aChecked);
    void MnuViewDiscoClick(bool aChecked);
    void MnuViewMemoryDisplayClick();
    // Closes every open display.
    void MnuViewCloseAllClick();
    // Which displays are open, for the next start; and their reopening then.
    void SaveExtraDisplayState();
    void PostOpenExtraDisplays();

private:
    // One display: its View entry and the pop-up's twin, its [MDI] placement name, its [Window]
    // key for the next start, and how it is made.
    struct TDisplay {
        const char* MDIName;
        bool TCfg::*OpenAtStart;
        QAction* Item = nullptr;
        QAction* ItemEx = nullptr;
        QPointer<QWidget> Form{};
    };
    enum { SpectrumDisplay, Spectrum3DDisplay, OscilloscopeDisplay, LissajousDisplay, DiscoDisplay, DisplayCount };

    void AddViewItems(TDisplay& aDisplay, const char* aName, const char* aCaption, void (TMainDisplays::*aClick)(bool));
    // Ticks both entries; opens the display (made by Make at a placement) or closes it.
    template <class TForm>
    TForm* Toggle(TDisplay& aDisplay, bool aChecked);
    void DisplayClosed(TDisplay& aDisplay, QWidget* aForm);
    void CloseDisplay(QWidget* aForm);
    // The form goes where the tool-window mode puts it; Placed: at a stored placement.
    void PlaceDisplay(QWidget* aForm, bool aPlaced);
    // A display just opened shows the document, or what plays, where it is.
    void FeedOnceShown();
    // A new display with a frame of its own took the keys: they go back.
    void ReturnFocusFrom(const QWidget& aForm);
    void DockToolWindow(QWidget* aForm);
    void UndockToolWindow(QWidget* aForm);
    // A closed display's placement as a normal document window, when placements are kept.
    void StoreMDIPlacement(QWidget* aForm, const char* aName) const;
    void PaintMini();
    void ApplyRate();

    QWidget& window;
    TCfg& cfg;
    QMdiArea* mdiClient = nullptr;
    TArvMainToolDockPanel* toolDock = nullptr;
    std::array<TDisplay, DisplayCount> displays;
    QMenu* viewMenu = nullptr;
    QAction* mnuViewMemoryDisplay = nullptr;
    QMenu* optionsExtraDisplayPopupMenu = nullptr;

    int rate = 44100;
    bool followingInput = false;
    int rateBeforeInput = 44100;
    // The mini spectrum is painted at most every 20 ms: with a feed that finds a paint due, else
    // by the timer once it is.
    std::unique_ptr<TFFTDisplayMini> mini;
    TDisplayPaintBox* miniPaintBox = nullptr;
    QTimer* miniTimer = nullptr;
    QElapsedTimer sinceMiniPaint;
};
