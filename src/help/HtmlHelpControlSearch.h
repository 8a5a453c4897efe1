#pragma once
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

// Which control of a window a help request is about: the deepest control at a screen point,
// named (its object name) and with the form it lies on.

// Whether the widget carries a name of its own (Qt's internal parts do not count).
bool IsNamedControl(const QWidget* aWidget);

// The deepest visible widget at a screen point inside start (hidden ones are passed over,
// disabled ones not); start itself when no child lies there.
QWidget* FindControlAtPos(QWidget* aStart, QPoint aScreenPoint);
// The first named widget at or above the deepest widget at the point, searched from the first
// named widget at or above window; none when nothing is named.
QWidget* FindNamedControlAt(QWidget* aWindow, std::optional<QPoint> aScreenPoint);

// The help key's parts for a window and an optional screen point. The form is the top-level
// window, or the sub-window of the main window's client area that holds the control. FormName is the form's name
// without an instance suffix (or the named control's own name when it is a form), ControlName
// the named control's name unless that is the form; "mainform" and empty when nothing is
// named. The result is the named control, or none.
QWidget* GetHelpContextNames(QWidget* aWindow, std::optional<QPoint> aScreenPoint, QString& aFormName,
                             QString& aControlName);
