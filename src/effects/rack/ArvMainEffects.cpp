/*
 * Joins a check list to the rack of running effects, with one row number addressing the list item,
 * the engine and the editor window alike. Ticks, double clicks and closed windows all end in
 * SetEffectState, which makes or frees the engine, opens or hides its window and corrects the
 * tick. An engine can run without a window, but a window is only made for an engine that exists,
 * and the engine is freed before it. The window's own place is read on construction and written on
 * close.
 */
#include "effects/rack/ArvMainEffects.h"

#include "controls/WindowOnScreen.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char WindowSection[] = "Window";
constexpr char RectKey[] = "Effects";
constexpr int SmallestStoredWidth = 20;

struct TRackRow {
    const char* TextKey;
    const char* FilterId;
    bool ShowsItself;   // placed and shown by its own live face
};

// The position here is the row number the rack uses, so the order must agree with its row
// constants and TakesBufferLength: the stereo expander has to stay at 4.
const std::array<TRackRow, TEffectsRack::Count> Rows = {{
    {"Equalizer10", "fiEqu10", false},
    {"Equalizer", "fiEqu", false},
    {"Reverb", "fiReverb", false},
    {"Echo", "fiEcho", false},
    {"StereoExpander", "fiStereoExpander", false},
    {"VibratoTremolo", "fiVibratoTremolo", true},
    {"Dynamic", "fiDynamic", false},
    {"MultiBandDynamic", "fiMultiBandDynamic", false},
    {"Limiter", "fiLimiter", true},
    {"DeEsser", "fiDeEsser", true},
    {"FFTDNRFilter", "fiFFTDNR", true},
}};

const TFilterCatalogueEntry* CatalogueEntry(const char* aId)
{
    for (int i = 0; i < BuiltInFilterCount; ++i)
        if (std::strcmp(BuiltInFilter(i).Id, aId) == 0)
            return &BuiltInFilter(i);
    return nullptr;
}

// A stored place counts when it is wide enough to be real and lies on a screen.
bool StoredPlaceUsable(const TCfgRect& aRect)
{
    // Right is the last pixel inside, so the difference is one less than the width: a window 21
    // wide gives 20 and passes, one 20 wide gives 19 and is refused.
    if (aRect.Right - aRect.Left < SmallestStoredWidth)
        return false;
    const QRect place(QPoint(aRect.Left, aRect.Top), QPoint(aRect.Right, aRect.Bottom));
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Touching one screen by a corner is enough.
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen* aScreen) { return aScreen->geometry().intersects(place); });
}

}   // namespace

TEffectsForm::TEffectsForm(QWidget* aParent)
    : QWidget(aParent, Qt::FramelessWindowHint), texts(new TTxtRscAdapter(this, "arvmain.txr")),
      rack([](int aRow) { return MakeLiveEngine(EffectId(aRow)); })
{
    setObjectName("EffectsForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("#Effects");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CheckListBox = new QListWidget(this);
    CheckListBox->setObjectName("CheckListBox");
    CheckListBox->setToolTip("#HintPluginCheckListBox");
    layout->addWidget(CheckListBox);
    TranslateComponent(*texts, this, true);

    for (int row = 0; row < TEffectsRack::Count; ++row) {
        auto* item = new QListWidgetItem(texts->Text(TextKey(row)), CheckListBox);   // the list owns it
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        if (const QString why = Unavailable(row); !why.isEmpty()) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(why);
        }
    }
    // Connected only after the rows are filled, because setting flags and check states emits
    // itemChanged and would run the handler for each row.
    connect(CheckListBox, &QListWidget::itemChanged, this, &TEffectsForm::CheckListBoxClickCheck);
    connect(CheckListBox, &QListWidget::itemDoubleClicked, this, &TEffectsForm::CheckListBoxDblClick);

    // Every row shows without scrolling.
    CheckListBox->setFixedHeight(TEffectsRack::Count * (ItemHeight() + 1) + 2 * CheckListBox->frameWidth());
    adjustSize();
    const TCfgRect rect = ReadRectFromFile(ConfigFileName(), WindowSection, RectKey);
    if (StoredPlaceUsable(rect))
        PlaceWindowOnScreen(*this, {rect.Left, rect.Top});
    else
        move(-1, -1);
}

