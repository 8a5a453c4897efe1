#pragma once
#include <QPoint>
#include <QRect>

#include <string>

// The arithmetic of the progress window, free of any window.

// The application title while an operation runs: the product name, and below it the
// percentage while that lies strictly between 0 and 100.
std::string ProgressTitle(const std::string& aProductName, int aPercent);

// The screen rectangle (right and bottom inclusive) over which progress and filter windows
// centre themselves, chosen by the setting ProgressBarPosition: 1 the status bar, 2 a band
// across the middle of the main window, anything else the tool-bar panel. At least 35 pixels
// high and moved vertically into the work area.
QRect ProgressAreaFromParts(int aProgressBarPosition, const QRect& aMainWindow, const QRect& aStatusBar,
                            const QRect& aToolBarPanel, const QRect& aWorkArea);

// Top-left of a progress window `height` high laid over `area`: as wide as the area,
// vertically centred on it and kept inside the work area.
QPoint ProgressWindowPos(const QRect& aArea, int aHeight, const QRect& aWorkArea);
