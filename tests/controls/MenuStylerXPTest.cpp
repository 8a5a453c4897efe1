/*
 * Checks the menu style by drawing single items into images and comparing chosen pixels, and by
 * styling real menus and measuring them. The fixture owns the style; Item describes a menu item,
 * Draw renders it without any widget, and the colours of the style's layout serve for comparison.
 * Widgets do not own a style set on them, so the fixture's styler must outlive the menus, which
 * are locals of the tests.
 */
#include "controls/MenuStylerXP.h"

#include "support/Pictures.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <gtest/gtest.h>

namespace {
struct MenuFixture : testing::Test {
    // Draws one item of the given kind into a fresh image filled with magenta.
    QImage Draw(QStyle::ControlElement aElement, const QStyleOptionMenuItem& aItem, QSize aSize)
    {
        QImage img(aSize, QImage::Format_RGB32);
        // Magenta marks pixels the style left untouched, which the check mark test relies on.
        img.fill(Qt::magenta);
        QPainter p(&img);
        styler.drawControl(aElement, &aItem, &p, nullptr);
        return img;
    }
    QStyleOptionMenuItem Item(const QString& aText, QStyle::State aState, QSize aSize) const
    {
        QStyleOptionMenuItem o;
        o.text = aText;
        o.state = aState;
        o.rect = QRect(QPoint(0, 0), aSize);
        o.menuItemType = QStyleOptionMenuItem::Normal;
        o.checkType = QStyleOptionMenuItem::NotCheckable;
        return o;
    }
    TMenuStylerXP styler;
    // Refers into the layout in force at construction, so it must be declared after styler, and a
    // test that replaces the layout cannot rely on it.
    const TMenuStylerColors& c = styler.Layout().Colors;
};

TEST(MenuStylerXPBar, LinesRunFromFirstToLastTruncated)
{
    TMenuStylerXPBar bar(true);
    const QImage& img = bar.GetBitmap(2, 3, QColor(0, 255, 10), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 255, 10));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(127, 128, 5));   // 255 / 2 and 255 - 255 / 2
    EXPECT_EQ(img.pixelColor(0, 2), QColor(255, 0, 0));
    TMenuStylerXPBar columns(false);
    const QImage& single = columns.GetBitmap(1, 4, Qt::blue, Qt::red);
    // With false the colours run across the columns; a single column takes the first colour all
    // the way down and the last one is not reached.
    EXPECT_EQ(single.pixelColor(0, 3), QColor(Qt::blue));
}

TEST(MenuStylerXP, MixColorsRoundsHalvesToEven)
{
    EXPECT_EQ(MixColors(QColor(0, 0, 0), QColor(255, 255, 255), 0.5), QColor(128, 128, 128));
    // The factor is the share of the second colour: 10 * 0.6 + 110 * 0.4 = 50. Swapped shares
    // would give 70, a difference the even mix above cannot show.
    EXPECT_EQ(MixColors(QColor(10, 20, 30), QColor(110, 120, 130), 0.4), QColor(50, 60, 70));
}

TEST_F(MenuFixture, SeparatorsMeasureTheirHeightAndItemsTheMenuHeight)
{
    QMenu menu;
    menu.addAction(QStringLiteral("&Open\tCtrl+O"));
    QAction* sep = menu.addSeparator();
    // An action whose text is just "-" has to measure like a real separator.
    QAction* dash = menu.addAction(QStringLiteral("-"));
    menu.addAction(QStringLiteral("Close"));
    // Styled before the menu is polished and sized, so the geometry read below comes from this
    // style.
    styler.StyleMenu(&menu);
    menu.ensurePolished();
    menu.adjustSize();
    EXPECT_EQ(menu.actionGeometry(sep).height(), 1);
    EXPECT_EQ(menu.actionGeometry(dash).height(), 1);
    EXPECT_EQ(menu.actionGeometry(menu.actions()[0]).height(), styler.Layout().MenuItemHeight);
    KeepPicture(menu.grab(), "menu");
}

TEST_F(MenuFixture, StylingTwiceKeepsTheSameStyleOnEveryLevel)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    QMenu* recent = file->addMenu(QStringLiteral("Recent"));
    styler.StyleMainMenu(&bar);
    styler.StyleMainMenu(&bar);
    EXPECT_EQ(bar.style(), &styler);
    EXPECT_EQ(file->style(), &styler);
    EXPECT_EQ(recent->style(), &styler);
    // Added after the bar was styled, so this menu is styled separately, through the action that
    // opens it.
    QMenu* added = file->addMenu(QStringLiteral("Later"));
    styler.StyleMenuItem(added->menuAction());
    EXPECT_EQ(added->style(), &styler);
    EXPECT_EQ(bar.palette().color(QPalette::Window), c.BkColorMain);
    bar.resize(200, 24);
    KeepPicture(bar.grab(), "menubar");
}

