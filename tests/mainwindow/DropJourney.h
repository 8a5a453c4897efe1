#pragma once
// Files dragged over the document area and dropped there. A test cannot move a real drag
// between programs, so the area's viewport gets the events a drag from a file manager brings.
#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

// True when the area took the drop.
inline bool DropOnArea(QMdiArea& aArea, const QList<QUrl>& aUrls)
{
    QMimeData data;
    data.setUrls(aUrls);
    QWidget* viewport = aArea.viewport();
    const QPointF at = viewport->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}
