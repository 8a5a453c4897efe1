#pragma once
#include "controls/VclxSpinEdit.h"

// The spin edit for a floating-point value shown with a fixed number of decimals. Either a
// comma or a point is read as the decimal separator; the locale's separator is written.
class TVclxSpinEditDouble : public TVclxSpinEdit {
    Q_OBJECT
public:
    explicit TVclxSpinEditDouble(QWidget* owner = nullptr);

    double Value() const { return ReadValue().value; }
    void SetValue(double value);
    double MinValue() const { return minValue; }
    void SetMinValue(double value);
    double MaxValue() const { return maxValue; }
    void SetMaxValue(double value);
    double Increment() const { return increment; }
    void SetIncrement(double value) { increment = value; }
    int CommaDigits() const { return commaDigits; }
    void SetCommaDigits(int value);

    bool IsValueValid() const override;
    void UpClick() override;
    void DownClick() override;

protected:
    bool IsValidChar(QChar& key) const override;
    void WriteBackValue() override { SetValue(Value()); }

private:
    struct TRead {
        double value;
        bool valid;
    };
    TRead ReadValue() const;

    double minValue = 0.0, maxValue = 0.0, increment = 1.0;
    int commaDigits = 1;
};
