/*
 * Keeps a fixed set of menu entries in step with the document windows instead of rebuilding the
 * menu. Build must come first and leaves the entries hidden; UpdateWindowMenu then fills, ticks
 * and shows as many as there are windows. A triggered entry and the picker both end in Activate.
 * The maximised state is followed separately, against the value last read or written.
 */
#include "mainwindow/MainWindowList.h"

#include "foundation/ArvCfgKeys.h"
#include "mainwindow/MenuItems.h"
#include "mainwindow/SelectMDIChildForm.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

TMainWindowList::TMainWindowList(QWidget& aWindow, QMdiArea& aMDIClient)
    : QObject(&aWindow), window(aWindow), mdiClient(aMDIClient), childMaximized(ReadMDIChildMaximized())
{
}

void TMainWindowList::TrackMDIChildState()
{
    const QMdiSubWindow* active = mdiClient.activeSubWindow();
    // With no active window the stored state stays as it is, so closing the last document does not
    // change it.
    if (!active || active->isMaximized() == childMaximized)
        return;
    // A settings file that cannot be written now is tried again at the next tick.
    if (WriteMDIChildMaximized(active->isMaximized()))
        childMaximized = active->isMaximized();
}

void TMainWindowList::Build(QMenu* aMenu)
{
    separator = aMenu->addSeparator();
    separator->setObjectName("MnuWindowMdiChildSeparator");
    separator->setVisible(false);
    for (size_t i = 0; i < children.size(); ++i) {
        QAction* item = aMenu->addAction(QString());
        item->setObjectName(QString("MnuWindowMdiChild%1").arg(i + 1));
        item->setCheckable(true);
        item->setVisible(false);
        // The place is captured, not the window: the click takes whatever window the entry shows
        // by then, or null if that one has been deleted.
        connect(item, &QAction::triggered, this, [this, i] { Activate(childWindows[i]); });
        children[i] = item;
    }
    select = AddItem(aMenu, "MnuWindowMdiChildSelect", "MnuWindowMdiChildSelect");
    select->setVisible(false);
    connect(select, &QAction::triggered, this, &TMainWindowList::MnuWindowMdiChildSelectClick);
}

void TMainWindowList::UpdateWindowMenu()
{
    if (!separator)
        return;
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* child : mdiClient.subWindowList())
        if (child->isVisible())
            list.append(child);
    QMdiSubWindow* active = mdiClient.activeSubWindow();
    // The count starts at -1, so the first call gets through even with no windows.
    if (int(list.size()) == shownCount && active == shownActive)
        return;
    shownCount = int(list.size());
    shownActive = active;
    // Nine windows fit the entries; the tenth brings up the picker.
    select->setVisible(list.size() > int(children.size()));
    separator->setVisible(!list.isEmpty());
    for (size_t i = 0; i < children.size(); ++i) {
        QAction* item = children[i];
        const bool shown = int(i) < list.size();
        item->setVisible(shown);
        if (!shown)
            continue;
        QMdiSubWindow* child = list[int(i)];
        // The first entry reads "&1 Title", which makes the digit its access key.
        item->setText(QString("&%1 %2").arg(i + 1).arg(child->windowTitle()));
        childWindows[i] = child;
        item->setChecked(child == active);
    }
}

void TMainWindowList::Activate(QMdiSubWindow* aChild)
{
    if (aChild)
        mdiClient.setActiveSubWindow(aChild);
}

void TMainWindowList::MnuWindowMdiChildSelectClick()
{
    TSelectMDIChildForm picker(&window);
    picker.Fill(mdiClient);
    if (picker.exec() == QDialog::Accepted)
        Activate(picker.GetSelected());
}
