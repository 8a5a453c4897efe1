/*
 * Opens, places, feeds and closes the extra displays, and paints the mini spectrum. Each extra
 * display has a record in displays with its two menu items, its settings flag and its form; Toggle
 * creates the form and DisplayClosed clears it. Frames come from a live input, a device, the
 * generator or a document, and while followingInput is set the device and document feeds are
 * ignored. The rate member is what a newly opened display starts with and what ApplyRate spreads
 * to the open ones. BuildExtraDisplayButton has to run before BuildViewItems, which adds entries
 * to the button's popup menu.
 */
#include "mainwindow/MainDisplays.h"

#include "mainwindow/ArvMainToolDock.h"
#include "mainwindow/MenuItems.h"

#include "displays/ArvDisco.h"
#include "displays/ArvFFTDisplay3D.h"
#include "displays/ArvFFTDisplayMini.h"
#include "displays/ArvFFTdisplay.h"
#include "displays/ArvLissajousDisplay.h"
#include "displays/ArvMemoryDisplay.h"
#include "displays/ArvOscilloscope.h"
#include "controls/ArvCfgQtWindows.h"
#include "controls/VclxToolBarButton.h"
#include "devices/WavIO.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

namespace {

// At 20 ms the mini spectrum is painted about 50 times a second, however often frames arrive.
constexpr int MiniPaintMs = 20;
// A feed this early still counts as on time: feeds at the paint's pace, woken a little early,
// paint at once instead of waking the window thread again for the rest.
constexpr int MiniPaintEarlyMs = MiniPaintMs / 4;
// The mini spectrum and the disco take the newest frames of an input feed, a meter block's worth.
constexpr size_t MostMiniFrames = 2048;

}   // namespace

TMainDisplays::TMainDisplays(QWidget& aWindow, TCfg& aCfg)
    : QObject(&aWindow), window(aWindow), cfg(aCfg), mini(std::make_unique<TFFTDisplayMini>())
{
    miniTimer = new QTimer(this);
    miniTimer->setSingleShot(true);
    connect(miniTimer, &QTimer::timeout, this, &TMainDisplays::PaintMini);
}

// Defined here, where TFFTDisplayMini is a complete type, as the unique_ptr needs to delete it.
TMainDisplays::~TMainDisplays() = default;

// Null while the display is not open, as with the accessors below, so callers test the result each
// time instead of keeping it.
TFFTDisplayForm* TMainDisplays::Spectrum() const
{
    return qobject_cast<TFFTDisplayForm*>(displays[SpectrumDisplay].Form.data());
}

TFFTDisplay3DForm* TMainDisplays::Spectrum3D() const
{
    return qobject_cast<TFFTDisplay3DForm*>(displays[Spectrum3DDisplay].Form.data());
}

TOscilloscopeDisplayForm* TMainDisplays::Oscilloscope() const
{
    return qobject_cast<TOscilloscopeDisplayForm*>(displays[OscilloscopeDisplay].Form.data());
}

TLissajousDisplay* TMainDisplays::Lissajous() const
{
    return qobject_cast<TLissajousDisplay*>(displays[LissajousDisplay].Form.data());
}

TDiscoForm* TMainDisplays::Disco() const { return qobject_cast<TDiscoForm*>(displays[DiscoDisplay].Form.data()); }

void TMainDisplays::SetPlaces(QMdiArea* aMDIClient, TArvMainToolDockPanel* aToolDock)
{
    mdiClient = aMDIClient;
    toolDock = aToolDock;
}