// Members are destroyed in reverse order of declaration, so the rack frees its engines before the
// editors go, and both are gone before QWidget deletes its remaining children.
TEffectsForm::~TEffectsForm()
{
    if (!positionSaved)
        WriteRect();   // as the program ends, with no window left to report a failure
}

const char* TEffectsForm::EffectId(int aRow) { return Rows.at(size_t(aRow)).FilterId; }

const char* TEffectsForm::TextKey(int aRow) { return Rows.at(size_t(aRow)).TextKey; }

QString TEffectsForm::Unavailable(int aRow)
{
    if (CanMakeLiveEffect(EffectId(aRow)))
        return {};
    const TFilterCatalogueEntry* entry = CatalogueEntry(EffectId(aRow));
    const TTxtRscAdapter filterTexts(nullptr, "arvfilter.txr");
    return filterTexts.Text(entry ? entry->MissingKey : "FilterNeedsEffects");
}

QWidget* TEffectsForm::EffectWindow(int aRow) const
{
    return TEffectsRack::ValidRow(aRow) && editors[size_t(aRow)] ? &editors[size_t(aRow)]->Window() : nullptr;
}

// An editor already made is reused, so a hidden window comes back as it was. The callbacks are set
// once, on creation; OnChange is looked up at each call and may therefore be assigned later.
QWidget* TEffectsForm::OpenEditor(int aRow)
{
    std::unique_ptr<TLiveEditor>& editor = editors[size_t(aRow)];
    if (!editor) {
        TLiveEngine* effect = rack.Effect(aRow);
        editor = effect ? MakeLiveEditor(this, EffectId(aRow), *effect) : nullptr;
        if (!editor)
            return nullptr;
        QWidget* window = &editor->Window();
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
        editor->OnLiveHide = [window] { window->hide(); };
        editor->OnLiveClose = [this, aRow] { EditorClosed(aRow); };
        editor->OnLiveChange = [this] {
            if (OnChange)
                OnChange();
        };
    }
    return &editor->Window();
}

// Harmless for a row that is already empty, which EditorClosed relies on.
void TEffectsForm::SwitchOff(int aRow)
{
    rack.SwitchOff(aRow);
    editors[size_t(aRow)].reset();
}

// The tick is set first, then the modes leave one after another: 0 after freeing, -2 and below
// before anything is touched, -1 after Refresh. Only modes above 0 go on to the window.
bool TEffectsForm::SetEffectState(int aIndex, int aMode, int aShow)
{
    if (!TEffectsRack::ValidRow(aIndex))
        return false;
    // Remembered before any window is shown or hidden, so that the focus can be given back below.
    QWidget* focused = QApplication::focusWidget();
    if (aMode > 0)
        SetCheck(aIndex, true);
    else if (aMode == 0)
        SetCheck(aIndex, false);
    if (aMode == 0) {
        SwitchOff(aIndex);
        // False reports that the effect is now off, not that switching failed.
        return false;
    }
    TLiveEngine* effect = aMode > 0 ? rack.SwitchOn(aIndex) : rack.Effect(aIndex);
    if (!effect) {
        if (aMode > 0)
            SetCheck(aIndex, false);   // it could not be made: the row does not claim it is on
        return false;
    }
    QWidget* window = EffectWindow(aIndex);
    bool result = true;
    // With the effect on but its window hidden, -2 gives true and -3 gives false.
    if (aMode < -2)
        result = window && window->isVisible();
    if (aMode < -1)
        return result;
    rack.Refresh(aIndex);
    if (aMode == -1)
        return result;
    // If no editor can be made, the effect still runs and the result stays true.
    if (aShow > 0) {
        if (QWidget* shown = OpenEditor(aIndex))
            PlaceEffect(aIndex, *shown);
    } else if (window) {
        window->hide();
    }
    if (aShow < 1 && focused) {
        focused->activateWindow();
        focused->setFocus();
    }
    return result;
}

