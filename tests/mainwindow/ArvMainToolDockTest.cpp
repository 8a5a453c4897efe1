/*
 * Checks the panel that holds tool windows side by side in a splitter. Each docked form sits in
 * its own container widget, and a free area follows the last one, so the splitter holds one widget
 * more than there are docked forms. The tests read the result from the splitter's children and
 * process pending events before they check widths.
 */
#include "mainwindow/ArvMainToolDock.h"

#include <QApplication>
#include <QSplitter>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ArvMainToolDock, DocksSideBySideAndUndocksOne)
{
    QWidget main;
    main.resize(900, 200);
    // The main window is the Qt parent and deletes the panel, while the forms stay owned by the
    // test.
    auto* dock = new TArvMainToolDockPanel(&main);
    dock->resize(900, 200);
    main.show();
    EXPECT_TRUE(dock->IsEmpty());

    std::vector<std::unique_ptr<QWidget>> forms;
    for (int width : {120, 160, 200}) {
        forms.push_back(std::make_unique<QWidget>());
        forms.back()->resize(width, 100);
        dock->Dock(forms.back().get());
    }
    dock->Dock(forms[0].get());   // docked already: nothing
    dock->Dock(nullptr);
    QApplication::processEvents();
    auto* splitter = dock->findChild<QSplitter*>();
    ASSERT_EQ(splitter->count(), 4) << "three containers and the free area";
    for (size_t i = 0; i < forms.size(); ++i) {
        auto* container = qobject_cast<TMyContainerPanel*>(splitter->widget(int(i)));
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->Form(), forms[i].get()) << "in the order docked";
        EXPECT_TRUE(forms[i]->isVisible());
        // A container is 2 pixels wider than its form.
        EXPECT_EQ(container->width(), forms[i]->width() + 2);
    }

    // Undocking succeeds once per docking. It hands the form back hidden and without a parent, and
    // the remaining containers move up: forms[2] goes from index 2 to 1.
    EXPECT_TRUE(dock->Undock(forms[1].get()));
    EXPECT_FALSE(dock->Undock(forms[1].get()));
    EXPECT_FALSE(dock->IsDocked(forms[1].get()));
    EXPECT_EQ(forms[1]->parentWidget(), nullptr);
    EXPECT_FALSE(forms[1]->isVisible());
    ASSERT_EQ(splitter->count(), 3);
    EXPECT_EQ(qobject_cast<TMyContainerPanel*>(splitter->widget(0))->Form(), forms[0].get());
    EXPECT_EQ(qobject_cast<TMyContainerPanel*>(splitter->widget(1))->Form(), forms[2].get());
    EXPECT_TRUE(dock->IsDocked(forms[2].get()));

    // A docked window that changes its width takes its container along on the next tick.
    forms[0]->resize(220, forms[0]->height());
    dock->TimerTick();
    QApplication::processEvents();
    // 220 for the form plus the 2 pixels of its container.
    EXPECT_EQ(splitter->widget(0)->width(), 222);

    EXPECT_TRUE(dock->Undock(forms[0].get()));
    EXPECT_TRUE(dock->Undock(forms[2].get()));
    EXPECT_TRUE(dock->IsEmpty());
}

TEST(ArvMainToolDock, AWideFormIsNarrowedToTheFreeArea)
{
    QWidget main;
    auto* dock = new TArvMainToolDockPanel(&main);
    dock->resize(300, 100);
    main.show();
    QWidget wide;
    wide.resize(2000, 80);
    dock->Dock(&wide);
    // The form asks for 2000 pixels in a panel of 300, so docking itself must shrink it, though
    // not below 10.
    EXPECT_LT(wide.width(), 300);
    EXPECT_GE(wide.width(), 10);
    dock->Undock(&wide);
}

}   // namespace
