#pragma once
// The main window's menus and their entries, named for the translation and the tests; their
// captions are keys of "arvmain.txr" ("#" first), translated when the window's texts arrive.
class QAction;
class QMenu;
class QWidget;

QAction* AddItem(QMenu* aMenu, const char* aName, const char* aCaption);
// A menu owned by Parent, not yet put anywhere.
QMenu* AddMenu(QWidget* aParent, const char* aName);
