#pragma once
// The effects rack: a check list of the eleven master effects of playback, in processing order,
// docked in the main window's effects panel. Ticking a row switches its effect on: the effect's
// engine, made with no window in its stored settings, joins the rack, where every played block
// passes through it. A double click opens the window that edits the running effect beside the
// rack, level with the row; it is made only then. Hiding the window (its OK, minimise) leaves
// the effect running; the user's close of the window switches its row off, and frees both.
// Effects this version lacks are listed disabled with the reason.
// TEffectsRack does the work; the window keeps its place in the settings file and frees itself
// when closed.
#include "effects/rack/EffectsRack.h"
#include "filters/base/LiveEffect.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QListWidget;
class QListWidgetItem;
class TTxtRscAdapter;

class TEffectsForm : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;

    explicit TEffectsForm(QWidget* aParent);
    ~TEffectsForm() override;   // frees the effects in row order; keeps the place unless closed

    // Mode 1 or more switches Row's effect on (Show above 0 also shows its window), 0 switches it
    // off, -1 hands it the document again, -2 asks whether it is on and -3 or less whether its
    // window shows. False for a row outside the rack or an effect that is off (or cannot be made).
    bool SetEffectState(int aIndex, int aMode, int aShow);
    TEffectsRack& Rack() { return rack; }
    const TEffectsRack& Rack() const { return rack; }
    // The window of Row's effect, none while it is off or was not shown since it was last closed.
    QWidget* EffectWindow(int aRow) const;
    // Why Row cannot be switched on; empty when it can.
    static QString Unavailable(int aRow);
    // The catalogue id of Row's effect, and the key of its caption in "arvmain.txr".
    static const char* EffectId(int aRow);
    static const char* TextKey(int aRow);

    TNotifyEvent OnChange;   // an effect was switched on or off
    TNotifyEvent OnClose;    // the window was closed

    // Components, named as in the layout.
    QListWidget* CheckListBox;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    // Row's window, made now for its running effect when it has none; none when it cannot be.
    QWidget* OpenEditor(int aRow);
    // Frees Row's engine, then its window.
    void SwitchOff(int aRow);
    void CheckListBoxClickCheck(QListWidgetItem* aItem);
    void CheckListBoxDblClick(QListWidgetItem* aItem);
    void EditorClosed(int aRow);
    void SetCheck(int aRow, bool aOn);
    // Shows the window beside the rack, level with Row, wholly on the screen.
    void PlaceEffect(int aRow, QWidget& aWindow);
    int ItemHeight() const;
    bool WriteRect() const;

    TTxtRscAdapter* texts;
    // The windows of the effects that are on and were shown; each outlives its engine.
    std::array<std::unique_ptr<TLiveEditor>, TEffectsRack::Count> editors;
    TEffectsRack rack;
    int listTag = 0;   // 1 while a double click switches a row: its window opens
    bool positionSaved = false;
};
