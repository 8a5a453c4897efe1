/*
 * Answers questions about widgets, such as which window they are in and whether they take typed
 * text, and computes, stores or applies window rectangles. The functions keep no state, and the
 * widget tests accept null, answering null or false.
 */
#include "mainwindow/WindowRoutines.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace {

// The control a widget belongs to: a scroll area's viewport is part of the area.
const QWidget* OwningControl(const QWidget* aWidget)
{
    // Only the viewport is mapped to its area; other children, such as scroll bars, stand for
    // themselves.
    const auto* area = aWidget ? qobject_cast<const QAbstractScrollArea*>(aWidget->parentWidget()) : nullptr;
    return area && area->viewport() == aWidget ? area : aWidget;
}

}   // namespace

QWidget* GetTopLevelWindow(QWidget* aWindow) { return aWindow ? aWindow->window() : nullptr; }

bool IsInModalForm(const QWidget* aControl)
{
    const QWidget* form = aControl ? aControl->window() : nullptr;
    return form && form->isVisible() && form->windowModality() != Qt::NonModal;
}

bool IsTextInputControl(const QWidget* aWindow, bool aIncludeToggles)
{
    const QWidget* c = OwningControl(aWindow);
    if (!c)
        return false;
    if (qobject_cast<const QLineEdit*>(c) || qobject_cast<const QTextEdit*>(c) ||
        qobject_cast<const QPlainTextEdit*>(c) || qobject_cast<const QListView*>(c) ||
        qobject_cast<const QComboBox*>(c) || qobject_cast<const QAbstractSpinBox*>(c))
        return true;
    return aIncludeToggles && (qobject_cast<const QCheckBox*>(c) || qobject_cast<const QRadioButton*>(c));
}

bool IsInsideControl(const QWidget* aControl, const QWidget* aWindow)
{
    // isAncestorOf does not count the widget itself, hence the separate comparison.
    return aControl && aWindow && (aControl == aWindow || aControl->isAncestorOf(aWindow));
}

// bottom() - top() is the height less 1, so a usable rectangle measures at least 12 by 12 pixels.
bool IsUsableRect(const QRect& aRect) { return aRect.bottom() - aRect.top() > 10 && aRect.right() - aRect.left() > 10; }

void StoreFormRect(const QWidget& aForm, QRect& aRect)
{
    if (aForm.isMinimized() || aForm.isMaximized() || !aForm.isVisible())
        return;
    aRect = aForm.geometry();
}

void ApplyRect(QWidget& aControl, const QRect& aRect, bool aSize)
{
    if (!IsUsableRect(aRect))
        return;
    // The window's own area both ways, so a stored rectangle comes back whatever frame it gets.
    aControl.setGeometry(aSize ? aRect : QRect(aRect.topLeft(), aControl.size()));
}

QRect DefaultWindowRect(const QRect& aWorkArea)
{
    // The work area's right and bottom edges are exclusive; the result is inclusive.
    int left = aWorkArea.left(), top = aWorkArea.top();
    int right = left + aWorkArea.width(), bottom = top + aWorkArea.height();
    // Each round takes one pixel from both sides: a work area from 0 to 1920 ends as 460 to 1460.
    while (right - left > 1000) {
        --right;
        ++left;
    }
    // Height 1040 from top 0: 50 rounds move both edges, giving 50 to 990, then only the bottom
    // moves, down to 800.
    while (bottom - top > 750) {
        --bottom;
        if (top < 50)
            ++top;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect DefaultEditorRect(const QSize& aArea, int aIndex)
{
    constexpr int UsableWidth = 480, UsableHeight = 280, CascadeStep = 24;
    // An area 1200 wide gives 900; 500 wide gives 480 instead of 375; 300 wide gives the full 300.
    const int width =
        std::clamp(aArea.width() * 3 / 4, std::min(UsableWidth, aArea.width()), std::max(aArea.width(), 1));
    const int height =
        std::clamp(aArea.height() * 2 / 3, std::min(UsableHeight, aArea.height()), std::max(aArea.height(), 1));
    const int step = CascadeStep * std::max(aIndex, 0);
    // The remainder is at most the free space, so the editor stays inside. With area 1200 and
    // width 900, index 3 gives 72 and index 13 gives 312 % 301 = 11.
    const int x = step % std::max(aArea.width() - width + 1, 1);
    const int y = step % std::max(aArea.height() - height + 1, 1);
    return QRect(x, y, width, height);
}

// QRect's two-point constructor counts the bottom right corner as inside, so the edges pass
// through unchanged.
QRect ToRect(const TCfgRect& aRect) { return QRect(QPoint(aRect.Left, aRect.Top), QPoint(aRect.Right, aRect.Bottom)); }

TCfgRect ToCfgRect(const QRect& aRect) { return {aRect.left(), aRect.top(), aRect.right(), aRect.bottom()}; }
