/*
 * Works out the title text and the vertical placing of a progress strip from plain values. The
 * area from ProgressAreaFromParts fits ProgressWindowPos as input. Both shift vertically, but when
 * the work area is too low the first keeps the bottom edge inside and the second the top edge.
 */
#include "controls/ArvProgressBarLogic.h"

#include <algorithm>

std::string ProgressTitle(const std::string& aProductName, int aPercent)
{
    if (aPercent > 0 && aPercent < 100)
        return aProductName + "\n" + std::to_string(aPercent) + "%";
    return aProductName;
}

QRect ProgressAreaFromParts(int aProgressBarPosition, const QRect& aMainWindow, const QRect& aStatusBar,
                            const QRect& aToolBarPanel, const QRect& aWorkArea)
{
    int left, top, right, bottom;
    if (aProgressBarPosition == 1) {
        left = aStatusBar.left(), top = aStatusBar.top(), right = aStatusBar.right(), bottom = aStatusBar.bottom();
    } else if (aProgressBarPosition == 2) {
        // For a main window 1200 wide and 800 high, w is 1000 and the band runs from left + 100
        // and from top + 375 to top + 409.
        const int w = std::min(aMainWindow.width() - 50, 1000);
        left = aMainWindow.left() + aMainWindow.width() / 2 - w / 2;
        top = aMainWindow.top() + aMainWindow.height() / 2 - 25;
        right = left + w - 1;
        bottom = aMainWindow.top() + aMainWindow.height() / 2 + 9;
    } else {
        left = aToolBarPanel.left(), top = aToolBarPanel.top(), right = aToolBarPanel.right();
        bottom = aToolBarPanel.bottom();
    }
    // Edges are inclusive, so a difference of 35 means 36 rows; the band of setting 2 differs by
    // 34 and gains one row here.
    if (bottom - top < 35)
        bottom = top + 35;
    if (top < aWorkArea.top()) {
        bottom += aWorkArea.top() - top;
        top = aWorkArea.top();
    }
    if (bottom > aWorkArea.bottom()) {
        top -= bottom - aWorkArea.bottom();
        bottom = aWorkArea.bottom();
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPoint ProgressWindowPos(const QRect& aArea, int aHeight, const QRect& aWorkArea)
{
    // An area from 100 to 139 and a height of 30 give 100 + 20 - 15 = 105.
    int top = aArea.top() + (aArea.bottom() - aArea.top() + 1) / 2 - aHeight / 2;
    const int workBottom = aWorkArea.top() + aWorkArea.height();   // first row below the work area
    if (top + aHeight > workBottom)
        top = workBottom - aHeight;
    if (top < aWorkArea.top())
        top = aWorkArea.top();
    return {aArea.left(), top};
}
