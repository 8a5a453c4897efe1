#include "controls/MenuStylerXP.h"

#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace {
QString Caption(const QStyleOptionMenuItem& item) { return item.text.section(u'\t', 0, 0); }

QString ShortcutText(const QStyleOptionMenuItem& item) { return item.text.section(u'\t', 1); }

// The caption as measured: accelerator marks do not take room.
QString PlainCaption(const QStyleOptionMenuItem& item)
{
    QString s = Caption(item);
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(u'&');
    s.replace(u'\x01', u'&');
    return s;
}

// Room the platform leaves beside the caption of a menu-bar item.
constexpr int MainItemPadding = 12;
}   // namespace

const QImage& TMenuStylerXPBar::GetBitmap(int width, int height, const QColor& firstColor, const QColor& lastColor)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (bitmap.size() == QSize(width, height) && firstColor == first && lastColor == last)
        return bitmap;
    first = firstColor;
    last = lastColor;
    bitmap = QImage(width, height, QImage::Format_RGB32);
    bitmap.fill(first);
    const int n = vertical ? height : width;
    if (n > 1) {
        QPainter p(&bitmap);
        for (int i = 0; i < n; ++i) {
            const auto channel = [&](int a, int b) { return a + i * (b - a) / (n - 1); };
            p.setPen(QColor(channel(first.red(), last.red()), channel(first.green(), last.green()),
                            channel(first.blue(), last.blue())));
            if (vertical)
                p.drawLine(0, i, width - 1, i);
            else
                p.drawLine(i, 0, i, height - 1);
        }
    }
    return bitmap;
}

QColor MixColors(const QColor& a, const QColor& b, double x)
{
    const auto mix = [x](int ca, int cb) { return int(std::lrint((1 - x) * ca + x * cb)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

TMenuStylerXP::TMenuStylerXP(QObject* owner) : TMenuStyler(owner) {}

int TMenuStylerXP::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuBarItemSpacing:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
    case PM_MenuBarPanelWidth:
    case PM_MenuDesktopFrameWidth:
        return 0;
    case PM_MenuPanelWidth:
        return 1;
    default:
        return TMenuStyler::pixelMetric(metric, option, widget);
    }
}

int TMenuStylerXP::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    // Disabled items are highlighted under the mouse too (drawn framed, not filled).
    if (hint == SH_Menu_AllowActiveAndDisabled)
        return 1;
    return TMenuStyler::styleHint(hint, option, widget, returnData);
}

void TMenuStylerXP::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const TMenuStylerColors& c = Layout().Colors;
    switch (element) {
    case PE_PanelMenu:
        painter->fillRect(option->rect, c.BkColor);
        [[fallthrough]];
    case PE_FrameMenu:
        painter->setPen(c.Separator);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    case PE_PanelMenuBar:
        painter->fillRect(option->rect, c.BkColorMain);
        return;
    default:
        TMenuStyler::drawPrimitive(element, option, painter, widget);
    }
}

void TMenuStylerXP::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == CE_MenuBarEmptyArea) {
        painter->fillRect(option->rect, Layout().Colors.BkColorMain);
        return;
    }
    TMenuStyler::drawControl(element, option, painter, widget);
}

void TMenuStylerXP::MainMenuStyled(QMenuBar* menu)
{
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, Layout().Colors.BkColorMain);
    menu->setPalette(pal);
    menu->setAutoFillBackground(true);
}

bool TMenuStylerXP::MeasureMainItem(const QStyleOptionMenuItem& item, QSize& size) const
{
    const TMenuStylerLayout& l = Layout();
    size = QSize(QFontMetrics(l.Font).horizontalAdvance(PlainCaption(item)) + MainItemPadding, l.MenuItemHeight);
    return true;
}

bool TMenuStylerXP::MeasureItem(const QStyleOptionMenuItem& item, QSize& size) const
{
    const TMenuStylerLayout& l = Layout();
    if (IsSeparatorItem(item)) {
        size = QSize(l.SideBarWidth + 25, l.SeparatorHeight);
        return true;
    }
    int width = QFontMetrics(l.Font).horizontalAdvance(PlainCaption(item)) + l.SideBarWidth + 25;
    const QString shortcut = ShortcutText(item);
    if (!shortcut.isEmpty())
        width += QFontMetrics(item.font).horizontalAdvance(shortcut) + 25;
    size = QSize(width, l.MenuItemHeight);
    return true;
}

// Accelerators are underlined when the platform shows them.
int TMenuStylerXP::MnemonicFlag(const QStyleOptionMenuItem& item) const
{
    return styleHint(SH_UnderlineShortcut, &item, nullptr, nullptr) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
}