void TEffectsForm::PlaceEffect(int aRow, QWidget& aWindow)
{
    const QPoint at = mapToGlobal(QPoint(width(), aRow * (ItemHeight() + 1)));
    const QRect area = screen()->geometry();
    const auto leftOfRack = [&](int aX) {
        // A window that would pass the right edge goes to the left of the rack with a gap of 4. On
        // a screen 1920 wide with a rack 200 wide at 1600, a window of 400 would end at 2200, so
        // it moves to 1800 - 400 - 200 - 4 = 1196 and ends at 1596.
        return area.x() + area.width() < aX + aWindow.width() ? aX - aWindow.width() - width() - 4 : aX;
    };
    if (Rows[size_t(aRow)].ShowsItself) {
        editors[size_t(aRow)]->ShowRealTimeAt(at.x(), at.y());
        aWindow.move(leftOfRack(at.x()), at.y());
    } else {
        aWindow.move(std::max(leftOfRack(at.x()), 0), at.y());
        aWindow.show();
    }
    KeepWindowOnScreen(aWindow);
}

int TEffectsForm::ItemHeight() const
{
    const int hint = CheckListBox->sizeHintForRow(0);
    // The hint is not positive when the list has no row to measure; the font height then stands
    // in.
    return hint > 0 ? hint : CheckListBox->fontMetrics().height();
}

void TEffectsForm::SetCheck(int aRow, bool aOn)
{
    // Without the blocker the change would emit itemChanged and re-enter SetEffectState through
    // the click handler.
    const QSignalBlocker quiet(CheckListBox);
    CheckListBox->item(aRow)->setCheckState(aOn ? Qt::Checked : Qt::Unchecked);
}

void TEffectsForm::CheckListBoxClickCheck(QListWidgetItem* aItem)
{
    if (!aItem)
        return;
    const int row = CheckListBox->row(aItem);
    CheckListBox->setCurrentRow(row);
    // The item already holds its new state here. listTag is 0 for a plain tick, so the effect
    // starts without a window.
    if (aItem->checkState() == Qt::Checked)
        SetEffectState(row, 1, listTag);
    else
        SetEffectState(row, 0, 0);
    if (OnChange)
        OnChange();
}

void TEffectsForm::CheckListBoxDblClick(QListWidgetItem* aItem)
{
    if (!aItem || !(aItem->flags() & Qt::ItemIsEnabled))
        return;
    const int row = CheckListBox->row(aItem);
    const QWidget* window = EffectWindow(row);
    // An effect that is on but has no visible window only gets its window shown; it is not
    // switched off, so OnChange is not called.
    if (aItem->checkState() == Qt::Checked && !(window && window->isVisible())) {
        SetEffectState(row, 1, 1);
        return;
    }
    // SetCheck is silent, so the handler is called by hand, with listTag at 1 so that switching on
    // also opens the window.
    SetCheck(row, aItem->checkState() != Qt::Checked);
    listTag = 1;
    CheckListBoxClickCheck(aItem);
    listTag = 0;
}

void TEffectsForm::EditorClosed(int aRow)
{
    // The user closed the effect's window: that switches the effect off. The window is inside its
    // own close: it goes once that is over, after its engine.
    rack.Forget(aRow).reset();
    // Released to deleteLater, since the unique pointer would otherwise destroy the window while
    // its close handler is still running.
    if (std::unique_ptr<TLiveEditor> closed = std::move(editors[size_t(aRow)]))
        closed.release()->Window().deleteLater();
    // Engine and editor are already gone, so this only clears the tick.
    SetEffectState(aRow, 0, 0);
    if (OnChange)
        OnChange();
}

bool TEffectsForm::WriteRect() const
{
    // Stores the last pixel inside as right and bottom: x 100 and width 200 give 299.
    return WriteRectToFile(ConfigFileName(), WindowSection, RectKey, {x(), y(), x() + width() - 1, y() + height() - 1});
}

void TEffectsForm::showEvent(QShowEvent* aEvent)
{
    rack.SetClosing(false);
    // A window shown again may be moved, so its place has to be written once more.
    positionSaved = false;
    QWidget::showEvent(aEvent);
}

void TEffectsForm::closeEvent(QCloseEvent* aEvent)
{
    rack.SetClosing(true);
    if (!WriteRect())
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    // Set even when writing failed, so the destructor does not try a second time.
    positionSaved = true;
    if (OnClose)
        OnClose();
    QWidget::closeEvent(aEvent);
}
