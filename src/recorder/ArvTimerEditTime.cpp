/*
 * Builds the clock pop-up and converts between its controls and a time of day held as a fraction
 * of a day. Hour, minute and second each have a list and a spin box wired to follow each other, so
 * the rest of the code reads and sets the lists alone. SetTime spreads a time over the lists, and
 * Time puts it together again. The seconds tick decides whether seconds count and show.
 */
#include "recorder/ArvTimerEditTime.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "recorder/ArvTimerEditDate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace {

// A list of two-digit numbers and its up-down, each following the other.
void NumberPair(QDialog* aForm, int aLast, QComboBox*& aList, QSpinBox*& aUpDown, const char* aListName,
                const char* aUpDownName)
{
    // Item n stands at index n, so a list index can be used directly as the number.
    aList = NamedComponent(new QComboBox(aForm), aListName);
    for (int n = 0; n <= aLast; ++n)
        aList->addItem(QString::asprintf("%02d", n));
    aUpDown = NamedComponent(new QSpinBox(aForm), aUpDownName);
    // The same bounds as the list indexes, so a spin box value has an item; wrapping steps from
    // the last number to 0.
    aUpDown->setRange(0, aLast);
    aUpDown->setWrapping(true);
    QSpinBox* upDown = aUpDown;
    QComboBox* list = aList;
    // The two connections do not loop: setting a value that is already there raises no signal.
    QObject::connect(list, &QComboBox::currentIndexChanged, upDown, [upDown](int i) { upDown->setValue(i); });
    QObject::connect(upDown, &QSpinBox::valueChanged, list, [list](int v) { list->setCurrentIndex(v); });
}

}   // namespace

TArvTimerEditTimeForm::TArvTimerEditTimeForm(QWidget* aOwner, std::function<TDateTime()> aNow)
    : QDialog(aOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), now(std::move(aNow))
{
    setObjectName(QStringLiteral("ArvTimerEditTimeForm"));
    setWindowTitle(QStringLiteral("#ClockTime"));
    auto* grid = new QGridLayout(this);
    NumberPair(this, 23, cbxHour, HourUpDown, "cbxHour", "HourUpDown");
    NumberPair(this, 59, cbxMin, MinUpDown, "cbxMin", "MinUpDown");
    NumberPair(this, 59, cbxSec, SecUpDown, "cbxSec", "SecUpDown");
    cbSec = NamedComponent(new QCheckBox(QStringLiteral("#Second"), this), "cbSec");
    SecSeparator = NamedComponent(new QLabel(QStringLiteral(":"), this), "SecSeparator");
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#Hour"), this), "LabelHour"), 0, 0);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#Minute"), this), "LabelMinute"), 0, 2);
    grid->addWidget(cbSec, 0, 4);
    grid->addWidget(cbxHour, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral(":"), this), 1, 1);
    grid->addWidget(cbxMin, 1, 2);
    grid->addWidget(SecSeparator, 1, 3);
    grid->addWidget(cbxSec, 1, 4);
    grid->addWidget(HourUpDown, 2, 0);
    grid->addWidget(MinUpDown, 2, 2);
    grid->addWidget(SecUpDown, 2, 4);
    BtnCurrTime = NamedComponent(new QPushButton(QStringLiteral("#UseCurrentTime"), this), "BtnCurrTime");
    grid->addWidget(BtnCurrTime, 3, 0, 1, 5);
    grid->addLayout(PopupOkCancelRow(this, BtnOk, BtnCancel), 4, 0, 1, 5);
    connect(cbSec, &QCheckBox::clicked, this, &TArvTimerEditTimeForm::cbSecClick);
    connect(BtnCurrTime, &QPushButton::clicked, this, [this] { SetTime(TimeOfDay(now())); });
    new TTxtRscAdapter(this, "arvtimer.txr");
    // Starts at midnight, which also unticks and hides the seconds.
    SetTime(0);
}

TDateTime TArvTimerEditTimeForm::Time() const
{
    // 18:30 without seconds gives 66600, so the result is 66600 / 86400, about 0.771.
    const int seconds = cbxHour->currentIndex() * 3600 + cbxMin->currentIndex() * 60 +
                        (cbSec->isChecked() ? cbxSec->currentIndex() : 0);
    return seconds / 86400.0;
}

void TArvTimerEditTimeForm::SetTime(TDateTime aTime)
{
    // Rounds to whole seconds, as a fraction seldom hits one exactly; the remainder turns a time
    // rounded up to 86400 into midnight. 3725 seconds become 1, 2 and 5.
    const int seconds = int(std::lround(TimeOfDay(aTime) * 86400.0)) % 86400;
    cbxHour->setCurrentIndex(seconds / 3600);
    cbxMin->setCurrentIndex(seconds / 60 % 60);
    cbxSec->setCurrentIndex(seconds % 60);
    cbSec->setChecked(seconds % 60 != 0);
    // setChecked does not raise clicked, so the slot is called by hand to match the visible
    // controls to the tick.
    cbSecClick();
}

void TArvTimerEditTimeForm::cbSecClick()
{
    const bool on = cbSec->isChecked();
    cbxSec->setVisible(on);
    SecSeparator->setVisible(on);
    SecUpDown->setVisible(on);
    if (!on)
        cbxSec->setCurrentIndex(0);
}