bool TMenuStylerXP::DrawMainItem(QPainter& canvas, const QStyleOptionMenuItem& item) const
{
    const TMenuStylerLayout& l = Layout();
    const TMenuStylerColors& c = l.Colors;
    const QRect r = item.rect;
    const QRect a(r.left(), r.top(), r.width() - 4, r.height());
    const bool enabled = item.state & State_Enabled;
    const bool opened = item.state & State_Sunken;
    const bool hot = (item.state & State_Selected) && !opened;
    const QColor t = enabled ? c.TextColor : c.TextColorDisabled;

    canvas.save();
    canvas.fillRect(r, c.BkColorMain);
    if (hot && enabled)
        canvas.drawImage(a.topLeft(), highlight.GetBitmap(a.width(), a.height(), c.Select1, c.Select2));
    if (hot || (opened && !enabled)) {
        canvas.setPen(t);
        canvas.drawRect(a.adjusted(0, 0, -1, -1));
    } else if (opened) {
        canvas.setPen(t);
        const QPoint outline[] = {
            {a.left() + 1, a.bottom()}, {a.left() + 1, a.top()}, {a.right(), a.top()}, {a.right(), a.bottom()}};
        canvas.drawPolyline(outline, 4);
        const double shade[] = {0.4, 0.6, 0.8, 0.9};
        for (int k = 0; k < 4; ++k) {
            canvas.setPen(MixColors(c.TextColor, c.BkColorMain, shade[k]));
            canvas.drawLine(a.right() + 1 + k, a.top() + 3 + k, a.right() + 1 + k, a.bottom());
        }
    }
    canvas.setFont(l.Font);
    canvas.setPen(t);
    canvas.drawText(a, Qt::AlignCenter | MnemonicFlag(item), Caption(item));
    canvas.restore();
    return true;
}

bool TMenuStylerXP::DrawItem(QPainter& canvas, const QStyleOptionMenuItem& item) const
{
    const TMenuStylerLayout& l = Layout();
    const TMenuStylerColors& c = l.Colors;
    const QRect r = item.rect;
    const int bar = l.SideBarWidth;
    const QRect rest(r.left() + bar, r.top(), r.width() - bar, r.height());

    canvas.save();
    if (IsSeparatorItem(item)) {
        canvas.drawImage(r.topLeft(), separatorSideBar.GetBitmap(bar, l.SeparatorHeight, c.SideBar1, c.SideBar2));
        canvas.fillRect(r.left() + bar, r.top(), 5, r.height(), c.BkColor);
        canvas.fillRect(r.left() + bar + 5, r.top(), r.width() - bar - 5, r.height(), c.Separator);
        canvas.restore();
        return true;
    }

    const bool enabled = item.state & State_Enabled;
    const bool selected = item.state & State_Selected;
    const QColor t = enabled ? c.TextColor : c.TextColorDisabled;
    if (bar > 0)
        canvas.drawImage(r.topLeft(), sideBar.GetBitmap(bar, l.MenuItemHeight, c.SideBar1, c.SideBar2));
    if (selected && enabled)
        canvas.drawImage(r.topLeft(), highlight.GetBitmap(r.width(), r.height(), c.Select1, c.Select2));
    else
        canvas.fillRect(rest, c.BkColor);
    if (selected) {
        canvas.setPen(t);
        canvas.drawRect(r.adjusted(0, 0, -1, -1));
    }

    const QRect text(r.left() + bar + 5, r.top(), r.width() - bar - 5 - 20, r.height());
    canvas.setFont(l.Font);
    canvas.setPen(t);
    canvas.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | MnemonicFlag(item), Caption(item));
    canvas.drawText(text, Qt::AlignRight | Qt::AlignVCenter, ShortcutText(item));

    QPixmap picture;
    if (item.checked && item.checkType != QStyleOptionMenuItem::NotCheckable) {
        if (CheckImages.size() > 1)
            picture = CheckImages[item.checkType == QStyleOptionMenuItem::Exclusive ? 1 : 0];
    } else if (!item.icon.isNull()) {
        const int side = std::min(bar, l.MenuItemHeight);
        picture = item.icon.pixmap(QSize(side, side), enabled ? QIcon::Normal : QIcon::Disabled);
    }
    if (!picture.isNull())
        canvas.drawPixmap(r.left() + 2, r.top() + (r.height() - picture.height()) / 2, picture);

    // The platform marks an item with a sub-menu by an arrow at its right end.
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow = item;
        arrow.rect = QRect(r.right() - 14, r.top(), 10, r.height());
        arrow.palette.setColor(QPalette::ButtonText, t);
        arrow.palette.setColor(QPalette::WindowText, t);
        TMenuStyler::drawPrimitive(PE_IndicatorArrowRight, &arrow, &canvas, nullptr);
    }
    canvas.restore();
    return true;
}