void TMainDisplays::BuildViewItems(QMenu* aView)
{
    // The records are assigned whole, which also empties their item pointers, so this has to come
    // before AddViewItems sets them.
    displays[SpectrumDisplay] = {"FFT", &TCfg::FFTDisplay};
    displays[Spectrum3DDisplay] = {"FFT3D", &TCfg::FFTDisplay3D};
    displays[OscilloscopeDisplay] = {"Oscilloscope", &TCfg::Oscilloscope};
    displays[LissajousDisplay] = {"Lissajous", &TCfg::Lissjous};
    displays[DiscoDisplay] = {"Disco", &TCfg::Disco};
    viewMenu = aView;
    AddViewItems(displays[SpectrumDisplay], "MnuViewFFT", "MnuViewFFT", &TMainDisplays::MnuViewFFTClick);
    AddViewItems(displays[Spectrum3DDisplay], "MnuViewFFT3D", "MnuViewFFT3D", &TMainDisplays::MnuViewFFT3DClick);
    AddViewItems(displays[OscilloscopeDisplay], "MnuViewOsci", "MnuViewOsci", &TMainDisplays::MnuViewOsciClick);
    AddViewItems(displays[LissajousDisplay], "MnuViewLissajous", "MnuViewLissajous",
                 &TMainDisplays::MnuViewLissajousClick);
    AddViewItems(displays[DiscoDisplay], "MnuViewDisco", "MnuViewDisco", &TMainDisplays::MnuViewDiscoClick);
    mnuViewMemoryDisplay = AddItem(aView, "MnuViewMemoryDisplay", "MnuViewMemoryDisplay");
    mnuViewMemoryDisplay->setCheckable(true);
    connect(mnuViewMemoryDisplay, &QAction::triggered, this, &TMainDisplays::MnuViewMemoryDisplayClick);
    connect(AddItem(aView, "MnuViewCloseAll", "MnuViewCloseAll"), &QAction::triggered, this,
            &TMainDisplays::MnuViewCloseAllClick);
    optionsExtraDisplayPopupMenu->addSeparator();
    connect(AddItem(optionsExtraDisplayPopupMenu, "MnuViewWindowCloseAllEx", "MnuViewCloseAll"), &QAction::triggered,
            this, &TMainDisplays::MnuViewCloseAllClick);
}

// Both items lead to the same slot. They are connected to triggered, which setChecked does not
// emit, so Toggle can set both ticks without calling itself again.
void TMainDisplays::AddViewItems(TDisplay& aDisplay, const char* aName, const char* aCaption,
                                 void (TMainDisplays::*aClick)(bool))
{
    aDisplay.Item = AddItem(viewMenu, aName, aCaption);
    aDisplay.ItemEx = AddItem(optionsExtraDisplayPopupMenu, (std::string(aName) + "Ex").c_str(), aCaption);
    for (QAction* item : {aDisplay.Item, aDisplay.ItemEx}) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, aClick);
    }
}

QWidget* TMainDisplays::BuildExtraDisplayButton(QWidget* aParent)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName("BtnExtraDisplay");
    button->setText("#BtnExtraDisplay");
    button->setToolTip("#HintBtnExtraDisplay");
    optionsExtraDisplayPopupMenu = AddMenu(aParent, "OptionsExtraDisplayPopupMenu");
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { optionsExtraDisplayPopupMenu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
    return button;
}

QWidget* TMainDisplays::BuildMiniSpectrum(QWidget* aParent)
{
    miniPaintBox = new TDisplayPaintBox(aParent, "FFTMiniPaintBox");
    miniPaintBox->setFixedSize(TFFTDisplayMini::PictureWidth, TFFTDisplayMini::PictureHeight);
    miniPaintBox->Bitmap = QImage(miniPaintBox->size(), QImage::Format_RGB32);
    // Painted once now, so that the box has a defined picture before the first frames arrive.
    mini->Paint(miniPaintBox->Bitmap);
    return miniPaintBox;
}

// Every block is taken in, but painting is paced. A block 15 ms after the last paint paints at
// once, since 15 + 5 reaches 20; a block after 8 ms starts the timer for the remaining 12 ms.
void TMainDisplays::FeedMini(std::span<const TStereoSample> aFrames)
{
    mini->FeedFromBuffer(aFrames.data(), int64_t(aFrames.size()));
    if (TDiscoForm* disco = Disco())
        disco->FeedFromBuffer(aFrames.data(), int64_t(aFrames.size()));
    // A paint is already due and will show these frames too. Starting the timer again would push
    // it back with every block.
    if (miniTimer->isActive())
        return;
    // Before the first paint the clock is not valid; the full interval is assumed, so that the
    // first block paints at once.
    const int64_t since = sinceMiniPaint.isValid() ? sinceMiniPaint.elapsed() : MiniPaintMs;
    if (since + MiniPaintEarlyMs >= MiniPaintMs)
        PaintMini();
    else
        miniTimer->start(int(MiniPaintMs - since));
}

