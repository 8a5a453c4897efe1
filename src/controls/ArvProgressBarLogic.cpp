#include "controls/ArvProgressBarLogic.h"

#include <algorithm>

std::string ProgressTitle(const std::string& productName, int percent)
{
    if (percent > 0 && percent < 100)
        return productName + "\n" + std::to_string(percent) + "%";
    return productName;
}

QRect ProgressAreaFromParts(int progressBarPosition, const QRect& mainWindow, const QRect& statusBar,
                            const QRect& toolBarPanel, const QRect& workArea)
{
    int left, top, right, bottom;
    if (progressBarPosition == 1) {
        left = statusBar.left(), top = statusBar.top(), right = statusBar.right(), bottom = statusBar.bottom();
    } else if (progressBarPosition == 2) {
        const int w = std::min(mainWindow.width() - 50, 1000);
        left = mainWindow.left() + mainWindow.width() / 2 - w / 2;
        top = mainWindow.top() + mainWindow.height() / 2 - 25;
        right = left + w - 1;
        bottom = mainWindow.top() + mainWindow.height() / 2 + 9;
    } else {
        left = toolBarPanel.left(), top = toolBarPanel.top(), right = toolBarPanel.right();
        bottom = toolBarPanel.bottom();
    }
    if (bottom - top < 35)
        bottom = top + 35;
    if (top < workArea.top()) {
        bottom += workArea.top() - top;
        top = workArea.top();
    }
    if (bottom > workArea.bottom()) {
        top -= bottom - workArea.bottom();
        bottom = workArea.bottom();
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPoint ProgressWindowPos(const QRect& area, int height, const QRect& workArea)
{
    int top = area.top() + (area.bottom() - area.top() + 1) / 2 - height / 2;
    const int workBottom = workArea.top() + workArea.height();   // first row below the work area
    if (top + height > workBottom)
        top = workBottom - height;
    if (top < workArea.top())
        top = workArea.top();
    return {area.left(), top};
}
