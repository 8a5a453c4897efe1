/*
 * Routes the measuring and drawing of menu items through a proxy style. Styling a menu bar
 * installs the style on it and descends through its actions into the sub-menus present at that
 * moment. Qt then calls sizeFromContents and drawControl, which offer an item to the virtual hooks
 * and fall back to the platform style when a hook returns false.
 */
#include "controls/MenuStyler.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

#include <algorithm>

TMenuStylerColors::TMenuStylerColors()
{
    const QPalette pal = QApplication::palette("QMenu");
    TextColor = pal.color(QPalette::Active, QPalette::WindowText);
    TextColorDisabled = pal.color(QPalette::Disabled, QPalette::WindowText);
}

TMenuStylerLayout::TMenuStylerLayout() : Font(QApplication::font("QMenu"))
{
    // A font 15 high gives 20, one 22 high gives 26.
    MenuItemHeight = std::max(QFontMetrics(Font).height() + 4, 20);
}

TMenuStyler::TMenuStyler(QObject* aOwner) : ownLayout(std::make_unique<TMenuStylerLayout>()), layout(ownLayout.get())
{
    // QProxyStyle's constructors take a base style and no owner, so the owner is set afterwards.
    setParent(aOwner);
}

TMenuStyler::~TMenuStyler() = default;

void TMenuStyler::SetLayout(TMenuStylerLayout* aValue)
{
    if (aValue) {
        // References taken earlier from Layout() to the own layout end here.
        ownLayout.reset();
        layout = aValue;
    } else {
        ownLayout = std::make_unique<TMenuStylerLayout>();
        layout = ownLayout.get();
    }
}

void TMenuStyler::StyleMainMenu(QMenuBar* aMenu)
{
    if (!aMenu)
        return;
    // setStyle does not take ownership, so the styler has to outlive the menu bar.
    aMenu->setStyle(this);
    for (QAction* a : aMenu->actions())
        StyleMenuItem(a);
    aMenu->updateGeometry();
    MainMenuStyled(aMenu);
}

void TMenuStyler::StyleMenu(QMenu* aMenu)
{
    if (!aMenu)
        return;
    aMenu->setStyle(this);
    for (QAction* a : aMenu->actions())
        StyleMenuItem(a);
}

void TMenuStyler::StyleMenuItem(QAction* aItem)
{
    // An action without a sub-menu passes null, which StyleMenu ignores; that ends the recursion
    // between the two.
    if (aItem)
        StyleMenu(aItem->menu());
}

QSize TMenuStyler::sizeFromContents(ContentsType aType, const QStyleOption* aOption, const QSize& aSize,
                                    const QWidget* aWidget) const
{
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(aOption)) {
        QSize measured;
        if ((aType == CT_MenuItem && MeasureItem(*item, measured)) ||
            (aType == CT_MenuBarItem && MeasureMainItem(*item, measured)))
            return measured;
    }
    return QProxyStyle::sizeFromContents(aType, aOption, aSize, aWidget);
}

void TMenuStyler::drawControl(ControlElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                              const QWidget* aWidget) const
{
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(aOption)) {
        if ((aElement == CE_MenuItem && DrawItem(*aPainter, *item)) ||
            (aElement == CE_MenuBarItem && DrawMainItem(*aPainter, *item)))
            return;
    }
    QProxyStyle::drawControl(aElement, aOption, aPainter, aWidget);
}

bool IsSeparatorItem(const QStyleOptionMenuItem& aItem)
{
    return aItem.menuItemType == QStyleOptionMenuItem::Separator || aItem.text == u"-";
}
