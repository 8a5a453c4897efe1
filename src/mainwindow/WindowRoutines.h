#pragma once
// Small window routines of the main window's key handling and window placement.
#include "foundation/ArvCfgRecord.h"

#include <QRect>

class QWidget;

QWidget* GetTopLevelWindow(QWidget* aWindow);
// The window of the control is shown modally.
bool IsInModalForm(const QWidget* aControl);
// The control takes typed text: an edit, a text or list box, a combo box; with IncludeToggles
// also a check box or a radio button. Part of such a control (the view of a list) counts as it.
bool IsTextInputControl(const QWidget* aWindow, bool aIncludeToggles);
// Window is Control or lies inside it.
bool IsInsideControl(const QWidget* aControl, const QWidget* aWindow);

// Rectangles are inclusive (right = left + width - 1), the way the settings keep them.
bool IsUsableRect(const QRect& aRect);
// The form's area, unless the form is minimised, maximised or hidden: then Rect stays.
void StoreFormRect(const QWidget& aForm, QRect& aRect);
// The default place of the main window: the work area shrunk evenly from both sides to about
// 1000 pixels wide, and from the bottom to about 750 high with at least 50 pixels above.
QRect DefaultWindowRect(const QRect& aWorkArea);
// The settings' rectangles and Qt's, both inclusive.
QRect ToRect(const TCfgRect& aRect);
TCfgRect ToCfgRect(const QRect& aRect);
// Moves the control to a usable rectangle and, with Size, gives it the rectangle's size.
void ApplyRect(QWidget& aControl, const QRect& aRect, bool aSize);

// An editor's place in a document area of Area's size (its own coordinates): three quarters of
// its width and two thirds of its height, but no less than a wave form needs to be read (as far
// as the area allows), stepped down and right by Index in a cascade that stays inside the area.
QRect DefaultEditorRect(const QSize& aArea, int aIndex);
