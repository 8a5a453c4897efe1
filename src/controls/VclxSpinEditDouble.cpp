/*
 * Supplies the floating-point side of the shared spin edit: it reads text with a comma or a point
 * and writes a fixed number of decimals with the locale's separator.
 */
#include "controls/VclxSpinEditDouble.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TVclxSpinEditDouble::TVclxSpinEditDouble(QWidget* aOwner) : TVclxSpinEditValue<double>(aOwner) {}

std::optional<double> TVclxSpinEditDouble::ParseText(const QString& aText) const
{
    QString t = aText;
    // The first comma counts as the decimal point, not as a thousands separator: "1,234" reads as
    // 1.234.
    const qsizetype comma = t.indexOf(u',');
    if (comma >= 0)
        t[comma] = u'.';
    bool ok = false;
    const double v = QLocale::c().toDouble(t.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString TVclxSpinEditDouble::FormatValue(double aValue) const
{
    QString t = QString::number(aValue, 'f', commaDigits);
    const QString separator = QLocale().decimalPoint();
    if (separator != u".") {
        const qsizetype point = t.indexOf(u'.');
        if (point >= 0)
            t.replace(point, 1, separator);
    }
    return t;
}

void TVclxSpinEditDouble::SetCommaDigits(int aValue)
{
    aValue = std::clamp(aValue, 0, 20);
    if (aValue == commaDigits)
        return;
    commaDigits = aValue;
    // Rewrites the text with the new number of decimals; text that is not valid is left as typed.
    if (IsValueValid())
        SetValue(Value());
}

bool TVclxSpinEditDouble::IsValidChar(QChar& aKey) const
{
    if (aKey == u'e')
        aKey = u'E';
    if (IsTypingLocked(aKey))
        return false;
    return IsEditingControl(aKey) || aKey == u'+' || aKey == u',' || aKey == u'-' || aKey == u'.' ||
           IsAsciiDigit(aKey) || aKey == u'E';
}
