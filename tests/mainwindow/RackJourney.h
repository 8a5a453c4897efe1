#pragma once
// The effects rack as a user works it in the main window.
#include "mainwindow/EditorJourney.h"

#include "effects/rack/ArvMainEffects.h"

#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWidget>

// Clicks the tick of Row in the open rack, as a user does.
inline void ClickRackTick(QWidget& aMainWindow, TEffectsForm& aRack, int aRow)
{
    QListWidget& rows = *aRack.CheckListBox;
    QStyleOptionViewItem option;
    option.initFrom(&rows);
    option.rect = rows.visualItemRect(rows.item(aRow));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect tick = rows.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &rows);
    QTest::mouseClick(aMainWindow.windowHandle(), Qt::LeftButton, {}, InWindow(*rows.viewport(), tick.center()));
}
