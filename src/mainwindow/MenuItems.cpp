/*
 * Sets the object name as given but puts "#" before the caption, so the caller passes the bare
 * key.
 */
#include "mainwindow/MenuItems.h"

#include <QAction>
#include <QMenu>

QAction* AddItem(QMenu* aMenu, const char* aName, const char* aCaption)
{
    QAction* item = aMenu->addAction(QString("#") + aCaption);
    item->setObjectName(aName);
    return item;
}

QMenu* AddMenu(QWidget* aParent, const char* aName)
{
    auto* menu = new QMenu(QString("#") + aName, aParent);   // the parent owns it
    menu->setObjectName(aName);
    return menu;
}
