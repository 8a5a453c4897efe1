#pragma once
#include "controls/ImageList.h"

#include <QColor>
#include <QFlags>
#include <QImage>
#include <QPointer>
#include <QPushButton>

enum TVclxButtonStyleFlag {
    bsHover = 0x1,   // a hover frame while the mouse is over the button
    bsRound = 0x2,   // rounded border
};
Q_DECLARE_FLAGS(TVclxButtonStyleFlags, TVclxButtonStyleFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVclxButtonStyleFlags)

// The result a button hands its dialog; a modal dialog closes with any result but mrNone.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// Input, toggle groups, default and cancel keys and the dialog result shared by the program's
// own buttons; each descendant draws itself. Down, Default and Cancel are this class's own:
// Qt's checked and default-button states stay off, so every click takes one path.
class TVclxCustomButton : public QPushButton {
    Q_OBJECT
public:
    explicit TVclxCustomButton(QWidget* aOwner = nullptr);

    TVclxButtonStyleFlags Style() const { return styleFlags; }
    void SetStyle(TVclxButtonStyleFlags aValue);
    QColor Color() const { return color; }
    void SetColor(const QColor& aValue);
    // Reading a descendant's glyph creates an empty picture on first use.
    virtual const QImage& Glyph() = 0;
    virtual void SetGlyph(const QImage& aValue) = 0;
    // 0: a plain push button; buttons of one parent with the same index toggle together.
    int GroupIndex() const { return groupIndex; }
    void SetGroupIndex(int aValue);
    bool Down() const { return down; }
    void SetDown(bool aValue);
    bool AllowAllUp() const { return allowAllUp; }
    void SetAllowAllUp(bool aValue);
    TImageList* Images() const { return images; }
    virtual void SetImages(TImageList* aValue);
    int ImageIndex() const { return imageIndex; }
    virtual void SetImageIndex(int aValue);
    TModalResult ModalResult() const { return modalResult; }
    void SetModalResult(TModalResult aValue) { modalResult = aValue; }
    // Answers Enter while no other push button of its window has the focus.
    virtual bool Default() const { return defaultButton; }
    virtual void SetDefault(bool aValue);
    // Answers Escape.
    bool Cancel() const { return cancel; }
    void SetCancel(bool aValue) { cancel = aValue; }
    // Reached by the Tab key and focused by a click.
    // Whether the button may take the focus now.
    bool CanFocus() const;

protected:
    // Whether this kind of button ever takes the focus (its focus style may forbid it).
    virtual bool TakesFocus() const { return true; }
    void UpdateFocusPolicy();

    // Drawing state of the descendants.
    bool MouseInside() const { return mouseInside; }
    // Pressed look: down, held by the mouse while over the button, or held by a key.
    bool PressedLook(bool aDownShows) const { return (down && aDownShows) || (mousePressed && hovering) || keyPressed; }
    // Repaints when the value changed.
    template <typename T>
    void Change(T& aField, const T& aValue)
    {
        if (aField == aValue)
            return;
        aField = aValue;
        update();
    }

    // Every click ends here, just before the clicked signal: the pending toggle, the dialog result.
    void nextCheckState() override;

    bool event(QEvent* e) override;
    bool eventFilter(QObject* aWatched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void LeftButtonDown();
    void MouseEnter(bool aLeftHeld);
    void MouseLeave();
    void ClickWithToggle();
    void TellGroup();
    void GroupChanged(int aIndex, const TVclxCustomButton& aSender);
    void UpdateDefaultActive(QWidget* aFocused);
    void HookWindow();
    void CloseDialogWithResult();

    TVclxButtonStyleFlags styleFlags = TVclxButtonStyleFlags(bsHover) | bsRound;
    QColor color = QColor(0xC0, 0xC0, 0xC0);
    int groupIndex = 0;
    bool down = false;
    bool allowAllUp = false;
    QPointer<TImageList> images;
    int imageIndex = -1;
    TModalResult modalResult = mrNone;
    bool defaultButton = false;
    bool cancel = false;
    bool tabStop = true;

    bool defaultActive = false;
    bool keyPressed = false;
    bool mousePressed = false;
    bool doubleClicked = false;
    bool mouseInside = false;
    bool hovering = false;
    int pendingToggle = -1;   // -1 none, else the Down state a click is to give
    QPointer<QWidget> hookedWindow;
};
