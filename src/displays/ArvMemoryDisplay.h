#pragma once
// The memory display: the machine's and the program's memory as figures, or as two graphs of
// their history over five minutes to ten hours. A small window that stays on top.
#include "displays/ArvMemoryDisplayEngine.h"

#include <QWidget>

#include <array>
#include <functional>

class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class TDisplayPaintBox;
class TTxtRscAdapter;

class TArvMemoryDisplayForm : public QWidget {
    Q_OBJECT
public:
    explicit TArvMemoryDisplayForm(QWidget* aMainForm);
    ~TArvMemoryDisplayForm() override;

    const TMemoryHistory& History() const { return history; }
    // 0 shows the figures; a number of seconds per history sample shows the graphs.
    void SetMode(int aMode);
    int Mode() const { return mode; }
    // One second of the display: the figures, the history and, when a sample is complete, the graphs.
    void TimerTick();
    QString Figure(const char* aName) const;
    const QImage& Graph(int aIndex) const;

    // Fired when the window closes; it is deleted after.
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void contextMenuEvent(QContextMenuEvent* aEvent) override;

private:
    void PaintGraph(int aIndex);
    void Layout();

    TMemoryHistory history;
    int mode = 0;
    int interval = 1;
    QSize designedSize;
    std::array<QLabel*, 11> names{};
    std::array<QLabel*, 11> values{};
    QLabel* dateTime;
    std::array<TDisplayPaintBox*, 2> graphs{};
    QWidget* btnOptions;
    QMenu* optionsMenu;
    QActionGroup* modes;
    QTimer* timer;
    TTxtRscAdapter* texts;
    QRect storedRect;
};

// Opens the single memory display of the main window, or shows it again; Closed runs when it goes.
TArvMemoryDisplayForm* ShowMemoryDisplay(QWidget* aMainForm, std::function<void()> aClosed);
