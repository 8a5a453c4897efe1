#pragma once
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QProxyStyle>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QStyleOptionMenuItem;

// Colours of the program's menus.
struct TMenuStylerColors {
    TMenuStylerColors();                 // takes the system's menu-text colours
    QColor SideBar1{242, 241, 238};      // left colour of the side bar gradient
    QColor SideBar2{219, 216, 209};      // right colour of the side bar gradient
    QColor BkColor{245, 245, 245};       // background of drop-down items
    QColor BkColorMain{230, 230, 230};   // background of the menu bar and its items
    QColor Separator{128, 128, 128};
    QColor Select1{255, 238, 194};   // top colour of the highlight gradient
    QColor Select2{255, 192, 111};   // bottom colour of the highlight gradient
    QColor TextColor;                // text and frames of enabled items
    QColor TextColorDisabled;        // text and frames of disabled items
};

struct TMenuStylerLayout {
    TMenuStylerLayout();   // the system's menu font and height
    QFont Font;
    TMenuStylerColors Colors;
    int SeparatorHeight = 1;
    int SideBarWidth = 20;
    int MenuItemHeight = 20;   // at least 20
};

// Hooks menus and menu bars so that a descendant measures and draws their items. This base
// holds the layout and the check-mark pictures and leaves every item to the platform style.
class TMenuStyler : public QProxyStyle {
    Q_OBJECT
public:
    explicit TMenuStyler(QObject* aOwner = nullptr);
    ~TMenuStyler() override;

    TMenuStylerLayout& Layout() const { return *layout; }
    // Takes an outside layout, which stays the caller's; null returns to an own default one.
    void SetLayout(TMenuStylerLayout* aValue);
    // Picture 0 marks a checked item, picture 1 a checked radio item.
    QList<QPixmap> CheckImages;

    void StyleMainMenu(QMenuBar* aMenu);
    void StyleMenu(QMenu* aMenu);
    void StyleMenuItem(QAction* aItem);

    QSize sizeFromContents(ContentsType aType, const QStyleOption* aOption, const QSize& aSize,
                           const QWidget* aWidget) const override;
    void drawControl(ControlElement aElement, const QStyleOption* aOption, QPainter* aPainter,
                     const QWidget* aWidget) const override;

protected:
    // Called after a main menu has been styled.
    virtual void MainMenuStyled(QMenuBar*) {}
    // Measuring and drawing of drop-down and menu-bar items; false leaves the item to the
    // platform style.
    virtual bool MeasureItem(const QStyleOptionMenuItem&, QSize&) const { return false; }
    virtual bool MeasureMainItem(const QStyleOptionMenuItem&, QSize&) const { return false; }
    virtual bool DrawItem(QPainter&, const QStyleOptionMenuItem&) const { return false; }
    virtual bool DrawMainItem(QPainter&, const QStyleOptionMenuItem&) const { return false; }

private:
    std::unique_ptr<TMenuStylerLayout> ownLayout;
    TMenuStylerLayout* layout;
};

// A separator, or an item whose caption is exactly "-".
bool IsSeparatorItem(const QStyleOptionMenuItem& aItem);
