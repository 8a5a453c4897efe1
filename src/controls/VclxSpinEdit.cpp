#include "controls/VclxSpinEdit.h"

TVclxSpinEdit::TVclxSpinEdit(QWidget* owner) : TVclxSpinEditValue<int>(owner) {}

std::optional<int> TVclxSpinEdit::ParseText(const QString& text) const
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString TVclxSpinEdit::FormatValue(int value) const { return QString::number(value); }

bool TVclxSpinEdit::IsValidChar(QChar& key) const
{
    if (IsTypingLocked(key))
        return false;
    return IsEditingControl(key) || key == u'+' || key == u'-' || IsAsciiDigit(key);
}
