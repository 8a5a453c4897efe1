/*
 * Paints flat menus: the overridden hooks measure and draw whole items from the layout's fonts,
 * sizes and colours and return true, so the platform style adds only the sub-menu arrow. Gradients
 * come from three mutable bars, which the const drawing methods refill when a size or colour
 * changes. Measuring and drawing have to agree on fixed offsets: the caption starts 5 right of the
 * side bar and 20 stay free at the right end, together the 25 that MeasureItem adds.
 */
#include "controls/MenuStylerXP.h"

#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace {
// Qt puts the shortcut behind a tab in the item's text: "&Open\tCtrl+O" has the caption "&Open"
// and the shortcut "Ctrl+O".
QString Caption(const QStyleOptionMenuItem& aItem) { return aItem.text.section(u'\t', 0, 0); }

QString ShortcutText(const QStyleOptionMenuItem& aItem) { return aItem.text.section(u'\t', 1); }

// The caption as measured: accelerator marks do not take room.
QString PlainCaption(const QStyleOptionMenuItem& aItem)
{
    QString s = Caption(aItem);
    // A doubled ampersand stands for a literal one, so it is parked as \x01 while the single marks
    // are removed: "&Save && Exit" becomes "Save & Exit".
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(u'&');
    s.replace(u'\x01', u'&');
    return s;
}

// Room the platform leaves beside the caption of a menu-bar item.
constexpr int MainItemPadding = 12;
}   // namespace

const QImage& TMenuStylerXPBar::GetBitmap(int aWidth, int aHeight, const QColor& aFirstColor, const QColor& aLastColor)
{
    aWidth = std::max(aWidth, 1);
    aHeight = std::max(aHeight, 1);
    // The result refers to the cached picture itself, so the next call with another size or colour
    // replaces what an earlier caller still holds.
    if (bitmap.size() == QSize(aWidth, aHeight) && aFirstColor == first && aLastColor == last)
        return bitmap;
    first = aFirstColor;
    last = aLastColor;
    bitmap = QImage(aWidth, aHeight, QImage::Format_RGB32);
    bitmap.fill(first);
    const int n = vertical ? aHeight : aWidth;
    // A single line is already painted by the fill, and n - 1 would be a division by zero.
    if (n > 1) {
        QPainter p(&bitmap);
        for (int i = 0; i < n; ++i) {
            // The product is formed before the integer division, or small steps would vanish: from
            // 242 to 219 over 20 columns, column 10 has 242 + 10 * (-23) / 19 = 242 - 12 = 230.
            const auto channel = [&](int a, int b) { return a + i * (b - a) / (n - 1); };
            p.setPen(QColor(channel(first.red(), last.red()), channel(first.green(), last.green()),
                            channel(first.blue(), last.blue())));
            if (vertical)
                p.drawLine(0, i, aWidth - 1, i);
            else
                p.drawLine(i, 0, i, aHeight - 1);
        }
    }
    return bitmap;
}

