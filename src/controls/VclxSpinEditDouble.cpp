#include "controls/VclxSpinEditDouble.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TVclxSpinEditDouble::TVclxSpinEditDouble(QWidget* owner) : TVclxSpinEditValue<double>(owner) {}

std::optional<double> TVclxSpinEditDouble::ParseText(const QString& text) const
{
    QString t = text;
    const qsizetype comma = t.indexOf(u',');
    if (comma >= 0)
        t[comma] = u'.';
    bool ok = false;
    const double v = QLocale::c().toDouble(t.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString TVclxSpinEditDouble::FormatValue(double value) const
{
    QString t = QString::number(value, 'f', commaDigits);
    const QString separator = QLocale().decimalPoint();
    if (separator != u".") {
        const qsizetype point = t.indexOf(u'.');
        if (point >= 0)
            t.replace(point, 1, separator);
    }
    return t;
}

void TVclxSpinEditDouble::SetCommaDigits(int value)
{
    value = std::clamp(value, 0, 20);
    if (value == commaDigits)
        return;
    commaDigits = value;
    if (IsValueValid())
        SetValue(Value());
}

bool TVclxSpinEditDouble::IsValidChar(QChar& key) const
{
    if (key == u'e')
        key = u'E';
    if (IsTypingLocked(key))
        return false;
    return IsEditingControl(key) || key == u'+' || key == u',' || key == u'-' || key == u'.' || IsAsciiDigit(key) ||
           key == u'E';
}
