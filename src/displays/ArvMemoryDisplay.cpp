/*
 * Shows memory figures as text or as two history graphs in one tool window. A one-second timer
 * drives it: a tick reads the machine's and the process's memory, fills the labels and feeds the
 * history, which reports when a sample is complete so that the graphs can be repainted. SetMode
 * switches between the two views, and the interval it keeps sets both the length of a sample and
 * the time span of the graphs. The settings are read in the constructor and written in the
 * destructor, while the window's place is saved from the timer as it changes.
 */
#include "displays/ArvMemoryDisplay.h"

#include "controls/WindowOnScreen.h"
#include "displays/ArvDisplayFrame.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "platform/MemoryStatus.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

// The order is shared with TimerTick, which fills the values by index: 0 to 5 are the system's
// figures, 6 is a heading without a value, 7 to 10 are the process's. Moving a key alone would put
// it beside another key's number.
constexpr std::array<const char*, 11> FigureKeys{
    "GlobMemTotalPhys",         "GlobMemAvailPhys",    "GlobMemTotalPageFile",   "GlobMemAvailPageFile",
    "GlobMemTotalVirtual",      "GlobMemAvailVirtual", "MemoryAurivestra",       "AppMemWorkingSetSize",
    "AppMemPeakWorkingSetSize", "AppMemPagefileUsage", "AppMemPeakPagefileUsage"};
constexpr int64_t MB = 1048576;

// A steady clock, so that setting the system time neither shifts nor reorders the samples in the
// graphs.
int64_t MonotonicSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

// Whole megabytes, rounded down: 1,900,000 bytes show as "1 MB".
QString MBText(uint64_t aBytes) { return QString::number(aBytes / MB) + " MB"; }

}   // namespace

TArvMemoryDisplayForm::TArvMemoryDisplayForm(QWidget* aMainForm)
    : QWidget(aMainForm, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("ArvMemoryDisplayForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("#MemoryCaption");
    auto* grid = new QGridLayout(this);
    for (size_t i = 0; i < FigureKeys.size(); ++i) {
        names[i] = new QLabel(QString("#") + FigureKeys[i], this);
        names[i]->setObjectName(QString("Lbl") + FigureKeys[i]);
        values[i] = new QLabel(i == 6 ? QString() : QString("0000 MB"), this);
        values[i]->setObjectName(QString("Val") + FigureKeys[i]);
        grid->addWidget(names[i], int(i), 0);
        // The heading's value label exists only to keep both arrays in step; it is not put in the
        // grid, and SetMode keeps it hidden.
        if (i != 6) {
            grid->addWidget(new QLabel("=", this), int(i), 1);
            grid->addWidget(values[i], int(i), 2);
        }
    }
    dateTime = new QLabel(this);
    dateTime->setObjectName("DateTimeLabel");
    grid->addWidget(dateTime, int(FigureKeys.size()), 0, 1, 3);
    auto* options = new QPushButton("#MemoryOptions", this);
    options->setObjectName("BtnOptions");
    btnOptions = options;
    grid->addWidget(options, int(FigureKeys.size()) + 1, 2);
    for (size_t g = 0; g < graphs.size(); ++g) {
        graphs[g] = new TDisplayPaintBox(this, g == 0 ? "SystemGraph" : "ProgramGraph");
        // A new bitmap starts without content, so it is painted at once. The 1 x 1 minimum keeps
        // the image valid when the box has no area.
        graphs[g]->OnResize = [this, g] {
            graphs[g]->Bitmap = QImage(graphs[g]->size().expandedTo({1, 1}), QImage::Format_RGB32);
            PaintGraph(int(g));
        };
        graphs[g]->hide();
    }
    optionsMenu = new QMenu(this);
    optionsMenu->setObjectName("OptionsMenu");
    connect(optionsMenu->addAction("#MemoryDisplayHide"), &QAction::triggered, this, &QWidget::hide);
    modes = new QActionGroup(this);
    // The tag is the number of seconds per sample. With 300 samples in the history, 12 gives 3600
    // s or 60 min, and 120 gives 36,000 s or 10 h.
    const std::array<std::pair<QString, int>, 7> entries{{{"#MemoryDisplayText", 0},
                                                          {"5 min", 1},
                                                          {"10 min", 2},
                                                          {"30 min", 6},
                                                          {"60 min", 12},
                                                          {"5 h", 60},
                                                          {"10 h", 120}}};
    for (const auto& [caption, tag] : entries) {
        QAction* item = optionsMenu->addAction(caption);
        // SetMode finds the entry to check by this name, so the two must be changed together.
        item->setObjectName(QString("MemoryMode%1").arg(tag));
        item->setCheckable(true);
        modes->addAction(item);
        // The signal is triggered, not toggled: setChecked in SetMode does not raise it, so
        // SetMode is not entered again.
        connect(item, &QAction::triggered, this, [this, tag = tag] { SetMode(tag); });
    }
    connect(optionsMenu->addAction("#MemoryHistoryReset"), &QAction::triggered, this, [this] {
        history.Reset();
        PaintGraph(0);
        PaintGraph(1);
    });
    connect(options, &QPushButton::clicked, this,
            [this, options] { optionsMenu->popup(options->mapToGlobal(QPoint(0, options->height()))); });
    texts = new TTxtRscAdapter(this, "arvabout.txr");
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &TArvMemoryDisplayForm::TimerTick);
    // The figures filled in first, so that the designed size holds them.
    TimerTick();
    adjustSize();
    // SetMode returns to this size whenever the text view comes back from the graphs.
    designedSize = size();

    const std::string file = ConfigFileName();
    const TMemoryDisplaySettings settings = ReadMemoryDisplaySettings(TIniFile(file));
    interval = settings.Interval;
    const bool textMode = settings.Text;
    const TCfgRect r = ReadRectFromFile(file, MemoryDisplaySection, "Window");
    // A missing key reads as 0,0,10,10: no place of the user's.
    if (r.Right - r.Left <= 10 || r.Bottom - r.Top <= 10) {
        if (aMainForm)
            move(aMainForm->geometry().center() - rect().center());
    } else {
        move(r.Left, r.Top);
        // Right and Bottom are inclusive, as QRect gives them, hence the + 1: 100 to 399 is 300
        // wide. In text mode only the place is restored, because the size follows from the labels.
        if (!textMode)
            resize(r.Right - r.Left + 1, r.Bottom - r.Top + 1);
    }
    KeepWindowOnScreen(*this);
    // Taken after the window has been placed, so that TimerTick writes only later moves and
    // resizes.
    storedRect = geometry();
    // Needs the menu, the graphs and the texts, all made above. In text mode the interval just
    // read stays in force for the history.
    SetMode(textMode ? 0 : interval);
    timer->start();
}

