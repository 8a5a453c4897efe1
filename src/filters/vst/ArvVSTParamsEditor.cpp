/*
 * Shows the parameters of one effect as rows of name, track bar and value text, and keeps both
 * sides in step. SetPlugin sizes the window; showing it starts InitTimer, whose handler builds the
 * rows. A user's move passes through TrackBarChange into pendingBar and is sent when
 * ChangeDelayTimer fires, while ScanChangesTimer reads the effect back. The vectors bars,
 * valueLabels and Changed share the parameter number as index, so they have to be refilled
 * together.
 */
#include "filters/vst/ArvVSTParamsEditor.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "platform/Lv2Host.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TArvVSTParamsEditorForm::TArvVSTParamsEditorForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ArvVSTParamsEditorForm"));
    setWindowTitle(QStringLiteral("#ArvVSTParamsEditorForm"));
    resize(480, 120);
    FixedWidth = width();

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setWidgetResizable(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);

    // Makes a stopped timer owned by the form. A QTimer repeats by default, so the handlers of
    // InitTimer and ChangeDelayTimer stop theirs to run once per start.
    const auto timer = [this](const char* aName, int aMs, void (TArvVSTParamsEditorForm::*aHandler)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(aName));
        t->setInterval(aMs);
        connect(t, &QTimer::timeout, this, aHandler);
        return t;
    };
    ScanChangesTimer = timer("ScanChangesTimer", 10, &TArvVSTParamsEditorForm::ScanChangesTimerTimer);
    InitTimer = timer("InitTimer", 10, &TArvVSTParamsEditorForm::InitTimerTimer);
    ChangeDelayTimer = timer("ChangeDelayTimer", 200, &TArvVSTParamsEditorForm::ChangeDelayTimerTimer);
    ScanChangesTimer->start();

    new TTxtRscAdapter(this, "arvvstparamseditor.txr");
}

void TArvVSTParamsEditorForm::SetPlugin(TLv2Effect* aPlugin)
{
    Plugin = aPlugin;
    ParamCount = Plugin ? Plugin->NumParams() : 0;
    if (ParamCount < 1)
        return;
    Changed.assign(size_t(ParamCount), false);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int limit = screen ? screen->availableGeometry().height() * 3 / 4 : height();
    // The box fills the form: its client area is the form less the box's frame.
    const int client = height() - 2 * ScrollBox->frameWidth();
    // The view becomes exactly as tall as the rows unless the limit cuts it. With 20 parameters
    // and a frame width of 1, 120 + 360 - 118 = 362 leaves 360 inside the frame.
    resize(width(), std::min(height() + ParamCount * RowHeight - client, limit));
}

void TArvVSTParamsEditorForm::InitTimerTimer()
{
    InitTimer->stop();
    ParamCount = Plugin ? Plugin->NumParams() : 0;
    Changed.assign(size_t(ParamCount), false);
    bars.clear();
    valueLabels.clear();
    lastScanned = -1;
    ScrollBox->hide();
    auto* rows = new QWidget;
    const int frame = ScrollBox->frameWidth() * 2;
    int rowWidth = width() - frame;
    // Rows taller than the view bring up the vertical scroll bar, whose width must come off
    // because nothing scrolls sideways.
    if (ParamCount * RowHeight > height() - frame)
        rowWidth -= ScrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox);
    rows->resize(rowWidth, ParamCount * RowHeight);
    for (int i = 0; i < ParamCount; ++i) {
        auto* row = new QFrame(rows);
        row->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        row->setGeometry(0, i * RowHeight, rowWidth, RowHeight);
        const QString name = QString::fromStdString(Plugin->ParamName(i));
        auto* nameLabel = new QLabel(QStringLiteral("  [%1]").arg(i) + (name.isEmpty() ? QString() : " " + name), row);
        nameLabel->setGeometry(1, 1, 200, RowHeight - 2);
        auto* value = new QLabel(ValueText(i), row);
        value->setObjectName(QStringLiteral("lbu%1").arg(i));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setGeometry(rowWidth - 71, 1, 70, RowHeight - 2);
        auto* bar = new TVclxHTrackBar(row);
        bar->setObjectName(QStringLiteral("parameter%1").arg(i));
        bar->SetMin(0);
        bar->SetMax(100);
        bar->SetStep(1);
        bar->SetAxis(10);
        bar->SetColor(QColor(204, 213, 238));
        bar->setProperty("Tag", i);
        bar->setGeometry(201, 1, std::max(0, rowWidth - 272), RowHeight - 2);
        // The position is set before OnChange is connected, so filling a row does not count as a
        // user's move.
        if (const int pos = BarPosition(i); pos >= 0)
            bar->SetPos(pos);
        connect(bar, &TVclxHTrackBar::OnChange, this, [this, bar] { TrackBarChange(bar); });
        bars.push_back(bar);
        valueLabels.push_back(value);
    }
    // The scroll area deletes the widget it held before, old bars and labels included, so the
    // vectors must not keep entries from an earlier build.
    ScrollBox->setWidget(rows);
    ScrollBox->show();
}