// x runs from 0 (all a) to 1 (all b); outside that range a channel could leave 0 to 255. Alpha is
// not mixed, and the result is opaque.
QColor MixColors(const QColor& a, const QColor& b, double x)
{
    const auto mix = [x](int ca, int cb) { return int(std::lrint((1 - x) * ca + x * cb)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

TMenuStylerXP::TMenuStylerXP(QObject* aOwner) : TMenuStyler(aOwner) {}

int TMenuStylerXP::pixelMetric(PixelMetric aMetric, const QStyleOption* aOption, const QWidget* aWidget) const
{
    switch (aMetric) {
    // Without margins the item rectangles meet, so side bars drawn item by item look like one
    // strip.
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuBarItemSpacing:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
    case PM_MenuBarPanelWidth:
    case PM_MenuDesktopFrameWidth:
        return 0;
    case PM_MenuPanelWidth:
        // Leaves room for the one-pixel frame that drawPrimitive draws around the menu.
        return 1;
    default:
        return TMenuStyler::pixelMetric(aMetric, aOption, aWidget);
    }
}

int TMenuStylerXP::styleHint(StyleHint aHint, const QStyleOption* aOption, const QWidget* aWidget,
                             QStyleHintReturn* aReturnData) const
{
    // Disabled items are highlighted under the mouse too (drawn framed, not filled).
    if (aHint == SH_Menu_AllowActiveAndDisabled)
        return 1;
    return TMenuStyler::styleHint(aHint, aOption, aWidget, aReturnData);
}

void TMenuStylerXP::drawPrimitive(PrimitiveElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                                  const QWidget* aWidget) const
{
    const TMenuStylerColors& c = Layout().Colors;
    switch (aElement) {
    case PE_PanelMenu:
        aPainter->fillRect(aOption->rect, c.BkColor);
        [[fallthrough]];
    case PE_FrameMenu:
        aPainter->setPen(c.Separator);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and
        // height, hence the shrinking by 1 here and in the item frames.
        aPainter->drawRect(aOption->rect.adjusted(0, 0, -1, -1));
        return;
    case PE_PanelMenuBar:
        aPainter->fillRect(aOption->rect, c.BkColorMain);
        return;
    default:
        TMenuStyler::drawPrimitive(aElement, aOption, aPainter, aWidget);
    }
}

void TMenuStylerXP::drawControl(ControlElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                                const QWidget* aWidget) const
{
    if (aElement == CE_MenuBarEmptyArea) {
        aPainter->fillRect(aOption->rect, Layout().Colors.BkColorMain);
        return;
    }
    TMenuStyler::drawControl(aElement, aOption, aPainter, aWidget);
}

// The colour is copied into the palette at styling time, so after a change of BkColorMain this
// fill stays as it was until StyleMainMenu runs again.
void TMenuStylerXP::MainMenuStyled(QMenuBar* aMenu)
{
    QPalette pal = aMenu->palette();
    pal.setColor(QPalette::Window, Layout().Colors.BkColorMain);
    aMenu->setPalette(pal);
    aMenu->setAutoFillBackground(true);
}

bool TMenuStylerXP::MeasureMainItem(const QStyleOptionMenuItem& aItem, QSize& aSize) const
{
    const TMenuStylerLayout& l = Layout();
    // A caption 40 wide gives an item 52 wide, whose last 4 pixels DrawMainItem keeps for the
    // shadow.
    aSize = QSize(QFontMetrics(l.Font).horizontalAdvance(PlainCaption(aItem)) + MainItemPadding, l.MenuItemHeight);
    return true;
}

bool TMenuStylerXP::MeasureItem(const QStyleOptionMenuItem& aItem, QSize& aSize) const
{
    const TMenuStylerLayout& l = Layout();
    if (IsSeparatorItem(aItem)) {
        aSize = QSize(l.SideBarWidth + 25, l.SeparatorHeight);
        return true;
    }
    int width = QFontMetrics(l.Font).horizontalAdvance(PlainCaption(aItem)) + l.SideBarWidth + 25;
    // With a side bar of 20, a caption 60 wide and a shortcut 40 wide take 60 + 20 + 25 + 40 + 25
    // = 170; the second 25 is the gap between the two.
    const QString shortcut = ShortcutText(aItem);
    if (!shortcut.isEmpty())
        width += QFontMetrics(aItem.font).horizontalAdvance(shortcut) + 25;
    aSize = QSize(width, l.MenuItemHeight);
    return true;
}

// Accelerators are underlined when the platform shows them.
int TMenuStylerXP::MnemonicFlag(const QStyleOptionMenuItem& aItem) const
{
    // Both flags take the marks out of the drawn text, so it fits the width measured from
    // PlainCaption.
    return styleHint(SH_UnderlineShortcut, &aItem, nullptr, nullptr) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
}

bool TMenuStylerXP::DrawMainItem(QPainter& aCanvas, const QStyleOptionMenuItem& aItem) const
{
    const TMenuStylerLayout& l = Layout();
    const TMenuStylerColors& c = l.Colors;
    const QRect r = aItem.rect;
    const QRect a(r.left(), r.top(), r.width() - 4, r.height());
    const bool enabled = aItem.state & State_Enabled;
    const bool opened = aItem.state & State_Sunken;
    // An item can be selected and sunken at once; opened then wins.
    const bool hot = (aItem.state & State_Selected) && !opened;
    const QColor t = enabled ? c.TextColor : c.TextColorDisabled;

    aCanvas.save();
    aCanvas.fillRect(r, c.BkColorMain);
    if (hot && enabled)
        aCanvas.drawImage(a.topLeft(), highlight.GetBitmap(a.width(), a.height(), c.Select1, c.Select2));
    // An enabled hot item has gradient and frame; a disabled one, hot or opened, only the frame;
    // an enabled opened one the outline and shadow below; any other just the background.
    if (hot || (opened && !enabled)) {
        aCanvas.setPen(t);
        aCanvas.drawRect(a.adjusted(0, 0, -1, -1));
    } else if (opened) {
        aCanvas.setPen(t);
        // The bottom side stays open, so the item seems to run into the menu dropped below it.
        const QPoint outline[] = {
            {a.left() + 1, a.bottom()}, {a.left() + 1, a.top()}, {a.right(), a.top()}, {a.right(), a.bottom()}};
        aCanvas.drawPolyline(outline, 4);
        const double shade[] = {0.4, 0.6, 0.8, 0.9};
        for (int k = 0; k < 4; ++k) {
            // The shadow fills the four columns kept free at the right, each starting one pixel
            // lower. It fades toward the background: black text on a background of 230 gives 92,
            // 138, 184 and 207.
            aCanvas.setPen(MixColors(c.TextColor, c.BkColorMain, shade[k]));
            aCanvas.drawLine(a.right() + 1 + k, a.top() + 3 + k, a.right() + 1 + k, a.bottom());
        }
    }
    aCanvas.setFont(l.Font);
    aCanvas.setPen(t);
    aCanvas.drawText(a, Qt::AlignCenter | MnemonicFlag(aItem), Caption(aItem));
    aCanvas.restore();
    return true;
}

bool TMenuStylerXP::DrawItem(QPainter& aCanvas, const QStyleOptionMenuItem& aItem) const
{
    const TMenuStylerLayout& l = Layout();
    const TMenuStylerColors& c = l.Colors;
    const QRect r = aItem.rect;
    const int bar = l.SideBarWidth;
    const QRect rest(r.left() + bar, r.top(), r.width() - bar, r.height());

    // The painter is the caller's, so each way out, the early one for separators included, has to
    // restore it.
    aCanvas.save();
    if (IsSeparatorItem(aItem)) {
        // Separators have a bar of their own because of their height: sharing sideBar would
        // rebuild the cached picture at each change between separator and item.
        aCanvas.drawImage(r.topLeft(), separatorSideBar.GetBitmap(bar, l.SeparatorHeight, c.SideBar1, c.SideBar2));
        aCanvas.fillRect(r.left() + bar, r.top(), 5, r.height(), c.BkColor);
        aCanvas.fillRect(r.left() + bar + 5, r.top(), r.width() - bar - 5, r.height(), c.Separator);
        aCanvas.restore();
        return true;
    }

    const bool enabled = aItem.state & State_Enabled;
    const bool selected = aItem.state & State_Selected;
    const QColor t = enabled ? c.TextColor : c.TextColorDisabled;
    // GetBitmap raises a width of 0 to 1, so an absent side bar has to be left out here.
    if (bar > 0)
        aCanvas.drawImage(r.topLeft(), sideBar.GetBitmap(bar, l.MenuItemHeight, c.SideBar1, c.SideBar2));
    // The highlight covers the whole item, side bar included; otherwise only the part right of the
    // bar is filled, which keeps its gradient.
    if (selected && enabled)
        aCanvas.drawImage(r.topLeft(), highlight.GetBitmap(r.width(), r.height(), c.Select1, c.Select2));
    else
        aCanvas.fillRect(rest, c.BkColor);
    if (selected) {
        aCanvas.setPen(t);
        aCanvas.drawRect(r.adjusted(0, 0, -1, -1));
    }

    const QRect text(r.left() + bar + 5, r.top(), r.width() - bar - 5 - 20, r.height());
    aCanvas.setFont(l.Font);
    aCanvas.setPen(t);
    aCanvas.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | MnemonicFlag(aItem), Caption(aItem));
    aCanvas.drawText(text, Qt::AlignRight | Qt::AlignVCenter, ShortcutText(aItem));

    QPixmap picture;
    // A checked item shows its mark in place of its icon, and neither of them when CheckImages
    // holds fewer than two pictures.
    if (aItem.checked && aItem.checkType != QStyleOptionMenuItem::NotCheckable) {
        if (CheckImages.size() > 1)
            picture = CheckImages[aItem.checkType == QStyleOptionMenuItem::Exclusive ? 1 : 0];
    } else if (!aItem.icon.isNull()) {
        const int side = std::min(bar, l.MenuItemHeight);
        picture = aItem.icon.pixmap(QSize(side, side), enabled ? QIcon::Normal : QIcon::Disabled);
    }
    if (!picture.isNull())
        aCanvas.drawPixmap(r.left() + 2, r.top() + (r.height() - picture.height()) / 2, picture);

    // The platform marks an item with a sub-menu by an arrow at its right end.
    if (aItem.menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption arrow = aItem;
        // The arrow's 10 pixels lie within the 20 that the text rectangle leaves free at the
        // right.
        arrow.rect = QRect(r.right() - 14, r.top(), 10, r.height());
        arrow.palette.setColor(QPalette::ButtonText, t);
        arrow.palette.setColor(QPalette::WindowText, t);
        TMenuStyler::drawPrimitive(PE_IndicatorArrowRight, &arrow, &aCanvas, nullptr);
    }
    aCanvas.restore();
    return true;
}
