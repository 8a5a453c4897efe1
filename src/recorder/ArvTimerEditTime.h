#pragma once
// The clock pop-up of a scheduled-recording row: picks a time of day, opened just below its edit.
#include "devices/ArvTimerTypes.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class TArvTimerEditTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvTimerEditTimeForm(QWidget* aOwner, std::function<TDateTime()> aNow = NowDateTime);
    // A time of day; the seconds count only while cbSec is ticked.
    TDateTime Time() const;
    void SetTime(TDateTime aTime);

    QComboBox* cbxHour;
    QComboBox* cbxMin;
    QComboBox* cbxSec;
    QSpinBox* HourUpDown;
    QSpinBox* MinUpDown;
    QSpinBox* SecUpDown;
    QCheckBox* cbSec;
    QLabel* SecSeparator;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnCurrTime;

private:
    void cbSecClick();
    std::function<TDateTime()> now;
};