TArvMemoryDisplayForm::~TArvMemoryDisplayForm()
{
    TCacheIniFile ini(ConfigFileName());
    // The interval is written in text mode too, so the last chosen time span survives a session
    // that ends with the figures.
    WriteMemoryDisplaySettings(ini, {interval, mode == 0});
    ini.UpdateFile();
}

void TArvMemoryDisplayForm::SetMode(int aMode)
{
    // A negative mode counts as 0. A value without a menu entry, such as 3, still works but leaves
    // the check mark where it was.
    mode = std::max(0, aMode);
    if (QAction* item = optionsMenu->findChild<QAction*>(QString("MemoryMode%1").arg(mode)))
        item->setChecked(true);
    for (size_t i = 0; i < names.size(); ++i) {
        names[i]->setVisible(mode == 0);
        values[i]->setVisible(mode == 0 && i != 6);
    }
    for (TDisplayPaintBox* g : graphs)
        g->setVisible(mode > 0);
    // Only a graph mode changes the interval; going to text leaves the history's pace as it is.
    // Earlier samples are kept, since they carry their own times. The boxes are laid out before
    // they are painted, so the picture fits their new size.
    if (mode > 0) {
        interval = mode;
        Layout();
        PaintGraph(0);
        PaintGraph(1);
    } else {
        resize(designedSize);
    }
}

// The graphs are not in the grid, so they are placed by hand, sharing the space above the button.
// At height 300 with a button of 24, buttonTop is 272 and h is 132: the graphs are 130 high and
// start at 4 and 138.
void TArvMemoryDisplayForm::Layout()
{
    const int buttonTop = height() - btnOptions->height() - 4;
    const int h = std::max(20, (buttonTop - 8) / 2);
    graphs[0]->setGeometry(8, 4, std::max(20, width() - 16), h - 2);
    graphs[1]->setGeometry(8, h + 6, std::max(20, width() - 16), h - 2);
}

void TArvMemoryDisplayForm::resizeEvent(QResizeEvent*)
{
    if (mode > 0)
        Layout();
}

