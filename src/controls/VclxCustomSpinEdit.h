#pragma once
#include <QColor>
#include <QLineEdit>

class QToolButton;

// An edit box with an up/down button pair at its right edge, without a value of its own: the
// integer and the floating-point spin edits add theirs. Only characters that can form a number
// are accepted; while the text is not a valid value within the limits the box shows ErrorColor.
class TVclxCustomSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TVclxCustomSpinEdit(QWidget* aOwner = nullptr);

    bool EditorEnabled() const { return editorEnabled; }
    void SetEditorEnabled(bool aValue);
    QColor Color() const { return normalColor; }
    void SetColor(const QColor& aValue);
    QColor ErrorColor() const { return errorColor; }
    Qt::Alignment Alignment() const { return alignment(); }

    // Whether the text is a number within the limits (equal limits mean no limit).
    virtual bool IsValueValid() const = 0;
    virtual void UpClick() = 0;
    virtual void DownClick() = 0;

    QToolButton* UpButton() const { return upButton; }
    QToolButton* DownButton() const { return downButton; }

signals:
    void OnChange();

protected:
    // Key may be rewritten (the floating-point edit reads "e" as "E").
    virtual bool IsValidChar(QChar& aKey) const = 0;
    // Leaving the control turns the text into the nearest valid value.
    virtual void WriteBackValue() = 0;
    // The shown colour follows the validity of the text.
    void UpdateColor();
    // Rules both value kinds share: every control character but Enter edits, and with the
    // editor disabled Backspace and every printable character are refused.
    static bool IsEditingControl(QChar aKey) { return aKey.unicode() < 32 && aKey.unicode() != 13; }
    bool IsTypingLocked(QChar aKey) const { return !editorEnabled && (aKey.unicode() == 8 || aKey.unicode() >= 32); }
    static bool IsAsciiDigit(QChar aKey) { return aKey >= u'0' && aKey <= u'9'; }
    // A read-only control only beeps at a step.
    bool RefuseStep() const;

    void keyPressEvent(QKeyEvent* aEvent) override;
    void focusOutEvent(QFocusEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void contextMenuEvent(QContextMenuEvent* aEvent) override;
    void changeEvent(QEvent* aEvent) override;

private:
    void PlaceButtons();
    void ApplyMinimumHeight();

    bool editorEnabled = true;
    QColor normalColor, errorColor{Qt::red};
    QWidget* spinButton;   // child; holds the two halves
    QToolButton* upButton;
    QToolButton* downButton;
};
