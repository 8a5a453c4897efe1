#pragma once
// Menus of the main window opened and chosen with the mouse, as a user does.
#include "mainwindow/EditorJourney.h"
#include "support/Patience.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Opens the main menu Name with a click on its title; null (and a failure) when it did not open.
inline QMenu* OpenMainMenu(TMainForm& aForm, const char* aName)
{
    QMenuBar* menus = aForm.menuBar();
    auto* menu = aForm.findChild<QMenu*>(aName);
    EXPECT_NE(menu, nullptr) << aName;
    if (!menu)
        return nullptr;
    Click(*menus, menus->actionGeometry(menu->menuAction()).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, PatienceMs)) << aName << " opens";
    return menu->isVisible() ? menu : nullptr;
}

// Opens the submenu Sub of the open menu Menu with a click on its entry; null (and a failure)
// when it did not open.
inline QMenu* OpenSubmenu(TMainForm& aForm, QMenu& aMenu, const char* aSub)
{
    auto* sub = aForm.findChild<QMenu*>(aSub);
    EXPECT_NE(sub, nullptr) << aSub;
    if (!sub)
        return nullptr;
    Click(aMenu, aMenu.actionGeometry(sub->menuAction()).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); }, PatienceMs)) << aSub << " opens";
    return sub->isVisible() ? sub : nullptr;
}

// Clicks the entry Item of the main menu Menu. A modal window it opens is to be answered first
// (tests/support/ModalAnswers.h).
inline void ChooseMenuItem(TMainForm& aForm, const char* aMenu, const char* aItem)
{
    auto* item = aForm.findChild<QAction*>(aItem);
    ASSERT_NE(item, nullptr) << aItem;
    QMenu* menu = OpenMainMenu(aForm, aMenu);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(item->isEnabled()) << aItem << " is enabled";
    Click(*menu, menu->actionGeometry(item).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, PatienceMs)) << aItem << " closes its menu";
}

// Clicks the entry Item of the submenu that the entry Submenu of the main menu Menu opens.
inline void ChooseSubmenuItem(TMainForm& aForm, const char* aMenu, const char* aSubmenu, const char* aItem)
{
    QMenu* menu = OpenMainMenu(aForm, aMenu);
    ASSERT_NE(menu, nullptr);
    QAction* entry = aForm.findChild<QAction*>(aSubmenu);
    ASSERT_NE(entry, nullptr) << aSubmenu;
    ASSERT_NE(entry->menu(), nullptr) << aSubmenu << " holds a submenu";
    Click(*menu, menu->actionGeometry(entry).center());
    QMenu& items = *entry->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return items.isVisible(); }, PatienceMs)) << aSubmenu << " opens";
    Click(items, items.actionGeometry(aForm.findChild<QAction*>(aItem)).center());
}

// Escape on an open menu.
inline void CloseMenu(QMenu& aMenu)
{
    QTest::keyClick(aMenu.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !aMenu.isVisible(); }, PatienceMs));
}