// Runs whether or not the window is visible, so the history goes on while it is hidden; the
// constructor also calls it once before the timer starts.
void TArvMemoryDisplayForm::TimerTick()
{
    // The file is touched only when the place has changed, not every second, and a hidden window
    // does not overwrite the stored place.
    if (isVisible() && geometry() != storedRect) {
        storedRect = geometry();
        WriteRectToFile(ConfigFileName(), MemoryDisplaySection, "Window",
                        {storedRect.left(), storedRect.top(), storedRect.right(), storedRect.bottom()});
    }
    // Only the label shows the wall clock; the history runs on the monotonic one.
    dateTime->setText(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    TMemoryStatusEx status;
    GetMemoryStatusEx(status);
    const std::array<uint64_t, 6> system{status.TotalPhys,     status.AvailPhys,    status.TotalPageFile,
                                         status.AvailPageFile, status.TotalVirtual, status.AvailVirtual};
    for (size_t i = 0; i < system.size(); ++i)
        values[i]->setText(MBText(system[i]));
    TProcessMemoryCounters process;
    const bool withProcess = GetProcessMemoryCounters(process);
    const std::array<uint64_t, 4> own{process.WorkingSetSize, process.PeakWorkingSetSize, process.PagefileUsage,
                                      process.PeakPagefileUsage};
    for (size_t i = 0; i < own.size(); ++i)
        values[7 + i]->setText(withProcess ? MBText(own[i]) : QString("???? MB"));
    TMemoryHistorySample figures;
    figures.AvailPhys = int64_t(status.AvailPhys / MB);
    figures.AvailPage = int64_t(status.AvailPageFile / MB);
    figures.AvailVirtual = int64_t(status.AvailVirtual / MB);
    figures.WorkingSet = int64_t(process.WorkingSetSize / MB);
    figures.PageUsage = int64_t(process.PagefileUsage / MB);
    // Tick stands first in the condition so that it runs in text mode as well; the other way
    // round, the history would stand still while the figures show.
    if (history.Tick(figures, withProcess, MonotonicSeconds(), interval) && mode > 0) {
        PaintGraph(0);
        PaintGraph(1);
    }
}

// Looks the figure up by its resource key and returns the text as shown, unit included; an unknown
// key gives an empty string.
QString TArvMemoryDisplayForm::Figure(const char* aName) const
{
    for (size_t i = 0; i < FigureKeys.size(); ++i)
        if (std::string(FigureKeys[i]) == aName)
            return values[i]->text();
    return {};
}

const QImage& TArvMemoryDisplayForm::Graph(int aIndex) const { return graphs[size_t(aIndex)]->Bitmap; }

// Redraws the whole graph from the history: 0 is the system's, 1 the program's. Before the first
// resize there is no bitmap and nothing is done.
void TArvMemoryDisplayForm::PaintGraph(int aIndex)
{
    QImage& bitmap = graphs[size_t(aIndex)]->Bitmap;
    if (bitmap.isNull())
        return;
    const int w = bitmap.width(), h = bitmap.height();
    bitmap.fill(Qt::black);
    QPainter canvas(&bitmap);
    QFont small = canvas.font();
    small.setPointSize(7);
    canvas.setFont(small);
    const int64_t now = MonotonicSeconds();
    const int64_t start = now - int64_t(interval) * TMemoryHistory::Samples;
    // The member pointer lets the same code scale and draw each line of either graph; a further
    // line needs only a row here and its text.
    struct TSeries {
        int64_t TMemoryHistorySample::*Field;
        QColor Colour;
        int LabelX;
        const char* Key;
    };
    const std::array<TSeries, 3> system{
        {{&TMemoryHistorySample::AvailVirtual, Qt::blue, 235, "MemoryGlobalAvailVirt"},
         {&TMemoryHistorySample::AvailPage, Qt::red, 110, "MemoryGlobalAvailPage"},
         {&TMemoryHistorySample::AvailPhys, QColor(0, 255, 0), 5, "MemoryGlobalAvailPhys"}}};
    const std::array<TSeries, 2> program{{{&TMemoryHistorySample::PageUsage, Qt::magenta, 175, "MemoryAppPage"},
                                          {&TMemoryHistorySample::WorkingSet, Qt::yellow, 5, "MemoryAppWork"}}};
    const std::span<const TSeries> series =
        aIndex == 0 ? std::span<const TSeries>(system) : std::span<const TSeries>(program);
    // Starting at 1 keeps the scale's divisor above zero; with no larger sample the smallest
    // scale, 4 MB, is used.
    int64_t largest = 1;
    for (const TMemoryHistorySample& s : history.Ring())
        if (s.Time > start)
            for (const TSeries& one : series)
                largest = std::max(largest, s.*one.Field);
    const TMemoryScale scale = MemoryScaleFor(largest);
    // The window's start falls on the axis at x 42 and the present at w - 3. In a picture 345
    // wide, a moment halfway through lies at 192.
    const auto timeToX = [&](int64_t t) {
        return 42 + int(std::nearbyint(double(t - start) / double(std::max<int64_t>(1, now - start)) * (w - 45)));
    };
    // Zero lies at h - 13 and the scale's top at 15, leaving room for the captions above and the
    // times below. With h 128, half the scale gives y 65.
    const auto valueToY = [&](int64_t v) {
        return h - 13 - int(std::nearbyint(double(v) / double(scale.Largest) * (h - 28)));
    };
    const QColor line(50, 50, 50), text(100, 100, 100);
    const QFontMetrics metrics(small);
    const int step = MemoryTimeStep(interval);
    // Lines stand on multiples of the step, not at fixed distances from the edge, so they move
    // left with the curve. With start 1000 and step 60 the first is at 1020.
    for (int64_t t = (start / step + 1) * step; t <= now; t += step) {
        const int x = timeToX(t);
        canvas.setPen(QPen(line, 1, Qt::DotLine));
        if (x > 45)
            canvas.drawLine(x, 15, x, h - 13);
        // The wall-clock time of that moment of the monotonic clock.
        const QString label = QDateTime::currentDateTime().addSecs(t - now).toString("HH:mm");
        const int lw = metrics.horizontalAdvance(label);
        if (x > 41) {
            canvas.setPen(text);
            // Centred under its line, but pushed inwards at either end so that the text stays
            // between the axis and the right edge.
            canvas.drawText(std::max(42, std::min(x - lw / 2, w - 2 - lw)), h - 13 + 2 + metrics.ascent(), label);
        }
    }
    for (int64_t v = 0; v < scale.Largest; v += scale.Step) {
        const int y = valueToY(v);
        canvas.setPen(QPen(line, 1, Qt::DotLine));
        canvas.drawLine(45, y, w - 3, y);
        const QString label = QString::number(v) + " MB";
        canvas.setPen(text);
        canvas.drawText(40 - metrics.horizontalAdvance(label), y - metrics.height() / 2 + metrics.ascent(), label);
    }
    canvas.setPen(text);
    canvas.drawLine(42, 15, 42, h - 13);
    canvas.drawLine(42, h - 13, w - 3, h - 13);
    for (const TSeries& one : series) {
        std::vector<QPoint> points;
        for (const TMemoryHistorySample& s : history.Ring())
            if (s.Time > start)
                points.emplace_back(timeToX(s.Time), valueToY(s.*one.Field));
        // The ring is read by slot, and once it has wrapped the newest samples stand before the
        // oldest. Unsorted, the polyline would run back across the picture.
        std::sort(points.begin(), points.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
        canvas.setPen(one.Colour);
        if (points.size() > 1)
            canvas.drawPolyline(points.data(), int(points.size()));
        canvas.drawText(one.LabelX, 1 + metrics.ascent(), texts->Text(one.Key));
    }
    graphs[size_t(aIndex)]->update();
}

void TArvMemoryDisplayForm::closeEvent(QCloseEvent* aEvent)
{
    // Stopped first, so that no tick comes between closing and the deletion that WA_DeleteOnClose
    // brings.
    timer->stop();
    if (OnClosed)
        OnClosed();
    aEvent->accept();
}

void TArvMemoryDisplayForm::contextMenuEvent(QContextMenuEvent* aEvent) { optionsMenu->popup(aEvent->globalPos()); }

TArvMemoryDisplayForm* ShowMemoryDisplay(QWidget* aMainForm, std::function<void()> aClosed)
{
    // The pointer clears itself when the form is deleted, so the next call makes a new one. A form
    // that was only hidden is shown again with its history, and takes the new callback in place of
    // the old.
    static QPointer<TArvMemoryDisplayForm> single;
    if (!single)
        single = new TArvMemoryDisplayForm(aMainForm);
    single->OnClosed = std::move(aClosed);
    single->show();
    return single;
}