void TMainDisplays::ClearMini()
{
    mini->Clear();
    // A paint still pending is dropped, as the cleared picture is painted right here.
    miniTimer->stop();
    PaintMini();
}

void TMainDisplays::PaintMini()
{
    if (!miniPaintBox)
        return;
    // The clock starts again even when nothing has changed, so the check itself also keeps to the
    // pace.
    sinceMiniPaint.start();
    // The same LEDs lit: nothing to paint, nor to copy to the screen.
    if (!mini->Changed())
        return;
    mini->Paint(miniPaintBox->Bitmap);
    miniPaintBox->update();
}

// The rate is put aside when an input starts and brought back when it ends. Starts and ends have
// to alternate: a second start in a row would save the input's rate as the one to return to.
void TMainDisplays::FollowInput(bool aFollow)
{
    followingInput = aFollow;
    if (aFollow) {
        rateBeforeInput = rate;
        return;
    }
    ClearMini();
    // The flag is already off and the old rate is restored before frames are asked for; otherwise
    // the document's frames would be refused or shown at the input's rate.
    rate = rateBeforeInput;
    ApplyRate();
    if (FeedNow)
        FeedNow();
}

void TMainDisplays::FeedFromInput(std::span<const TStereoSample> aFrames, int aRate, bool aStereo, bool aStreamer)
{
    if (!followingInput || aRate <= 0)
        return;
    // Applied only on a change, because ApplyRate also resets the spectrum displays, which would
    // otherwise start over with every block.
    if (aRate != rate) {
        rate = aRate;
        ApplyRate();
    }
    const auto count = int64_t(aFrames.size());
    // A streamer's frames skip the spectrum display here; the other displays get them all the
    // same.
    if (TFFTDisplayForm* spectrum = Spectrum(); spectrum && !aStreamer)
        spectrum->FeedFromBuffer(aFrames.data(), count, aStereo);
    if (TFFTDisplay3DForm* spectrum3D = Spectrum3D())
        spectrum3D->FeedFromBuffer(aFrames.data(), count, true, aStereo);
    if (TOscilloscopeDisplayForm* scope = Oscilloscope())
        scope->FeedFromBuffer(aFrames.data(), count);
    if (TLissajousDisplay* xy = Lissajous())
        xy->FeedFromBuffer(aFrames.data(), count);
    // Only the newest 2048 frames go on; a shorter block goes on whole.
    FeedMini(aFrames.last(std::min(aFrames.size(), MostMiniFrames)));
}

// The most frames that an open display wants at once, and at least what the mini spectrum needs. A
// block of this length serves them all, so the answer changes as displays open and close or change
// their size.
int TMainDisplays::InputFeedFrames() const
{
    int frames = TFFTDisplayMini::Points;
    if (const TFFTDisplayForm* spectrum = Spectrum())
        frames = std::max(frames, spectrum->Size());
    if (const TFFTDisplay3DForm* spectrum3D = Spectrum3D())
        frames = std::max(frames, spectrum3D->Size());
    if (const TOscilloscopeDisplayForm* scope = Oscilloscope())
        frames = std::max(frames, scope->Size());
    if (Lissajous())
        frames = std::max(frames, TLissajousDisplay::PeekFrames);
    return frames;
}

// The mini spectrum and the disco are not fed here; their frames come through FeedMini.
void TMainDisplays::FeedFromDevice(TWavIO& aDevice)
{
    if (followingInput)
        return;
    if (TFFTDisplayForm* spectrum = Spectrum())
        spectrum->FeedFromDevice(aDevice);
    if (TFFTDisplay3DForm* spectrum3D = Spectrum3D())
        spectrum3D->FeedFromDevice(aDevice);
    if (TOscilloscopeDisplayForm* scope = Oscilloscope())
        scope->FeedFromDevice(aDevice);
    if (TLissajousDisplay* xy = Lissajous())
        xy->FeedFromDevice(aDevice);
}

