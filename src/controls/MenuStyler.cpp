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
    MenuItemHeight = std::max(QFontMetrics(Font).height() + 4, 20);
}

TMenuStyler::TMenuStyler(QObject* owner) : ownLayout(std::make_unique<TMenuStylerLayout>()), layout(ownLayout.get())
{
    setParent(owner);
}

TMenuStyler::~TMenuStyler() = default;

void TMenuStyler::SetLayout(TMenuStylerLayout* value)
{
    if (value) {
        ownLayout.reset();
        layout = value;
    } else {
        ownLayout = std::make_unique<TMenuStylerLayout>();
        layout = ownLayout.get();
    }
}

void TMenuStyler::StyleMainMenu(QMenuBar* menu)
{
    if (!menu)
        return;
    menu->setStyle(this);
    for (QAction* a : menu->actions())
        StyleMenuItem(a);
    menu->updateGeometry();
    MainMenuStyled(menu);
}

void TMenuStyler::StyleMenu(QMenu* menu)
{
    if (!menu)
        return;
    menu->setStyle(this);
    for (QAction* a : menu->actions())
        StyleMenuItem(a);
}

void TMenuStyler::StyleMenuItem(QAction* item)
{
    if (item)
        StyleMenu(item->menu());
}

QSize TMenuStyler::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                    const QWidget* widget) const
{
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        QSize measured;
        if ((type == CT_MenuItem && MeasureItem(*item, measured)) ||
            (type == CT_MenuBarItem && MeasureMainItem(*item, measured)))
            return measured;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void TMenuStyler::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        if ((element == CE_MenuItem && DrawItem(*painter, *item)) ||
            (element == CE_MenuBarItem && DrawMainItem(*painter, *item)))
            return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool IsSeparatorItem(const QStyleOptionMenuItem& item)
{
    return item.menuItemType == QStyleOptionMenuItem::Separator || item.text == u"-";
}