TEST_F(MenuFixture, AHotDisabledMenuBarItemIsFramedNotHighlighted)
{
    const QSize size(60, 20);
    // Selected without Enabled: the inside keeps the bar's background, and only a frame in the
    // disabled text colour shows the selection.
    const QImage hotDisabled = Draw(QStyle::CE_MenuBarItem, Item("&Edit", QStyle::State_Selected, size), size);
    EXPECT_EQ(hotDisabled.pixelColor(5, 10), c.BkColorMain);
    EXPECT_EQ(hotDisabled.pixelColor(0, 10), c.TextColorDisabled);    // frame of A
    EXPECT_EQ(hotDisabled.pixelColor(55, 10), c.TextColorDisabled);   // A ends 4 pixels short
    EXPECT_EQ(hotDisabled.pixelColor(57, 10), c.BkColorMain);

    const QImage hot =
        Draw(QStyle::CE_MenuBarItem, Item("&Edit", QStyle::State_Selected | QStyle::State_Enabled, size), size);
    // Highlight from (255, 238, 194) to (255, 192, 111) over 20 rows, each step truncated.
    EXPECT_EQ(hot.pixelColor(5, 1), QColor(255, 236, 190));
    // 20 rows make 19 steps. At row 18 green has dropped by 46 * 18 / 19 = 43.6, cut to 43, giving
    // 238 - 43 = 195; blue by 83 * 18 / 19 = 78.6, cut to 78, giving 194 - 78 = 116.
    EXPECT_EQ(hot.pixelColor(5, 18), QColor(255, 195, 116));
    EXPECT_EQ(hot.pixelColor(5, 19), c.TextColor);
}

TEST_F(MenuFixture, AnOpenedMenuBarItemCastsAShadow)
{
    const QSize size(60, 20);
    const QImage img =
        Draw(QStyle::CE_MenuBarItem,
             Item("&File", QStyle::State_Selected | QStyle::State_Sunken | QStyle::State_Enabled, size), size);
    EXPECT_EQ(img.pixelColor(1, 10), c.TextColor);    // left side at A.left + 1
    EXPECT_EQ(img.pixelColor(55, 10), c.TextColor);   // right side of A
    // The background's share in each shadow column: at 0.4 the one beside the item is strongest,
    // at 0.9 the outermost has nearly faded into the bar. Columns 56 to 59 are the four that the
    // item's own rectangle leaves free.
    const double shade[] = {0.4, 0.6, 0.8, 0.9};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(img.pixelColor(56 + k, 19), MixColors(c.TextColor, c.BkColorMain, shade[k])) << k;
        EXPECT_EQ(img.pixelColor(56 + k, 2 + k), c.BkColorMain) << k;   // starts at A.top + 3 + k
    }
}

TEST_F(MenuFixture, CheckMarksComeOnlyFromACheckImageList)
{
    const QSize size(120, styler.Layout().MenuItemHeight);
    QStyleOptionMenuItem item = Item("Loop", QStyle::State_Enabled, size);
    item.checkType = QStyleOptionMenuItem::NonExclusive;
    item.checked = true;
    const int midY = size.height() / 2;
    // Without images the place of the mark, column 6 at mid-height, shows only the side bar.
    const QImage bare = Draw(QStyle::CE_MenuItem, item, size);
    EXPECT_NE(bare.pixelColor(6, midY), QColor(Qt::red));
    EXPECT_NE(bare.pixelColor(6, midY), QColor(Qt::magenta));   // the side bar is drawn

    QPixmap check(12, 12), radio(12, 12);
    check.fill(Qt::red);
    radio.fill(Qt::green);
    // The first picture serves non-exclusive items, the second exclusive ones.
    styler.CheckImages = {check, radio};
    EXPECT_EQ(Draw(QStyle::CE_MenuItem, item, size).pixelColor(6, midY), QColor(Qt::red));
    item.checkType = QStyleOptionMenuItem::Exclusive;
    EXPECT_EQ(Draw(QStyle::CE_MenuItem, item, size).pixelColor(6, midY), QColor(Qt::green));
}

TEST_F(MenuFixture, ASelectedItemIsHighlightedAndFramed)
{
    const QSize size(120, styler.Layout().MenuItemHeight);
    const QImage img =
        Draw(QStyle::CE_MenuItem, Item("Save", QStyle::State_Enabled | QStyle::State_Selected, size), size);
    EXPECT_EQ(img.pixelColor(60, 0), c.TextColor);
    EXPECT_EQ(img.pixelColor(119, 5), c.TextColor);
    // Column 100 lies right of the short text and row 1 just below the frame, so this pixel shows
    // the item's background alone.
    EXPECT_NE(img.pixelColor(100, 1), c.BkColor);
    const QImage plain = Draw(QStyle::CE_MenuItem, Item("Save", QStyle::State_Enabled, size), size);
    EXPECT_EQ(plain.pixelColor(100, 1), c.BkColor);
    EXPECT_EQ(plain.pixelColor(0, 1), c.SideBar1);
}

TEST(MenuStyler, AnOutsideLayoutStaysTheCallers)
{
    TMenuStylerXP styler;
    TMenuStylerLayout own;
    own.SideBarWidth = 33;
    // The styler keeps the pointer, not a copy, so own must stay alive until the layout is
    // replaced. Null returns to a layout other than own, with a side bar of 20 instead of 33.
    styler.SetLayout(&own);
    EXPECT_EQ(&styler.Layout(), &own);
    styler.SetLayout(nullptr);
    EXPECT_NE(&styler.Layout(), &own);
    EXPECT_EQ(styler.Layout().SideBarWidth, 20);
    EXPECT_GE(styler.Layout().MenuItemHeight, 20);
}
}   // namespace
