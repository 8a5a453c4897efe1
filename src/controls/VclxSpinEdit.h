#pragma once
#include <QColor>
#include <QLineEdit>

#include <cstdint>

class QToolButton;

// An edit box for an integer with an up/down button pair at its right edge. Only characters
// that can form a number are accepted; while the text is not a valid value within the limits
// the box shows ErrorColor.
class TVclxSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TVclxSpinEdit(QWidget* owner = nullptr);

    int Value() const { return ReadValue().value; }
    void SetValue(int value);
    int MinValue() const { return minValue; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue; }
    void SetMaxValue(int value);
    int Increment() const { return increment; }
    void SetIncrement(int value) { increment = value; }

    bool EditorEnabled() const { return editorEnabled; }
    void SetEditorEnabled(bool value);
    QColor Color() const { return normalColor; }
    void SetColor(const QColor& value);
    QColor ErrorColor() const { return errorColor; }
    void SetErrorColor(const QColor& value);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment value) { setAlignment(value); }

    // Whether the text is a number within the limits (equal limits mean no limit).
    virtual bool IsValueValid() const;
    virtual void UpClick();
    virtual void DownClick();

    QToolButton* UpButton() const { return upButton; }
    QToolButton* DownButton() const { return downButton; }

signals:
    void OnChange();

protected:
    // Key may be rewritten (the double variant reads "e" as "E").
    virtual bool IsValidChar(QChar& key) const;
    // Leaving the control turns the text into the nearest valid value.
    virtual void WriteBackValue() { SetValue(Value()); }
    // The shown colour follows the validity of the text.
    void UpdateColor();
    // Rules both variants share: every control character but Enter edits, and with the
    // editor disabled Backspace and every printable character are refused.
    static bool IsEditingControl(QChar key) { return key.unicode() < 32 && key.unicode() != 13; }
    bool IsTypingLocked(QChar key) const { return !editorEnabled && (key.unicode() == 8 || key.unicode() >= 32); }
    static bool IsAsciiDigit(QChar key) { return key >= u'0' && key <= u'9'; }
    // A read-only control only beeps at a step.
    bool RefuseStep() const;

    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TRead {
        int value;
        bool valid;
    };
    TRead ReadValue() const;
    void StepBy(int64_t delta);
    void PlaceButtons();
    void ApplyMinimumHeight();

    int minValue = 0, maxValue = 0, increment = 1;
    bool editorEnabled = true;
    QColor normalColor, errorColor{Qt::red};
    QWidget* spinButton;                      // child; holds the two halves
    QToolButton* upButton;
    QToolButton* downButton;
};