void TArvVSTParamsEditorForm::TrackBarChange(TVclxHTrackBar* aBar)
{
    aBar->SetShowPosHint(true);
    pendingBar = aBar;
    // Starting a running timer begins its 200 ms anew. The scan rests meanwhile, so a bar being
    // dragged is not pulled back to the effect's old value.
    ChangeDelayTimer->start();
}

void TArvVSTParamsEditorForm::ChangeDelayTimerTimer()
{
    ChangeDelayTimer->stop();
    if (!pendingBar || !Plugin)
        return;
    const int index = pendingBar->property("Tag").toInt();
    // The bar already stands at the new position, so the scan would see no difference; the flag
    // makes it fetch the new text.
    Changed[size_t(index)] = true;
    Plugin->SetParam(index, float(pendingBar->Pos()) / 100.0f);
    pendingBar = nullptr;
    emit ParamChanged();
}

void TArvVSTParamsEditorForm::ScanChangesTimerTimer()
{
    if (ChangeDelayTimer->isActive() || bars.empty())
        return;
    // Starts at row 0 from -1 and wraps after the last row. At 10 ms a tick, 50 parameters take
    // about half a second.
    const int i = (lastScanned + 1) % int(bars.size());
    lastScanned = i;
    bool changed = Changed[size_t(i)];
    Changed[size_t(i)] = false;
    if (const int pos = BarPosition(i); pos >= 0 && pos != bars[size_t(i)]->Pos()) {
        // Without the blocker a change made by the effect could pass for a user's move and be sent
        // back to it.
        const QSignalBlocker quiet(bars[size_t(i)]);
        bars[size_t(i)]->SetPos(pos);
        changed = true;
    }
    if (changed)
        valueLabels[size_t(i)]->setText(ValueText(i));
}

QString TArvVSTParamsEditorForm::ValueText(int aIndex) const
{
    const std::string name = Plugin->ParamName(aIndex);
    std::string unit = Plugin->ParamLabel(aIndex);
    if (unit == name)
        unit.clear();
    return QString::fromStdString(" " + Plugin->ParamDisplay(aIndex) + " " + unit);
}

// Rounds to the nearest hundredth, so 0.375 becomes 38; values outside 0..1 land on the ends.
int TArvVSTParamsEditorForm::BarPosition(int aIndex) const
{
    const std::optional<float> value = Plugin->GetParam(aIndex);
    return value ? int(std::lround(std::clamp(*value, 0.0f, 1.0f) * 100.0f)) : -1;
}

void TArvVSTParamsEditorForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    ScanChangesTimer->start();
    InitTimer->start();
}

void TArvVSTParamsEditorForm::hideEvent(QHideEvent* aEvent)
{
    ScanChangesTimer->stop();
    QWidget::hideEvent(aEvent);
}

void TArvVSTParamsEditorForm::closeEvent(QCloseEvent* aEvent)
{
    ScanChangesTimer->stop();
    QWidget::closeEvent(aEvent);
}

void TArvVSTParamsEditorForm::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    // Puts the fixed width back; the resize event this causes finds the width right and goes no
    // further.
    if (width() != FixedWidth)
        resize(FixedWidth, height());
}