// The two displays get the generator's rate directly and the rate member stays as it was, so the
// next ApplyRate brings the remembered rate back.
void TMainDisplays::FeedFromGenerator(int aRate, TWavIO& aDevice)
{
    if (TFFTDisplayForm* spectrum = Spectrum()) {
        spectrum->SetFrequency(aRate);
        spectrum->Redraw();
        spectrum->FeedFromDevice(aDevice);
    }
    if (TOscilloscopeDisplayForm* scope = Oscilloscope()) {
        scope->SetFrequency(aRate);
        scope->Redraw();
        scope->FeedFromDevice(aDevice);
    }
}

// A given player loader goes before the document's own store. With neither, or for a document
// without a file name, the displays keep what they show.
void TMainDisplays::FeedFromDocument(TWav& aWav, TWavLoad* aPlayerLoader, int64_t aFrame)
{
    if (followingInput || aWav.FileName.empty())
        return;
    if (aPlayerLoader) {
        if (TFFTDisplayForm* spectrum = Spectrum())
            spectrum->FeedFromLoader(*aPlayerLoader, aFrame);
        if (TFFTDisplay3DForm* spectrum3D = Spectrum3D())
            spectrum3D->FeedFromLoader(*aPlayerLoader, aFrame, true);
        if (TOscilloscopeDisplayForm* scope = Oscilloscope())
            scope->FeedFromLoader(*aPlayerLoader, aFrame);
        if (TLissajousDisplay* xy = Lissajous())
            xy->FeedFromLoader(*aPlayerLoader, aFrame);
    } else if (aWav.Store) {
        if (TFFTDisplayForm* spectrum = Spectrum())
            spectrum->FeedFromStore(*aWav.Store, aFrame, aWav.Stereo);
        if (TFFTDisplay3DForm* spectrum3D = Spectrum3D())
            spectrum3D->FeedFromStore(*aWav.Store, aFrame, true, aWav.Stereo);
        if (TOscilloscopeDisplayForm* scope = Oscilloscope())
            scope->FeedFromStore(*aWav.Store, aFrame, aWav.Stereo);
        if (TLissajousDisplay* xy = Lissajous())
            xy->FeedFromStore(*aWav.Store, aFrame, aWav.Stereo);
    }
}

void TMainDisplays::SourceChanged(const TWav& aWav)
{
    // During an input the document's rate is only kept for later: with an input at 48000 and a
    // document at 44100 the displays stay at 48000, and FollowInput brings 44100 back at the end.
    // A rate of zero or less is not taken over, yet the displays are still set anew.
    if (aWav.Frequency > 0)
        (followingInput ? rateBeforeInput : rate) = aWav.Frequency;
    ApplyRate();
}

void TMainDisplays::ApplyRate()
{
    if (TFFTDisplayForm* spectrum = Spectrum()) {
        spectrum->SetFrequency(rate);
        spectrum->Reset(true);
    }
    if (TFFTDisplay3DForm* spectrum3D = Spectrum3D()) {
        spectrum3D->SetFrequency(rate);
        spectrum3D->Clear();
    }
    if (TOscilloscopeDisplayForm* scope = Oscilloscope())
        scope->SetFrequency(rate);
    if (TLissajousDisplay* xy = Lissajous())
        xy->SetFrequency(rate);
    if (TDiscoForm* disco = Disco())
        disco->SetFrequency(rate);
}

// Returns the form only when this call created it. Closing, or finding the display already open,
// gives null, so the callers' setup runs once for each new form.
template <class TForm>
TForm* TMainDisplays::Toggle(TDisplay& aDisplay, bool aChecked)
{
    // Both items are set, as the click has changed only the one it came from.
    aDisplay.Item->setChecked(aChecked);
    aDisplay.ItemEx->setChecked(aChecked);
    if (!aChecked) {
        if (aDisplay.Form)
            CloseDisplay(aDisplay.Form);
        return nullptr;
    }
    if (aDisplay.Form)
        return nullptr;
    TMDIPlacement placement;
    // A stored placement counts only for displays shown as document windows, with the setting on
    // and the entry read. Otherwise the defaults come back, so nothing left over from a failed
    // read is used.
    if (!(cfg.SaveMDIPositions && GetToolWindowsMode() == 2 && ReadMDIPlacement(aDisplay.MDIName, placement)))
        placement = {};
    auto* form = new TForm(nullptr, placement);
    aDisplay.Form = form;
    // The record is captured by reference, so it has to stay where it is for as long as the form
    // lives.
    form->Frame().OnCloseNotify = [this, &aDisplay](QWidget* aForm) { DisplayClosed(aDisplay, aForm); };
    // Set before PlaceDisplay shows the form, so that it does not first appear with another rate.
    form->SetFrequency(rate);
    PlaceDisplay(form, placement.Width > 0 && placement.Height > 0);
    return form;
}

