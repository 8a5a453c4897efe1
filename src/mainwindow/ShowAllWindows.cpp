/*
 * Keeps one shown/hidden state for the whole program and a list of the windows the last hiding
 * took away. Showing again walks that list and then empties it, so windows that were already
 * hidden stay hidden.
 */
#include "mainwindow/ShowAllWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

bool allShown = true;
std::vector<QPointer<QWidget>> hidden;   // a window closed meanwhile drops out by itself

}   // namespace

void ShowAllWindows(bool aShown)
{
    // A second hide in a row would otherwise clear the list and find nothing visible, and the
    // windows could not be brought back.
    if (aShown == allShown)
        return;
    allShown = aShown;
    if (!aShown) {
        hidden.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                hidden.emplace_back(w);
                SetWindowShown(w, false);
            }
        return;
    }
    for (const QPointer<QWidget>& w : hidden)
        if (w)
            SetWindowShown(w, true);
    hidden.clear();
}

bool AllWindowsShown() { return allShown; }

void SetWindowShown(QWidget* aWindow, bool aShown)
{
    // The attribute is set only for this call; a window that had its own setting gets it back.
    const bool quiet = aWindow->testAttribute(Qt::WA_ShowWithoutActivating);
    aWindow->setAttribute(Qt::WA_ShowWithoutActivating, true);
    aWindow->setVisible(aShown);
    aWindow->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}
