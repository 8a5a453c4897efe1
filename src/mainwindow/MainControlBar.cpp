// The control bar's place (top or bottom, from its context menu) and File > Close.
#include "mainwindow/MainForm.h"

#include "controls/MenuStylerXP.h"
#include "controls/SettingsNotWritten.h"
#include "editor/WavEditor.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfg.h"
#include "mainwindow/MainWindowMenu.h"
#include "mainwindow/MenuItems.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

void TMainForm::BuildControlBarMenu()
{
    auto* menu = new QMenu(toolBarPanel);
    menu->setObjectName("ControlBarPopupMenu");
    connect(AddItem(menu, "MnuControlBarAlignTop", "AlignTop"), &QAction::triggered, this,
            &TMainForm::SetControlBarTop);
    connect(AddItem(menu, "MnuControlBarAlignBottom", "AlignBottom"), &QAction::triggered, this,
            &TMainForm::SetControlBarBottom);
    menu->addSeparator();
    connect(AddItem(menu, "MnuControlBarAlignDefault", "MnuViewDefault"), &QAction::triggered, windowMenu,
            &TMainWindowMenu::RequestDefaultView);
    menuStyler->StyleMenu(menu);
    // The bar's buttons leave a right click to the bar.
    toolBarPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolBarPanel, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& aAt) { menu->popup(toolBarPanel->mapToGlobal(aAt)); });
}

// At the bottom the bar lies lowest in the window's column, under the tag lines; at the top it
// comes first. The tool dock sits in the document area's splitter and keeps its place either way.
void TMainForm::PlaceControlBar(bool aTop)
{
    auto* column = static_cast<QVBoxLayout*>(centralWidget()->layout());
    column->removeWidget(toolBarPanel);
    column->insertWidget(aTop ? 0 : -1, toolBarPanel);
    if (!SetMainControlPanelAlignTop(cfg, aTop))
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
}

void TMainForm::SetControlBarTop() { PlaceControlBar(true); }
void TMainForm::SetControlBarBottom() { PlaceControlBar(false); }

void TMainForm::MnuFileCloseClick()
{
    if (auto* editor = qobject_cast<TWavEditor*>(mdiClient->activeSubWindow()))
        editor->close();
}

void TMainForm::UpdateFileCloseItem()
{
    mnuFileClose->setEnabled(qobject_cast<TWavEditor*>(mdiClient->activeSubWindow()) != nullptr);
    KeepMainTitle();
}

void TMainForm::KeepMainTitle()
{
    QString title = QString::fromStdString(ProductName());
    if (const QMdiSubWindow* child = mdiClient->currentSubWindow();
        child && child->isMaximized() && !child->windowTitle().isEmpty())
        title += QStringLiteral(" - [%1]").arg(child->windowTitle());
    if (windowTitle() != title)
        setWindowTitle(title);
}
