/*
 * Shows two labels side by side, one counting from the panel's construction and one giving the
 * time of day. The constructor measures the panel once, and that size serves both the size hints
 * and the return from the shrunk state. The panel has no timer: the caller drives it through
 * UpdateClocks.
 */
#include "mainwindow/SessionTimePanel.h"

#include "foundation/ArvUtils.h"

#include <QLabel>
#include <QHBoxLayout>

#include <algorithm>

TSessionTimePanel::TSessionTimePanel(QWidget* aParent)
    : QFrame(aParent), start(QDateTime::currentDateTime()), sessionTimeLabel(new QLabel(this)),
      dayTimeLabel(new QLabel(this))
{
    setObjectName("SessionTimePanel");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setToolTip("#HintSessionTimePanel");
    sessionTimeLabel->setObjectName("SessionTimeLabel");
    dayTimeLabel->setObjectName("DayTimeLabel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    for (QLabel* clock : {sessionTimeLabel, dayTimeLabel}) {
        clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(clock);
    }
    // The clocks' widest text keeps the panel from jumping as the digits change.
    sessionTimeLabel->setText("00:00:00");
    dayTimeLabel->setText("00:00:00");
    // Asks the base class, because the panel's own sizeHint returns designSize, which is only
    // being set here.
    designSize = QFrame::sizeHint();
    setFixedSize(designSize);
}

void TSessionTimePanel::ShowClocks(bool aShown)
{
    // Only the height changes; the width stays as the constructor fixed it.
    setFixedHeight(aShown ? designSize.height() : ShrunkHeight);
    if (aShown)
        return;
    sessionTimeLabel->clear();
    dayTimeLabel->clear();
}

void TSessionTimePanel::UpdateClocks(const QDateTime& aNow)
{
    // A day-long session starts its clock again, as a clock of the day does.
    constexpr qint64 DayMs = 24 * 3600 * 1000LL;
    // A system clock set back before the start counts as zero. After 25 hours, 90,000,000 %
    // 86,400,000 leaves 3,600,000 ms, shown as one hour; the remainder also keeps the value within
    // what QTime accepts.
    const qint64 ran = std::max<qint64>(start.msecsTo(aNow), 0) % DayMs;
    sessionTimeLabel->setText(QString::fromStdString(FormatTimeOfDay(QTime::fromMSecsSinceStartOfDay(int(ran)))));
    dayTimeLabel->setText(QString::fromStdString(FormatTimeOfDay(aNow.time())));
}