void TMainDisplays::MnuViewFFTClick(bool aChecked)
{
    if (auto* spectrum = Toggle<TFFTDisplayForm>(displays[SpectrumDisplay], aChecked)) {
        spectrum->Reset(true);
        FeedOnceShown();
        ReturnFocusFrom(*spectrum);
    }
}

void TMainDisplays::MnuViewFFT3DClick(bool aChecked)
{
    if (auto* spectrum3D = Toggle<TFFTDisplay3DForm>(displays[Spectrum3DDisplay], aChecked)) {
        spectrum3D->Clear();
        FeedOnceShown();
        ReturnFocusFrom(*spectrum3D);
    }
}

void TMainDisplays::MnuViewOsciClick(bool aChecked)
{
    if (auto* scope = Toggle<TOscilloscopeDisplayForm>(displays[OscilloscopeDisplay], aChecked)) {
        // A new time base asks for frames at once.
        scope->OnTimeBaseChanged = [this](QWidget*) {
            if (FeedNow)
                FeedNow();
        };
        FeedOnceShown();
        ReturnFocusFrom(*scope);
    }
}

void TMainDisplays::MnuViewLissajousClick(bool aChecked)
{
    if (auto* xy = Toggle<TLissajousDisplay>(displays[LissajousDisplay], aChecked)) {
        FeedOnceShown();
        ReturnFocusFrom(*xy);
    }
}

// The disco gets its frames through FeedMini, so none are asked for here.
void TMainDisplays::MnuViewDiscoClick(bool aChecked) { Toggle<TDiscoForm>(displays[DiscoDisplay], aChecked); }

void TMainDisplays::MnuViewMemoryDisplayClick()
{
    ShowMemoryDisplay(&window, [this] { mnuViewMemoryDisplay->setChecked(false); });
    // A click on a checkable item flips its tick, so choosing it while the display is already open
    // would take the tick off. It is set again here, and the callback above removes it.
    mnuViewMemoryDisplay->setChecked(true);
    window.activateWindow();
}

void TMainDisplays::CloseDisplay(QWidget* aForm)
{
    // A document window closes with the display it holds.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(aForm->parentWidget()))
        sub->close();
    else
        aForm->close();
}

// The common end of a display, whether it was closed from a menu or by itself. The placement is
// stored first, while the form still sits in its document window. The window's own close is
// posted, because the form is still closing now; with the window as context, the call is dropped
// if the window goes first.
void TMainDisplays::DisplayClosed(TDisplay& aDisplay, QWidget* aForm)
{
    aDisplay.Item->setChecked(false);
    aDisplay.ItemEx->setChecked(false);
    StoreMDIPlacement(aForm, aDisplay.MDIName);
    UndockToolWindow(aForm);
    // From here on the accessors return null, so no feed reaches the closing form.
    aDisplay.Form = nullptr;
    // A display closed by itself leaves its document window empty.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(aForm->parentWidget()))
        QTimer::singleShot(0, sub, [sub] { sub->close(); });
}

void TMainDisplays::StoreMDIPlacement(QWidget* aForm, const char* aName) const
{
    auto* sub = qobject_cast<QMdiSubWindow*>(aForm->parentWidget());
    // A minimized or maximized window is skipped, since its present geometry is not the one to
    // open with next time.
    if (cfg.SaveMDIPositions && sub && !sub->isMinimized() && !sub->isMaximized())
        SaveFormMDIPlacement(aName, *sub);
}

