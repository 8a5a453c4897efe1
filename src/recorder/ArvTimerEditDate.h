#pragma once
// The calendar pop-up of a scheduled-recording row: picks a date, opened just below its edit.
#include "devices/ArvTimerTypes.h"

#include <QDialog>

class QCalendarWidget;
class QHBoxLayout;
class QPushButton;

// The pop-ups' OK (default) and Cancel buttons in a row of their own.
QHBoxLayout* PopupOkCancelRow(QDialog* aForm, QPushButton*& aOk, QPushButton*& aCancel);

class TArvTimerEditDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvTimerEditDateForm(QWidget* aOwner);
    TDateTime Date() const;
    void SetDate(TDateTime aDate);

    QCalendarWidget* Calendar;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};
