/*
 * Supplies the integer side of the shared spin edit: decimal text to int and back, and the typing
 * filter.
 */
#include "controls/VclxSpinEdit.h"

TVclxSpinEdit::TVclxSpinEdit(QWidget* aOwner) : TVclxSpinEditValue<int>(aOwner) {}

std::optional<int> TVclxSpinEdit::ParseText(const QString& aText) const
{
    bool ok = false;
    const int v = aText.toInt(&ok, 10);
    // Empty or overflowing text gives no value, not 0.
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString TVclxSpinEdit::FormatValue(int aValue) const { return QString::number(aValue); }

bool TVclxSpinEdit::IsValidChar(QChar& aKey) const
{
    if (IsTypingLocked(aKey))
        return false;
    return IsEditingControl(aKey) || aKey == u'+' || aKey == u'-' || IsAsciiDigit(aKey);
}
