// The help key of a control: the form it belongs to and its own name, for top-level windows and
// for windows inside the main window's client area.
#include "help/HtmlHelpControlSearch.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct THelpKey {
    QString Form, Control;
};

THelpKey KeyOf(QWidget* aControl)
{
    THelpKey key;
    GetHelpContextNames(aControl, std::nullopt, key.Form, key.Control);
    return key;
}

QPushButton* NamedButton(QWidget* aParent, const char* aName)
{
    auto* button = new QPushButton(aParent);
    button->setObjectName(aName);
    return button;
}

}   // namespace

TEST(HelpControlSearch, ASubWindowOfTheClientAreaIsTheFormOfItsControls)
{
    QMainWindow main;
    main.setObjectName("MainForm");
    auto* area = new QMdiArea(&main);
    area->setObjectName("MDIClient");
    main.setCentralWidget(area);

    // An editor is a named sub-window; a page docked in it, with an unnamed layer between.
    auto* editor = new QMdiSubWindow;
    editor->setObjectName("WavEditor_2");
    auto* content = new QWidget;
    auto* page = new QWidget(content);
    page->setObjectName("TabParams");
    auto* unnamed = new QWidget(page);
    QPushButton* add = NamedButton(unnamed, "BtnAddFilter");
    editor->setWidget(content);
    area->addSubWindow(editor);

    // A display is a named form that the client area wraps in a sub-window of its own.
    auto* display = new QWidget;
    display->setObjectName("Oscilloscope");
    QPushButton* freeze = NamedButton(display, "BtnFreeze");
    area->addSubWindow(display);

    QPushButton* record = NamedButton(&main, "BtnRecord");

    const THelpKey onPage = KeyOf(unnamed);
    EXPECT_EQ(onPage.Form, "WavEditor");
    EXPECT_EQ(onPage.Control, "TabParams");
    EXPECT_EQ(KeyOf(add).Control, "BtnAddFilter");
    EXPECT_EQ(KeyOf(editor).Form, "WavEditor_2");
    EXPECT_TRUE(KeyOf(editor).Control.isEmpty());
    EXPECT_EQ(KeyOf(freeze).Form, "Oscilloscope");
    EXPECT_EQ(KeyOf(freeze).Control, "BtnFreeze");
    EXPECT_EQ(KeyOf(record).Form, "MainForm");
    EXPECT_EQ(KeyOf(record).Control, "BtnRecord");
}