// Mode 0 docks the display and mode 2 makes it a document window. Another mode, or a missing dock
// or document area, leaves it a window of its own.
void TMainDisplays::PlaceDisplay(QWidget* aForm, bool aPlaced)
{
    const int mode = GetToolWindowsMode();
    if (mode == 0 && toolDock) {
        DockToolWindow(aForm);
    } else if (mode == 2 && mdiClient) {
        // Read before the form goes into the document window, which then governs its geometry.
        const QRect placed = aForm->geometry();
        QMdiSubWindow* sub = mdiClient->addSubWindow(aForm);
        sub->setObjectName(aForm->objectName() + "Child");
        // A stored placement is the document window's; else the display keeps the size it chose,
        // inside the frame.
        sub->setGeometry(placed);
        if (ReadMDIChildMaximized()) {
            sub->showMaximized();
        } else {
            sub->show();
            // Adds what the frame took away. A form that wanted 300 x 200 and was left 290 x 170
            // inside a 300 x 200 window makes that window 310 x 230. This works only after show,
            // once the form has its size inside the frame.
            if (!aPlaced)
                sub->resize(sub->size() + placed.size() - aForm->size());
        }
    } else {
        aForm->show();
    }
}

void TMainDisplays::FeedOnceShown()
{
    // Posted: a display just shown has its size, and so something to paint on, once the layouts
    // that its showing asked for have run.
    QTimer::singleShot(0, this, [this] {
        if (FeedNow)
            FeedNow();
    });
}

void TMainDisplays::ReturnFocusFrom(const QWidget& aForm)
{
    // A docked display has no frame and never had the keys.
    const bool framed = aForm.isWindow() || qobject_cast<const QMdiSubWindow*>(aForm.parentWidget());
    if (framed && ReturnFocus)
        ReturnFocus();
}

void TMainDisplays::DockToolWindow(QWidget* aForm)
{
    // The heights are set only when the dock appears, so a further window leaves the splitter
    // where the user put it.
    if (toolDock->isHidden()) {
        toolDock->show();
        // The splitter would share its height out in the proportion of the sizes it was given
        // before it had one: the dock takes the height it was left with.
        if (auto* splitter = qobject_cast<QSplitter*>(toolDock->parentWidget())) {
            const int total = splitter->height() - splitter->handleWidth();
            const int dock = std::max(10, ReadToolDockHeight());
            // In a splitter 600 high with a handle of 5 and a stored height of 120, the documents
            // get 475 and the dock 120. The dock gets at least 10.
            splitter->setSizes({total - dock, dock});
        }
    }
    toolDock->Dock(aForm);
}

void TMainDisplays::UndockToolWindow(QWidget* aForm)
{
    // The dock goes when its last window has gone.
    if (toolDock && toolDock->Undock(aForm) && toolDock->IsEmpty())
        toolDock->hide();
}

// Triggering a ticked item unticks it and closes its display just as a click does; an unticked one
// would open, hence the test. The memory display is not among the records and stays open.
void TMainDisplays::MnuViewCloseAllClick()
{
    for (TDisplay& display : displays)
        if (display.Item->isChecked())
            display.Item->trigger();
}

// Has to run while the displays are still open, as DisplayClosed clears the form that is tested
// here.
void TMainDisplays::SaveExtraDisplayState()
{
    for (TDisplay& display : displays) {
        QWidget* form = display.Form;
        const bool child = form && qobject_cast<QMdiSubWindow*>(form->parentWidget()) != nullptr;
        // Document windows are opened again only if their positions are saved too; in the other
        // modes being open is enough.
        cfg.*display.OpenAtStart = form && (GetToolWindowsMode() != 2 || (cfg.SaveMDIPositions && child));
        if (form)
            StoreMDIPlacement(form, display.MDIName);
    }
}

void TMainDisplays::PostOpenExtraDisplays()
{
    // Posted, so that the start finishes laying out the window first.
    QTimer::singleShot(0, this, [this] {
        if (GetToolWindowsMode() == 2 && !cfg.SaveMDIPositions)
            return;
        // An item already ticked is left alone, since triggering it would close the display.
        for (TDisplay& display : displays)
            if (cfg.*display.OpenAtStart && !display.Item->isChecked())
                display.Item->trigger();
    });
}
