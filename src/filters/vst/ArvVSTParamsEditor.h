#pragma once
// The generic parameter list of a plug-in effect: one row per parameter with its name, a track bar
// for its normalised value (0..1 shown as 0..100) and its display text with the unit. It follows
// changes the effect makes by itself, one row per scan tick, and sends the user's changes 200 ms
// after the last move of a bar, and says when it did.
#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
class TLv2Effect;
class TVclxHTrackBar;

class TArvVSTParamsEditorForm : public QWidget {
    Q_OBJECT
public:
    explicit TArvVSTParamsEditorForm(QWidget* aOwner = nullptr);

    // The effect whose parameters the list shows; it must outlive the form or be replaced first.
    void SetPlugin(TLv2Effect* aPlugin);

    // The timers' handlers, public as the timers' owners call them.
    void InitTimerTimer();
    void ScanChangesTimerTimer();
    void ChangeDelayTimerTimer();

    // Components, named as the layout names them.
    QScrollArea* ScrollBox;
    QTimer* ScanChangesTimer;
    QTimer* InitTimer;
    QTimer* ChangeDelayTimer;

signals:
    // The user's change went to the effect.
    void ParamChanged();

protected:
    void showEvent(QShowEvent* aEvent) override;
    void hideEvent(QHideEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    static constexpr int RowHeight = 18;
    void TrackBarChange(TVclxHTrackBar* aBar);
    // " " + display text + " " + unit; a unit equal to the parameter's name is dropped.
    QString ValueText(int aIndex) const;
    int BarPosition(int aIndex) const;   // -1 when the value cannot be read

    int FixedWidth;
    TLv2Effect* Plugin = nullptr;
    int ParamCount = 0;
    std::vector<bool> Changed;
    std::vector<TVclxHTrackBar*> bars;   // owned by their rows
    std::vector<QLabel*> valueLabels;
    TVclxHTrackBar* pendingBar = nullptr;   // moved by the user, not sent yet
    int lastScanned = -1;
};
