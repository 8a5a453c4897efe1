/*
 * Lets the user pick one day from a month calendar and hands it over as a TDateTime. A caller sets
 * the date, runs the dialog, and reads the date back if it was accepted.
 */
#include "recorder/ArvTimerEditDate.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The buttons belong to aForm, but the returned row has no parent yet, so the caller must add it
// to a layout.
QHBoxLayout* PopupOkCancelRow(QDialog* aForm, QPushButton*& aOk, QPushButton*& aCancel)
{
    aOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), aForm), "BtnOk");
    aCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), aForm), "BtnCancel");
    aOk->setDefault(true);
    QObject::connect(aOk, &QPushButton::clicked, aForm, &QDialog::accept);
    QObject::connect(aCancel, &QPushButton::clicked, aForm, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(aOk);
    row->addWidget(aCancel);
    return row;
}

TArvTimerEditDateForm::TArvTimerEditDateForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvTimerEditDateForm"));
    setWindowTitle(QStringLiteral("#Calendar"));
    auto* column = new QVBoxLayout(this);
    Calendar = NamedComponent(new QCalendarWidget(this), "MonthCalendar");
    column->addWidget(Calendar);
    column->addLayout(PopupOkCancelRow(this, BtnOk, BtnCancel));
    // Double-clicking a day or pressing Enter on it accepts the dialog just as OK does.
    connect(Calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    new TTxtRscAdapter(this, "arvtimer.txr");
}

TDateTime TArvTimerEditDateForm::Date() const
{
    // The time part is midnight, so callers get a date alone.
    const QDate d = Calendar->selectedDate();
    return EncodeDateTime(d.year(), d.month(), d.day(), 0, 0, 0);
}

void TArvTimerEditDateForm::SetDate(TDateTime aDate)
{
    // Relies on DateText giving year-month-day text, which Qt::ISODate reads.
    Calendar->setSelectedDate(QDate::fromString(QString::fromStdString(DateText(aDate)), Qt::ISODate));
}
