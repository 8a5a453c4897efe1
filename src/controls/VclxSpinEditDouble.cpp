#include "controls/VclxSpinEditDouble.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TVclxSpinEditDouble::TVclxSpinEditDouble(QWidget* owner) : TVclxSpinEdit(owner) {}

TVclxSpinEditDouble::TRead TVclxSpinEditDouble::ReadValue() const
{
    QString t = text();
    const qsizetype comma = t.indexOf(u',');
    if (comma >= 0)
        t[comma] = u'.';
    bool ok = false;
    const double v = QLocale::c().toDouble(t.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return {minValue, false};
    if (minValue != maxValue) {
        if (!(v >= minValue))
            return {minValue, false};
        if (v > maxValue)
            return {maxValue, false};
    }
    return {v, true};
}

bool TVclxSpinEditDouble::IsValueValid() const
{
    return ReadValue().valid;
}

void TVclxSpinEditDouble::SetValue(double value)
{
    if (minValue != maxValue)
        value = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
    QString t = QString::number(value, 'f', commaDigits);
    const QString separator = QLocale().decimalPoint();
    if (separator != u".") {
        const qsizetype point = t.indexOf(u'.');
        if (point >= 0)
            t.replace(point, 1, separator);
    }
    setText(t);
}

void TVclxSpinEditDouble::SetMaxValue(double value)
{
    if (Value() > value)
        SetValue(value);
    maxValue = value;
    UpdateColor();
}

void TVclxSpinEditDouble::SetMinValue(double value)
{
    if (!(Value() >= value))
        SetValue(value);
    minValue = value;
    UpdateColor();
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

void TVclxSpinEditDouble::UpClick()
{
    if (!RefuseStep())
        SetValue(Value() + increment);
}

void TVclxSpinEditDouble::DownClick()
{
    if (!RefuseStep())
        SetValue(Value() - increment);
}

bool TVclxSpinEditDouble::IsValidChar(QChar& key) const
{
    if (key == u'e')
        key = u'E';
    if (IsTypingLocked(key))
        return false;
    return IsEditingControl(key) || key == u'+' || key == u',' || key == u'-' || key == u'.' ||
           IsAsciiDigit(key) || key == u'E';
}
