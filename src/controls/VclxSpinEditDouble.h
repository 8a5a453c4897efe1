#pragma once
#include "controls/VclxSpinEditValue.h"

// The spin edit for a floating-point value shown with a fixed number of decimals. Either a
// comma or a point is read as the decimal separator; the locale's separator is written.
class TVclxSpinEditDouble : public TVclxSpinEditValue<double> {
    Q_OBJECT
public:
    explicit TVclxSpinEditDouble(QWidget* aOwner = nullptr);

    int CommaDigits() const { return commaDigits; }
    void SetCommaDigits(int aValue);

protected:
    bool IsValidChar(QChar& aKey) const override;
    std::optional<double> ParseText(const QString& aText) const override;
    QString FormatValue(double aValue) const override;

private:
    int commaDigits = 1;
};
