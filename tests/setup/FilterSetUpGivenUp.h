#pragma once
// A filter being set up from the settings dialog's filter page, given up while its window shows.
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "filters/catalogue/DlgFilter.h"
#include "support/ModalAnswers.h"

#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Opens the set-up window of the catalogue's first filter and runs GiveUp while it shows; true
// when the window went with it. A window left open is closed after two seconds, so that a test
// never hangs on it.
inline bool FilterSetUpGivenUpBy(TDlgFilter& aCatalogue, const std::function<void()>& aGiveUp)
{
    aCatalogue.CategoryButtons[0]->click();
    EXPECT_GT(aCatalogue.lBoxFilter->count(), 0);
    if (aCatalogue.lBoxFilter->count() == 0)
        return false;
    aCatalogue.lBoxFilter->item(0)->setSelected(true);
    QWidget* filterWindow = aCatalogue.SelectedForm();
    EXPECT_NE(filterWindow, nullptr);
    if (!filterWindow)
        return false;
    bool leftOpen = false;
    AnswerNextModal([&](QWidget* aWindow) {
        EXPECT_EQ(aWindow, filterWindow);
        aGiveUp();
        QTimer::singleShot(2000, aWindow, [&leftOpen, aWindow] {
            if (aWindow->isVisible()) {
                leftOpen = true;
                aWindow->close();
            }
        });
    });
    aCatalogue.BtnConfig->click();
    return !leftOpen && !filterWindow->isVisible();
}
